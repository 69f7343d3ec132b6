#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kHelpName = QStringLiteral("help");
const QString kVersionName = QStringLiteral("version");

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

SCommandLine ReadCommandLine(const std::vector<std::string>& raw) {
    QStringList arguments;
    for (const std::string& argument : raw) {
        arguments << QString::fromLocal8Bit(argument);
    }
    const QString program =
        arguments.isEmpty() ? QStringLiteral("vorlane") : QFileInfo(arguments.front()).fileName();
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Plays a Standard MIDI File, silences its channel 9 in a working copy beside it\n"
        "and saves that copy as name_01.mid."));
    parser.addOption({{QStringLiteral("h"), kHelpName}, QStringLiteral("Shows this help.")});
    parser.addOption({{QStringLiteral("v"), kVersionName}, QStringLiteral("Shows the version.")});
    parser.addPositionalArgument(
        QStringLiteral("file"),
        QStringLiteral("A MIDI file to load at start, as Load File would; any further ones are "
                       "ignored."),
        QStringLiteral("[file]"));

    const bool parsed = parser.parse(arguments);
    SCommandLine commandLine;
    // Asked for help or the version, the person gets it even beside a wrong option.
    if (parser.isSet(kHelpName)) {
        commandLine.answer = SCommandLine::EAnswer::Help;
        // Qt's usage line names the program by its path, or by a placeholder
        // before the application object exists: it says the bare name instead.
        const QString help = parser.helpText();
        commandLine.text = QStringLiteral("Usage: ") + program +
                           QStringLiteral(" [options] [file]") + help.mid(help.indexOf('\n'));
    } else if (parser.isSet(kVersionName)) {
        commandLine.answer = SCommandLine::EAnswer::Version;
        commandLine.text =
            program + QLatin1Char(' ') + QCoreApplication::applicationVersion() + QLatin1Char('\n');
    } else if (!parsed) {
        commandLine.answer = SCommandLine::EAnswer::Wrong;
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

SCommandLine ReadCommandLine(const QStringList& arguments) {
    std::vector<std::string> raw;
    for (const QString& argument : arguments) {
        raw.push_back(argument.toLocal8Bit().toStdString());
    }
    return ReadCommandLine(raw);
}

std::vector<std::string> ArgumentsOf(int argc, const char* const* argv) {
    return {argv, argv + argc};
}
