/*
 * Edits the lifetime test's settings and its stop rules, and keeps the interval the user chose
 * apart from the one the box shows. The shown value may have to be higher, because selecting
 * several pixels raises the box's minimum. Edits, loaded settings and values typed below the
 * minimum all update chosen_interval_; showChosenInterval then derives the shown value from it and
 * reports a correction once. Changes the panel makes itself run under adapting_, so that they are
 * not taken for the user's choice.
 */
#include "views/LifetimeSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>

#include "common/Errors.h"
#include "common/Records.h"
#include "models/LifetimeRules.h"
#include "models/SettingsDefaults.h"
#include "util/ZelvanWidgets.h"
#include "views/PanelSupport.h"

namespace {
const QString& section() {
    return SettingsDefaults::LIFETIME;
}

const QString& rulesSection() {
    return SettingsDefaults::RULES;
}

// "Off" for 0, else "LT95" ... "LT50" in the order of the levels.
QComboBox* stopAtBox() {
    auto* box = new QComboBox;
    // The level is stored as item data, which getRules reads and setRules searches; the visible
    // text can change without touching either.
    box->addItem(QStringLiteral("Off"), 0);
    for (int level : LifetimeRules::kStopLevels)
        box->addItem(QStringLiteral("LT%1").arg(level), level);
    return box;
}

// Several pixels are measured one after another in each cycle, never back to back.
constexpr double kSeveralPixelsMinimum = 1.0;

QString minutes(double value) {
    return QString::number(value, 'f', 2);
}

const QString& intervalTip() {
    static const QString tip =
        QStringLiteral("Time from the start of one measurement cycle to the next; at least %1 minute "
                       "when more than one pixel is selected")
            .arg(minutes(kSeveralPixelsMinimum));
    return tip;
}

// For 0.5 and 1.0 the note says "raised from 0.50 to 1.00"; the second number fills both places
// marked %2.
QString raisedNote(double chosen, double shown) {
    return QStringLiteral("Interval (mins) raised from %1 to %2: with more than one pixel selected the "
                          "interval is at least %2 minute.")
        .arg(minutes(chosen), minutes(shown));
}

QString restoredNote(double chosen) {
    return QStringLiteral("Interval (mins) back to %1 as chosen: with one pixel or none selected it may be "
                          "shorter than %2 minute.")
        .arg(minutes(chosen), minutes(kSeveralPixelsMinimum));
}

QComboBox* quantityBox(const QString& current) {
    auto* box = new QComboBox;
    box->addItems(Quantities::names());
    box->setCurrentText(current);
    return box;
}
} // namespace

