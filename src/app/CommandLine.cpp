#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <string_view>

namespace {

const QString kHelpName = QStringLiteral("help");
const QString kVersionName = QStringLiteral("version");

// The options QGuiApplication, QApplication and the X11 platform take from the
// command line, without their dash; the first ones take a value, as the next
// argument or after "=".
constexpr std::array<std::string_view, 14> kQtOptionsWithValue = {
    "style",         "stylesheet", "platform",        "platformpluginpath",
    "platformtheme", "plugin",     "qwindowgeometry", "qwindowicon",
    "qwindowtitle",  "session",    "display",         "geometry",
    "title",         "name"};
constexpr std::array<std::string_view, 7> kQtFlags = {
    "reverse", "widgetcount", "nograb", "dograb", "sync", "testability", "qmljsdebugger"};

// The option's name without its one or two dashes and any "=value", when
// `argument` is an option.
std::string_view OptionName(std::string_view argument) {
    if (argument.size() < 2 || argument.front() != '-') {
        return {};
    }
    argument.remove_prefix(argument.starts_with("--") ? 2 : 1);
    return argument.substr(0, argument.find('='));
}

template <std::size_t N>
bool IsOneOf(std::string_view name, const std::array<std::string_view, N>& names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The arguments without Qt's own options and their values, which QApplication
// takes out of argv itself once it is made.
std::vector<std::string> WithoutQtOptions(const std::vector<std::string>& arguments) {
    std::vector<std::string> ours;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        if (argument == "--") {
            ours.insert(ours.end(), arguments.begin() + static_cast<std::ptrdiff_t>(index),
                        arguments.end());
            break;
        }
        const std::string_view name = index == 0 ? std::string_view() : OptionName(argument);
        if (IsOneOf(name, kQtOptionsWithValue)) {
            const bool valueFollows = argument.find('=') == std::string::npos;
            index += valueFollows ? 1 : 0;
        } else if (!IsOneOf(name, kQtFlags)) {
            ours.push_back(argument);
        }
    }
    return ours;
}

// Where the first file is among the arguments, by the parser's rule: the first
// one that is no option, or the first after "--".
std::optional<std::size_t> FirstFileAt(const std::vector<std::string>& arguments) {
    for (std::size_t index = 1; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        if (argument == "--") {
            return index + 1 < arguments.size() ? std::optional(index + 1) : std::nullopt;
        }
        if (argument == "-" || !argument.starts_with('-')) {
            return index;
        }
    }
    return std::nullopt;
}

}  // namespace

SAppCommandLine ReadCommandLine(const std::vector<std::string>& given) {
    const std::vector<std::string> raw = WithoutQtOptions(given);
    QStringList arguments;
    for (const std::string& argument : raw) {
        arguments << QString::fromLocal8Bit(argument);
    }
    const QString program =
        arguments.isEmpty() ? QStringLiteral("vorlane") : QFileInfo(arguments.front()).fileName();
    QCommandLineParser parser;
    // One dash or two, as Qt's own options: "-stylesheet" is no row of
    // single-letter options (-s -t -y ... -h ...) that would ask for the help.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral(
        "Plays a Standard MIDI File, silences one of its channels (9 unless another is\n"
        "chosen) in a working copy beside it and saves that copy as name_01.mid."));
    parser.addOption({{QStringLiteral("h"), kHelpName}, QStringLiteral("Shows this help.")});
    parser.addOption({{QStringLiteral("v"), kVersionName}, QStringLiteral("Shows the version.")});
    parser.addPositionalArgument(
        QStringLiteral("file"),
        QStringLiteral("A MIDI file to load at start, as Load File would; any further ones are "
                       "ignored."),
        QStringLiteral("[file]"));

    const bool parsed = parser.parse(arguments);
    SAppCommandLine commandLine;
    // Asked for help or the version, the person gets it even beside a wrong option.
    if (parser.isSet(kHelpName)) {
        commandLine.answer = SAppCommandLine::EAnswer::Help;
        // Qt's usage line names the program by its path, or by a placeholder
        // before the application object exists: it says the bare name instead.
        const QString help = parser.helpText();
        commandLine.text = QStringLiteral("Usage: ") + program +
                           QStringLiteral(" [options] [file]") + help.mid(help.indexOf('\n'));
    } else if (parser.isSet(kVersionName)) {
        commandLine.answer = SAppCommandLine::EAnswer::Version;
        commandLine.text =
            program + QLatin1Char(' ') + QCoreApplication::applicationVersion() + QLatin1Char('\n');
    } else if (!parsed) {
        commandLine.answer = SAppCommandLine::EAnswer::Wrong;
        commandLine.text = program + QStringLiteral(": ") + parser.errorText() +
                           QStringLiteral("\nTry '") + program +
                           QStringLiteral(" --help' for more information.\n");
    } else if (!parser.positionalArguments().isEmpty()) {
        // The bytes as given: decoded to text, a name that is no UTF-8 would be
        // another name.
        const std::optional<std::size_t> at = FirstFileAt(raw);
        commandLine.file =
            at ? std::filesystem::path(raw[*at])
               : std::filesystem::path(
                     QFile::encodeName(parser.positionalArguments().front()).toStdString());
    }
    return commandLine;
}

SAppCommandLine ReadCommandLine(const QStringList& arguments) {
    std::vector<std::string> raw;
    for (const QString& argument : arguments) {
        raw.push_back(argument.toLocal8Bit().toStdString());
    }
    return ReadCommandLine(raw);
}

std::vector<std::string> ArgumentsOf(int argc, const char* const* argv) {
    return {argv, argv + argc};
}
