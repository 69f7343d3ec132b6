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

// The MIDI files the file tests use, from the tests' one MIDI byte builder.
using midi::kChannel9StatusAt;
using midi::MidiOfSize;
using midi::NoteOnChannel9Midi;

}  // namespace vorlane::test
