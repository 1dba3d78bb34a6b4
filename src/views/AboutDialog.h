#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QSvgWidget;

// The About window: the logo beside the program's name and version, what it does, the libraries
// and icon sets it is built on, and the maker's copyright. A plain top-level window, not modal.
class AboutDialog : public QWidget {
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent = nullptr);

    static inline constexpr int LOGO_COLUMN_MINIMUM_WIDTH = 300;
    static inline constexpr int TEXT_COLUMN_MINIMUM_WIDTH = 400;

    QSvgWidget* logo = nullptr;
    QLabel* title_label = nullptr;
    QLabel* description_label = nullptr;
    QLabel* attribution_label = nullptr;
    QLabel* copyright_label = nullptr;
    QPushButton* license_button = nullptr;
    QPushButton* close_button = nullptr;
};
