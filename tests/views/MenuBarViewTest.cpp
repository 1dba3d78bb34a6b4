// The menu bar: menus and actions in order with their texts, mnemonics, shortcuts, status tips,
// check marks, object names and icons.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>

#include "util/IconFont.h"
#include "views/MenuBarView.h"

namespace {

// What one menu entry is expected to be. An empty member marks a separator, and the remaining
// fields are then not looked at.
struct ActionRow {
    const char* member; // object name; empty for a separator
    const char* text;
    // An empty text gives an empty key sequence, which equals that of an action without a
    // shortcut.
    const char* shortcut;
    const char* status_tip;
    bool checkable;
};

const ActionRow kSeparator{"", "", "", "", false};

// Compares a menu with its expected rows position by position, separators included. It returns
// void because ASSERT macros need that.
void expectActions(QMenu* menu, const std::vector<ActionRow>& rows) {
    const QList<QAction*> actions = menu->actions();
    // The sizes must agree before the loop, which uses the position of an action as the index into
    // rows.
    ASSERT_EQ(actions.size(), int(rows.size())) << menu->title().toStdString();
    for (int i = 0; i < actions.size(); ++i) {
        const ActionRow& row = rows[size_t(i)];
        QAction* action = actions[i];
        // Adds the row and its name to each failure reported inside this pass.
        SCOPED_TRACE(std::string("row ") + std::to_string(i) + " " + row.member);
        if (QString::fromLatin1(row.member).isEmpty()) {
            EXPECT_TRUE(action->isSeparator());
            continue;
        }
        EXPECT_FALSE(action->isSeparator());
        EXPECT_EQ(action->objectName(), row.member);
        EXPECT_EQ(action->text(), row.text);
        // Key sequences are compared rather than texts, so the way a platform displays "Ctrl+O"
        // does not matter.
        EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(row.shortcut)));
        EXPECT_EQ(action->statusTip(), row.status_tip);
        EXPECT_EQ(action->isCheckable(), row.checkable);
        // This holds for the checkable entry as well: a fresh menu bar shows it without a check
        // mark.
        EXPECT_FALSE(action->isChecked());
        EXPECT_TRUE(action->isEnabled());
    }
}

TEST(MenuBarView, MenusAndActionsInOrder) {
    MenuBarView view;
    // A menu bar lists each menu as an action, and menu() leads from that action back to the
    // QMenu.
    const QList<QAction*> menus = view.actions();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->menu(), view.file_menu);
    EXPECT_EQ(menus[1]->menu(), view.help_menu);
    EXPECT_EQ(view.file_menu->title(), "&File");
    EXPECT_EQ(view.help_menu->title(), "&Help");
    EXPECT_EQ(view.file_menu->objectName(), "file_menu");
    EXPECT_EQ(view.help_menu->objectName(), "help_menu");
    // The "&" makes the next letter the mnemonic.
    EXPECT_EQ(QKeySequence::mnemonic(view.file_menu->title()), QKeySequence(QStringLiteral("Alt+F")));
    EXPECT_EQ(QKeySequence::mnemonic(view.help_menu->title()), QKeySequence(QStringLiteral("Alt+H")));

    // The order of the rows is part of the test. The fields are object name, text with its
    // mnemonic, shortcut, status tip and whether the action is checkable.
    expectActions(view.file_menu,
                  {{"open_action", "&Open Data Files...", "Ctrl+O",
                    "Open saved IVL and lifetime data files to compare them and read off their "
                    "figures",
                    false},
                   {"search_action", "&Search for Test Systems", "",
                    "Search for connected Kandrel Systems over USB and Ethernet", false},
                   {"resume_action", "&Resume Interrupted Test...", "",
                    "Go on with a lifetime test whose resume found its system down", false},
                   {"switch_off_action", "Switch System &Off", "",
                    "Switch the selected system's output off, with its pixels and light sensors", false},
                   {"remote_status_action", "Remote &Status...", "",
                    "Watch tests from a browser and get notified when they end", false},
                   kSeparator,
                   {"exit_action", "&Exit", "Ctrl+Q", "Exit application", false}});
    expectActions(view.help_menu,
                  {{"manual_action", "&User Manual", "", "Open a browser to view the user manual", false},
                   kSeparator,
                   {"update_action", "Check for updates", "", "Check for updates to the software", false},
                   {"start_up_action", "Check for updates on startup", "",
                    "Set the software to automatically check for updates on startup", true},
                   kSeparator,
                   {"license_action", "&View License", "", "View the software license", false},
                   {"about_action", "&About", "", "View software information", false}});

    // The members are those actions.
    const QList<QAction*> file = view.file_menu->actions();
    const QList<QAction*> help = view.help_menu->actions();
    EXPECT_EQ(view.open_action, file[0]);
    EXPECT_EQ(view.search_action, file[1]);
    EXPECT_EQ(view.resume_action, file[2]);
    EXPECT_EQ(view.switch_off_action, file[3]);
    EXPECT_EQ(view.remote_status_action, file[4]);
    // Separators take up a position too: the one at index 5 pushes Exit to 6. In the help menu
    // they are at 1 and 4, which is why the indices there skip those numbers.
    EXPECT_EQ(view.exit_action, file[6]);
    EXPECT_EQ(view.manual_action, help[0]);
    EXPECT_EQ(view.update_action, help[2]);
    EXPECT_EQ(view.start_up_action, help[3]);
    EXPECT_EQ(view.license_action, help[5]);
    EXPECT_EQ(view.about_action, help[6]);
    // The object name must also find the action from the menu bar, which requires it to be a
    // descendant of the bar.
    for (QAction* action : {view.open_action, view.search_action, view.resume_action, view.switch_off_action,
                            view.remote_status_action, view.exit_action, view.manual_action,
                            view.update_action, view.start_up_action, view.license_action, view.about_action})
        EXPECT_EQ(view.findChild<QAction*>(action->objectName()), action)
            << action->objectName().toStdString();
}

