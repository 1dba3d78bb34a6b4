/*
 * Turns the command line into a CliOptions value, or into one error message, and holds the version
 * line and the help text. CliOptions::parse lets QCommandLineParser split the line, then applies
 * its own checks from the general to the particular: help and version, the command word, syntax
 * errors, options that do not belong to the command, and last the values. The lists of option
 * names at the top both register the options and drive these checks. The first check that fails
 * usually ends the parsing, so a refused line comes back with a text in error and perhaps some
 * fields already filled; error has to be looked at before the rest.
 */
#include "CliOptions.h"

#include <cmath>

#include <QCommandLineParser>

#include "QuarvelVersion.h"
#include "plots/PlotExport.h"

namespace {

// The options of the measurement commands that take a value, in the order the usage lists them.
const QStringList& measurementOptions() {
    // Built at the first call and shared afterwards. The order also decides which misplaced option
    // is reported: "discover --device A --profile B" complains about --profile, which stands first
    // here.
    static const QStringList names{QStringLiteral("profile"),   QStringLiteral("address"),
                                   QStringLiteral("directory"), QStringLiteral("device"),
                                   QStringLiteral("plot"),      QStringLiteral("resume")};
    return names;
}

// Names used in more than one place are constants, so that registering an option, testing it and
// reading its value cannot drift apart in spelling. They come without the leading dashes, as the
// parser expects them.
const QString kReferenceLuminance = QStringLiteral("reference-luminance");
const QString kAcceleration = QStringLiteral("acceleration");
const QString kTurnOnLuminance = QStringLiteral("turn-on-luminance");
const QString kL0Rows = QStringLiteral("l0-rows");
const QString kStatusPort = QStringLiteral("status-port");
const QString kStatusAddress = QStringLiteral("status-address");
const QString kStatusTokenFile = QStringLiteral("status-token-file");

// The options that only analyse takes.
const QStringList& analyseOptions() {
    static const QStringList names{kReferenceLuminance, kAcceleration, kTurnOnLuminance, kL0Rows};
    return names;
}

// Every option that takes a value.
const QStringList& valueOptions() {
    // parse registers its value options from this list alone, and parseError looks here for a
    // missing value. The status options are in neither of the other two lists, so the general
    // checks in parse pass them by and takeStatusOptions has to judge them itself.
    static const QStringList names =
        measurementOptions() + analyseOptions() + QStringList{kStatusPort, kStatusAddress, kStatusTokenFile};
    return names;
}

// --status-port N [--status-address A] [--status-token-file F], for ivl and lifetime.
QString takeStatusOptions(const QCommandLineParser& parser, CliOptions& options) {
    // Reads options.command, so parse must have settled the command before it calls this.
    // switch-off does not count as a run here, although parse groups it with the measurement
    // commands.
    const bool runs =
        options.command == CliOptions::Command::Ivl || options.command == CliOptions::Command::Lifetime;
    for (const QString& name : {kStatusPort, kStatusAddress, kStatusTokenFile})
        if (parser.isSet(name) && !runs)
            return QStringLiteral("Option --%1 applies only to ivl and lifetime.").arg(name);
    // The port is what turns the status page on. Without it the other two would have no effect, so
    // they are refused rather than dropped silently; with none of the three given, the status
    // fields stay as they were.
    if (!parser.isSet(kStatusPort)) {
        if (parser.isSet(kStatusAddress) || parser.isSet(kStatusTokenFile))
            return QStringLiteral("Options --status-address and --status-token-file need --status-port N.");
        return {};
    }
    bool ok = false;
    const int port = parser.value(kStatusPort).toInt(&ok);
    // 0 passes on purpose, as the request for any free port. Text that is not a whole number, an
    // empty value included, clears ok, so "80a" is refused and not read as 80.
    if (!ok || port < 0 || port > 65535)
        return QStringLiteral("The status port must be a number from 1 to 65535 (0: any free port).");
    options.status_port = port;
    if (parser.isSet(kStatusAddress))
        options.status_address = parser.value(kStatusAddress);
    if (parser.isSet(kStatusTokenFile))
        options.status_token_file = parser.value(kStatusTokenFile);
    return {};
}

// Gives the command word back for error messages. parse calls it only when the command is not a
// measurement command, which leaves discover and analyse; values without a word of their own give
// an empty string.
QString commandName(CliOptions::Command command) {
    switch (command) {
    case CliOptions::Command::Discover:
        return QStringLiteral("discover");
    case CliOptions::Command::Ivl:
        return QStringLiteral("ivl");
    case CliOptions::Command::Lifetime:
        return QStringLiteral("lifetime");
    case CliOptions::Command::Analyse:
        return QStringLiteral("analyse");
    case CliOptions::Command::SwitchOff:
        return QStringLiteral("switch-off");
    default:
        return {};
    }
}

// analyse FILE... [--turn-on-luminance LT] [--l0-rows N] [--reference-luminance LR --acceleration N]
QString takeAnalyseOptions(const QCommandLineParser& parser, const QStringList& words, CliOptions& options) {
    // The first word is the command itself; all later ones are data files, kept in the order
    // given. Whether they exist is not looked at here.
    options.files = words.mid(1);
    if (options.files.isEmpty())
        return QStringLiteral("No data file given (analyse FILE...).");
    bool ok = false;
    if (parser.isSet(kTurnOnLuminance)) {
        const double lt = parser.value(kTurnOnLuminance).toDouble(&ok);
        if (!ok || !std::isfinite(lt) || lt <= 0.0)
            return QStringLiteral("The turn-on luminance must be a number above 0 (cd/m^2).");
        options.turn_on_luminance = lt;
    }
    if (parser.isSet(kL0Rows)) {
        // toInt takes whole numbers only: "2.5" clears ok, while "0" is read but falls to the
        // lower limit, since a mean needs at least one row.
        const int rows = parser.value(kL0Rows).toInt(&ok);
        if (!ok || rows < 1)
            return QStringLiteral("The number of rows of L0 must be a whole number of 1 or more.");
        options.l0_rows = rows;
    }
    const bool reference = parser.isSet(kReferenceLuminance);
    // The two differ exactly when one option is given without the other. After this line,
    // reference stands for both.
    if (reference != parser.isSet(kAcceleration))
        return QStringLiteral("Options --reference-luminance and --acceleration go together.");
    if (!reference)
        return {};
    const double luminance = parser.value(kReferenceLuminance).toDouble(&ok);
    // The luminance must be above 0 because the formula in the help divides by it: LTx *
    // (L0/LR)^N. For example, an LT95 of 10 h at L0 = 1000, with LR = 500 and N = 2, becomes 10 *
    // 2^2 = 40 h.
    if (!ok || !std::isfinite(luminance) || luminance <= 0.0)
        return QStringLiteral("The reference luminance must be a number above 0 (cd/m^2).");
    const double acceleration = parser.value(kAcceleration).toDouble(&ok);
    // Any finite exponent passes, zero and negative ones included.
    if (!ok || !std::isfinite(acceleration))
        return QStringLiteral("The acceleration must be a number.");
    // Stored only after both values have passed, so that the pair is never half set;
    // AnalyseCommand::run makes a reference only from the two together.
    options.reference_luminance = luminance;
    options.acceleration = acceleration;
    return {};
}

// QCommandLineParser words its errors in its own way; the runner keeps its own messages. The
// option whose value is missing is the last argument when it is one of the value options.
QString parseError(const QCommandLineParser& parser, const QStringList& args) {
    // Meant to be called only after the parser has refused the line. Unknown options come first,
    // and only the first of them is named.
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        // The parser gives the bare option name, but the message should quote what was typed. For
        // "--foo=3", the part before "=" is "--foo", which without its dashes matches "foo", and
        // the message shows "--foo=3" whole.
        for (const QString& arg : args)
            if (QString bare = arg.section(QLatin1Char('='), 0, 0); bare.startsWith(QLatin1Char('-'))) {
                while (bare.startsWith(QLatin1Char('-')))
                    bare.remove(0, 1);
                if (bare == unknown.first())
                    return QStringLiteral("Unknown argument \"%1\".").arg(arg);
            }
        // Reached when no argument matches the name the parser gave; the bare name then has to do.
        return QStringLiteral("Unknown argument \"%1\".").arg(unknown.first());
    }
    // Only the last argument can lack its value, because the parser takes whatever follows a value
    // option as its value. "ivl --profile" ends here with "Option --profile needs a value."
    for (const QString& name : valueOptions())
        if (!args.isEmpty() && args.last() == QStringLiteral("--") + name)
            return QStringLiteral("Option --%1 needs a value.").arg(name);
    // Anything else, such as "--json=1" with a value for an option that takes none, keeps the
    // wording of Qt.
    return parser.errorText();
}

} // namespace

