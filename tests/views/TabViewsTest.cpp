// The two measurement tab views: the dictionary they assemble and restore, the wiring inside a
// tab, the presenter's operations, error dialogs, keyboard order and accessible names.
#include <cstdlib>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include "MessageLog.h"
#include "common/ErrorReport.h"
#include "common/Errors.h"
#include "common/Logger.h"
#include "models/SettingsDefaults.h"
#include "util/FileFunctions.h"
#include "views/IVLView.h"
#include "views/LifetimeView.h"

namespace {

// Passes the settings through the ini writer and parser in memory, so a test gets the text values
// that a profile file would yield without touching the disk. Callers then edit single keys of the
// returned profile before handing it to setSettings.
IniStore::Profile storedForm(const SettingsDict& settings) {
    return IniStore::parseIni(IniStore::iniText(settings));
}

// Builds a small lifetime profile with the interval and pixel list as stored text. SAVE is present
// but empty, and most keys are left out: setSettings refuses a missing section such as DEVICE, yet
// accepts this profile, which also has no RULES section.
IniStore::Profile lifetimeProfile(const QString& interval, const QString& pixels) {
    IniStore::Profile p;
    p["SYSTEM"] = {{"lux_range", "2"}};
    p["LIFETIME"] = {{"duration", "12"}, {"interval", interval}, {"hold_v", "3.3"}};
    p["DEVICE"] = {{"pixel_list", pixels}};
    p["SAVE"] = {};
    return p;
}

// Inputs a keyboard user can reach, in the order the tab key visits them.
QStringList focusOrder(QWidget* view) {
    QStringList names;
    // Qt links the widgets of a window in a ring, so the walk starts behind the view and ends when
    // it comes round to the view again. Names are collected without asking whether a widget is
    // enabled or visible, so a fresh tab's disabled start_btn is listed too.
    QWidget* first = view->nextInFocusChain();
    for (QWidget* w = first; w != view; w = w->nextInFocusChain()) {
        // A spin box's own line edit is part of its box.
        if (w->focusPolicy() & Qt::TabFocus && !w->objectName().isEmpty() && view->isAncestorOf(w) &&
            !qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
            names << w->objectName();
        // A second way out: it ends the walk if the ring returns to its first widget without
        // passing the view, which would otherwise loop forever.
        if (w->nextInFocusChain() == first)
            break;
    }
    return names;
}

} // namespace

TEST(TabViews, FreshTabsAssembleTheInitialDictionaries) {
    IVLView ivl;
    LifetimeView life;
    // The names are compared as an ordered list, because the order of the sections is also their
    // order in the stored profile. RULES has to come last in the lifetime tab.
    EXPECT_EQ(ivl.getSettings().sectionNames(), (std::vector<QString>{"SYSTEM", "IVL", "DEVICE", "SAVE"}));
    EXPECT_EQ(life.getSettings().sectionNames(),
              (std::vector<QString>{"SYSTEM", "LIFETIME", "DEVICE", "SAVE", "RULES"}));
    // Compares complete dictionaries, so a changed default in either a panel or SettingsDefaults
    // fails here until both agree.
    EXPECT_EQ(ivl.getSettings(), SettingsDefaults::initialCharacterisation());
    EXPECT_EQ(life.getSettings(), SettingsDefaults::initialLifetime());
}

TEST(TabViews, NamedMembersCarryTheirNamesAsObjectNames) {
    IVLView ivl;
    LifetimeView life;
    // The names matter beyond this test: other tests reach widgets through findChild with these
    // strings, since a TabView pointer gives no access to the panels of the derived views.
    const std::pair<QWidget*, QStringList> cases[] = {
        {&ivl,
         {"ivl_controls", "ivl_system", "ivl_device", "ivl_settings", "ivl_save", "ivl_message", "ivl_plot"}},
        {&life,
         {"life_controls", "life_system", "life_device", "life_settings", "life_save", "life_message",
          "life_plot"}},
    };
    // Each tab is searched for its own panel names plus the ten shared input names, so renaming an
    // object in one tab alone is caught.
    for (const auto& [view, members] : cases)
        for (const QString& name :
             members + QStringList{"start_btn", "stop_btn", "save_set_btn", "settings_box", "delete_btn",
                                   "refresh_btn", "address_box", "led_range_box", "lux_range_box", "osr_box"})
            EXPECT_NE(view->findChild<QWidget*>(name), nullptr) << name.toStdString();
    // A lookup that succeeds could still return a different widget with the same name; comparing
    // pointers shows that it is the member itself.
    EXPECT_EQ(ivl.findChild<QWidget*>("ivl_controls"), ivl.ivl_controls);
    EXPECT_EQ(life.findChild<QWidget*>("life_plot"), life.life_plot);
}

TEST(TabViews, LayoutGrids) {
    IVLView view;
    auto* outer = qobject_cast<QGridLayout*>(view.layout());
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->rowCount(), 1);
    EXPECT_EQ(outer->columnCount(), 2);
    // The stretch on column 1 gives spare width to the plot, while column 0 keeps at least 280
    // pixels for the panels.
    EXPECT_EQ(outer->columnStretch(1), 1);
    EXPECT_EQ(outer->columnMinimumWidth(0), 280);
    EXPECT_EQ(outer->itemAtPosition(0, 1)->widget(), view.ivl_plot);
    // The left cell holds a nested layout and not a widget, so it is reached with layout();
    // widget() would return null for it.
    auto* inner = qobject_cast<QGridLayout*>(outer->itemAtPosition(0, 0)->layout());
    ASSERT_NE(inner, nullptr);
    const QWidget* rows[] = {view.ivl_controls, view.ivl_system, view.ivl_device,
                             view.ivl_settings, view.ivl_save,   view.ivl_message};
    // Pins the six panels to their rows from top to bottom. Row 2, the device panel, is the one
    // whose minimum height is checked below.
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(inner->itemAtPosition(row, 0)->widget(), rows[row]) << row;
    EXPECT_EQ(inner->rowMinimumHeight(2), 150);
}

