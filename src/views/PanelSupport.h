#pragma once

#include <QList>
#include <QString>

#include "common/SettingsDict.h"
#include "util/IniStore.h"

class QAbstractButton;
class QButtonGroup;
class QGridLayout;
class QLabel;
class QRadioButton;
class QWidget;

// Building blocks shared by the settings panels: labelled rows that screen readers and keyboard
// users can find by the label's text, On/Off pairs, and reading a stored profile section back
// into typed values.
namespace PanelSupport {

// The panels' grid: rows a little closer than the style's default, so the six panels and the
// message log fit the window's minimum height of 960 px together with menu, tabs and status bar.
QGridLayout* panelGrid(QWidget* panel);

// Puts a label with `text` in column 0 of `row` and `input` in column 1. The label becomes the
// input's buddy (so a screen reader relates the two) and `accessible` (the label's text when
// empty) the input's accessible name.
QLabel* addRow(QGridLayout* grid, int row, const QString& text, QWidget* input,
               const QString& accessible = QString());

// An exclusive pair of radio buttons, each centred in its cell of a two-column sub-grid, with the
// first checked when `firstChecked`. The sub-grid's widget carries `name` as accessible name and
// each button carries it as accessible description, so "On" is found as the "On" of its row.
struct RadioPair {
    QWidget* widget;
    QRadioButton* first;
    QRadioButton* second;
    QButtonGroup* group;
};
RadioPair makeRadioPair(const QString& first, const QString& second, bool firstChecked, const QString& name,
                        int spacing = -1);

// Reading a stored section (texts) back: a key that is missing takes its Absent value; a text
// that does not parse is a ConversionError naming section, key and text.
int storedInteger(const IniStore::Section& stored, const QString& section, const QString& key);
// A combo box index: a whole number from 0 to count - 1.
int storedIndex(const IniStore::Section& stored, const QString& section, const QString& key, int count);
double storedReal(const IniStore::Section& stored, const QString& section, const QString& key);
QString storedText(const IniStore::Section& stored, const QString& section, const QString& key);
QList<int> storedPixelList(const IniStore::Section& stored, const QString& section, const QString& key);

// The value of a freshly built panel for a key (SettingsDefaults' Initial column).
double initialReal(const QString& section, const QString& key);
int initialInteger(const QString& section, const QString& key);
QString initialText(const QString& section, const QString& key);

} // namespace PanelSupport