QString CliOptions::versionLine() {
    // QUARVEL_VERSION_TEXT must be a plain string literal: the compiler joins it to the text
    // before it, which would not work with a variable.
    return QStringLiteral("quarvel-cli " QUARVEL_VERSION_TEXT);
}

QString CliOptions::usage() {
    // Written by hand, not generated from the registered options, so a new option or a changed
    // rule has to be entered here too. The same goes for the defaults quoted for
    // --turn-on-luminance and --l0-rows: they are plain text here, while the values used are
    // chosen in AnalyseCommand::run.
    return QStringLiteral(
        "Usage:\n"
        "  quarvel-cli discover [--json]\n"
        "      List the test systems found on USB and the local network (board number and address);\n"
        "      with --json, one JSON document with the board number, address and transport of each.\n"
        "  quarvel-cli ivl --profile FILE.ini --address ADDR [--directory DIR] [--device LABEL]\n"
        "                  [--plot FILE]\n"
        "      Run an I-V-L sweep with the settings of a characterisation profile and save the data\n"
        "      and settings files after the run.\n"
        "  quarvel-cli lifetime --profile FILE.ini --address ADDR [--directory DIR] [--device LABEL]\n"
        "                       [--plot FILE]\n"
        "      Run a lifetime test with the settings of a lifetime profile; the data files are created\n"
        "      before the run and one row per pixel is added after every measurement cycle.\n"
        "  quarvel-cli analyse [--json] [--turn-on-luminance LT] [--l0-rows N]\n"
        "                      [--reference-luminance LR --acceleration N] FILE...\n"
        "      Read IVL and lifetime data files of this program and print their figures of merit:\n"
        "      turn-on voltage, peak luminance and efficiencies, efficiencies at 100, 1000 and\n"
        "      5000 cd/m^2 and hysteresis; L0, LT95 to LT50 and a stretched-exponential fit. With\n"
        "      --json, one JSON document. LT is the turn-on luminance (default 1 cd/m^2): the\n"
        "      sweep turns on at the first row at or above it whose next two rows stay there, and\n"
        "      the efficiencies are taken from there on. L0 is the mean luminance of the first\n"
        "      --l0-rows rows (default 1). LR and N also give each LTx at the luminance LR, as\n"
        "      LTx * (L0/LR)^N.\n"
        "  quarvel-cli lifetime --resume RECORD [--plot FILE]\n"
        "      Go on with a lifetime test that a crash or a power cut cut off, given its run record\n"
        "      (\"<device> Lifetime Run.json\" in the \"Settings\" folder): the instrument is set up as at\n"
        "      a start and the rows go on in the same files, timed from the test's start, until its end.\n"
        "  quarvel-cli switch-off --address ADDR\n"
        "      Send the switch-off sequence to a test system (output to 0 V and off, board reset, light\n"
        "      sensors off), whether or not it answers.\n"
        "  quarvel-cli --help | --version\n"
        "      Show this help or the version.\n"
        "\n"
        "ivl and lifetime also take --status-port N [--status-address A] [--status-token-file F]: a\n"
        "read-only status page (and /api/status, /events, /plot.svg, /plot.png) on A (127.0.0.1)\n"
        "port N while the run goes. Any other address than 127.0.0.1 needs an access token, read from\n"
        "the first line of F; a request gives it as \"Authorization: Bearer TOKEN\" or \"?token=TOKEN\".\n"
        "\n"
        "ADDR is a serial port (COM3, /dev/ttyACM0) or an IPv4 address. --directory and --device\n"
        "replace the save directory and device label of the profile. --plot writes the run's plot at\n"
        "the end, as a PNG picture, a PDF or an SVG drawing by the file's extension. Ctrl+C, SIGTERM\n"
        "or SIGHUP (a closed terminal) stops a run: the instrument is switched off and the files are\n"
        "completed.\n"
        "\n"
        "Every run writes a run record (JSON) beside its settings file: the software, system, settings,\n"
        "data files, times and how the run ended.\n"
        "\n"
        "Rows with a value that is not a finite number take no part in the figures. An LTx is read\n"
        "where the luminance falls to the level and stays there on the next two rows; it is marked ~\n"
        "when its two rows differ by more than 5 % of L0. An LTx that the data do not reach is\n"
        "projected from the fit with its 95 % interval, \"412 h (380-447) *\", and marked *! when it\n"
        "lies beyond 6 times the test's duration; it is withheld, its reason in its place, when\n"
        "there is \"no fit\", when the fit has fallen by less than 2 % at the last row (\"too little\n"
        "decay\") or when it lands within the measured time (\"contradicts the data\"). JSON keys per\n"
        "LTx: hours, extrapolated, beyond_data, coarse, low, high, withheld; per file also\n"
        "turn_on_luminance (IVL), l0_rows and fit (tau_h, beta, r2, rows, decay) (lifetime).\n"
        "\n"
        "Exit status: 0 done, 1 run failed or data not saved (discover: nothing found; analyse: a\n"
        "file could not be read; switch-off: the system did not take it), 2 start refused,\n"
        "130/143/129 stopped by SIGINT/SIGTERM/SIGHUP with all files complete.\n");
}

