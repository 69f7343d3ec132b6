#pragma once

// Files on disk for the tests of vorlane-rip: whole reads and writes, what a
// folder holds (hidden files too), and a folder that stays put for one test.

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "SoundFontSkip.h"

namespace vorlane::test {

namespace fs = std::filesystem;

inline QByteArray ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline void WriteFile(const fs::path& path, const QByteArray& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.constData(), bytes.size());
    QVERIFY2(out.flush(), path.c_str());
}

// Every name in the folder, hidden ones included, sorted.
inline QStringList NamesIn(const fs::path& folder) {
    QStringList names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names << QString::fromStdString(entry.path().filename().string());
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
    fs::path Root() const { return m_folder.path().toStdString(); }
    fs::path In() const { return Root() / "in"; }
    fs::path Out() const { return Root() / "out"; }

    fs::path Put(const std::string& name, const QByteArray& bytes) const {
        fs::path file = In() / name;
        WriteFile(file, bytes);
        return file;
    }

  private:
    QTemporaryDir m_folder;
};

}  // namespace vorlane::test