TEST(TabViews, ButtonsAndBoxesBecomeTheViewsSignals) {
    IVLView view;
    view.show();
    // The spies exist before the lists are filled, so signals sent during filling would count as
    // well. The final count of one therefore also shows that setProfiles sends no profile_signal
    // of its own.
    QSignalSpy start(&view, &IVLView::start_signal), stop(&view, &IVLView::stop_signal),
        refresh(&view, &IVLView::refresh_signal), save(&view, &IVLView::profile_save_signal),
        data(&view, &IVLView::data_save_signal), axis(&view, &IVLView::axis_signal),
        deletes(&view, &IVLView::delete_signal), dirs(&view, &IVLView::directory_signal),
        profiles(&view, &IVLView::profile_signal);
    view.setProfiles({"Last Used", "p"}, "p");
    // Without an address start_btn stays disabled, and a click on a disabled button would send no
    // start_signal.
    view.setAddresses(AddressMap{{3, "COM5"}});
    QTest::mouseClick(view.ivl_controls->start_btn, Qt::LeftButton);
    QTest::mouseClick(view.ivl_controls->stop_btn, Qt::LeftButton);
    QTest::mouseClick(view.ivl_system->refresh_btn, Qt::LeftButton);
    QTest::mouseClick(view.ivl_controls->save_set_btn, Qt::LeftButton);
    QTest::mouseClick(view.ivl_save->save_btn, Qt::LeftButton);
    // The delete click has to come before the Up key below: the signal carries the profile
    // selected at that moment, which is still "p".
    QTest::mouseClick(view.ivl_controls->delete_btn, Qt::LeftButton);
    // Set before the open action is triggered, because directory_signal carries the directory
    // shown at that time.
    view.setDirectory("/runs");
    view.ivl_save->directory_box->open->trigger();
    // The chosen text has to differ from the current one, as a combo box reports no change when
    // its present entry is selected again.
    view.ivl_plot->left_box->setCurrentText("Power Efficiency");
    view.ivl_controls->settings_box->setFocus();
    // Up moves the selection from "p" to "Last Used" above it, the way a user would, and that name
    // is what profile_signal has to carry.
    QTest::keyClick(view.ivl_controls->settings_box, Qt::Key_Up);
    for (const QSignalSpy* spy : {&start, &stop, &refresh, &save, &data, &axis, &deletes, &dirs, &profiles})
        EXPECT_EQ(spy->count(), 1);
    EXPECT_EQ(deletes[0][0].toString(), "p");
    EXPECT_EQ(dirs[0][0].toString(), "/runs");
    EXPECT_EQ(profiles[0][0].toString(), "Last Used");
}

TEST(TabViews, SaveDataOfTheLifetimeTabBecomesItsSignal) {
    LifetimeView view;
    view.show();
    QSignalSpy data(&view, &LifetimeView::data_save_signal);
    // The save button works in a fresh tab with no address and no measurement, unlike start_btn,
    // which needs an address.
    QTest::mouseClick(view.life_save->save_btn, Qt::LeftButton);
    EXPECT_EQ(data.count(), 1);
    // Not during a run: the save panel is disabled with the other panels.
    view.enableUI(false);
    EXPECT_FALSE(view.life_save->save_btn->isEnabled());
}

TEST(TabViews, SetAddressesSignalsTheFirstAddressAndGatesMeasure) {
    // Both tabs run through the same checks by way of their base class. Each pointer is handed to
    // a unique_ptr at the start of its turn, which deletes the view when the turn ends.
    for (TabView* view : std::initializer_list<TabView*>{new IVLView, new LifetimeView}) {
        std::unique_ptr<TabView> owner(view);
        // Found by type alone, because the panel's object name differs between the tabs:
        // ivl_controls and life_controls.
        Controls* controls = view->findChild<Controls*>();
        QSignalSpy addresses(view, &TabView::address_signal);
        // Before any search has listed an address, and when the controls come back without one.
        EXPECT_FALSE(controls->start_btn->isEnabled());
        // Switching the controls off and on again must not enable start_btn by itself: it needs
        // both an enabled tab and a listed address.
        view->enableUI(false);
        view->enableUI(true);
        EXPECT_FALSE(controls->start_btn->isEnabled());

        view->setAddresses({});
        auto* box = view->findChild<QComboBox*>("address_box");
        EXPECT_EQ(box->count(), 0);
        EXPECT_FALSE(controls->start_btn->isEnabled());
        // An empty search result sends no address_signal, so a receiver is not handed an empty
        // address.
        EXPECT_EQ(addresses.count(), 0);
        // Nothing found: the box and the button say why "Measure" cannot start, and what to do.
        const QString none = QStringLiteral("No system found: connect one and press Refresh");
        EXPECT_EQ(box->placeholderText(), none);
        EXPECT_EQ(controls->start_btn->toolTip(), none);
        EXPECT_EQ(box->currentText(), QString()); // and no address goes into the settings
        // And the box draws it: Qt 5 paints no placeholder in a combo box that cannot be edited.
        box->resize(300, box->sizeHint().height());
        // Grabs the box with the placeholder and again without it. If the images differ, the text
        // was really painted; checking the property alone would not show that. The width of 300
        // set above leaves room for the text.
        const QImage drawn = box->grab().toImage();
        box->setPlaceholderText(QString());
        EXPECT_NE(box->grab().toImage(), drawn);
        // Puts the text back so that the box is in its normal state for the steps that follow.
        box->setPlaceholderText(none);

        // Two addresses give one signal, carrying "COM5" from the entry with the lower key, 3. The
        // hint on the button has to disappear at the same time.
        view->setAddresses(AddressMap{{3, "COM5"}, {9, "127.0.0.7"}});
        EXPECT_TRUE(controls->start_btn->isEnabled());
        EXPECT_EQ(controls->start_btn->toolTip(), QString());
        // An ASSERT, because the next line reads the first recorded signal and would index into an
        // empty list if none had arrived.
        ASSERT_EQ(addresses.count(), 1);
        EXPECT_EQ(addresses[0][0].toString(), "COM5");

        // The same instruments again: emptied and refilled, so one notification again.
        view->setAddresses(AddressMap{{3, "COM5"}, {9, "127.0.0.7"}});
        EXPECT_EQ(addresses.count(), 2);
        // Losing the addresses leaves the count at 2: the signal announces a usable address and
        // stays silent when the last one goes, although start_btn is disabled again.
        view->setAddresses({});
        EXPECT_EQ(addresses.count(), 2);
        EXPECT_FALSE(controls->start_btn->isEnabled());
    }
}

