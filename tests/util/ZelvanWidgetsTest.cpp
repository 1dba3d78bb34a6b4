/*
 * Drives the program's small widgets as a user would, with simulated clicks, keys and pastes, and
 * compares their text, colours, geometry and signals with expected values. Each test builds its
 * own widgets, but the clipboard and the URL handler belong to the whole application, so a test
 * that needs them sets them itself. The link test puts UrlCatcher in the browser's place; because
 * that class is declared here with Q_OBJECT, its generated moc source is included at the end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTime>
#include <QToolButton>

#include "TestSupport.h"
#include "util/ZelvanWidgets.h"

#include "util/ZelvanRC.h"

namespace {

// Receives what QDesktopServices::openUrl hands to the system's browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Looked up by its name, "open", when a URL is handed over, so it must stay a slot with a
    // single QUrl parameter under that name.
    void open(const QUrl& url) { urls.append(url); }
};

// Each entry is a text block of its own, so the last block is the newest entry, as plain text
// without its markup.
QString lastBlockText(const MessageText& log) {
    return log.document()->lastBlock().text();
}

} // namespace

// Codes match exactly and by case: r, g and b and their full names have colours, while anything
// else, such as "Red", "rr" or an empty code, gives black.
TEST(MessageText, ColourCodesMapToThePalette) {
    struct Case {
        const char* code;
        const char* hex;
    };
    const Case cases[] = {{"r", "AC1B2C"},   {"red", "AC1B2C"},  {"g", "009639"}, {"green", "009639"},
                          {"b", "39499C"},   {"blue", "39499C"}, {"x", "000000"}, {"", "000000"},
                          {"Red", "000000"}, {"rr", "000000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(MessageText::colourCode(QString::fromLatin1(c.code)), QString::fromLatin1(c.hex));
        MessageText log;
        log.addText(QStringLiteral("hello"), QString::fromLatin1(c.code));
        // The text itself carries the colour; the time prefix stays in the default colour.
        QTextCursor cursor(log.document()->lastBlock());
        // charFormat() describes the character before the cursor, so at the end of the block it
        // belongs to the message and not to the time prefix.
        cursor.movePosition(QTextCursor::EndOfBlock);
        EXPECT_EQ(cursor.charFormat().foreground().color().name(QColor::HexRgb).toUpper(),
                  QStringLiteral("#") + QString::fromLatin1(c.hex));
    }
    MessageText a, b;
    a.addText(QStringLiteral("same"), QStringLiteral("red"));
    b.addText(QStringLiteral("same"), QStringLiteral("r"));
    EXPECT_EQ(a.toHtml(), b.toHtml());
}

TEST(MessageText, EntryIsTimeThenColouredRichText) {
    // The seconds are cut off, not rounded: 9:05:59 gives 09:05. Markup in the message goes
    // through unescaped, so it is shown as formatting.
    EXPECT_EQ(MessageText::entry(QStringLiteral("Pixel <b>3</b> done"), QStringLiteral("g"), QTime(9, 5, 59)),
              QStringLiteral("09:05: <span style='color:#009639'>Pixel <b>3</b> done</span>"));
    EXPECT_EQ(MessageText::entry(QStringLiteral("x"), QString(), QTime(23, 0)),
              QStringLiteral("23:00: <span style='color:#000000'>x</span>"));

    MessageText log;
    log.addText(QStringLiteral("first"));
    log.addText(QStringLiteral("second <i>line</i>"), QStringLiteral("r"));
    EXPECT_EQ(log.document()->blockCount(), 2);
    const QRegularExpression form(QStringLiteral("^([0-2][0-9]):([0-5][0-9]): second line$"));
    const auto match = form.match(lastBlockText(log));
    ASSERT_TRUE(match.hasMatch()) << lastBlockText(log).toStdString();
    // The pattern's [0-2][0-9] would also let 24 to 29 through, so the hour is checked separately.
    EXPECT_LT(match.captured(1).toInt(), 24);
}

TEST(MessageText, LinkOpensInTheBrowserAndLeavesTheLogAlone) {
    UrlCatcher catcher;
    // Sends https links to the catcher instead of a real browser.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    MessageText log;
    log.resize(500, 200);
    log.show();
    log.addText(QStringLiteral("See <a href='https://downloads.zelvan.example/page'>the page</a>."),
                QStringLiteral("b"));
    const QString before = log.toHtml();

    // Click in the middle of the link text.
    const QString plain = log.document()->lastBlock().text();
    QTextCursor cursor(log.document());
    // The +3 puts the cursor inside the link. In "09:05: See the page." the link text starts at
    // 11, so the cursor goes to 14, counted from the start of the block.
    cursor.setPosition(log.document()->lastBlock().position() + plain.indexOf(QStringLiteral("the page")) +
                       3);
    // cursorRect() gives viewport coordinates, which is what anchorAt() and a click sent to the
    // viewport expect.
    const QPoint at = log.cursorRect(cursor).center();
    ASSERT_FALSE(log.anchorAt(at).isEmpty());
    QTest::mouseClick(log.viewport(), Qt::LeftButton, Qt::NoModifier, at);

    EXPECT_TRUE(TestSupport::waitFor([&] { return !catcher.urls.isEmpty(); }, std::chrono::seconds(5)));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls.first(), QUrl(QStringLiteral("https://downloads.zelvan.example/page")));
    // By default a QTextBrowser loads a clicked link into itself, which would replace the log.
    EXPECT_EQ(log.toHtml(), before);
    // The handler is registered for the whole application, while the catcher ends with this test.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

TEST(MessageText, StaysAtTheBottomOnlyWhenItWasThere) {
    MessageText log;
    log.resize(300, 120);
    log.show();
    QScrollBar* bar = log.verticalScrollBar();
    for (int i = 0; i < 60; ++i)
        log.addText(QStringLiteral("line %1").arg(i));
    // The entries must overflow the small window. With a maximum of 0 the top and the bottom would
    // be the same position, and the checks below would prove nothing.
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());

    // A reader scrolled up to read older entries is left where they are.
    bar->setValue(0);
    log.addText(QStringLiteral("newer"));
    EXPECT_EQ(bar->value(), 0);

    bar->setValue(bar->maximum());
    log.addText(QStringLiteral("newest"));
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST(SaveLineEdit, RefusesTheNineCharactersTypedOrPasted) {
    EXPECT_EQ(SaveLineEdit::forbiddenCharacters(), QStringLiteral("\\/:*?\"<>|"));
    for (const QChar c : SaveLineEdit::forbiddenCharacters()) {
        SCOPED_TRACE(QString(c).toStdString());
        SaveLineEdit edit;
        // Keys arrive one at a time, so only the forbidden one is lost and the four letters around
        // it stay.
        QTest::keyClicks(&edit, QStringLiteral("ab") + c + QStringLiteral("cd"));
        EXPECT_EQ(edit.text(), QStringLiteral("abcd"));

        // A pasted text holding one is refused as a whole.
        QApplication::clipboard()->setText(QStringLiteral("xy") + c + QStringLiteral("z"));
        edit.paste();
        EXPECT_EQ(edit.text(), QStringLiteral("abcd"));
    }
    SaveLineEdit edit(QStringLiteral("dev"));
    // Spaces, hyphens, underscores, brackets and dots are allowed. The paste lands at the cursor,
    // which is after the initial text.
    QApplication::clipboard()->setText(QStringLiteral("-ice_01 (b).v2"));
    edit.paste();
    EXPECT_EQ(edit.text(), QStringLiteral("dev-ice_01 (b).v2"));
}

TEST(SaveLineEdit, AcceptsEmptyTextAndDoesNotCheckProgramText) {
    SaveLineEdit edit;
    QString empty;
    int pos = 0;
    // Empty text must be Acceptable and not merely Intermediate, which a line edit does not count
    // as valid input.
    EXPECT_EQ(edit.validator()->validate(empty, pos), QValidator::Acceptable);
    QTest::keyClicks(&edit, QStringLiteral("abc"));
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), QString());

    // A restored profile may hold anything; the field shows it as it is.
    edit.setText(QStringLiteral("C:\\data"));
    EXPECT_EQ(edit.text(), QStringLiteral("C:\\data"));
    SaveLineEdit initial(QStringLiteral("a:b"));
    EXPECT_EQ(initial.text(), QStringLiteral("a:b"));

    EXPECT_EQ(edit.toolTip(), QStringLiteral("Cannot contain any of the following:\n\\ / : * ? \" < > |"));
}

TEST(VoltSpinBox, ClampsToTheVoltageRange) {
    struct Case {
        double given;
        double shown;
    };
    // Values beyond 10.5 either way are cut to the limit, and 3.14159 is rounded to two decimals.
    for (const Case& c : {Case{12.0, 10.5}, Case{-12.0, -10.5}, Case{3.14159, 3.14}, Case{0.0, 0.0}}) {
        VoltSpinBox box(c.given);
        EXPECT_DOUBLE_EQ(box.value(), c.shown) << c.given;
        // Formatted with the default locale, so the check also holds where the decimal separator
        // is a comma.
        EXPECT_EQ(box.text(), QLocale().toString(c.shown, 'f', 2));
    }
    VoltSpinBox box;
    EXPECT_DOUBLE_EQ(box.value(), 0.0);
    EXPECT_EQ(box.decimals(), 2);
    EXPECT_DOUBLE_EQ(box.singleStep(), 0.01);
    EXPECT_EQ(VoltSpinBox(12).text(), QLocale().toString(10.5, 'f', 2));
}

TEST(ComboBoxes, HoldTheirItemsAndDefaults) {
    RangeComboBox range;
    // This is the Greek letter mu. The micro sign, U+00B5, looks the same but would not compare
    // equal.
    const QString mu = QString(QChar(0x03BC));
    const QStringList expectedRanges = {QStringLiteral("Autorange"), QStringLiteral("200 mA"),
                                        QStringLiteral("20 mA"),     "2000 " + mu + "A",
                                        "200 " + mu + "A",           "20 " + mu + "A"};
    QStringList ranges;
    for (int i = 0; i < range.count(); ++i)
        ranges << range.itemText(i);
    EXPECT_EQ(ranges, expectedRanges);
    EXPECT_EQ(range.currentIndex(), 0);

    OSRComboBox osr;
    QStringList ratios;
    for (int i = 0; i < osr.count(); ++i)
        ratios << osr.itemText(i);
    EXPECT_EQ(ratios.join(','), QStringLiteral("128,256,512,1024,2048,4096,8192,16384,32768"));
    // The ratios double from 128, so index 5 is 128 * 32 = 4096.
    EXPECT_EQ(osr.currentIndex(), 5);
    EXPECT_EQ(osr.currentText(), QStringLiteral("4096"));
}

TEST(DirectoryLineEdit, TrailingActionTriggersOpen) {
    DirectoryLineEdit edit(QStringLiteral("/data"));
    edit.resize(300, 30);
    edit.show();
    QSignalSpy spy(edit.open, &QAction::triggered);
    // The action is shown as a tool button inside the field, at its right end.
    QToolButton* button = nullptr;
    // Matching on the action finds the right button even if the field holds others.
    for (QToolButton* b : edit.findChildren<QToolButton*>())
        if (b->defaultAction() == edit.open)
            button = b;
    ASSERT_NE(button, nullptr);
    EXPECT_GT(button->geometry().center().x(), edit.width() / 2);
    // Clicks the real button rather than calling trigger(), so the link between button and action
    // is tested too.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(edit.text(), QStringLiteral("/data"));
}

// A subclass without its own Q_OBJECT would report its base's name here, and style sheet rules
// that select by class name would miss it.
TEST(KitClasses, RegisterTheirOwnClassNames) {
    struct Case {
        QWidget* widget;
        const char* name;
        const char* base;
    };
    RegularButton regular;
    BlueButton blue;
    GreenButton green;
    RedButton red;
    RefreshButton refresh;
    DeleteButton remove;
    SaveLineEdit save;
    DirectoryLineEdit directory;
    MessageText message;
    RangeComboBox range;
    OSRComboBox osr;
    VoltSpinBox volt;
    const Case cases[] = {
        {&regular, "RegularButton", "QPushButton"}, {&blue, "BlueButton", "RegularButton"},
        {&green, "GreenButton", "RegularButton"},   {&red, "RedButton", "RegularButton"},
        {&refresh, "RefreshButton", "BlueButton"},  {&remove, "DeleteButton", "RedButton"},
        {&save, "SaveLineEdit", "QLineEdit"},       {&directory, "DirectoryLineEdit", "QLineEdit"},
        {&message, "MessageText", "QTextBrowser"},  {&range, "RangeComboBox", "QComboBox"},
        {&osr, "OSRComboBox", "QComboBox"},         {&volt, "VoltSpinBox", "QDoubleSpinBox"}};
    for (const Case& c : cases) {
        EXPECT_STREQ(c.widget->metaObject()->className(), c.name);
        EXPECT_TRUE(c.widget->inherits(c.base)) << c.name;
    }
    EXPECT_EQ(regular.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(refresh.text().isEmpty());
    EXPECT_EQ(refresh.iconSize(), QSize(15, 15));
    EXPECT_EQ(remove.iconSize(), QSize(15, 15));
    EXPECT_EQ(remove.toolTip(), QStringLiteral("Delete the currently selected option"));
    EXPECT_TRUE(message.isReadOnly());
}

TEST(KitClasses, StyleSheetKeepsTheIconButtonsSquare) {
    ZelvanRC::registerResources();
    const QString sheet = ZelvanRC::styleSheet();
    ASSERT_FALSE(sheet.isEmpty());
    QWidget panel;
    panel.setStyleSheet(sheet);
    // The layout makes the buttons children of the panel, which deletes them and lets its style
    // sheet apply to them.
    auto* layout = new QHBoxLayout(&panel);
    auto* refresh = new RefreshButton();
    auto* remove = new DeleteButton();
    auto* blue = new BlueButton(QStringLiteral("Measure"));
    layout->addWidget(refresh);
    layout->addWidget(remove);
    layout->addWidget(blue);
    // Much wider than the buttons need, so their sizes come from their limits and not from a lack
    // of room.
    panel.resize(600, 60);
    panel.show();
    // Layout and style take effect once the panel is shown and its events are handled, so sizes
    // are read after this.
    QApplication::processEvents();
    EXPECT_EQ(refresh->size(), QSize(25, 25));
    EXPECT_EQ(remove->size(), QSize(25, 25));
    EXPECT_GE(blue->width(), 75);
    EXPECT_LE(blue->width(), 180);
    EXPECT_FALSE(refresh->icon().isNull());
    EXPECT_FALSE(remove->icon().isNull());
}

#include "ZelvanWidgetsTest.moc"