// Icons cannot be compared with each other, so both are drawn at the same size and in the same
// pixel format, and the images are compared.
QImage render(const QIcon& icon) {
    return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Each icon is its named glyph; the "coloured" ones take the palette's button-text colour as it is
// when the bar is built, the others the icon font's default colour.
TEST(MenuBarView, IconsByNameAndColour) {
    const QPalette saved = QApplication::palette();
    QPalette palette = saved;
    // A strong red that the default icon colour will not match, so the two groups of icons can be
    // told apart.
    const QColor button_text(200, 30, 40);
    palette.setColor(QPalette::ButtonText, button_text);
    // The palette belongs to the whole application. It is changed before the bar is built and put
    // back directly afterwards, so other tests keep their colours and the icons must have taken
    // theirs during construction.
    QApplication::setPalette(palette);
    MenuBarView view;
    QApplication::setPalette(saved);

    using IconFont::Set;
    // The action with the glyph set, glyph name and colour that its icon must have been drawn
    // with.
    struct Row {
        QAction* action;
        Set set;
        const char* name;
        QColor colour;
    };
    const QColor plain = IconFont::DEFAULT_COLOUR;
    // The six actions of the file menu use the default colour and the four from the help menu the
    // button-text colour. The start-up action is left out because it has no icon.
    for (const Row& row : {Row{view.open_action, Set::MaterialDesign, "folder-open-outline", plain},
                           Row{view.search_action, Set::MaterialDesign, "refresh", plain},
                           Row{view.resume_action, Set::MaterialDesign, "play-circle-outline", plain},
                           Row{view.switch_off_action, Set::MaterialDesign, "power", plain},
                           Row{view.remote_status_action, Set::MaterialDesign, "access-point-network", plain},
                           Row{view.exit_action, Set::MaterialDesign, "close-thick", plain},
                           Row{view.manual_action, Set::MaterialDesign, "help-circle-outline", button_text},
                           Row{view.update_action, Set::PhosphorBold, "arrows-clockwise", button_text},
                           Row{view.license_action, Set::MaterialDesign, "note-text-outline", button_text},
                           Row{view.about_action, Set::MaterialDesign, "information-outline", button_text}}) {
        SCOPED_TRACE(row.name);
        // A null icon would draw as an empty image, so the row stops here with a clearer failure.
        ASSERT_FALSE(row.action->icon().isNull());
        const QImage drawn = render(row.action->icon());
        EXPECT_EQ(drawn, render(IconFont::icon(row.set, QString::fromLatin1(row.name), row.colour)));
        // Not merely some glyph: the regular weight or another colour would differ.
        EXPECT_NE(drawn, render(IconFont::icon(row.set, QString::fromLatin1(row.name),
                                               row.colour == plain ? button_text : plain)));
    }
    // Update is expected in the bold set; the glyph of the same name in the regular set has to
    // look different, or the comparison above would prove nothing about the weight.
    EXPECT_NE(render(view.update_action->icon()),
              render(IconFont::icon(Set::Phosphor, QStringLiteral("arrows-clockwise"), button_text)));
    // This action shows a check mark in place of an icon.
    EXPECT_TRUE(view.start_up_action->icon().isNull());
}

} // namespace