TEST(TabViews, IlluminanceRangeSetsTheSettleTimeMinimumOnlyInTheCharacterisationTab) {
    IVLView ivl;
    ivl.ivl_settings->settle_time_box->setValue(0.1);
    // Index 2 brings a minimum of 0.4 s, so the 0.1 s entered above is lifted to 0.4.
    ivl.ivl_system->lux_range_box->setCurrentIndex(2);
    EXPECT_DOUBLE_EQ(ivl.ivl_settings->settle_time_box->value(), 0.4);
    // Going back to index 0 lowers the minimum but not the value: the settle time stays at 0.4 and
    // does not return to 0.1.
    ivl.ivl_system->lux_range_box->setCurrentIndex(0);
    EXPECT_DOUBLE_EQ(ivl.ivl_settings->settle_time_box->value(), 0.4);
    // A spin box clamps setValue to its range. The 0.0 can stick only because the minimum was
    // lowered again; with the minimum still at 0.4 the box would show 0.4.
    ivl.ivl_settings->settle_time_box->setValue(0.0);
    EXPECT_DOUBLE_EQ(ivl.ivl_settings->settle_time_box->value(), 0.0);

    // Lifetime tab: another range, chosen or loaded, changes nothing else.
    LifetimeView life;
    SettingsDict before = life.getSettings();
    life.life_system->lux_range_box->setCurrentIndex(2);
    SettingsDict after = life.getSettings();
    // Puts the one key that was meant to change back to its initial 1, so that comparing the whole
    // dictionaries reveals any other key that moved along with it.
    after.set("SYSTEM", "lux_range", 1);
    EXPECT_EQ(after, before);
    // The profile is made from the settings taken before the change and differs from them only in
    // lux_range, so the same comparison covers the loading path.
    IniStore::Profile p = storedForm(before);
    p["SYSTEM"].insert("lux_range", "0");
    EXPECT_NO_THROW(life.setSettings(p));
    after = life.getSettings();
    EXPECT_EQ(after.integer("SYSTEM", "lux_range"), 0);
    after.set("SYSTEM", "lux_range", 1);
    EXPECT_EQ(after, before);
}

TEST(TabViews, PixelSelectionAdaptsTheLifetimeInterval) {
    LifetimeView view;
    view.show();
    // A reference to the panel's own list, in which index 0 is pixel 1.
    QList<QCheckBox*>& boxes = view.life_device->pixel_boxes;
    // Clears the default selection first, so the box ticked next is the single selected pixel and
    // the minimum of 1.00 minute does not apply.
    for (QCheckBox* box : boxes)
        box->setChecked(false);
    boxes[0]->setChecked(true);
    EXPECT_DOUBLE_EQ(view.life_settings->interval_box->value(), 0.0);
    QTest::mouseClick(boxes[1], Qt::LeftButton); // a second pixel, by the user
    EXPECT_TRUE(boxes[1]->isChecked());
    // Two selected pixels require at least 1 minute, so 0 becomes 1. The chosen 0 is remembered,
    // which lets the next click bring it back.
    EXPECT_DOUBLE_EQ(view.life_settings->interval_box->value(), 1.0);
    QTest::mouseClick(boxes[1], Qt::LeftButton);
    EXPECT_DOUBLE_EQ(view.life_settings->interval_box->value(), 0.0); // the chosen 0 again

    // The characterisation tab has no interval to adapt.
    IVLView ivl;
    const SettingsDict before = ivl.getSettings();
    ivl.ivl_device->pixel_boxes[5]->setChecked(true);
    // Only the IVL section is compared, since the DEVICE section does change with the ticked
    // pixel.
    EXPECT_EQ(ivl.getSettings().section("IVL"), before.section("IVL"));
}

