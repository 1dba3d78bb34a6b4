#pragma once

#include <QProgressBar>

// The splash screen's progress bar. A class of its own so that the style sheet can select it.
class SplashProgress : public QProgressBar {
    Q_OBJECT

public:
    explicit SplashProgress(QWidget* parent = nullptr);
};
