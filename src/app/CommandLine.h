#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// What the program's command line asks for: `vorlane [FILE...]`, --help or
// --version, among the options that are Qt's own (-style, -platform, ...).
struct SAppCommandLine {
    enum class EAnswer {
        Run,      // start the dialog, with `file` loaded when one is named
        Help,     // print `text` on stdout and end with 0
        Version,  // the same
        Wrong,    // print `text` on stderr and end with 2
    };
    EAnswer answer = EAnswer::Run;
    // The first file named, its bytes as given: a name need not be UTF-8. Any
    // further ones are ignored.
    std::optional<std::filesystem::path> file;
    QString text;
};

// Reads the arguments, the program's own name first, as bytes. Needs no
// application object, so help and the version are answered before a window
// system is needed. The options QApplication takes (-style fusion,
// -stylesheet=x.qss, -reverse, with one dash or two) are left to it, with
// their values; an option that is neither its nor ours is named in `text`.
SAppCommandLine ReadCommandLine(const std::vector<std::string>& arguments);
// The same for arguments given as text (UTF-8).
SAppCommandLine ReadCommandLine(const QStringList& arguments);

// The arguments of main(), as bytes.
std::vector<std::string> ArgumentsOf(int argc, const char* const* argv);