// The interval typed is kept through the user's pixel clicks; each change the panel makes is one
// line in the log and stands in the field's tooltip while it lasts.
TEST(TabViews, TheIntervalSaysWhenThePixelSelectionCorrectsIt) {
    LifetimeView view;
    view.show();
    QList<QCheckBox*>& boxes = view.life_device->pixel_boxes;
    for (QCheckBox* box : boxes)
        box->setChecked(false);
    QTest::mouseClick(boxes[0], Qt::LeftButton);
    view.life_message->clear(); // the fresh tab's 0 min, raised on the way from four pixels to one
    QDoubleSpinBox* interval = view.life_settings->interval_box;
    // Typed as a keyboard user types: to the widget that has the focus.
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    // Selecting the whole text first makes the typed digits replace the old value instead of
    // joining it. The focus may sit on the spin box or on its inner line edit, so both are
    // accepted, and Return commits the entry.
    const auto type = [interval](const char* text) {
        interval->setFocus();
        interval->selectAll();
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus == interval || interval->isAncestorOf(focus));
        QTest::keyClicks(focus, text);
        QTest::keyClick(focus, Qt::Key_Return);
    };
    // Takes pixel numbers from 1 and turns them into list indexes. Each click toggles, so the same
    // call made twice restores the selection.
    const auto click = [&boxes](std::initializer_list<int> pixels) {
        for (int pixel : pixels)
            QTest::mouseClick(boxes[pixel - 1], Qt::LeftButton);
    };
    // 5 lies above the minimum of 1, so going from one pixel to three, back to one and to three
    // again never needs a correction, and the log stays empty.
    type("5");
    click({2, 3}); // 3 pixels
    EXPECT_DOUBLE_EQ(interval->value(), 5.0);
    click({2, 3}); // 1
    EXPECT_DOUBLE_EQ(interval->value(), 5.0);
    click({2, 3}); // 3
    EXPECT_DOUBLE_EQ(interval->value(), 5.0);
    EXPECT_TRUE(logLines(view.life_message).isEmpty());

    // Typed below the minimum of several pixels: the minimum, and why.
    type("0.5");
    // Three pixels are still selected here, so the typed 0.5 is corrected to 1.0 as soon as it is
    // committed.
    EXPECT_DOUBLE_EQ(interval->value(), 1.0);
    const QString raised = "Interval (mins) raised from 0.50 to 1.00: with more than one pixel selected the "
                           "interval is at least 1.00 minute.";
    QList<LogLine> lines = logLines(view.life_message);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].text, raised);
    EXPECT_FALSE(lines[0].red);
    // Only the start of the tooltip is compared, so it may carry further text after the note.
    EXPECT_TRUE(interval->toolTip().startsWith(raised)) << interval->toolTip().toStdString();

    click({2}); // still two pixels: nothing new
    EXPECT_DOUBLE_EQ(interval->value(), 1.0);
    EXPECT_EQ(logLines(view.life_message).size(), 1);
    click({3}); // one pixel: the typed value comes back
    // With pixels 2 and 3 off, only pixel 1 is left. The value returned is the typed 0.5, not the
    // corrected 1.0, so the panel has to store the two separately.
    EXPECT_DOUBLE_EQ(interval->value(), 0.5);
    lines = logLines(view.life_message);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1].text, "Interval (mins) back to 0.50 as chosen: with one pixel or none selected it may "
                             "be shorter than 1.00 minute.");
    EXPECT_FALSE(interval->toolTip().contains("raised"));
    EXPECT_EQ(view.getSettings().real("LIFETIME", "interval"), 0.5);

    // Typed below the minimum and left by moving the focus on: the same.
    click({2});
    interval->setFocus();
    interval->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), "0.25");
    // Moving the focus to another widget commits the text without Return. The check box gains
    // focus but is not toggled, so two pixels remain selected.
    boxes[5]->setFocus();
    EXPECT_DOUBLE_EQ(interval->value(), 1.0);
    lines = logLines(view.life_message);
    // Two lines come from the steps above. The third was written when pixel 2 was selected and the
    // restored 0.50 was raised, the fourth when 0.25 was committed.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[3].text.startsWith("Interval (mins) raised from 0.25 to 1.00:"))
        << lines[3].text.toStdString();
    click({2});
    // The newer entry has replaced the remembered 0.5, so going back to one pixel yields 0.25.
    EXPECT_DOUBLE_EQ(interval->value(), 0.25);
}

TEST(TabViews, LifetimeProfileRestoresPixelsAfterTheInterval) {
    // The first two fields are texts as a profile stores them, and the last is the value the box
    // should show after loading.
    struct Case {
        const char* interval;
        const char* pixels;
        double expected;
    };
    const Case cases[] = {
        {"5", "[3]", 5.0},      // one pixel: kept
        {"5", "[1, 2]", 5.0},   // several: kept
        {"0.5", "[3]", 0.5},    // below the minimum of the selection before, not of its own
        {"0.5", "[1, 2]", 1.0}, // below its own minimum: raised, with the note
        {"5", "[]", 5.0},
        {"7", "[1, 2, 3, 4]", 7.0}, // the selection does not change: the interval stays as stored
    };
    for (const Case& c : cases) {
        LifetimeView view;
        // Brings the interval minimum into line with the four pixels selected at the start, so it
        // is 1 minute before loading. That makes the case 0.5 with [3] meaningful: the value would
        // be raised if it were judged by the old selection.
        view.life_settings->changeIntervalMin(view.life_device->getPixelSelection()); // 1 to 4
        // Drops any line from the preparation, so that the count below covers the restore alone.
        view.life_message->clear();
        view.setSettings(lifetimeProfile(c.interval, c.pixels));
        EXPECT_DOUBLE_EQ(view.life_settings->interval_box->value(), c.expected)
            << c.interval << " " << c.pixels;
        EXPECT_DOUBLE_EQ(view.life_settings->hold_v_box->value(), 3.3);
        // The selections a restore passes through raise nothing on the way; only a stored
        // interval below the stored selection's minimum is raised, and says so.
        EXPECT_EQ(logLines(view.life_message).size(), c.expected == std::atof(c.interval) ? 0 : 1)
            << c.interval << " " << c.pixels;
    }
}

