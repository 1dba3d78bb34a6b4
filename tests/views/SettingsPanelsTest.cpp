// The six settings panels: what they hand out and take back, how they tie their minimums to other
// settings, which pixels a riser offers, and how a hand-edited profile fails.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include "common/Errors.h"
#include "models/SettingsDefaults.h"
#include "util/ZelvanWidgets.h"
#include "views/Controls.h"
#include "views/DeviceSettings.h"
#include "views/IVSettings.h"
#include "views/LifetimeSettings.h"
#include "views/SaveDataSettings.h"
#include "views/System.h"

namespace {

// Both ends are included: range(1, 4) gives 1, 2, 3, 4. If first is greater than last the list is
// empty.
QList<int> range(int first, int last) {
    QList<int> out;
    for (int i = first; i <= last; ++i)
        out << i;
    return out;
}

// Returns pixel numbers, which start at 1, while the boxes are indexed from 0. It looks at whether
// a box can be used, not at whether it is checked.
QList<int> enabledPixels(const DeviceSettings& device) {
    QList<int> out;
    for (int i = 0; i < device.pixel_boxes.size(); ++i)
        if (device.pixel_boxes[i]->isEnabled())
            out << i + 1;
    return out;
}

// Checks boxes 1 to last and unchecks the rest. Since setChecked also works on a disabled box, a
// test that wants only usable boxes checked has to set the riser first.
void checkAll(DeviceSettings& device, int last) {
    for (int i = 0; i < device.pixel_boxes.size(); ++i)
        device.pixel_boxes[i]->setChecked(i < last);
}

// Gives the entries in the order they are shown, so comparisons cover the order too.
QStringList itemsOf(const QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

TEST(IVSettings, SettleTimeRisesToTheRangeMinimumAndStaysThere) {
    IVSettings panel;
    panel.luxRangeChanged(1); // "5000 lx", the initial range
    // 0.1 lies above the 0.05 minimum of range 1 but below the 0.4 of range 2, so the next change
    // has to raise it.
    panel.settle_time_box->setValue(0.1);
    panel.luxRangeChanged(2); // "500 lx"
    EXPECT_DOUBLE_EQ(panel.settle_time_box->value(), 0.4);
    panel.luxRangeChanged(0); // "100000 lx": the value stays, the minimum falls
    EXPECT_DOUBLE_EQ(panel.settle_time_box->value(), 0.4);
    // Setting a value below the minimum clamps it, so writing 0.0 and reading the box back reveals
    // the minimum: 0.0 for range 0 here, and 0.05 for range 1 at the end of the test.
    panel.settle_time_box->setValue(0.0);
    EXPECT_DOUBLE_EQ(panel.settle_time_box->value(), 0.0);

    // A value above a new minimum is kept; an index outside the list changes nothing.
    panel.settle_time_box->setValue(0.7);
    // 0.7 is already above the new minimum of 0.4 and must not be pulled down to it.
    panel.luxRangeChanged(2);
    EXPECT_DOUBLE_EQ(panel.settle_time_box->value(), 0.7);
    // The list has the indices 0 to 2. Index 3 is past its end, and -1 is what a combo box reports
    // when nothing is selected; the 0.4 of range 2 stays in force.
    panel.luxRangeChanged(3);
    panel.luxRangeChanged(-1);
    EXPECT_DOUBLE_EQ(panel.settle_time_box->minimum(), 0.4);
    panel.luxRangeChanged(1);
    panel.settle_time_box->setValue(0.0);
    EXPECT_DOUBLE_EQ(panel.settle_time_box->value(), 0.05);
}

TEST(IVSettings, VoltageBoxesClampAndShowTheirDecimals) {
    IVSettings panel;
    // The box accepts nothing below -10.5, so -11 is clamped.
    panel.start_v_box->setValue(-11);
    EXPECT_DOUBLE_EQ(panel.start_v_box->value(), -10.5);
    // The decimal sign depends on the locale, so the expected texts are built with the box's own
    // locale. The texts in the comments are those of a locale with a decimal point.
    const QLocale locale = panel.start_v_box->locale();
    EXPECT_EQ(panel.start_v_box->text(), locale.toString(-10.5, 'f', 2)); // "-10.50"
    EXPECT_EQ(panel.end_v_box->text(), locale.toString(1.0, 'f', 2));     // "1.00"
    EXPECT_EQ(panel.inc_v_box->text(), locale.toString(0.1, 'f', 3));     // "0.100"
    EXPECT_DOUBLE_EQ(panel.inc_v_box->singleStep(), 0.01);
    EXPECT_EQ(panel.settle_time_box->decimals(), 3);
    EXPECT_DOUBLE_EQ(panel.settle_time_box->maximum(), 100.0);
}

// The interval chosen is kept through every change of the pixel selection; only while it lies
// below the minimum of several pixels is the minimum shown, with one note on the way up and one on
// the way back.
TEST(LifetimeSettings, IntervalKeepsTheChosenValueThroughPixelChanges) {
    // One change of the pixel selection, the interval the box must show after it and the note it
    // must cause.
    struct Step {
        QList<int> pixels;
        double shown;
        const char* note; // the start of the note this step gives, or nullptr for none
    };
    // The interval the user entered and the selections that follow one another on the same panel.
    struct Case {
        double chosen;
        QList<Step> steps;
    };
    // These are beginnings only, because the numbers that follow differ from case to case. The
    // first is also looked for in the tool tip.
    const char* raised = "Interval (mins) raised from ";
    const char* back = "Interval (mins) back to ";
    const Case cases[] = {
        // 3 -> 1 -> 3 pixels: the chosen 5 min throughout.
        {5.0, {{{1, 2, 3}, 5.0, nullptr}, {{2}, 5.0, nullptr}, {{1, 2, 3}, 5.0, nullptr}}},
        // Below the minimum: raised once, kept raised while several stay selected, given back.
        {0.5,
         {{{1, 2}, 1.0, raised},
          {{1, 2, 3}, 1.0, nullptr},
          {{3}, 0.5, back},
          {{}, 0.5, nullptr},
          {{4, 12}, 1.0, raised}}},
        {0.0, {{{1, 2}, 1.0, raised}, {{1}, 0.0, back}}},
        {1.0, {{{1, 2}, 1.0, nullptr}, {{1}, 1.0, nullptr}}},
    };
    // Each case gets a new panel, because a panel remembers the chosen interval from one step to
    // the next.
    for (const Case& c : cases) {
        LifetimeSettings panel;
        // One pixel puts the minimum at 0, so a choice such as 0.5 can be entered without being
        // clamped to 1.0.
        panel.changeIntervalMin({1});
        panel.interval_box->setValue(c.chosen);
        // Connected after the preparation above, so only notes caused by the steps are counted.
        QSignalSpy notes(&panel, &LifetimeSettings::note_signal);
        for (const Step& step : c.steps) {
            notes.clear();
            // Traced for a choice of 0.5: pixels 1 and 2 raise it to 1.0 with a note, a third
            // pixel changes nothing, pixel 3 alone brings 0.5 back with a note, an empty selection
            // is silent, and pixels 4 and 12 raise it again.
            panel.changeIntervalMin(step.pixels);
            const QString where =
                QStringLiteral("chosen %1, %2 pixel(s)").arg(c.chosen).arg(step.pixels.size());
            EXPECT_DOUBLE_EQ(panel.interval_box->value(), step.shown) << where.toStdString();
            // More than one pixel makes the minimum 1.0; one pixel, or none, makes it 0.0.
            EXPECT_DOUBLE_EQ(panel.interval_box->minimum(), step.pixels.size() > 1 ? 1.0 : 0.0);
            ASSERT_EQ(notes.size(), step.note ? 1 : 0) << where.toStdString();
            // The tool tip lasts as long as the correction does, unlike the note. With 0.5 chosen
            // and three pixels selected no new note is due, yet the tool tip still has to explain
            // the 1.0.
            const bool corrected = step.shown != c.chosen;
            EXPECT_EQ(panel.interval_box->toolTip().contains(raised), corrected) << where.toStdString();
            if (step.note) {
                EXPECT_TRUE(notes[0][0].toString().startsWith(step.note))
                    << notes[0][0].toString().toStdString();
            }
        }
        // A run takes the interval shown.
        EXPECT_EQ(panel.getSettings().at("interval"), SettingValue(panel.interval_box->value()));
    }
    // Captures the whole wording from a fresh panel. value(0) gives an empty entry if no note was
    // sent, so the test then fails on the text instead of reading past the end of the list.
    const QString note = [] {
        LifetimeSettings panel;
        panel.interval_box->setValue(0.5);
        QSignalSpy notes(&panel, &LifetimeSettings::note_signal);
        panel.changeIntervalMin({1, 2});
        return notes.value(0).value(0).toString();
    }();
    EXPECT_EQ(note,
              "Interval (mins) raised from 0.50 to 1.00: with more than one pixel selected the interval "
              "is at least 1.00 minute.");

    LifetimeSettings panel;
    // The box ends at 99.99, so 500 is clamped.
    panel.interval_box->setValue(500);
    EXPECT_DOUBLE_EQ(panel.interval_box->value(), 99.99);
}

TEST(DeviceSettings, RiserSixtyNineUnchecksFiveToEightOneByOne) {
    DeviceSettings device;
    // Starts with boxes 1 to 8 checked, four more than riser 69 offers.
    checkAll(device, 8);
    QSignalSpy spy(&device, &DeviceSettings::pixel_signal);
    device.setRiserPixels(69);
    ASSERT_EQ(spy.count(), 4);
    // The signal carries the whole remaining selection each time. Box 5 goes first, which leaves 1
    // to 4 and 6 to 8; after box 8 only 1 to 4 remain.
    EXPECT_EQ(spy[0][0].value<QList<int>>(), (QList<int>{1, 2, 3, 4, 6, 7, 8}));
    EXPECT_EQ(spy[3][0].value<QList<int>>(), range(1, 4));
    EXPECT_EQ(device.getPixelSelection(), range(1, 4));
    EXPECT_EQ(enabledPixels(device), range(1, 4));

    // Riser 0: boxes 1 to 8 come back, none of them checked again; 9 to 12 stay off.
    spy.clear();
    // Enabling a box does not check it, so the selection stays as it was and no signal is sent.
    device.setRiserPixels(0);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(enabledPixels(device), range(1, 8));
    EXPECT_EQ(device.getPixelSelection(), range(1, 4));

    // A twelve-pixel riser offers every box, and checking 9 to 12 works.
    device.setRiserPixels(70);
    EXPECT_EQ(enabledPixels(device), range(1, 12));
    // Index 11 is pixel 12.
    device.pixel_boxes[11]->setChecked(true);
    ASSERT_EQ(spy.count(), 1);
    // The count of 1 also shows that the change to riser 70 sent no signal of its own.
    EXPECT_EQ(spy[0][0].value<QList<int>>(), (QList<int>{1, 2, 3, 4, 12}));

    // Leaving it for an eight-pixel riser drops pixel 12.
    device.setRiserPixels(0);
    // Pixel 12 was checked, so it has to be unchecked as well as disabled.
    EXPECT_EQ(device.getPixelSelection(), range(1, 4));
    EXPECT_FALSE(device.pixel_boxes[11]->isEnabled());
}

TEST(DeviceSettings, RiserTable) {
    // Risers 65 and 67 have six pixels, 69 has four, 70 and 71 have twelve. The second row shows
    // that other numbers, 0 and -1 included, fall back to eight.
    const std::pair<int, QList<int>> cases[] = {
        {65, range(1, 6)}, {67, range(1, 6)}, {69, range(1, 4)}, {70, range(1, 12)}, {71, range(1, 12)},
        {0, range(1, 8)},  {66, range(1, 8)}, {72, range(1, 8)}, {-1, range(1, 8)},
    };
    for (const auto& [riser, pixels] : cases) {
        DeviceSettings device;
        // Begins with all twelve boxes enabled and checked, so that each riser shows what it takes
        // away: 67, for example, must leave 1 to 6 both enabled and checked.
        device.setRiserPixels(70);
        checkAll(device, 12);
        device.setRiserPixels(riser);
        EXPECT_EQ(enabledPixels(device), pixels) << "riser " << riser;
        EXPECT_EQ(device.getPixelSelection(), pixels) << "riser " << riser;
        // The static lookup has to agree with what the panel did.
        EXPECT_EQ(DeviceSettings::riserPixels(riser), pixels);
    }
}

TEST(DeviceSettings, FreshPanelOffersOneToEight) {
    DeviceSettings device;
    // Four pixels are checked at first although eight can be chosen.
    EXPECT_EQ(device.getPixelSelection(), range(1, 4));
    EXPECT_EQ(enabledPixels(device), range(1, 8));
    ASSERT_EQ(device.pixel_boxes.size(), 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(device.pixel_boxes[i]->text(), QString::number(i + 1));
        // The visible text is only the number, so the accessible name adds the word that a screen
        // reader needs.
        EXPECT_EQ(device.pixel_boxes[i]->accessibleName(), QStringLiteral("Pixel %1").arg(i + 1));
    }
    EXPECT_EQ(device.getSettings(), SettingsDefaults::initialSection("DEVICE"));
}

TEST(DeviceSettings, RestoreVisitsEveryBoxAndSignalsEachChange) {
    DeviceSettings device;
    // Boxes 1 to 8 are checked, and the default selection of 1 to 4 therefore unchecks four boxes,
    // with one signal for each.
    checkAll(device, 8);
    QSignalSpy spy(&device, &DeviceSettings::pixel_signal);
    device.setSettings({{"pixel_area", "0.25"}}); // no pixel_list: 1 to 4
    EXPECT_EQ(device.getPixelSelection(), range(1, 4));
    EXPECT_EQ(spy.count(), 4);
    EXPECT_DOUBLE_EQ(device.area_box->value(), 0.25);
    EXPECT_TRUE(device.inverted_no->isChecked());

    // A disabled box is still restored (the riser lookup that follows a restore unchecks it).
    spy.clear();
    // Box 10 is disabled on this panel, which still offers only 1 to 8. Going from 1, 2, 3, 4 to 2
    // and 10 changes four boxes, and box 2 stays silent.
    device.setSettings({{"pixel_list", "[2, 10]"}, {"inverted", "1"}});
    EXPECT_EQ(device.getPixelSelection(), (QList<int>{2, 10}));
    EXPECT_EQ(spy.count(), 4); // 1, 3, 4 off; 10 on
    EXPECT_EQ(spy.last()[0].value<QList<int>>(), (QList<int>{2, 10}));
    EXPECT_TRUE(device.inverted_yes->isChecked());
}

TEST(Controls, SetProfilesPutsLastUsedFirstAndSelectsExactly) {
    // The names handed over and the one to select, followed by the entries and the current text
    // expected afterwards.
    struct Case {
        QStringList names;
        QString select;
        QStringList items;
        QString current;
    };
    const Case cases[] = {
        {{"a", "Last Used", "b"}, "b", {"Last Used", "a", "b"}, "b"},
        {{"a", "Last Used", "b"}, "c", {"Last Used", "a", "b"}, "Last Used"},
        {{"x", "y"}, "Y", {"x", "y"}, "x"},  // exact text only
        {{"x", "y"}, "y ", {"x", "y"}, "x"}, // no trimming either
        {{}, "Last Used", {}, ""},
        {{"a", "Last Used"}, "", {"Last Used", "a"}, ""}, // none applied: none shown
    };
    for (const Case& c : cases) {
        Controls controls;
        // Connected before the first fill, so that a signal from either call to setProfiles would
        // be counted.
        QSignalSpy picks(&controls, &Controls::profile_signal);
        // Puts an old entry into the box, which the next call has to remove; none of the expected
        // lists contains it.
        controls.setProfiles({"old"}, "old");
        controls.setProfiles(c.names, c.select);
        EXPECT_EQ(itemsOf(controls.settings_box), c.items) << c.select.toStdString();
        EXPECT_EQ(controls.settings_box->currentText(), c.current);
        // Having no current entry means index -1. That applies to an empty list and also to a
        // filled one when the name to select is empty.
        EXPECT_EQ(controls.settings_box->currentIndex() < 0, c.current.isEmpty());
        EXPECT_EQ(picks.count(), 0); // the program's changes are no user's pick
    }
}

TEST(Controls, ProfileSignalOnAUsersPickAlsoOfTheCurrentEntry) {
    Controls controls;
    controls.setProfiles({"Last Used", "a", "b"}, "a");
    controls.show();
    QSignalSpy picks(&controls, &Controls::profile_signal);

    // Keyboard: down to "b".
    controls.settings_box->setFocus();
    // Moves from "a" at index 1 to "b" at index 2.
    QTest::keyClick(controls.settings_box, Qt::Key_Down);
    ASSERT_EQ(picks.count(), 1);
    EXPECT_EQ(picks[0][0].toString(), "b");

    // The list: picking "b", already current, again.
    controls.settings_box->showPopup();
    QAbstractItemView* list = controls.settings_box->view();
    // The list opens in a window of its own, which has to be on the screen before it is sent a
    // key.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    // Row 2 is "b", which is already current. The text does not change, so a signal tied to text
    // changes would stay silent, but the pick must still be reported.
    list->setCurrentIndex(list->model()->index(2, 0));
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(picks.count(), 2);
    EXPECT_EQ(picks[1][0].toString(), "b");
}

TEST(Controls, AbortIsNeverDisabledAndDeleteCarriesTheShownName) {
    Controls controls;
    controls.enableUI(false);
    // Abort has to stay within reach while a measurement has the rest of the panel disabled.
    EXPECT_TRUE(controls.stop_btn->isEnabled());
    // The type is spelled out because the widgets have different classes, from which no common
    // list type can be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{controls.start_btn, controls.save_set_btn,
                                                      controls.settings_box, controls.delete_btn})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    controls.enableUI(true);
    // Acts on the start button alone; the save button enabled by the line before stays so.
    controls.enableStart(false);
    EXPECT_FALSE(controls.start_btn->isEnabled());
    EXPECT_TRUE(controls.save_set_btn->isEnabled());
    EXPECT_TRUE(controls.stop_btn->isEnabled());

