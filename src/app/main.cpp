#include <QApplication>
#include <QTextStream>

#include "app/CommandLine.h"
#include "app/vorlane.h"

int main(int argc, char* argv[]) {
    QApplication::setApplicationVersion(QStringLiteral(VORLANE_VERSION));
    // Help, the version and a wrong option need no window system: they are
    // answered before Qt's application starts, so they work in any terminal.
    const SAppCommandLine early = ReadCommandLine(ArgumentsOf(argc, argv));
    if (early.answer == SAppCommandLine::EAnswer::Help ||
        early.answer == SAppCommandLine::EAnswer::Version) {
        QTextStream(stdout) << early.text;
        return 0;
    }
    if (early.answer == SAppCommandLine::EAnswer::Wrong) {
        QTextStream(stderr) << early.text;
        return 2;
    }
    QApplication application(argc, argv);
    QApplication::setDesktopFileName(QStringLiteral(VORLANE_DESKTOP_ID));
    // Read again once Qt has taken out the options that are its own (-platform,
    // -style, ...) from argv.
    const SAppCommandLine commandLine = ReadCommandLine(ArgumentsOf(argc, argv));
    if (commandLine.answer != SAppCommandLine::EAnswer::Run) {
        QTextStream(stderr) << commandLine.text;
        return 2;
    }
    return theApp.InitInstance(commandLine.file);
}
