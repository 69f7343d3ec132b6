#pragma once

// Small helpers shared by the file tests: the identity of a file, and the MIDI
// files they use; whole files are read and written as every test does.

#include <sys/stat.h>

#include <QByteArray>
#include <QtTest>
#include <cstddef>
#include <filesystem>

#include "FileBytes.h"
#include "MidiBytes.h"

namespace vorlane::test {

namespace fs = std::filesystem;

inline fs::path PathOf(const QString& path) {
    return fs::path(path.toStdString());
}

// Varied bytes, so that a shifted or repeated block shows up.
inline QByteArray Pattern(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    }
    return bytes;
}

inline ino_t InodeOf(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// What may stand where a file is looked for, and the reason the file layer
// gives for each: rows of a test's table, which adds its own.
inline void AddRowsOfWhatIsNoFile() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing"
                             << "No such file or directory";
    QTest::newRow("a folder") << "folder"
                              << "Is a directory";
    QTest::newRow("a named pipe") << "pipe"
                                  << "it is a named pipe, not a file";
}

// Puts a row's `what` at `path`: a folder, a named pipe (never opened to
// wait, so nothing writes to it), or nothing.
inline void PutWhatIsNoFile(const fs::path& path, const QString& what) {
    if (what == "folder") {
        fs::create_directory(path);
    } else if (what == "pipe") {
        QCOMPARE(::mkfifo(path.c_str(), 0600), 0);
    }
}

// The MIDI files the file tests use, from the tests' one MIDI byte builder.
using midi::kChannel9StatusAt;
using midi::MidiOfSize;
using midi::NoteOnChannel9Midi;

}  // namespace vorlane::test
