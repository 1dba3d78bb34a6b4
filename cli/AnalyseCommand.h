#pragma once

#include <QByteArray>
#include <QList>

#include "analysis/FileAnalysis.h"

class Console;
struct CliOptions;

// quarvel-cli analyse: the figures of merit of saved IVL and lifetime data files, as a table per
// kind, or with --json one JSON document (see jsonDocument) and nothing else on standard output.
// Files that cannot be read, and lines left out, are reported on standard error; the other files
// are still analysed. Exit status 0, or 1 when a file could not be read.
namespace AnalyseCommand {

int run(const CliOptions& options, Console& console);

// {"files": [...]}, one object per file in the order given: "file" (as given), "kind" ("ivl" or
// "lifetime"), "device" and "pixel" (null when the name has another form), then the kind's
// figures; or {"file", "error"} for a file that cannot be read. With a reference, lifetime files
// add "lt_at_reference".
QByteArray jsonDocument(const QList<FileAnalysis>& files, bool withReference);

// The tables, IVL files first, with a line on each mark used.
QString tables(const QList<FileAnalysis>& files, bool withReference);

} // namespace AnalyseCommand