// A profile is applied whole or not at all: with a section missing, the sections before it that
// could be read stay unapplied too, and the refusal names every problem.
TEST(TabViews, AProfileWithAProblemChangesNoPanel) {
    IVLView view;
    const SettingsDict before = view.getSettings();
    IniStore::Profile p = storedForm(SettingsDefaults::initialCharacterisation());
    // This value and start_v are valid and differ from the defaults, so a partial restore would
    // show up in the comparison at the end.
    p["SYSTEM"].insert("lux_range", "2");
    p["IVL"].insert("start_v", "-2");
    p["IVL"].insert("end_v", "2 V");
    p["SAVE"].insert("device", "never applied");
    p.remove("DEVICE");
    // A section with a similar name does not stand in for DEVICE, and it is not reported as a
    // problem itself.
    p["DEVICE_"] = {{"pixel_list", "[8]"}};
    // profileProblems reports the faults as a list without applying anything; setSettings throws
    // the same sentences joined by spaces.
    EXPECT_EQ(view.profileProblems(p),
              (QStringList{"[IVL] end_v = 2 V: not a number.", "The profile has no [DEVICE] section."}));
    // Written as try and catch because the message is checked as well. ADD_FAILURE covers the case
    // where no exception comes at all.
    try {
        view.setSettings(p);
        ADD_FAILURE() << "applied";
    } catch (const SettingsError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  "[IVL] end_v = 2 V: not a number. The profile has no [DEVICE] section.");
    }
    // Equality with the earlier settings shows that the sections before the faulty ones, and SAVE
    // after them, were left alone.
    EXPECT_EQ(view.getSettings(), before);

    // A profile of the other tab lacks the measurement section; a file that could not be read
    // has no sections at all.
    LifetimeView life;
    EXPECT_THROW(life.setSettings(storedForm(SettingsDefaults::initialCharacterisation())), SettingsError);
    EXPECT_THROW(view.setSettings({}), SettingsError);
}

TEST(TabViews, RoundTripThroughAStoredProfile) {
    IVLView ivl;
    ivl.setAddresses(AddressMap{{1, "COM7"}});
    // The riser decides which pixel boxes can be used; with 69, for example, pixel 5 is disabled.
    // It is set before pixels 9 and 12 are ticked, and the fresh tab below gets the same value
    // before it loads.
    ivl.setRiserPixels(70);
    ivl.ivl_system->led_range_box->setCurrentIndex(4);
    ivl.ivl_system->osr_box->setCurrentIndex(8);
    ivl.ivl_settings->meas_light_off->setChecked(true);
    // The numbers cover negative values and up to four decimals, so a loss of sign or of digits in
    // writing or reading makes the sections differ.
    ivl.ivl_settings->start_v_box->setValue(-1.23);
    ivl.ivl_settings->end_v_box->setValue(7.89);
    ivl.ivl_settings->inc_v_box->setValue(-0.015);
    ivl.ivl_settings->settle_time_box->setValue(12.345);
    ivl.ivl_settings->hysteresis_on->setChecked(true);
    ivl.ivl_device->pixel_boxes[0]->setChecked(false);
    ivl.ivl_device->pixel_boxes[8]->setChecked(true);
    ivl.ivl_device->pixel_boxes[11]->setChecked(true);
    ivl.ivl_device->area_box->setValue(0.0123);
    ivl.ivl_device->inverted_yes->setChecked(true);
    ivl.ivl_save->auto_save_off->setChecked(true);
    // The comma and the space here, and the #, = and % in the label below, can have a meaning in
    // ini or list syntax. They must come back as plain text.
    ivl.setDirectory(QDir::tempPath() + "/runs, 2024");
    ivl.ivl_save->device_box->setText("OLED #7 = 50%");

    LifetimeView life;
    life.setAddresses(AddressMap{{1, "127.0.0.9"}});
    life.life_settings->duration_box->setValue(1000.25);
    life.life_settings->hold_v_box->setValue(-4.5);
    life.life_device->pixel_boxes[3]->setChecked(false);
    // Three pixels are selected at this point, so the interval has a minimum of 1 minute; 99.99 is
    // well above it and is stored as entered.
    life.life_settings->interval_box->setValue(99.99);
    life.life_settings->left_axis_box->setCurrentText("White Count");
    life.life_settings->stop_at_box->setCurrentText("LT70");
    life.life_settings->switch_out_box->setChecked(false);

    const std::pair<TabView*, QString> cases[] = {{&ivl, FileFunctions::ivlProfilePath()},
                                                  {&life, FileFunctions::lifetimeProfilePath()}};
    for (const auto& [view, path] : cases) {
        const SettingsDict written = view->getSettings();
        ASSERT_TRUE(FileFunctions::writeConfigFile(path, "round trip", written));
        // The cast gives both branches of the conditional a common type, since IVLView* and
        // LifetimeView* do not convert to each other.
        std::unique_ptr<TabView> fresh(view == &ivl ? static_cast<TabView*>(new IVLView) : new LifetimeView);
        // Gives the fresh tab the saved address as its only entry, so the address in its SYSTEM
        // section can match the written one.
        fresh->setAddresses(AddressMap{{1, std::get<QString>(written.value("SYSTEM", "address"))}});
        fresh->setRiserPixels(70);
        if (view == &life) // axis choices are not restored
            fresh->findChild<QComboBox*>("left_axis_box")->setCurrentText("White Count");
        fresh->setSettings(FileFunctions::readConfigFile(path, "round trip"));
        const SettingsDict read = fresh->getSettings();
        // The section lists have to be equal before the loop, which looks up each written name in
        // the settings read back.
        ASSERT_EQ(read.sectionNames(), written.sectionNames());
        // Comparing section by section makes a failure name the section that differs.
        for (const QString& section : written.sectionNames())
            EXPECT_EQ(read.section(section), written.section(section)) << section.toStdString();
    }
}

