#pragma once

#include <QComboBox>

// A combo box that shows its placeholder text while no entry is current: the profile box with no
// profile applied, the address box with no system found. Qt 5's combo box draws nothing then
// unless it is editable.
class PlaceholderComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent* event) override;
};
