/*
 * Draws greyed placeholder text when nothing is selected; otherwise the normal combo box painting
 * runs.
 */
#include "views/ProfileBox.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

void ProfileBox::paintEvent(QPaintEvent* event) {
    if (currentIndex() >= 0 || placeholderText().isEmpty()) {
        QComboBox::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText = placeholderText();
    option.palette.setColor(QPalette::ButtonText, palette().color(QPalette::Disabled, QPalette::ButtonText));
    // The frame and arrow come first, because the label is drawn on top of them.
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
