#pragma once

// Small helpers shared by the file tests: whole-file reads and writes, the
// identity of a file, and the MIDI files they use.

#include <sys/stat.h>

#include <QByteArray>
#include <QtTest>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "MidiBytes.h"

namespace vorlane::test {

namespace fs = std::filesystem;

inline fs::path PathOf(const QString& path) {
    return fs::path(path.toStdString());
}

inline QByteArray ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline bool WriteBytes(const fs::path& path, const QByteArray& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.constData(), bytes.size());
    return static_cast<bool>(out.flush());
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
