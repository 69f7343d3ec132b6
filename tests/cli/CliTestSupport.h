#pragma once

// Files on disk for the tests of vorlane-rip: what a folder holds (hidden
// files too), and a folder that stays put for one test.

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "SoundFontSkip.h"
#include "cli/CommandLine.h"

namespace vorlane::test {

namespace fs = std::filesystem;

// Every name in the folder, hidden ones included, sorted.
inline QStringList NamesIn(const fs::path& folder) {
    QStringList names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names << QString::fromStdString(entry.path().filename().native());
    }
    names.sort();
    return names;
}

// A scratch folder with an "in" folder for the files and an "out" folder for
// the results.
class CScratch {
  public:
    CScratch() {
        fs::create_directory(In());
        fs::create_directory(Out());
    }
    // Qt removes only names it can spell: names that are no UTF-8 go here.
    ~CScratch() {
        std::error_code error;
        fs::remove_all(Root(), error);
    }
    CScratch(const CScratch&) = delete;
    CScratch& operator=(const CScratch&) = delete;
    fs::path Root() const { return m_folder.path().toStdString(); }
    fs::path In() const { return Root() / "in"; }
    fs::path Out() const { return Root() / "out"; }

    fs::path Put(const std::string& name, const QByteArray& bytes) const {
        fs::path file = In() / name;
        if (!WriteFile(file, bytes)) {
            qFatal("cannot write %s", file.c_str());
        }
        return file;
    }

  private:
    QTemporaryDir m_folder;
};

// vorlane-rip's command line read as main() reads it, the program's name
// first; what it prints goes into `out` and `err`.
inline cli::SCommandLine Parse(const QStringList& arguments, std::string& out, std::string& err) {
    std::vector<std::string> strings{"vorlane-rip"};
    for (const QString& argument : arguments) {
        strings.push_back(argument.toStdString());
    }
    std::vector<const char*> argv;
    argv.reserve(strings.size());
    for (const std::string& argument : strings) {
        argv.push_back(argument.c_str());
    }
    std::ostringstream outStream;
    std::ostringstream errStream;
    cli::SCommandLine parsed =
        cli::ParseCommandLine(int(argv.size()), argv.data(), outStream, errStream);
    out = outStream.str();
    err = errStream.str();
    return parsed;
}

}  // namespace vorlane::test
