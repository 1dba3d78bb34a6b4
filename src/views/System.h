#pragma once

#include <QGroupBox>

#include "common/OrderedMap.h"
#include "common/SettingsDict.h"
#include "util/IniStore.h"

class OSRComboBox;
class QComboBox;
class RangeComboBox;
class RefreshButton;

// The instruments found by a search: board number -> address, in the order found.
using AddressMap = OrderedMap<int, QString>;

// The SYSTEM section: the instrument address and the current, illuminance and sampling ranges.
// The tab view connects the refresh button, the address box's current text and the illuminance
// box's current index.
class System : public QGroupBox {
    Q_OBJECT
public:
    explicit System(QWidget* parent = nullptr);

    SettingsDict::Section getSettings() const;
    // Sets the three range indexes; the address box is left alone. An index outside its box's list
    // or a text that is not a whole number throws ConversionError; the ranges set before it stay.
    void setSettings(const IniStore::Section& section);
    // Refills the address box with the map's addresses in map order, the first one current.
    // Returns whether the box holds at least one address.
    // With no address the box says so, and what to do.
    bool setAddresses(const AddressMap& map);
    static QString noSystemText() { return QStringLiteral("No system found: connect one and press Refresh"); }

    RefreshButton* refresh_btn;
    QComboBox* address_box;
    RangeComboBox* led_range_box;
    QComboBox* lux_range_box;
    OSRComboBox* osr_box;
};
