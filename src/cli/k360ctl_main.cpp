// k360ctl: the radio procedures of the k360 dialog, from the command line.
#include "app/command_line.h"
#include "cli/commands.h"
#include "cli/usage.h"
#include "platform/port_names.h"
#include "radio/serial_rates.h"

#include <QCommandLineParser>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace
{

int UsageError(const std::string& why)
{
    std::fprintf(stderr, "k360ctl: %s\n(k360ctl --help lists the commands)\n", why.c_str());
    return kExitUsage;
}

// "COMn", n 1-255, any case.
std::optional<int> PortNumber(const QString& name)
{
    if (!name.startsWith(QLatin1String("COM"), Qt::CaseInsensitive)) return std::nullopt;
    bool ok = false;
    const int n = name.mid(3).toInt(&ok);
    if (!ok || n < 1 || n > 255 || name.mid(3).startsWith('+')) return std::nullopt;
    return n;
}

std::vector<int> AllPorts()
{
    std::vector<SerialPortName> found;
    std::vector<int> ports;
    if (!EnumerateSerialPorts(DefaultPortRoots(), found)) return ports;
    for (const SerialPortName& p : found)
        ports.push_back(p.number);
    std::sort(ports.begin(), ports.end());
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
    return ports;
}

// The ports named from `first` on, or all of them; false (with a message) when none or a bad name.
bool Ports(const QStringList& args, qsizetype first, bool all, std::vector<int>& out)
{
    if (all) {
        if (args.size() > first) return UsageError("--all takes no port names"), false;
        out = AllPorts();
        if (out.empty()) return UsageError("there are no ports"), false;
        return true;
    }
    for (qsizetype i = first; i < args.size(); ++i) {
        const std::optional<int> n = PortNumber(args[i]);
        if (!n) return UsageError("\"" + args[i].toStdString() + "\" is not a port name such as COM3"), false;
        if (std::find(out.begin(), out.end(), *n) == out.end()) out.push_back(*n);
    }
    if (out.empty()) return UsageError("name at least one port (COMn), or --all"), false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    const QCommandLineOption help({"h", "help"}, "help");
    const QCommandLineOption version({"v", "version"}, "version");
    const QCommandLineOption json("json", "json");
    const QCommandLineOption all("all", "all");
    const QCommandLineOption baud("baud", "baud", "B");
    const QCommandLineOption hex("hex", "hex");
    const QCommandLineOption timestamps("timestamps", "timestamps");
    const QCommandLineOption logFile("log", "log", "FILE");
    parser.addOptions({help, version, json, all, baud, hex, timestamps, logFile});
    if (!parser.parse(arguments)) return UsageError(parser.errorText().toStdString());
    if (parser.isSet(help)) {
        std::fputs(Usage().c_str(), stdout);
        return kExitOk;
    }
    if (parser.isSet(version)) {
        std::printf("%s\n", ProgramVersion("k360ctl").c_str());
        return kExitOk;
    }

    const QStringList args = parser.positionalArguments();
    if (args.isEmpty()) return UsageError("no command");
    const QString command = args[0];
    const bool monitorOnly =
        parser.isSet(baud) || parser.isSet(hex) || parser.isSet(timestamps) || parser.isSet(logFile);
    if (command != "monitor" && monitorOnly)
        return UsageError("--baud, --hex, --timestamps and --log are for monitor");
    if (command != "read" && parser.isSet(json)) return UsageError("--json is for read");
    std::vector<int> ports;

    if (command == "ports") {
        if (args.size() != 1 || parser.isSet(all)) return UsageError("ports takes no arguments");
        return RunPorts();
    }
    if (command == "read") {
        if (!Ports(args, 1, parser.isSet(all), ports)) return kExitUsage;
        return RunRead(ports, parser.isSet(json));
    }
    if (command == "save") {
        if (args.size() != 3 || parser.isSet(all))
            return UsageError("save takes one port and a file: save COMn FILE");
        if (!Ports(args.mid(0, 2), 1, false, ports)) return kExitUsage;
        return RunSave(ports.front(), args[2].toStdString());
    }
    if (command == "apply" || command == "diff") {
        if (args.size() < 2)
            return UsageError(command.toStdString() + " takes a profile and ports: " + command.toStdString() +
                              " FILE COMn...");
        if (!Ports(args, 2, parser.isSet(all), ports)) return kExitUsage;
        const std::string file = args[1].toStdString();
        return command == "apply" ? RunApply(file, ports) : RunDiff(file, ports);
    }
    if (command == "monitor") {
        if (args.size() != 2 || parser.isSet(all))
            return UsageError("monitor takes one port: monitor COMn --baud B");
        if (!Ports(args, 1, false, ports)) return kExitUsage;
        MonitorOptions options;
        options.port = ports.front();
        const QString rate = parser.value(baud);
        options.baud = rate.isEmpty() ? 9600 : rate.toInt();
        if (SerialRateIndex(options.baud) < 0) return UsageError("--baud takes " + SerialRateList());
        options.hex = parser.isSet(hex);
        options.timestamps = parser.isSet(timestamps);
        options.logPath = parser.value(logFile).toStdString();
        return RunMonitor(options);
    }
    return UsageError("unknown command \"" + command.toStdString() + "\"");
}
