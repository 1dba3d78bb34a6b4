#pragma once

#include <optional>

#include <QString>
#include <QStringList>

// The command line of quarvel-cli:
//   quarvel-cli discover [--json]
//   quarvel-cli ivl --profile FILE.ini --address ADDR [--directory DIR] [--device LABEL]
//       [--plot FILE]
//   quarvel-cli lifetime --profile FILE.ini --address ADDR [--directory DIR] [--device LABEL]
//       [--plot FILE]
//   quarvel-cli lifetime --resume RECORD [--plot FILE]
//   quarvel-cli switch-off --address ADDR
//   quarvel-cli analyse [--json] [--turn-on-luminance LT] [--l0-rows N]
//       [--reference-luminance LR --acceleration N] FILE...
//   quarvel-cli --help | --version
// ivl and lifetime also take --status-port N [--status-address A] [--status-token-file F].
struct CliOptions {
    enum class Command { None, Help, Version, Discover, Ivl, Lifetime, SwitchOff, Analyse };
    Command command = Command::None;
    bool json = false; // discover, analyse: one JSON document instead of lines
    QString profile;
    QString address;
    std::optional<QString> directory; // overrides the profile's save directory
    std::optional<QString> device;    // overrides the profile's device label
    std::optional<QString> plot;      // picture of the run's plot to write at the end
    QStringList files;                // analyse: the data files, in the order given
    std::optional<QString> resume;    // lifetime: the record of an interrupted test to go on with
    // analyse: LTx also at this luminance (cd/m²), with this acceleration exponent; both or neither
    std::optional<double> reference_luminance;
    std::optional<double> acceleration;
    std::optional<double> turn_on_luminance; // analyse: Lt of the IVL files (cd/m²)
    std::optional<int> l0_rows;              // analyse: L0 from the first N rows
    // ivl, lifetime: the status server's port (0: any free one), address and token file
    std::optional<int> status_port;
    QString status_address = QStringLiteral("127.0.0.1");
    std::optional<QString> status_token_file;
    QString error; // non-empty when the command line cannot be used

    static CliOptions parse(const QStringList& arguments);
    static QString usage();
    static QString versionLine(); // "quarvel-cli <version>"
};
