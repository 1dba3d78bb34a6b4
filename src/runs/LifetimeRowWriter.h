#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QTimer>

#include "common/Records.h"

class FileWriter;
class LifetimeRows;
class MessageSink;

// The rows of lifetime runs, written on a writer thread in cycle order, for the lifetime tab and
// quarvel-cli alike. While a file owes rows (LifetimeRows) they are offered to it again every
// RETRY_MS, so they reach it as soon as it takes them again, not only with the next cycle, which
// may be an hour away.
class LifetimeRowWriter : public QObject {
    Q_OBJECT
public:
    static constexpr int RETRY_MS = 2000;
    // Told, on the writer thread, the rows each file of the run took (late ones included), in file
    // order: the run's record counts them.
    using Written = std::function<void(const QList<int>& rows)>;

    explicit LifetimeRowWriter(FileWriter& writer, QObject* parent = nullptr);
    ~LifetimeRowWriter() override;

    // The data files of a new run, one per pixel in the same order. Rows that the previous run's
    // files still owe are given up and reported.
    void begin(const QList<int>& pixels, const QStringList& files, Written written = {});
    // The cycle's rows, after every row posted before.
    void write(const CycleRecord& cycle);
    // Waits for every job of the writer, offers the owed rows once more and gives up those still
    // refused (reported). Returns the rows of this run that never reached their file.
    int finish();
    // The run is over: after every row posted before, the owed rows are offered once more and those
    // still refused are given up (reported); then `after` runs in the same writer job with the rows
    // of this run that never reached their file, and `then` on this object's thread.
    void end(std::function<void(int lost, MessageSink& sink)> after, std::function<void()> then,
             const QString& what);

    // Rows owed now, and rows lost so far, of the present run.
    int held() const;
    int lost() const;

private:
    void retry();
    // One last offer of the owed rows of the present run; what is still refused is given up.
    void giveUp();

    FileWriter& writer_;
    QString what_;                       // what a row job writes, for the list of what was left unwritten
    std::shared_ptr<LifetimeRows> rows_; // used by the writer's jobs only, between begin() calls
    Written written_;
    QTimer retry_;
};
