#pragma once

#include <optional>
#include <variant>

#include <QString>

#include "analysis/DataFile.h"
#include "analysis/IvlFigures.h"
#include "analysis/LifetimeFigures.h"

// What the figures are taken with: Lt of the IVL files; N of L0 and the reference of the lifetime
// files.
struct AnalysisOptions {
    double turn_on_luminance = IvlFigures::kTurnOnLuminance;
    LifetimeFigures::Options lifetime;
};

// One data file read and analysed: its data and figures, or why it cannot be read. The data viewer
// and `quarvel-cli analyse` both take their files through here.
struct FileAnalysis {
    QString path; // as given
    std::optional<DataFile> data;
    std::variant<std::monostate, IvlFigures, LifetimeFigures> figures;
    // When the file cannot be read: the message naming the file and line, and the same without
    // the file ("line 3: ...").
    QString error;
    QString errorWhere;

    bool ok() const { return data.has_value(); }
    const IvlFigures* ivl() const { return std::get_if<IvlFigures>(&figures); }
    const LifetimeFigures* lifetime() const { return std::get_if<LifetimeFigures>(&figures); }

    static FileAnalysis of(const QString& path, const AnalysisOptions& options = {});
    // The figures again from the data read, with other options.
    void analyse(const AnalysisOptions& options);
};