TEST(TabViews, ThePixelRulesLiveInATrailingSectionOfTheLifetimeProfileOnly) {
    LifetimeView life;
    EXPECT_EQ(life.life_settings->stop_at_box->currentText(), "Off");
    EXPECT_TRUE(life.life_settings->switch_out_box->isChecked());
    QStringList levels;
    for (int i = 0; i < life.life_settings->stop_at_box->count(); ++i)
        levels << life.life_settings->stop_at_box->itemText(i);
    // Fixes both the choices and their order, with Off first.
    EXPECT_EQ(levels, (QStringList{"Off", "LT95", "LT90", "LT80", "LT70", "LT50"}));

    life.life_settings->stop_at_box->setCurrentText("LT50");
    life.life_settings->switch_out_box->setChecked(false);
    ASSERT_TRUE(
        FileFunctions::writeConfigFile(FileFunctions::lifetimeProfilePath(), "rules", life.getSettings()));
    QFile file(FileFunctions::profileFile(FileFunctions::lifetimeProfilePath(), "rules"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is opened without text mode, so the line endings arrive unchanged and the
    // comparison below can insist on \r\n.
    const QByteArray text = file.readAll();
    // indexOf returns -1 for missing text, so the check also fails when the RULES section is
    // absent.
    EXPECT_GT(text.indexOf("[RULES]"), text.indexOf("[SAVE]"));
    // The stored forms are plain numbers: LT50 becomes 50 and the cleared check box becomes 0. The
    // section closes the file, followed by an empty line.
    EXPECT_TRUE(text.endsWith("\r\n\r\n[RULES]\r\nswitch_out = 0\r\nstop_at = 50\r\n\r\n"))
        << text.toStdString();

    // A profile from before the rules: the defaults, whatever the panel showed.
    IniStore::Profile old = FileFunctions::readConfigFile(FileFunctions::lifetimeProfilePath(), "rules");
    old.remove("RULES");
    life.setSettings(old);
    // The panel showed LT50 and a cleared box until now, so these values show that a missing RULES
    // section resets the panel instead of leaving it as it was.
    EXPECT_EQ(life.life_settings->stop_at_box->currentText(), "Off");
    EXPECT_TRUE(life.life_settings->switch_out_box->isChecked());

    IniStore::Profile bad = old;
    // 60 is a readable number but not one of the offered levels 95, 90, 80, 70 and 50, so the
    // whole profile is refused.
    bad["RULES"] = {{"stop_at", "60"}};
    bad["LIFETIME"].insert("duration", "77"); // readable, and unapplied with the rest
    EXPECT_THROW(life.setSettings(bad), SettingsError);
    EXPECT_NE(life.life_settings->duration_box->value(), 77.0);

    // The characterisation tab has no rules.
    IVLView ivl;
    EXPECT_FALSE(ivl.getSettings().contains("RULES"));
}

TEST(TabViews, EnableUIKeepsAbortUsable) {
    IVLView ivl;
    LifetimeView life;
    ivl.enableUI(false);
    life.enableUI(false);
    // The shared inputs are looked up by name because both tabs are handled through TabView; the
    // inputs that belong to one tab are checked after the loop.
    for (TabView* view : std::initializer_list<TabView*>{&ivl, &life}) {
        EXPECT_TRUE(view->findChild<QWidget*>("stop_btn")->isEnabled());
        for (const char* name : {"start_btn", "save_set_btn", "settings_box", "delete_btn", "address_box",
                                 "refresh_btn", "pixel_1", "directory_box"})
            EXPECT_FALSE(view->findChild<QWidget*>(name)->isEnabled()) << name;
    }
    EXPECT_FALSE(ivl.ivl_settings->start_v_box->isEnabled());
    EXPECT_FALSE(life.life_settings->duration_box->isEnabled());
    EXPECT_FALSE(ivl.ivl_plot->left_box->isEnabled());
    // Disabling reaches only part of the plot panel: the axis choice is locked, while reset_button
    // and the curve check box stay usable during a run.
    EXPECT_TRUE(ivl.ivl_plot->reset_button->isEnabled());
    EXPECT_TRUE(life.life_plot->left_check->isEnabled());

    ivl.setAddresses(AddressMap{{3, "COM5"}});
    // An address that arrives while the tab is disabled does not enable start_btn. It is
    // remembered, and enableUI(true) below then enables the button.
    EXPECT_FALSE(ivl.ivl_controls->start_btn->isEnabled());
    ivl.enableUI(true);
    EXPECT_TRUE(ivl.ivl_settings->start_v_box->isEnabled());
    EXPECT_TRUE(ivl.ivl_controls->start_btn->isEnabled());
    EXPECT_TRUE(ivl.ivl_plot->left_box->isEnabled());
    // Enabling again leaves the riser's choice of pixels alone.
    ivl.setRiserPixels(69);
    ivl.enableUI(false);
    ivl.enableUI(true);
    // Index 4 is pixel 5, which riser 69 rules out. Switching the tab off and on again must not
    // hand it back to the user.
    EXPECT_FALSE(ivl.ivl_device->pixel_boxes[4]->isEnabled());
}

TEST(TabViews, PlotOperationsReachThePlot) {
    IVLView ivl;
    // The false shows up further down as a cleared right_check. Two pixels are announced, but a
    // curve exists only after addCurve, so just one is counted.
    ivl.resetPlot({2, 9}, false);
    ivl.addCurve("2");
    PixelRecord record;
    record.insert("voltage", {0.0, 1.0});
    // Every quantity gets two values to match the two voltages, so the plot finds data whichever
    // quantity its axes show.
    for (const QString& q : Quantities::names())
        record.insert(q, {1.0, 2.0});
    ivl.plotData(record);
    // An ASSERT, since the next line reads the first curve and needs it to exist.
    ASSERT_EQ(ivl.ivl_plot->curves().size(), 1);
    EXPECT_EQ(ivl.ivl_plot->curves()[0].primary->dataCount(), 2);
    EXPECT_FALSE(ivl.ivl_plot->right_check->isChecked());

    LifetimeView life;
    life.resetPlot({12});
    // Starts from the default section so that the keys other than the two axis labels are present
    // with ordinary values.
    SettingsDict::Section section = SettingsDefaults::initialSection("LIFETIME");
    section.insert("left_axis_label", QStringLiteral("Illuminance"));
    section.insert("right_axis_label", QStringLiteral("Power Efficiency"));
    life.changePlotAxes(section);
    EXPECT_EQ(life.life_plot->primaryQuantity(), "Illuminance");
    EXPECT_EQ(life.life_plot->secondaryQuantity(), "Power Efficiency");
    CycleRecord cycle;
    PointRecord point{{"time", 5400.0}};
    for (const QString& q : Quantities::names())
        point.insert(q, 3.0);
    // A cycle maps a pixel number to one point. The pixel has to be one given to resetPlot, here
    // 12, and one cycle adds one point to its curve.
    cycle.insert(12, point);
    life.plotData(cycle);
    EXPECT_EQ(life.life_plot->primaryCurve(12)->dataCount(), 1);
}

TEST(TabViews, MessagesAndErrors) {
    LifetimeView view;
    // Messages may contain markup. The plain text "plain bold" expected below shows that the tags
    // were interpreted and not printed literally.
    view.printMessage("plain <b>bold</b>");
    view.printError("went wrong");
    // printError takes an exception as well as a text and prints the exception's message.
    view.printError(ConversionError(QStringLiteral("no number")));
    const QString html = view.life_message->toHtml();
    EXPECT_TRUE(view.life_message->toPlainText().contains("plain bold"));
    EXPECT_TRUE(view.life_message->toPlainText().contains("no number"));
    // The colour of error lines survives only in the HTML form, so it cannot be checked on the
    // plain text.
    EXPECT_TRUE(html.contains("#ac1b2c", Qt::CaseInsensitive));
}

// Weeks of "Measurement cycle N" lines: the log shows the last MessageText::MAX_LINES of them and
// stays that size, while the log file gets every line, as plain text.
TEST(TabViews, TheLogShowsItsLastLinesAndTheLogFileKeepsEveryOne) {
    const QString logPath = QDir::tempPath() + "/tab-views-messages.log";
    ASSERT_TRUE(Logger::configure(logPath));
    LifetimeView view;
    const int total = MessageText::MAX_LINES + 250;
    for (int i = 1; i <= total; ++i) {
        // Each thousandth line is an error, so both kinds pass through the limit. The checks on
        // the first and last line expect ordinary messages, so 251 and the total must not be
        // multiples of 1000.
        if (i % 1000 == 0)
            view.printError(QStringLiteral("Error saving data. &lt;%1&gt;").arg(i));
        else
            view.printMessage(QStringLiteral("Measurement cycle %1").arg(i));
    }
    QTextDocument* shown = view.life_message->document();
    // Each message is one text block, so the block count equals the number of lines shown. It has
    // to be exactly the limit although more lines were printed.
    EXPECT_EQ(shown->blockCount(), MessageText::MAX_LINES);
    EXPECT_TRUE(shown->firstBlock().text().endsWith(QStringLiteral("Measurement cycle 251")))
        << shown->firstBlock().text().toStdString();
    EXPECT_TRUE(shown->lastBlock().text().endsWith(QStringLiteral("Measurement cycle %1").arg(total)));
    // Logging ends before the file is opened for reading, so the counts are taken from a finished
    // file.
    Logger::shutdown();

    QFile file(logPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> records = file.readAll().split('\n');
    int cycles = 0;
    int errors = 0;
    for (const QByteArray& record : records) {
        // contains() yields a bool, which adds 1 for a match and 0 otherwise. The searched text
        // includes the logger name and the level, so messages have to be logged as INFO and errors
        // as WARNING.
        cycles += record.contains(" - views.LifetimeView - INFO - Measurement cycle ");
        // The message was printed with &lt; and is searched with a plain <, so the HTML entity has
        // to be decoded on its way to the file.
        errors += record.contains(" - views.LifetimeView - WARNING - Error saving data. <");
    }
    // Integer division counts the multiples of 1000 up to the total. A total of 5250, for
    // instance, would give 5 errors and 5245 cycle lines.
    EXPECT_EQ(cycles, total - total / 1000);
    EXPECT_EQ(errors, total / 1000);
}

TEST(TabViews, OneErrorDialogAtATimeTheNewestShown) {
    const QString logPath = QDir::tempPath() + "/tab-views-errors.log";
    ASSERT_TRUE(Logger::configure(logPath));
    IVLView view;
    view.show();

    const ErrorReport report = ErrorReport::fromException(SerialPortError(QStringLiteral("port vanished")));
    view.showErrorDialog(report.error_type, report.error_value, report.full_traceback);
    // A QPointer becomes null when its object is destroyed, which is how the test can later tell a
    // closed dialog from a deleted one.
    QPointer<QMessageBox> first = view.errorDialog();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isModal());
    EXPECT_EQ(first->windowTitle(), "An Error Has Occurred");
    EXPECT_EQ(first->icon(), QMessageBox::Critical);
    EXPECT_EQ(first->text(), "port vanished");
    EXPECT_EQ(first->detailedText(), report.full_traceback);

    // Called without a traceback, so the new dialog has no details and the log gets one line with
    // type and message.
    view.showErrorDialog("ValueError", "second failure");
    QPointer<QMessageBox> second = view.errorDialog();
    ASSERT_TRUE(second);
    EXPECT_NE(second.data(), first.data());
    // The older dialog is closed at once and disposed of at the next event-loop turn.
    EXPECT_TRUE(first.isNull() || !first->isVisible());
    // No event loop runs in the test, so the pending deletion of the first dialog is carried out
    // explicitly here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(second->text(), "second failure");
    EXPECT_TRUE(second->detailedText().isEmpty());
    int shown = 0;
    // The view is a top-level widget too, so only visible message boxes are counted.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(w) && w->isVisible())
            ++shown;
    EXPECT_EQ(shown, 1);
    // The tab stays usable behind it.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    Logger::shutdown();

    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    // Both errors also reach the log at ERROR level: the first with its traceback, the second in
    // the short form "ValueError: second failure".
    EXPECT_TRUE(text.contains(" - ERROR - Traceback (most recent call first):"));
    EXPECT_TRUE(text.contains("SerialPortError: port vanished"));
    EXPECT_TRUE(text.contains(" - ERROR - ValueError: second failure"));
}

TEST(TabViews, TabOrderRunsDownThePanels) {
    IVLView ivl;
    LifetimeView life;
    const QStringList ivlOrder = focusOrder(&ivl);
    // Follows the panels from top to bottom: controls, system, device, settings, save. In the
    // first panel delete_btn comes before settings_box.
    const QStringList expected{
        "start_btn",       "stop_btn",       "save_set_btn",   "delete_btn",    "settings_box",
        "refresh_btn",     "address_box",    "led_range_box",  "lux_range_box", "osr_box",
        "pixel_1",         "pixel_2",        "pixel_3",        "pixel_4",       "pixel_5",
        "pixel_6",         "pixel_7",        "pixel_8",        "pixel_9",       "pixel_10",
        "pixel_11",        "pixel_12",       "area_box",       "inverted_yes",  "inverted_no",
        "meas_light_on",   "meas_light_off", "start_v_box",    "end_v_box",     "inc_v_box",
        "settle_time_box", "hysteresis_on",  "hysteresis_off", "auto_save_on",  "auto_save_off",
        "directory_box",   "device_box",     "save_btn"};
    // Further inputs may follow the listed ones, so the size is a lower bound and only the front
    // part is compared.
    ASSERT_GE(ivlOrder.size(), expected.size());
    EXPECT_EQ(ivlOrder.mid(0, expected.size()).join(", "), expected.join(", "));
    const QStringList lifeOrder = focusOrder(&life);
    const int settings = lifeOrder.indexOf("duration_box");
    EXPECT_GT(settings, lifeOrder.indexOf("inverted_no"));
    // Seven inputs belong to the lifetime settings, starting at duration_box; the joined text
    // makes a wrong order readable in the failure output.
    EXPECT_EQ(lifeOrder.mid(settings, 7).join(", "),
              "duration_box, interval_box, hold_v_box, left_axis_box, right_axis_box, stop_at_box, "
              "switch_out_box");
    // The save panel has to follow directly after those seven inputs, with no other named input in
    // between.
    EXPECT_EQ(lifeOrder.indexOf("auto_save_on"), settings + 7);
}

TEST(TabViews, EveryInputIsNamedForScreenReaders) {
    IVLView ivl;
    LifetimeView life;
    ivl.show();
    life.show();
    for (TabView* view : std::initializer_list<TabView*>{&ivl, &life}) {
        // Walks all descendants, so an input added later is checked without being listed here,
        // provided it has an object name.
        for (QWidget* w : view->findChildren<QWidget*>()) {
            const bool input = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                               qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QLineEdit*>(w);
            // The plots' own controls carry their texts; the spin boxes' inner line edits are part
            // of their box.
            if (!input || w->objectName().isEmpty() || qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
                continue;
            // The interface belongs to Qt, so the test must not delete it.
            QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(w);
            ASSERT_NE(a11y, nullptr);
            const QString name = a11y->text(QAccessible::Name);
            // Adds the object name to the message of any check that fails below, which would
            // otherwise not say which widget was meant.
            SCOPED_TRACE(w->objectName().toStdString());
            if (auto* combo = qobject_cast<QComboBox*>(w)) {
                // Combo boxes are named after their current text on some platforms; the label
                // relation carries the label's text.
                if (w->objectName() == "settings_box") {
                    // The profile box is handled apart from the others: its own accessible name
                    // and description are checked, and no label relation is required.
                    EXPECT_EQ(combo->accessibleName(), "Settings profile");
                    EXPECT_EQ(a11y->text(QAccessible::Description), "Settings profile");
                    continue;
                }
                // A box can have several relations, so one label whose text equals the accessible
                // name is enough.
                bool labelled = false;
                for (const auto& [other, relation] : a11y->relations(QAccessible::Label))
                    labelled |= other->text(QAccessible::Name) == combo->accessibleName();
                EXPECT_TRUE(labelled);
                // Needed beside the match above, because an empty label and an empty accessible
                // name would also be equal.
                EXPECT_FALSE(combo->accessibleName().isEmpty());
                continue;
            }
            EXPECT_FALSE(name.isEmpty());
        }
    }
    // The loop above only asks for names that are not empty; this sample pins exact wording,
    // including units and the pixel number.
    const std::pair<const char*, const char*> names[] = {
        {"refresh_btn", "Refresh"},
        {"delete_btn", "Delete profile"},
        {"pixel_9", "Pixel 9"},
        {"area_box", "Pixel Area (cm\u00B2)"},
        {"start_v_box", "Start Voltage (V)"},
        {"directory_box", "Save Directory"},
        {"device_box", "Device Label"},
        {"settle_time_box", "Voltage Settle Time (s)"},
    };
    for (const auto& [object, name] : names)
        EXPECT_EQ(
            QAccessible::queryAccessibleInterface(ivl.findChild<QWidget*>(object))->text(QAccessible::Name),
            QString::fromUtf8(name))
            << object;
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(life.life_settings->interval_box)->text(QAccessible::Name),
        "Interval (mins)");
}
