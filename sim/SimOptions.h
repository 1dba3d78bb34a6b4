#pragma once

#include <QString>
#include <QStringList>

#include "CommandProcessor.h"
#include "Instrument.h"

// Everything a simulator run is configured with: transports, scenario and faults.
struct SimOptions {
    QString address = QStringLiteral("127.0.0.1");
    quint16 port = 8888;
    bool tcp = true;
    bool serial = false;
    bool discovery = true;
    quint16 discovery_port = 8889;
    QString log_path;
    double time_scale = 1.0;
    int latency_ms = 0;
    bool watch_parent = false;
    InstrumentConfig instrument;
    FaultPlan faults;
};

namespace SimOptionsParser {

enum class Outcome { Run, Help, Error };

// Parses the command line (arguments[0] is the program name). On Help, text holds the help text
// (or, for --version, the version line); on Error, the reason.
Outcome parse(const QStringList& arguments, SimOptions& options, QString& text);

// Applies a pixel parameter file: INI sections [all] and [pixel1] ... [pixel12] with the keys of
// PixelParams (turn_on_v, ideality, ...). Returns false with a reason for an unreadable file or an
// unknown key or value.
bool applyPixelConfig(const QString& path, InstrumentConfig& config, QString& error);

} // namespace SimOptionsParser
