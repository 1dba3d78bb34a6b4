#pragma once

#include <QGroupBox>
#include <QList>

#include "common/SettingsDict.h"
#include "util/IniStore.h"

class QCheckBox;
class QDoubleSpinBox;
class QRadioButton;

// The DEVICE section: the pixels to measure, the pixel area and whether the device is inverted.
// Boxes "1" to "8" in two rows of four, "9" to "12" in a third row for the twelve-pixel risers;
// which boxes can be used follows the riser board the test board reports.
class DeviceSettings : public QGroupBox {
    Q_OBJECT
public:
    explicit DeviceSettings(QWidget* parent = nullptr);

    // Numbers of the checked boxes, ascending.
    QList<int> getPixelSelection() const;
    SettingsDict::Section getSettings() const;
    // Checks exactly the stored pixels (boxes "1" to "12" in turn, enabled or not), then sets the
    // area and the inverted choice. Throws ConversionError at the first text that does not parse;
    // the values set before it stay.
    void setSettings(const IniStore::Section& section);
    // Enables the pixels the riser carries (65, 67: 1-6; 69: 1-4; 70, 71: 1-12; any other id:
    // 1-8). Those keep their state; every other box is unchecked and disabled.
    void setRiserPixels(int riser_id);
    // The pixels a riser id carries, ascending.
    static QList<int> riserPixels(int riser_id);

    QList<QCheckBox*> pixel_boxes; // pixel_boxes[i] is pixel i + 1
    QDoubleSpinBox* area_box;
    QRadioButton* inverted_yes;
    QRadioButton* inverted_no;

signals:
    // The current selection, after every change of any pixel box's state, by the user or not.
    void pixel_signal(const QList<int>& pixels);
};
