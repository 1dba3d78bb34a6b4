/*
 * Holds the instrument address and three measuring ranges, and converts them to a settings
 * section. The ranges travel as list positions, so the order of entries in each box is part of the
 * profile format. The address is different: getSettings reports it, but setSettings does not
 * restore it, and the list is filled only by setAddresses after a search. Refilling fires the
 * address box's change signals, which listeners have to expect.
 */
#include "views/System.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

#include "models/SettingsDefaults.h"
#include "util/ZelvanWidgets.h"
#include "views/PanelSupport.h"
#include "views/PlaceholderComboBox.h"

namespace {
const QString& section() {
    return SettingsDefaults::SYSTEM;
}
} // namespace

System::System(QWidget* parent)
    : QGroupBox(parent), refresh_btn(new RefreshButton), address_box(new PlaceholderComboBox),
      led_range_box(new RangeComboBox), lux_range_box(new QComboBox), osr_box(new OSRComboBox) {
    refresh_btn->setObjectName(QStringLiteral("refresh_btn"));
    address_box->setObjectName(QStringLiteral("address_box"));
    led_range_box->setObjectName(QStringLiteral("led_range_box"));
    lux_range_box->setObjectName(QStringLiteral("lux_range_box"));
    osr_box->setObjectName(QStringLiteral("osr_box"));
    refresh_btn->setAccessibleName(QStringLiteral("Refresh"));

    // Profiles store the position, not the text: 1 means "5000 lx". Reordering these entries or
    // inserting one before the end would change what existing profiles select.
    lux_range_box->addItems(
        {QStringLiteral("100000 lx"), QStringLiteral("5000 lx"), QStringLiteral("500 lx")});
    // Has to follow addItems, because an empty box has no entry that could become current.
    lux_range_box->setCurrentIndex(PanelSupport::initialInteger(section(), QStringLiteral("lux_range")));
    led_range_box->setCurrentIndex(PanelSupport::initialInteger(section(), QStringLiteral("led_i_range")));
    osr_box->setCurrentIndex(PanelSupport::initialInteger(section(), QStringLiteral("osr")));

    auto* grid = PanelSupport::panelGrid(this);
    // The refresh button shares the label's cell, at its right edge.
    QLabel* addressLabel = PanelSupport::addRow(grid, 0, QStringLiteral("System Address"), address_box);
    grid->addWidget(refresh_btn, 0, 0, Qt::AlignRight);
    grid->setRowMinimumHeight(1, 10); // the empty row
    PanelSupport::addRow(grid, 2, QStringLiteral("Current Range"), led_range_box);
    PanelSupport::addRow(grid, 3, QStringLiteral("Illuminance Range"), lux_range_box);
    PanelSupport::addRow(grid, 4, QStringLiteral("Sampling Rate"), osr_box);
    grid->setColumnStretch(1, 1);
    // The label's width leaves room for the button beside its text.
    addressLabel->setMinimumWidth(addressLabel->sizeHint().width() + 30);
    // Makes the keyboard follow the screen from left to right: the button first, then the address
    // box.
    setTabOrder(refresh_btn, address_box);
}

SettingsDict::Section System::getSettings() const {
    SettingsDict::Section values;
    // Stored as text, since the position in the list depends on what the last search found.
    values.insert(QStringLiteral("address"), address_box->currentText());
    values.insert(QStringLiteral("led_i_range"), led_range_box->currentIndex());
    values.insert(QStringLiteral("lux_range"), lux_range_box->currentIndex());
    values.insert(QStringLiteral("osr"), osr_box->currentIndex());
    return values;
}

void System::setSettings(const IniStore::Section& stored) {
    using PanelSupport::storedIndex;
    // Each box's own count is the limit for its stored index. The illuminance box has 3 entries,
    // so 0 to 2 are accepted and 3 throws.
    led_range_box->setCurrentIndex(
        storedIndex(stored, section(), QStringLiteral("led_i_range"), led_range_box->count()));
    lux_range_box->setCurrentIndex(
        storedIndex(stored, section(), QStringLiteral("lux_range"), lux_range_box->count()));
    osr_box->setCurrentIndex(storedIndex(stored, section(), QStringLiteral("osr"), osr_box->count()));
}

bool System::setAddresses(const AddressMap& map) {
    // The placeholder only while the box is empty: with one, a box that is filled keeps no entry
    // current.
    address_box->setPlaceholderText(QString());
    // Clearing a filled box makes the current text empty and signals that change. The first
    // address added below becomes current and signals again; later ones do not, so three addresses
    // announce only the first.
    address_box->clear();
    // Only the address is listed; the board number is dropped, and the position in the box must
    // not be taken for it.
    for (const auto& [board, address] : map)
        address_box->addItem(address);
    if (address_box->count() == 0)
        address_box->setPlaceholderText(noSystemText());
    return address_box->count() > 0;
}
