#include "FileAnalysis.h"

#include "analysis/DataFileError.h"
#include "analysis/DataFileReader.h"

FileAnalysis FileAnalysis::of(const QString& path,
                              const std::optional<LifetimeFigures::Reference>& reference) {
    FileAnalysis result;
    result.path = path;
    try {
        result.data = DataFileReader::read(path);
    } catch (const DataFileError& error) {
        result.error = QString::fromUtf8(error.what());
        result.errorWhere = error.where();
        return result;
    }
    if (result.data->kind == DataKind::Ivl)
        result.figures = IvlFigures::of(*result.data);
    else
        result.figures = LifetimeFigures::of(*result.data, reference);
    return result;
}
