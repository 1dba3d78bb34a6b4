#pragma once

#include <QComboBox>

// The profile box: a combo box that shows its placeholder text while no entry is current (no
// profile applied). Qt 5's combo box draws nothing then unless it is editable.
class ProfileBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent* event) override;
};