LifetimeSettings::LifetimeSettings(QWidget* parent)
    : QGroupBox(parent), duration_box(new QDoubleSpinBox), interval_box(new QDoubleSpinBox),
      hold_v_box(new VoltSpinBox(PanelSupport::initialReal(section(), QStringLiteral("hold_v")))),
      left_axis_box(quantityBox(PanelSupport::initialText(section(), QStringLiteral("left_axis_label")))),
      right_axis_box(quantityBox(PanelSupport::initialText(section(), QStringLiteral("right_axis_label")))),
      stop_at_box(stopAtBox()), switch_out_box(new QCheckBox(QStringLiteral("Switch out failing pixels"))),
      chosen_interval_(PanelSupport::initialReal(section(), QStringLiteral("interval"))) {
    // The range goes in before the value, because a spin box clamps to the range it has at that
    // moment, by default at most 99.99.
    duration_box->setRange(0.0, 10000.0);
    duration_box->setDecimals(2);
    duration_box->setSingleStep(1.0);
    duration_box->setValue(PanelSupport::initialReal(section(), QStringLiteral("duration")));
    interval_box->setRange(0.0, 99.99);
    interval_box->setDecimals(2);
    interval_box->setSingleStep(1.0);
    // Set before the signal is connected, so the starting value does not pass through
    // intervalEdited.
    interval_box->setValue(chosen_interval_);
    interval_box->setToolTip(intervalTip());
    // The filter sees key and focus events before the box does, while the typed text is still
    // there.
    interval_box->installEventFilter(this);
    connect(interval_box, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &LifetimeSettings::intervalEdited);
    connect(interval_box, &QDoubleSpinBox::editingFinished, this, &LifetimeSettings::intervalEditingFinished);

    duration_box->setObjectName(QStringLiteral("duration_box"));
    interval_box->setObjectName(QStringLiteral("interval_box"));
    hold_v_box->setObjectName(QStringLiteral("hold_v_box"));
    left_axis_box->setObjectName(QStringLiteral("left_axis_box"));
    right_axis_box->setObjectName(QStringLiteral("right_axis_box"));
    stop_at_box->setObjectName(QStringLiteral("stop_at_box"));
    switch_out_box->setObjectName(QStringLiteral("switch_out_box"));
    switch_out_box->setAccessibleName(switch_out_box->text());
    switch_out_box->setToolTip(QStringLiteral("A pixel of a multi-pixel test that shorts is no longer "
                                              "switched on, so the others keep their voltage"));
    stop_at_box->setToolTip(QStringLiteral(
        "A pixel whose luminance has stayed at or below this share of its start for three rows is "
        "switched out; the test ends when none remains"));

    auto* grid = PanelSupport::panelGrid(this);
    PanelSupport::addRow(grid, 0, QStringLiteral("Duration (Hours)"), duration_box);
    PanelSupport::addRow(grid, 1, QStringLiteral("Interval (mins)"), interval_box);
    PanelSupport::addRow(grid, 2, QStringLiteral("Hold Voltage (V)"), hold_v_box);
    PanelSupport::addRow(grid, 3, QStringLiteral("Primary Axis Units"), left_axis_box);
    PanelSupport::addRow(grid, 4, QStringLiteral("Secondary Axis Units"), right_axis_box);
    PanelSupport::addRow(grid, 5, QStringLiteral("Stop each pixel at"), stop_at_box);
    grid->addWidget(switch_out_box, 6, 1);
    // An empty section gives both rule inputs their defaults.
    setRules({});
    grid->setColumnStretch(1, 1);
}

SettingsDict::Section LifetimeSettings::getSettings() const {
    SettingsDict::Section values;
    values.insert(QStringLiteral("duration"), duration_box->value());
    // This is the shown interval, the one in force: with 0.5 chosen and two pixels selected it is
    // 1.0.
    values.insert(QStringLiteral("interval"), interval_box->value());
    values.insert(QStringLiteral("hold_v"), hold_v_box->value());
    values.insert(QStringLiteral("left_axis_label"), left_axis_box->currentText());
    values.insert(QStringLiteral("right_axis_label"), right_axis_box->currentText());
    return values;
}

void LifetimeSettings::setSettings(const IniStore::Section& stored) {
    using PanelSupport::storedReal;
    duration_box->setValue(storedReal(stored, section(), QStringLiteral("duration")));
    const double interval = storedReal(stored, section(), QStringLiteral("interval"));
    hold_v_box->setValue(storedReal(stored, section(), QStringLiteral("hold_v")));
    // A fresh choice: no correction of an earlier one is pending.
    chosen_interval_ = QString::number(interval, 'f', interval_box->decimals()).toDouble();
    corrected_ = false;
    interval_box->setToolTip(intervalTip());
    // The minimum of the current selection still applies: at a minimum of 1, a stored 0.5 shows as
    // 1.00 while chosen_interval_ stays 0.5. A plain setValue would let intervalEdited overwrite
    // the choice with 1.0.
    setIntervalQuietly(chosen_interval_);
}

SettingsDict::Section LifetimeSettings::getRules() const {
    return LifetimeRules{switch_out_box->isChecked(), stop_at_box->currentData().toInt()}.section();
}

void LifetimeSettings::setRules(const IniStore::Section& stored) {
    // Both rules are read and the level is looked up before either input changes, so a throw
    // leaves the panel as it was.
    const int stop_at = PanelSupport::storedInteger(stored, rulesSection(), QStringLiteral("stop_at"));
    const int index = stop_at_box->findData(stop_at);
    if (index < 0)
        throw ConversionError(QStringLiteral("[%1] stop_at = %2: not one of 0, 95, 90, 80, 70 and 50")
                                  .arg(rulesSection())
                                  .arg(stop_at));
    const int switch_out = PanelSupport::storedInteger(stored, rulesSection(), QStringLiteral("switch_out"));
    stop_at_box->setCurrentIndex(index);
    switch_out_box->setChecked(switch_out != 0);
}

