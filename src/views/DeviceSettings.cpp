/*
 * Lets the user set which pixels to measure, their area and whether the device is inverted, and
 * converts these to and from the settings section. The check box at index i stands for pixel i +
 * 1, and every method relies on that. The riser decides which boxes can be used, while the
 * selection is read from the check marks alone, so the two are kept consistent in setRiserPixels.
 * Each change of a check mark, by the user or by code, emits pixel_signal with the full selection.
 */
#include "views/DeviceSettings.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QRadioButton>

#include "models/SettingsDefaults.h"
#include "views/PanelSupport.h"

namespace {
const QString& section() {
    return SettingsDefaults::DEVICE;
}
constexpr int kPerRow = 4;
} // namespace

DeviceSettings::DeviceSettings(QWidget* parent) : QGroupBox(parent), area_box(new QDoubleSpinBox) {
    const QString pixelsLabel = QStringLiteral("Pixels to Measure");
    const QString invertedLabel = QStringLiteral("Inverted Device");
    const QList<int> initialPixels =
        std::get<QList<int>>(SettingsDefaults::initialSection(section()).at("pixel_list"));
    // Id 0 matches none of the special risers, so the panel starts with the default of eight
    // pixels.
    const QList<int> offered = riserPixels(0);

    auto* pixels = new QWidget;
    pixels->setAccessibleName(pixelsLabel);
    auto* pixelGrid = new QGridLayout(pixels);
    pixelGrid->setContentsMargins(0, 0, 0, 0);
    pixelGrid->setVerticalSpacing(2);
    for (int pixel = 1; pixel <= SettingsDict::MAX_PIXEL; ++pixel) {
        auto* box = new QCheckBox(QString::number(pixel));
        box->setObjectName(QStringLiteral("pixel_%1").arg(pixel));
        box->setAccessibleName(QStringLiteral("Pixel %1").arg(pixel));
        // Checked before the signal is connected, so building the panel emits no pixel_signal.
        box->setChecked(initialPixels.contains(pixel));
        box->setEnabled(offered.contains(pixel));
        // Pixels fill the grid row by row: pixel 5 gives 4 / 4 = 1 and 4 % 4 = 0, the first column
        // of the second row.
        pixelGrid->addWidget(box, (pixel - 1) / kPerRow, (pixel - 1) % kPerRow);
        pixel_boxes.append(box);
        connect(box, &QCheckBox::toggled, this, [this] { emit pixel_signal(getPixelSelection()); });
    }

    area_box->setRange(0.0001, 10000.0);
    area_box->setDecimals(4);
    area_box->setSingleStep(1.0);
    area_box->setValue(PanelSupport::initialReal(section(), QStringLiteral("pixel_area")));
    area_box->setObjectName(QStringLiteral("area_box"));

    const PanelSupport::RadioPair inverted = PanelSupport::makeRadioPair(
        QStringLiteral("Yes"), QStringLiteral("No"),
        PanelSupport::initialInteger(section(), QStringLiteral("inverted")) != 0, invertedLabel, 5);
    inverted_yes = inverted.first;
    inverted_no = inverted.second;
    inverted_yes->setObjectName(QStringLiteral("inverted_yes"));
    inverted_no->setObjectName(QStringLiteral("inverted_no"));

    auto* grid = PanelSupport::panelGrid(this);
    // Rows start at the second grid row.
    PanelSupport::addRow(grid, 1, pixelsLabel, pixels);
    // Screen readers get the superscript as the "²" sign.
    PanelSupport::addRow(grid, 2, QStringLiteral("Pixel Area (cm<sup>2</sup>)"), area_box,
                         QStringLiteral("Pixel Area (cm\u00B2)"));
    PanelSupport::addRow(grid, 3, invertedLabel, inverted.widget);
    grid->setColumnStretch(1, 1);
}

// The list is in ascending order without duplicates, and empty when nothing is checked.
QList<int> DeviceSettings::getPixelSelection() const {
    QList<int> selection;
    for (int i = 0; i < pixel_boxes.size(); ++i)
        if (pixel_boxes[i]->isChecked())
            selection.append(i + 1);
    return selection;
}

// Uses the same keys that setSettings reads; the inverted choice is stored as 1 or 0.
SettingsDict::Section DeviceSettings::getSettings() const {
    SettingsDict::Section values;
    values.insert(QStringLiteral("pixel_list"), getPixelSelection());
    values.insert(QStringLiteral("pixel_area"), area_box->value());
    values.insert(QStringLiteral("inverted"), inverted_yes->isChecked() ? 1 : 0);
    return values;
}

// Every box that changes emits pixel_signal at once, so listeners see intermediate selections:
// going from pixels 1 and 2 to pixel 3 emits {2}, {} and {3}. Whether a box is enabled is not
// considered here; a later setRiserPixels clears pixels that the riser does not offer.
void DeviceSettings::setSettings(const IniStore::Section& stored) {
    const QList<int> pixels = PanelSupport::storedPixelList(stored, section(), QStringLiteral("pixel_list"));
    for (int i = 0; i < pixel_boxes.size(); ++i)
        pixel_boxes[i]->setChecked(pixels.contains(i + 1));
    area_box->setValue(PanelSupport::storedReal(stored, section(), QStringLiteral("pixel_area")));
    const bool inverted = PanelSupport::storedInteger(stored, section(), QStringLiteral("inverted")) != 0;
    (inverted ? inverted_yes : inverted_no)->setChecked(true);
}

// Pixels run from 1 without gaps, so a count describes the set: riser 69 gives 1 to 4, and an id
// not named here gives 1 to 8.
QList<int> DeviceSettings::riserPixels(int riser_id) {
    int count = 8;
    if (riser_id == 65 || riser_id == 67)
        count = 6;
    else if (riser_id == 69)
        count = 4;
    else if (riser_id == 70 || riser_id == 71)
        count = SettingsDict::MAX_PIXEL;
    QList<int> pixels;
    for (int pixel = 1; pixel <= count; ++pixel)
        pixels.append(pixel);
    return pixels;
}

// Boxes that become available again are enabled but stay unchecked: after riser 69 and then riser
// 0, pixels 5 to 8 can be chosen but have lost their earlier marks.
void DeviceSettings::setRiserPixels(int riser_id) {
    const QList<int> offered = riserPixels(riser_id);
    for (int i = 0; i < pixel_boxes.size(); ++i) {
        QCheckBox* box = pixel_boxes[i];
        if (offered.contains(i + 1)) {
            box->setEnabled(true);
        } else {
            // Disabling alone would not be enough, because getPixelSelection also counts a
            // disabled box that is checked.
            box->setChecked(false);
            box->setEnabled(false);
        }
    }
}
