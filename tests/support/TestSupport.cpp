/*
 * Helpers shared by the tests: a wait that keeps the event loop turning, path lookup, and readers
 * of files and JSON that answer failure with an empty or undefined value.
 */
#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QThread>

namespace TestSupport {

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        // One last check, so a condition that came true during the final pass still counts.
        if (timer.elapsed() > deadline.count())
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

QString sourcePath(const QString& relative) {
    return qEnvironmentVariable("QUARVEL_SOURCE_DIR", QStringLiteral(QUARVEL_SOURCE_DIR_DEFAULT)) + "/" +
           relative;
}

QString binaryPath(const QString& relative) {
    return qEnvironmentVariable("QUARVEL_BINARY_DIR", QStringLiteral(QUARVEL_BINARY_DIR_DEFAULT)) + "/" +
           relative;
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<QByteArray> fileLines(const QString& path) {
    QList<QByteArray> lines = fileBytes(path).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QJsonValue dig(QJsonValue value, std::initializer_list<const char*> path) {
    for (const char* step : path) {
        bool index = false;
        const int i = QByteArray(step).toInt(&index);
        // A numeric step indexes an array but is a plain key on an object. An index out of range
        // or a step into a scalar gives undefined, and the steps after it stay undefined.
        value =
            index && value.isArray() ? value.toArray().at(i) : value.toObject().value(QLatin1String(step));
    }
    return value;
}

} // namespace TestSupport
