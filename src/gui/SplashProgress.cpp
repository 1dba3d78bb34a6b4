/*
 * Passes the parent on; otherwise a plain QProgressBar.
 */
#include "gui/SplashProgress.h"

SplashProgress::SplashProgress(QWidget* parent) : QProgressBar(parent) {}