    QSignalSpy deletes(&controls, &Controls::delete_signal);
    // No profiles have been set yet, so the signal carries an empty name; the second click, after
    // setProfiles, carries "mine".
    QTest::mouseClick(controls.delete_btn, Qt::LeftButton);
    controls.setProfiles({"Last Used", "mine"}, "mine");
    QTest::mouseClick(controls.delete_btn, Qt::LeftButton);
    ASSERT_EQ(deletes.count(), 2);
    EXPECT_EQ(deletes[0][0].toString(), QString());
    EXPECT_EQ(deletes[1][0].toString(), "mine");
}

TEST(System, SetAddressesRefillsAndReportsWhetherAnyWasFound) {
    System system;
    // Records how often the current text changes, which must be once per refill, not once per
    // entry added or removed.
    QSignalSpy texts(system.address_box, &QComboBox::currentTextChanged);
    // COM3 has the higher key but comes first, so the entries are not in ascending order of their
    // keys. The first one becomes current.
    EXPECT_TRUE(system.setAddresses(AddressMap{{7, "COM3"}, {2, "127.0.0.5"}}));
    EXPECT_EQ(itemsOf(system.address_box), (QStringList{"COM3", "127.0.0.5"}));
    EXPECT_EQ(system.getSettings().at("address"), SettingValue(QStringLiteral("COM3")));
    ASSERT_EQ(texts.count(), 1);
    EXPECT_EQ(texts[0][0].toString(), "COM3");

    texts.clear();
    // An empty map clears the box, returns false and still announces the change once, with an
    // empty text.
    EXPECT_FALSE(system.setAddresses({}));
    EXPECT_EQ(system.address_box->count(), 0);
    ASSERT_EQ(texts.count(), 1);
    EXPECT_EQ(texts[0][0].toString(), QString());
    EXPECT_EQ(system.getSettings().at("address"), SettingValue(QString()));
}

