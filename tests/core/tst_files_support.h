#pragma once

// Small helpers shared by the file tests: whole-file reads and writes, the
// identity of a file, and MIDI files built byte by byte.

#include <sys/stat.h>

#include <QByteArray>
#include <QtTest>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>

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

inline QByteArray Be32(quint32 value) {
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.append(static_cast<char>((value >> shift) & 0xff));
    }
    return bytes;
}

inline QByteArray VarLen(quint32 value) {
    QByteArray bytes(1, static_cast<char>(value & 0x7f));
    while ((value >>= 7) != 0) {
        bytes.prepend(static_cast<char>(0x80 | (value & 0x7f)));
    }
    return bytes;
}

// A format 0 file with one track holding `events` and an end-of-track event.
inline QByteArray Smf(const QByteArray& events) {
    const QByteArray track = events + QByteArray("\x00\xff\x2f\x00", 4);
    return QByteArray("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60", 14) + "MTrk" +
           Be32(static_cast<quint32>(track.size())) + track;
}

// Offset of the channel 9 note-on status in NoteOnChannel9Midi().
inline constexpr qsizetype kChannel9StatusAt = 26;

// A channel 0 program change, then a channel 9 note-on (0x98) followed by a
// running-status note, then a channel 0 note.
inline QByteArray NoteOnChannel9Midi() {
    return Smf(
        QByteArray("\x00\xc0\x00"
                   "\x00\x98\x24\x64"
                   "\x00\x24\x00"
                   "\x00\x90\x3c\x64"
                   "\x60\x80\x3c\x40",
                   17));
}

// A channel 9 note-on, padded with a text event to exactly `size` bytes.
inline QByteArray MidiOfSize(qsizetype size) {
    const QByteArray note("\x00\x98\x24\x64", 4);
    // 22 bytes of headers, the note, 0x00 0xff 0x01, a 3-byte length, the text,
    // and 4 bytes of end-of-track.
    const qsizetype textSize = size - 22 - note.size() - 3 - 3 - 4;
    const QByteArray text = QByteArray("\x00\xff\x01", 3) + VarLen(static_cast<quint32>(textSize)) +
                            QByteArray(textSize, 'x');
    return Smf(note + text);
}

}  // namespace vorlane::test
