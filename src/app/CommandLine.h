#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What the program's command line asks for: `vorlane [FILE...]`, --help or
// --version.
struct SCommandLine {
    enum class EAnswer {
        Run,      // start the dialog, with `file` loaded when one is named
        Help,     // print `text` on stdout and end with 0
        Version,  // the same
        Wrong,    // print `text` on stderr and end with 2
    };
    EAnswer answer = EAnswer::Run;
    std::optional<QString> file;  // the first file named; any further ones are ignored
    QString text;
};

// Reads the arguments, the program's own name first. Needs no application
// object, so help and the version are answered before a window system is needed.
SCommandLine ReadCommandLine(const QStringList& arguments);

// The arguments of main() as Qt decodes them.
QStringList ArgumentsOf(int argc, const char* const* argv);
