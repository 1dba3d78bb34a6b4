#include "CliOptions.h"

#include "views/PlotExport.h"

namespace {

// "--name value" or "--name=value"; returns false when the option takes a value that is missing.
bool takeValue(const QStringList& args, int& i, const QString& name, QString& value, bool& matched) {
    const QString& arg = args.at(i);
    matched = false;
    if (arg == name) {
        matched = true;
        if (i + 1 >= args.size())
            return false;
        value = args.at(++i);
        return true;
    }
    if (arg.startsWith(name + QLatin1Char('='))) {
        matched = true;
        value = arg.mid(name.size() + 1);
        return true;
    }
    return true;
}

} // namespace

QString CliOptions::usage() {
    return QStringLiteral(
        "Usage:\n"
        "  quarvel-cli discover\n"
        "      List the test systems found on USB and the local network (board number and address).\n"
        "  quarvel-cli ivl --profile FILE.ini --address ADDR [--directory DIR] [--device LABEL]\n"
        "                  [--plot FILE]\n"
        "      Run an I-V-L sweep with the settings of a characterisation profile and save the data\n"
        "      and settings files after the run.\n"
        "  quarvel-cli lifetime --profile FILE.ini --address ADDR [--directory DIR] [--device LABEL]\n"
        "                       [--plot FILE]\n"
        "      Run a lifetime test with the settings of a lifetime profile; the data files are created\n"
        "      before the run and one row per pixel is added after every measurement cycle.\n"
        "\n"
        "ADDR is a serial port (COM3, /dev/ttyACM0) or an IPv4 address. --directory and --device\n"
        "replace the save directory and device label of the profile. --plot writes the run's plot at\n"
        "the end, as a PNG picture, a PDF or an SVG drawing by the file's extension. Ctrl+C or SIGTERM\n"
        "stops a run: the instrument is switched off and the files are completed.\n"
        "\n"
        "Exit status: 0 done, 1 run failed or data not saved, 2 start refused, 130/143 stopped by\n"
        "SIGINT/SIGTERM with all files complete.\n");
}

CliOptions CliOptions::parse(const QStringList& arguments) {
    CliOptions options;
    const QStringList args = arguments.mid(1);
    if (args.isEmpty()) {
        options.error = QStringLiteral("No command given.");
        return options;
    }
    const QString& command = args.first();
    if (command == QLatin1String("--help") || command == QLatin1String("-h") ||
        command == QLatin1String("help")) {
        options.command = Command::Help;
        return options;
    }
    if (command == QLatin1String("discover"))
        options.command = Command::Discover;
    else if (command == QLatin1String("ivl"))
        options.command = Command::Ivl;
    else if (command == QLatin1String("lifetime"))
        options.command = Command::Lifetime;
    else {
        options.error = QStringLiteral("Unknown command \"%1\".").arg(command);
        return options;
    }

    const bool measurement = options.command != Command::Discover;
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            options.command = Command::Help;
            return options;
        }
        bool matched = false;
        QString value;
        bool handled = false;
        for (const char* name : {"--profile", "--address", "--directory", "--device", "--plot"}) {
            const QString option = QString::fromLatin1(name);
            if (!takeValue(args, i, option, value, matched)) {
                options.error = QStringLiteral("Option %1 needs a value.").arg(option);
                return options;
            }
            if (!matched)
                continue;
            if (!measurement) {
                options.error = QStringLiteral("Option %1 does not apply to discover.").arg(option);
                return options;
            }
            if (option == QLatin1String("--profile"))
                options.profile = value;
            else if (option == QLatin1String("--address"))
                options.address = value;
            else if (option == QLatin1String("--directory"))
                options.directory = value;
            else if (option == QLatin1String("--plot"))
                options.plot = value;
            else
                options.device = value;
            handled = true;
            break;
        }
        if (!handled) {
            options.error = QStringLiteral("Unknown argument \"%1\".").arg(arg);
            return options;
        }
    }
    if (measurement && options.profile.isEmpty())
        options.error = QStringLiteral("No profile given (--profile FILE.ini).");
    else if (measurement && options.address.isEmpty())
        options.error = QStringLiteral("No instrument address given (--address ADDR).");
    else if (options.plot && !PlotExport::formatOf(*options.plot))
        options.error = QStringLiteral("The plot file %1 must end in .png, .pdf or .svg.").arg(*options.plot);
    return options;
}
