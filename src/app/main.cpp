#include <QApplication>
#include <QTextStream>

#include "app/CommandLine.h"
#include "app/vorlane.h"

int main(int argc, char* argv[]) {
    QApplication::setApplicationVersion(QStringLiteral(VORLANE_VERSION));
    // Help and the version need no window system: they are answered before
    // Qt's application starts, so they work in any terminal.
    const SCommandLine early = ReadCommandLine(ArgumentsOf(argc, argv));
    if (early.answer == SCommandLine::EAnswer::Help ||
        early.answer == SCommandLine::EAnswer::Version) {
        QTextStream(stdout) << early.text;
        return 0;
    }
    QApplication application(argc, argv);
    QApplication::setDesktopFileName(QStringLiteral(VORLANE_DESKTOP_ID));
    // Read again once Qt has taken out the options that are its own (-platform,
    // -style, ...) from argv.
    const SCommandLine commandLine = ReadCommandLine(ArgumentsOf(argc, argv));
    if (commandLine.answer != SCommandLine::EAnswer::Run) {
        QTextStream(stderr) << commandLine.text;
        return 2;
    }
    return theApp.InitInstance(commandLine.file);
}