TEST(Panels, FreshPanelsHoldTheInitialValues) {
    System system;
    IVSettings iv;
    LifetimeSettings life;
    DeviceSettings device;
    // The argument selects the mode: "IV" here, and "Life" in the tests of the lifetime variant.
    SaveDataSettings save("IV");
    // The starting values exist twice, in the panels' widgets and in SettingsDefaults. These
    // comparisons fail if only one of them is changed.
    EXPECT_EQ(system.getSettings(), SettingsDefaults::initialSection("SYSTEM"));
    EXPECT_EQ(iv.getSettings(), SettingsDefaults::initialSection("IVL"));
    EXPECT_EQ(life.getSettings(), SettingsDefaults::initialSection("LIFETIME"));
    EXPECT_EQ(device.getSettings(), SettingsDefaults::initialSection("DEVICE"));
    EXPECT_EQ(save.getSettings(), SettingsDefaults::initialSection("SAVE"));
    EXPECT_EQ(system.lux_range_box->currentText(), "5000 lx");
    EXPECT_EQ(system.osr_box->currentText(), "4096");
    EXPECT_EQ(save.directory_box->text(), QDir::homePath());
}

TEST(Panels, MissingKeysTakeTheirAbsentValues) {
    IVSettings iv;
    // A missing key does not mean the value of a fresh panel: end_v becomes 2.0 and inc_v 0.02,
    // whereas a new panel starts with 1.0 and 0.1.
    iv.setSettings({});
    EXPECT_DOUBLE_EQ(iv.end_v_box->value(), 2.0);
    EXPECT_DOUBLE_EQ(iv.inc_v_box->value(), 0.02);
    EXPECT_TRUE(iv.meas_light_on->isChecked());

    LifetimeSettings life;
    // Set first to something else, so that a restore of the axis would be seen.
    life.left_axis_box->setCurrentText("White Count");
    life.setSettings({{"left_axis_label", "Power Efficiency"}});
    EXPECT_DOUBLE_EQ(life.duration_box->value(), 24.0);
    EXPECT_EQ(life.left_axis_box->currentText(), "White Count"); // axis choices are not restored

    System system;
    system.address_box->addItem("COM4");
    // COM9 is not in the list, so the current COM4 stays and no entry is added or error raised for
    // it.
    system.setSettings({{"address", "COM9"}, {"lux_range", "2"}});
    EXPECT_EQ(system.address_box->currentText(), "COM4");
    EXPECT_EQ(system.lux_range_box->currentIndex(), 2);
    // led_i_range was not given and falls to index 0.
    EXPECT_EQ(system.led_range_box->currentIndex(), 0);

    SaveDataSettings save("Life");
    save.setSettings({{"auto_save", "0"}, {"device", "a:b"}});
    EXPECT_TRUE(save.auto_save_off->isChecked());
    EXPECT_EQ(save.device_box->text(), "a:b"); // set by the program, so not checked
    EXPECT_EQ(save.directory_box->text(), QDir::homePath());
}

