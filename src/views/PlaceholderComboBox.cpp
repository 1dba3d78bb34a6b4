/*
 * Paints the placeholder in the disabled text colour while no entry is current, and leaves all
 * other cases to QComboBox.
 */
#include "views/PlaceholderComboBox.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

void PlaceholderComboBox::paintEvent(QPaintEvent* event) {
    if (currentIndex() >= 0 || placeholderText().isEmpty()) {
        QComboBox::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Changes only this local option, so currentText() of the box stays empty.
    option.currentText = placeholderText();
    option.palette.setColor(QPalette::ButtonText, palette().color(QPalette::Disabled, QPalette::ButtonText));
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
