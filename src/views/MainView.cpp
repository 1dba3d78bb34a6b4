/*
 * Builds the two measurement views as tab pages and turns calls from outside into tab texts and
 * messages. Each message goes out once as a signal, which the constructor has connected to both
 * views.
 */
#include "views/MainView.h"

#include "plots/DoubleYPlot.h"
#include "util/Defaults.h"
#include "views/IVLView.h"
#include "views/LifetimeView.h"

MainView::MainView(QWidget* parent) : QTabWidget(parent) {
    // Every plot built from here on takes these colours.
    DoubleYPlot::setPlotDefaults(DoubleYPlot::STANDARD_BACKGROUND, DoubleYPlot::STANDARD_FOREGROUND);

    ivl_view = new IVLView(this);
    lifetime_view = new LifetimeView(this);
    // The order of these two calls gives the indexes 0 and 1 that the methods below use as fixed
    // numbers.
    addTab(ivl_view, IVL_TAB_TEXT);
    addTab(lifetime_view, LIFETIME_TAB_TEXT);
    connect(this, &MainView::print_message_signal, ivl_view, &IVLView::printMessage);
    connect(this, &MainView::print_message_signal, lifetime_view, &LifetimeView::printMessage);
}

void MainView::setIVLUnsaved() {
    // Built from the constant and not from the present text, so repeated calls still leave a
    // single star.
    setTabText(0, IVL_TAB_TEXT + QLatin1Char('*'));
}

void MainView::setIVLSaved() {
    setTabText(0, IVL_TAB_TEXT);
}

void MainView::setLifetimeUnsaved() {
    setTabText(1, LIFETIME_TAB_TEXT + QLatin1Char('*'));
}

void MainView::setLifetimeSaved() {
    setTabText(1, LIFETIME_TAB_TEXT);
}

std::pair<QString, QString> MainView::getTabTitles() const {
    return {tabText(0), tabText(1)};
}

void MainView::updateAvailable(const QString& version) {
    // Both inserted texts are escaped because the message is rich text, where a "<" or "&" would
    // be read as markup.
    const QString text =
        QStringLiteral("<a href=\"%1\">Version %2 available, click to visit the downloads page</a>.")
            .arg(Defaults::DOWNLOAD_PAGE.toHtmlEscaped(), version.toHtmlEscaped());
    emit print_message_signal(text);
}

void MainView::noUpdateAvailable() {
    emit print_message_signal(QStringLiteral("Software is up to date."));
}

void MainView::updateError() {
    emit print_message_signal(QStringLiteral("Error: Unable to check if software update is available"));
}