TEST(Panels, AValueThatDoesNotParseStopsTheRestoreKeepingWhatCameBefore) {
    {
        IVSettings iv;
        // The panel restores in a fixed order and stops at "abc": meas_light and start_v are
        // already applied, while inc_v keeps its initial 0.1 although 0.2 would have been valid.
        EXPECT_THROW(
            iv.setSettings({{"meas_light", "0"}, {"start_v", "1.5"}, {"end_v", "abc"}, {"inc_v", "0.2"}}),
            ConversionError);
        EXPECT_TRUE(iv.meas_light_off->isChecked());
        EXPECT_DOUBLE_EQ(iv.start_v_box->value(), 1.5);
        EXPECT_DOUBLE_EQ(iv.end_v_box->value(), 1.0);
        EXPECT_DOUBLE_EQ(iv.inc_v_box->value(), 0.1);
    }
    {
        System system;
        // Index 3 is applied to the first box, 7 is outside the lux ranges and throws, and osr
        // keeps its initial index 5.
        EXPECT_THROW(system.setSettings({{"led_i_range", "3"}, {"lux_range", "7"}, {"osr", "2"}}),
                     ConversionError);
        EXPECT_EQ(system.led_range_box->currentIndex(), 3);
        EXPECT_EQ(system.lux_range_box->currentIndex(), 1);
        EXPECT_EQ(system.osr_box->currentIndex(), 5);
    }
    // Texts that no box can show: a hand-edited profile.
    struct Case {
        const char* key;
        const char* text;
    };
    // Besides text that is no number, these are indices just outside a list, such as 3 for the
    // three lux ranges, and "1.0", which is not written as a whole number.
    const Case system[] = {{"led_i_range", "6"}, {"led_i_range", "-1"}, {"led_i_range", "1.0"},
                           {"lux_range", "3"},   {"osr", "9"},          {"osr", "x"}};
    for (const Case& c : system) {
        System panel;
        EXPECT_THROW(panel.setSettings({{c.key, c.text}}), ConversionError) << c.key << " = " << c.text;
    }
    // The pixel list needs square brackets, commas and numbers from 1 to 12, so each of the first
    // four entries breaks one of these rules.
    const Case device[] = {{"pixel_list", "1, 2"},   {"pixel_list", "[0]"}, {"pixel_list", "[13]"},
                           {"pixel_list", "[1; 2]"}, {"pixel_area", "big"}, {"inverted", "yes"}};
    for (const Case& c : device) {
        DeviceSettings panel;
        EXPECT_THROW(panel.setSettings({{c.key, c.text}}), ConversionError) << c.key << " = " << c.text;
    }
    LifetimeSettings life;
    // Many number parsers accept "nan", so it has to be refused separately from plain words.
    EXPECT_THROW(life.setSettings({{"duration", "nan"}}), ConversionError);
    SaveDataSettings save("IV");
    // An empty text differs from a missing key: the missing key takes its absent value, the empty
    // text is an error.
    EXPECT_THROW(save.setSettings({{"auto_save", ""}}), ConversionError);
}

