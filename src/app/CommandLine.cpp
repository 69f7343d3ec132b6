#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

namespace {

const QString kHelpName = QStringLiteral("help");
const QString kVersionName = QStringLiteral("version");

}  // namespace

SCommandLine ReadCommandLine(const QStringList& arguments) {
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
        commandLine.file = parser.positionalArguments().front();
    }
    return commandLine;
}

QStringList ArgumentsOf(int argc, const char* const* argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}
