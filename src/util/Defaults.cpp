#include "util/Defaults.h"

#include <mutex>

namespace Defaults {

namespace {
std::mutex colours_mutex;
PlotColours current_colours = STANDARD_PLOT_COLOURS;
} // namespace

QString updateUrl() {
    const QString overridden = qEnvironmentVariable("QUARVEL_UPDATE_URL");
    return overridden.isEmpty() ? REMOTE_UPDATE_URL : overridden;
}

PlotColours plotColours() {
    std::lock_guard<std::mutex> lock(colours_mutex);
    return current_colours;
}

void setPlotColours(const PlotColours& colours) {
    std::lock_guard<std::mutex> lock(colours_mutex);
    current_colours = colours;
}

} // namespace Defaults