TEST(SaveDataSettings, ModesAndSignals) {
    SaveDataSettings iv("IV");
    SaveDataSettings life("Life");
    for (const SaveDataSettings* panel : {&iv, &life}) {
        ASSERT_NE(panel->save_btn, nullptr);
        EXPECT_EQ(panel->save_btn->text(), "Save Data");
    }
    EXPECT_NE(iv.findChild<QLabel*>(), nullptr);
    // The labels are not reached through members, so all their texts are collected and searched.
    QStringList ivLabels, lifeLabels;
    for (const QLabel* l : iv.findChildren<QLabel*>())
        ivLabels << l->text();
    for (const QLabel* l : life.findChildren<QLabel*>())
        lifeLabels << l->text();
    EXPECT_TRUE(ivLabels.contains("Save After Measurement"));
    EXPECT_TRUE(lifeLabels.contains("Save During Measurement"));
    EXPECT_FALSE(lifeLabels.contains("Save After Measurement"));

    QSignalSpy saves(&iv, &SaveDataSettings::save_data_signal);
    QSignalSpy dirs(&iv, &SaveDataSettings::directory_signal);
    QTest::mouseClick(iv.save_btn, Qt::LeftButton);
    // Setting the directory sends no directory_signal: the count of 1 below comes from triggering
    // the action, which hands out the path set here.
    iv.setDirectory("/data/run 1");
    iv.directory_box->open->trigger();
    EXPECT_EQ(saves.count(), 1);
    ASSERT_EQ(dirs.count(), 1);
    EXPECT_EQ(dirs[0][0].toString(), "/data/run 1");

    // Keyboard users reach the folder action from the field.
    iv.show();
    iv.directory_box->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&iv));
    // The spy has not been cleared, so this second opening brings the count to 2.
    QTest::keyClick(iv.directory_box, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(dirs.count(), 2);

    // The save button is disabled together with the fields.
    iv.enableUI(false);
    EXPECT_FALSE(iv.device_box->isEnabled());
    EXPECT_FALSE(iv.save_btn->isEnabled());
}
