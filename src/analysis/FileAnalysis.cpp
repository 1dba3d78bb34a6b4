/*
 * Turns a path into data plus figures, or into two error texts with data and figures left empty.
 * Only a DataFileError is turned into text; another exception passes through to the caller.
 */
#include "FileAnalysis.h"

#include "analysis/DataFileError.h"
#include "analysis/DataFileReader.h"

FileAnalysis FileAnalysis::of(const QString& path, const AnalysisOptions& options) {
    FileAnalysis result;
    result.path = path;
    try {
        result.data = DataFileReader::read(path);
    } catch (const DataFileError& error) {
        result.error = QString::fromUtf8(error.what());
        result.errorWhere = error.where();
        return result;
    }
    result.analyse(options);
    return result;
}

// Replaces the figures without rereading the file, so changed options cost no file access.
void FileAnalysis::analyse(const AnalysisOptions& options) {
    if (!data)
        return;
    if (data->kind == DataKind::Ivl)
        figures = IvlFigures::of(*data, options.turn_on_luminance);
    else
        figures = LifetimeFigures::of(*data, options.lifetime);
}
