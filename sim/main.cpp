// quarvel-sim: the simulated test system. See --help and the README.
#include <cstdio>

#include <QCoreApplication>
#include <QHostAddress>
#include <QTimer>

#include "CommandLog.h"
#include "CommandProcessor.h"
#include "DiscoveryResponder.h"
#include "Instrument.h"
#include "SerialLine.h"
#include "SimClock.h"
#include "SimOptions.h"
#include "TcpFrontEnd.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {
// Flushes each line because stdout is usually block-buffered when it is a pipe, and a program
// waiting for these lines would not see them in time.
void say(const QString& line) {
    std::fputs(qPrintable(line + '\n'), stdout);
    std::fflush(stdout);
}
// Returns the exit status so that main can report and leave in one statement.
int fail(const QString& reason) {
    std::fputs(qPrintable("quarvel-sim: " + reason + '\n'), stderr);
    return 2;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quarvel-sim"));

    SimOptions options;
    // Shared by the parser and the start-up steps below: it holds the help text or the latest
    // failure reason.
    QString text;
    switch (SimOptionsParser::parse(QCoreApplication::arguments(), options, text)) {
    case SimOptionsParser::Outcome::Help:
        std::fputs(qPrintable(text), stdout);
        return 0;
    case SimOptionsParser::Outcome::Error:
        return fail(text + "\n(see --help)");
    case SimOptionsParser::Outcome::Run:
        break;
    }

    CommandLog log;
    if (!options.log_path.isEmpty() && !log.open(options.log_path, &text))
        return fail(QStringLiteral("cannot open log %1: %2").arg(options.log_path, text));
    // The order matters: each object is built from earlier ones, and locals are destroyed in
    // reverse, so the front ends go before the processor they use.
    SimClock clock(options.time_scale);
    Instrument instrument(options.instrument, clock);
    CommandProcessor processor(instrument, log, options.faults, options.latency_ms);
    const QHostAddress address(options.address);

    TcpFrontEnd tcp(processor);
    if (options.tcp) {
        if (!tcp.listen(address, options.port, &text))
            return fail(QStringLiteral("cannot listen on %1:%2: %3")
                            .arg(options.address)
                            .arg(options.port)
                            .arg(text));
        // Names the port actually bound, which differs from the option when that is 0 and the
        // system picks one.
        say(QStringLiteral("quarvel-sim: tcp %1:%2").arg(options.address).arg(tcp.port()));
    }
    SerialLine serial(processor);
    if (options.serial) {
        if (!serial.open(&text))
            return fail(text);
        say(QStringLiteral("quarvel-sim: serial %1").arg(serial.path()));
    }
    DiscoveryResponder discovery(log);
    if (options.discovery) {
        if (!discovery.start(address, options.discovery_port, &text))
            return fail(text);
        say(QStringLiteral("quarvel-sim: discovery udp %1").arg(options.discovery_port));
    }

#ifdef Q_OS_UNIX
    QTimer parentWatch;
    if (options.watch_parent) {
        // An orphaned process gets a new parent, so a changed parent id means the starter has
        // ended. The id is read once here and compared every 300 ms.
        const pid_t parent = ::getppid();
        QObject::connect(&parentWatch, &QTimer::timeout, &app, [parent] {
            if (::getppid() != parent)
                QCoreApplication::exit(0);
        });
        parentWatch.start(300);
    }
#endif
    log.write(0, QStringLiteral("note"),
              QStringLiteral("simulator ready, time scale %1").arg(options.time_scale));
    // Printed only after each enabled transport has opened, so a starter can wait for this line
    // before connecting.
    say(QStringLiteral("quarvel-sim: ready"));
    return app.exec();
}
