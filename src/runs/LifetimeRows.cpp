/*
 * Turns each measured cycle into CSV rows and appends them to one file per pixel, holding back in
 * memory what a file refuses. New rows and repeated offers go through the same write step, which
 * joins the held text and the new row into one append, so the order in the file is kept. A refusal
 * passes the new row on to be kept or, at the limit, counted as lost. The held total changes
 * together with the per-file counts and equals their sum.
 */
#include "runs/LifetimeRows.h"

#include <QDir>
#include <QVector>

#include "common/Errors.h"
#include "common/Logger.h"
#include "runs/MessageSink.h"
#include "util/DataFiles.h"
#include "util/FileFunctions.h"

namespace {

const Logger& log() {
    static const Logger logger(QStringLiteral("runs.LifetimeRows"));
    return logger;
}

const QString ERROR_SAVING_DATA = QStringLiteral("Error saving data.");

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

} // namespace

// A pixel without a file gets no index entry, so append() counts its rows as lost. If a pixel is
// listed twice, the later file takes its rows.
LifetimeRows::LifetimeRows(const QList<int>& pixels, const QStringList& files, int limit) : limit_(limit) {
    for (int i = 0; i < files.size(); ++i) {
        File file;
        file.path = files.at(i);
        files_.push_back(std::move(file));
        if (i < pixels.size())
            index_.insert(pixels.at(i), i);
    }
}

QStringList LifetimeRows::files() const {
    QStringList paths;
    for (const File& file : files_)
        paths << file.path;
    return paths;
}

QList<int> LifetimeRows::append(const CycleRecord& cycle, MessageSink& sink) {
    QList<int> written = QVector<int>(int(files_.size()), 0).toList();
    for (const auto& [pixel, point] : cycle) {
        const auto found = index_.constFind(pixel);
        QByteArray row;
        try {
            row = FileFunctions::csvText(DataFiles::lifetimeDataRow(point));
        } catch (const QuarvelError& e) {
            log().error(QStringLiteral("Pixel %1's row cannot be written: %2")
                            .arg(pixel)
                            .arg(QString::fromUtf8(e.what())));
        }
        // A row that failed to convert is still empty here and is lost like one of an unknown
        // pixel: no file is touched, and the loop goes on with the other pixels.
        if (found == index_.constEnd() || row.isEmpty()) {
            sink.failure(ERROR_SAVING_DATA);
            ++lost_;
            continue;
        }
        written[found.value()] += write(files_[std::size_t(found.value())], row, sink);
    }
    return written;
}

// An empty row makes write() offer only the owed text. Files owing nothing add 0, which keeps the
// list in file order.
QList<int> LifetimeRows::retry(MessageSink& sink) {
    QList<int> written;
    for (File& file : files_)
        written << (file.owedRows > 0 ? write(file, QByteArray(), sink) : 0);
    return written;
}

void LifetimeRows::abandon(MessageSink& sink) {
    for (File& file : files_) {
        if (file.owedRows == 0)
            continue;
        sink.failure(QStringLiteral("%1 row(s) could not be written to %2 and are lost.")
                         .arg(file.owedRows)
                         .arg(shown(file.path)));
        // Rows dropped at the limit are not added here, since keep() counted them already.
        lost_ += file.owedRows;
        held_ -= file.owedRows;
        file.owed.clear();
        file.owedRows = 0;
    }
}

int LifetimeRows::write(File& file, const QByteArray& row, MessageSink& sink) {
    try {
        FileFunctions::appendCsvText(file.owed + row, file.path);
    } catch (const IOError& e) {
        if (!file.failing) {
            file.failing = true;
            log().warning(QStringLiteral("Rows are kept until the file takes them again: %1")
                              .arg(QString::fromUtf8(e.what())));
            sink.failure(ERROR_SAVING_DATA);
        }
        // A refused retry brings no new row, so the owed count must stay as it is.
        if (!row.isEmpty())
            keep(file, row, sink);
        return 0;
    }
    // Taken before owedRows is cleared below: 3 owed rows and a new one give 4, while held_ falls
    // by 3.
    const int written = file.owedRows + (row.isEmpty() ? 0 : 1);
    if (file.owedRows > 0) {
        sink.message(QStringLiteral("%1 late row(s) written to %2").arg(file.owedRows).arg(shown(file.path)));
        held_ -= file.owedRows;
        file.owed.clear();
        file.owedRows = 0;
    }
    if (file.dropped > 0)
        sink.failure(QStringLiteral("%1 row(s) of %2 were lost while it could not be written.")
                         .arg(file.dropped)
                         .arg(shown(file.path)));
    file.failing = false;
    file.dropped = 0;
    return written;
}

void LifetimeRows::keep(File& file, const QByteArray& row, MessageSink& sink) {
    if (file.owedRows < limit_) {
        file.owed += row;
        ++file.owedRows;
        ++held_;
        return;
    }
    // Only the first drop of an outage is reported; write() resets the count once the file takes
    // rows.
    if (file.dropped++ == 0)
        sink.failure(
            QStringLiteral("%1 rows are waiting for %2, as many as are kept; later rows of this file "
                           "are lost until it can be written again.")
                .arg(limit_)
                .arg(shown(file.path)));
    ++lost_;
}