CliOptions CliOptions::parse(const QStringList& arguments) {
    CliOptions options;
    QCommandLineParser parser;
    // With this mode a single dash works like two, so "-profile" is the same as "--profile". By
    // default Qt would read such a word as a row of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show the help."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the version."));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("discover: print JSON."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(json);
    // The third argument is the value name, and a value name that is not empty is what makes the
    // option take a value. The name also serves as description, which is not shown, since usage()
    // has its own text.
    for (const QString& name : valueOptions())
        parser.addOption(QCommandLineOption(name, name, name));

    // The parser wants the program name at the front of its list; the checks made here on the raw
    // arguments do without it.
    const QStringList args = arguments.mid(1);
    // parse() returns false on an error, where process() would print a message and end the
    // program. The result is kept for later, so that "ivl --foo --help" still shows the help.
    const bool parsed = parser.parse(arguments);
    // Help and version win over everything else on the line, as they did before any checking.
    if (parser.isSet(help) || (!args.isEmpty() && args.first() == QLatin1String("help"))) {
        // The bare word "help" counts only as the first argument; "ivl help" goes on and is
        // refused for its extra word.
        options.command = Command::Help;
        return options;
    }
    if (parser.isSet(version)) {
        options.command = Command::Version;
        return options;
    }

    // Holds what is neither an option nor the value of one. Everything after a lone "--" lands
    // here as well, which is how analyse can be given a file whose name begins with a dash.
    const QStringList words = parser.positionalArguments();
    if (words.isEmpty()) {
        // A syntax error may be why no command was found, so it is reported in preference to the
        // missing command.
        options.error = parsed ? QStringLiteral("No command given.") : parseError(parser, args);
        return options;
    }
    // The words are compared exactly, capitals included.
    const QString& command = words.first();
    if (command == QLatin1String("discover"))
        options.command = Command::Discover;
    else if (command == QLatin1String("ivl"))
        options.command = Command::Ivl;
    else if (command == QLatin1String("lifetime"))
        options.command = Command::Lifetime;
    else if (command == QLatin1String("analyse"))
        options.command = Command::Analyse;
    else if (command == QLatin1String("switch-off"))
        options.command = Command::SwitchOff;
    else {
        // Comes before the syntax check, so "foo --bar" is reported for its command and not for
        // its option.
        options.error = QStringLiteral("Unknown command \"%1\".").arg(command);
        return options;
    }
    if (!parsed) {
        options.error = parseError(parser, args);
        return options;
    }
    const bool analyse = options.command == Command::Analyse;
    // Only analyse takes further words. In "ivl run.ini" the file name is refused, as a profile
    // has to follow --profile.
    if (words.size() > 1 && !analyse) {
        options.error = QStringLiteral("Unknown argument \"%1\".").arg(words.at(1));
        return options;
    }

    // switch-off takes --address and checks the rest itself below.
    const bool measurement = options.command == Command::Ivl || options.command == Command::Lifetime ||
                             options.command == Command::SwitchOff;
    for (const QString& name : measurementOptions())
        if (parser.isSet(name) && !measurement) {
            // Only presence is tested, so an option that does not belong is refused whatever its
            // value.
            options.error =
                QStringLiteral("Option --%1 does not apply to %2.").arg(name, commandName(options.command));
            return options;
        }
    for (const QString& name : analyseOptions())
        if (parser.isSet(name) && !analyse) {
            options.error = QStringLiteral("Option --%1 applies only to analyse.").arg(name);
            return options;
        }
    // measurement includes switch-off, so --json is left to the two commands that print a
    // document.
    if (parser.isSet(json) && measurement) {
        options.error = QStringLiteral("Option --json applies only to discover and analyse.");
        return options;
    }
    options.json = parser.isSet(json);
    if (analyse)
        options.error = takeAnalyseOptions(parser, words, options);
    // An error from the analyse options must not be overwritten, so the status options are looked
    // at only without one. For discover and analyse this call stores nothing; it only refuses
    // status options.
    if (options.error.isEmpty())
        options.error = takeStatusOptions(parser, options);
    if (!options.error.isEmpty())
        return options;
    // discover and analyse are complete here; the rest deals with the commands that need an
    // instrument.
    if (!measurement)
        return options;
    if (options.command == Command::SwitchOff) {
        // switch-off passed the general check above with the whole measurement list, so everything
        // but the address is ruled out here.
        for (const QString& name : measurementOptions())
            if (parser.isSet(name) && name != QLatin1String("address")) {
                options.error = QStringLiteral("Option --%1 does not apply to switch-off.").arg(name);
                return options;
            }
        options.address = parser.value(QStringLiteral("address"));
        // value() is empty for an option that was not given, so this catches both a missing
        // --address and an empty one.
        if (options.address.isEmpty())
            options.error = QStringLiteral("No instrument address given (--address ADDR).");
        return options;
    }
    if (parser.isSet(QStringLiteral("resume"))) {
        // A resumed test runs on its record's settings, address and files, and nothing else.
        for (const QString& name : measurementOptions())
            if (parser.isSet(name) && name != QLatin1String("resume") && name != QLatin1String("plot")) {
                // The status options are not in the list this loop goes through, so a resumed test
                // may still have a status page.
                options.error =
                    QStringLiteral("Option --%1 does not apply to a resumed test: it goes on with "
                                   "the settings, address and files of its record.")
                        .arg(name);
                return options;
            }
        // Stands after the loop, so "ivl --resume R --profile P" is reported for --profile first.
        if (options.command != Command::Lifetime) {
            options.error = QStringLiteral("Option --resume applies only to lifetime.");
            return options;
        }
        // A set resume field marks a resumed test; profile and address are left unfilled on this
        // path.
        options.resume = parser.value(QStringLiteral("resume"));
        if (options.resume->isEmpty())
            options.error = QStringLiteral("No run record given (--resume RECORD).");
        if (parser.isSet(QStringLiteral("plot")))
            options.plot = parser.value(QStringLiteral("plot"));
        // Checked before the test goes on, because the plot is written only at its end, when a
        // wrong extension would come to light too late.
        if (options.plot && !PlotExport::formatOf(*options.plot))
            options.error =
                QStringLiteral("The plot file %1 must end in .png, .pdf or .svg.").arg(*options.plot);
        return options;
    }

    // A repeated option keeps its last value.
    options.profile = parser.value(QStringLiteral("profile"));
    options.address = parser.value(QStringLiteral("address"));
    // Set only when given, so that an absent option can be told from an empty value and the
    // directory or device label of the profile stays in force.
    if (parser.isSet(QStringLiteral("directory")))
        options.directory = parser.value(QStringLiteral("directory"));
    if (parser.isSet(QStringLiteral("device")))
        options.device = parser.value(QStringLiteral("device"));
    if (parser.isSet(QStringLiteral("plot")))
        options.plot = parser.value(QStringLiteral("plot"));
    // One message at a time, the required options first. The extension of the plot file is settled
    // here, before the run, and not at its end.
    if (options.profile.isEmpty())
        options.error = QStringLiteral("No profile given (--profile FILE.ini).");
    else if (options.address.isEmpty())
        options.error = QStringLiteral("No instrument address given (--address ADDR).");
    else if (options.plot && !PlotExport::formatOf(*options.plot))
        options.error = QStringLiteral("The plot file %1 must end in .png, .pdf or .svg.").arg(*options.plot);
    return options;
}
