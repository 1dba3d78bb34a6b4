#pragma once

#include <QFile>
#include <QString>

// The simulator's command log, one line per event, flushed at once so that tests can read it while
// the simulator runs:
//   <yyyy-MM-ddTHH:mm:ss.zzz> <connection> <kind> <text>
// kind is "open" (text: transport and peer), "close", "cmd" (the command text exactly as received),
// "reply" (the reply bytes, escaped), "fault" (an injected fault) or "note" (an ignored command).
// Connection 0 is the serial line; TCP connections count from 1.
class CommandLog {
public:
    CommandLog() = default;
    bool open(const QString& path, QString* error = nullptr);
    void write(int connection, const QString& kind, const QString& text = {});
    bool isOpen() const { return file_.isOpen(); }

private:
    QFile file_;
};
