/*
 * Lays out settings panels and converts stored profile texts to typed values. Each stored reader
 * first looks for the key: a missing key takes its default from SettingsDefaults, while a present
 * text is parsed and refused with a ConversionError if it does not fit. A key without a default
 * raises a SettingsError instead, which separates a gap in the defaults table from a bad profile.
 * The initial readers never look at a profile.
 */
#include "views/PanelSupport.h"

#include <cmath>

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QWidget>

#include "common/Errors.h"
#include "models/SettingsDefaults.h"

namespace PanelSupport {

// Giving the panel to the constructor installs the grid as its layout, so the panel must not have
// a layout yet.
QGridLayout* panelGrid(QWidget* panel) {
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(9, 6, 9, 6);
    grid->setVerticalSpacing(4);
    return grid;
}

// The label is created without a parent; it and the input get one when the grid belongs to a
// widget.
QLabel* addRow(QGridLayout* grid, int row, const QString& text, QWidget* input, const QString& accessible) {
    auto* label = new QLabel(text);
    label->setBuddy(input);
    input->setAccessibleName(accessible.isEmpty() ? text : accessible);
    grid->addWidget(label, row, 0);
    grid->addWidget(input, row, 1);
    return label;
}

// The returned widget has no parent, so the caller must place it in a layout. It owns the buttons
// and the group. A negative spacing keeps the style's own.
RadioPair makeRadioPair(const QString& first, const QString& second, bool firstChecked, const QString& name,
                        int spacing) {
    RadioPair pair;
    pair.widget = new QWidget;
    pair.widget->setAccessibleName(name);
    auto* grid = new QGridLayout(pair.widget);
    grid->setContentsMargins(0, 0, 0, 0);
    if (spacing >= 0)
        grid->setSpacing(spacing);
    pair.first = new QRadioButton(first);
    pair.second = new QRadioButton(second);
    pair.group = new QButtonGroup(pair.widget);
    for (QRadioButton* button : {pair.first, pair.second}) {
        button->setAccessibleDescription(name);
        pair.group->addButton(button);
    }
    grid->addWidget(pair.first, 0, 0, Qt::AlignHCenter);
    grid->addWidget(pair.second, 0, 1, Qt::AlignHCenter);
    (firstChecked ? pair.first : pair.second)->setChecked(true);
    return pair;
}

namespace {

// Marked noreturn because callers go on as if the text were valid, and storedPixelList ends in
// this call without returning a value.
[[noreturn]] void refuse(const QString& section, const QString& key, const QString& text,
                         const QString& why) {
    throw ConversionError(QStringLiteral("[%1] %2 = %3: %4").arg(section, key, text, why));
}

// The stored text of a key, or nothing when the key is missing.
const QString* storedValue(const IniStore::Section& stored, const QString& key) {
    // The pointer leads into the section and holds only while that lives unchanged. Null means a
    // missing key, which differs from a key stored with an empty text.
    return stored.contains(key) ? &stored.at(key) : nullptr;
}

SettingValue absent(const QString& section, const QString& key) {
    const std::optional<SettingValue> value = SettingsDefaults::absentValue(section, key);
    if (!value)
        throw SettingsError(QStringLiteral("[%1] %2 has no value for a missing key.").arg(section, key));
    return *value;
}

SettingValue initial(const QString& section, const QString& key) {
    for (const SettingsDefaults::Entry& entry : SettingsDefaults::entries(section))
        if (entry.key == key)
            return entry.initial;
    throw SettingsError(QStringLiteral("[%1] has no key %2.").arg(section, key));
}

} // namespace

// The std::get calls here and below need the default to have exactly the type asked for, or they
// throw std::bad_variant_access.
int storedInteger(const IniStore::Section& stored, const QString& section, const QString& key) {
    const QString* text = storedValue(stored, key);
    if (!text)
        return std::get<int>(absent(section, key));
    bool ok = false;
    // " 12 " gives 12, while "12.5" and an empty text are refused.
    const int value = text->trimmed().toInt(&ok);
    if (!ok)
        refuse(section, key, *text, QStringLiteral("not a whole number"));
    return value;
}

int storedIndex(const IniStore::Section& stored, const QString& section, const QString& key, int count) {
    const int index = storedInteger(stored, section, key);
    // The check covers a default too. With a count of 3, indexes 0 to 2 pass and 3 is refused as
    // "not an entry from 0 to 2".
    if (index < 0 || index >= count)
        refuse(section, key, QString::number(index),
               QStringLiteral("not an entry from 0 to %1").arg(count - 1));
    return index;
}

double storedReal(const IniStore::Section& stored, const QString& section, const QString& key) {
    const QString* text = storedValue(stored, key);
    if (!text) {
        const SettingValue value = absent(section, key);
        // A default may be held as a whole number, which is widened to double here.
        return std::holds_alternative<int>(value) ? std::get<int>(value) : std::get<double>(value);
    }
    bool ok = false;
    const double value = text->trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        refuse(section, key, *text, QStringLiteral("not a number"));
    return value;
}

QString storedText(const IniStore::Section& stored, const QString& section, const QString& key) {
    const QString* text = storedValue(stored, key);
    return text ? *text : std::get<QString>(absent(section, key));
}

QList<int> storedPixelList(const IniStore::Section& stored, const QString& section, const QString& key) {
    const QString* text = storedValue(stored, key);
    if (!text)
        return std::get<QList<int>>(absent(section, key));
    try {
        return SettingsDict::pixelListFromText(*text);
    } catch (const ConversionError& e) {
        // Raised again so that the message also names the section and key, which the parser is not
        // given.
        refuse(section, key, *text, QString::fromUtf8(e.what()));
    }
}

double initialReal(const QString& section, const QString& key) {
    return std::get<double>(initial(section, key));
}

int initialInteger(const QString& section, const QString& key) {
    return std::get<int>(initial(section, key));
}

QString initialText(const QString& section, const QString& key) {
    return std::get<QString>(initial(section, key));
}

} // namespace PanelSupport
