#pragma once

// Files on disk for the tests of vorlane-rip: what a folder holds (hidden
// files too), and a folder that stays put for one test.

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <string>

#include "FileBytes.h"
#include "SoundFontSkip.h"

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

}  // namespace vorlane::test