void LifetimeSettings::changeIntervalMin(const QList<int>& pixels) {
    const double minimum = pixels.size() > 1 ? kSeveralPixelsMinimum : 0.0;
    if (interval_box->minimum() != minimum) {
        // The box raises a value below a new minimum; that is no choice of the user's.
        adapting_ = true;
        interval_box->setMinimum(minimum);
        adapting_ = false;
    }
    // Runs even when the minimum is unchanged; corrected_ keeps a further selected pixel from
    // repeating the note.
    showChosenInterval();
}

void LifetimeSettings::showChosenInterval() {
    const double minimum = interval_box->minimum();
    // Example with 0.5 chosen: a second pixel shows 1.00 and sends the raised note, a third sends
    // nothing, and going back to one pixel shows 0.50 with the restored note. A choice of 2 is
    // shown unchanged throughout, without notes.
    if (chosen_interval_ < minimum) {
        setIntervalQuietly(minimum);
        if (!corrected_) {
            corrected_ = true;
            const QString note = raisedNote(chosen_interval_, minimum);
            interval_box->setToolTip(note + QLatin1Char('\n') + intervalTip());
            emit note_signal(note);
        }
        return;
    }
    setIntervalQuietly(chosen_interval_);
    if (corrected_) {
        corrected_ = false;
        interval_box->setToolTip(intervalTip());
        emit note_signal(restoredNote(chosen_interval_));
    }
}

void LifetimeSettings::setIntervalQuietly(double value) {
    // The box emits valueChanged inside setValue, so the flag needs to be up just for that call.
    adapting_ = true;
    interval_box->setValue(value);
    adapting_ = false;
}

void LifetimeSettings::intervalEdited(double value) {
    if (adapting_)
        return;
    // The user's own change replaces the corrected choice, so the old value is not brought back
    // later, and the tooltip loses its note.
    chosen_interval_ = value;
    if (corrected_) {
        corrected_ = false;
        interval_box->setToolTip(intervalTip());
    }
}

bool LifetimeSettings::eventFilter(QObject* watched, QEvent* event) {
    if (watched == interval_box) {
        // Leaving the box or pressing Return or Enter makes it settle its text, replacing one
        // below the minimum. The text therefore has to be caught here, before the event is passed
        // on.
        const bool commits =
            event->type() == QEvent::FocusOut ||
            (event->type() == QEvent::KeyPress && (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
                                                   static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter));
        if (commits) {
            // The box would put its previous value back without a word.
            bool ok = false;
            // Parsed in the box's own locale, as the decimal separator may be a comma.
            const double typed = interval_box->locale().toDouble(interval_box->cleanText(), &ok);
            // At a minimum of 1, a typed 0.5 is remembered. At a minimum of 0 nothing can qualify,
            // and text that is no number is left to the box.
            if (ok && typed >= 0.0 && typed < interval_box->minimum())
                typed_below_ = QString::number(typed, 'f', interval_box->decimals()).toDouble();
        }
    }
    return QGroupBox::eventFilter(watched, event);
}

void LifetimeSettings::intervalEditingFinished() {
    // Empty when the text was not refused as too low; such an edit has already arrived through
    // intervalEdited.
    if (!typed_below_)
        return;
    // Completes what eventFilter began. With two pixels selected, typing 0.5 makes 0.5 the choice,
    // shows 1.00 and sends the raised note; going back to one pixel then shows 0.50.
    chosen_interval_ = *typed_below_;
    typed_below_.reset();
    corrected_ = false; // a new choice: its correction is noted afresh
    showChosenInterval();
}

void LifetimeSettings::enableUI(bool enabled) {
    // The inputs are switched one by one, so the group box itself and its labels stay enabled.
    for (QWidget* input :
         std::initializer_list<QWidget*>{duration_box, interval_box, hold_v_box, left_axis_box,
                                         right_axis_box, stop_at_box, switch_out_box})
        input->setEnabled(enabled);
}
