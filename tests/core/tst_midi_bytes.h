#pragma once

// Standard MIDI Files built byte by byte for the MIDI tests, and the real files
// of the shared folder.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace vorlane::test::midi {

// Bytes from numbers: Bytes({0x00, 0x98, 0x24, 0x64}).
inline QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (const int value : values) {
        bytes.append(static_cast<char>(value & 0xFF));
    }
    return bytes;
}

inline QByteArray U32(quint32 value) {
    return Bytes({int(value >> 24), int(value >> 16), int(value >> 8), int(value)});
}

inline QByteArray U16(quint16 value) {
    return Bytes({value >> 8, value});
}

inline QByteArray Chunk(const char* type, const QByteArray& data) {
    return QByteArray(type, 4) + U32(quint32(data.size())) + data;
}

inline QByteArray Header(quint16 format, quint16 tracks, quint16 division = 96) {
    return Chunk("MThd", U16(format) + U16(tracks) + U16(division));
}

inline QByteArray Track(const QByteArray& events) {
    return Chunk("MTrk", events);
}

inline QByteArray EndOfTrack(int delta = 0) {
    return Bytes({delta, 0xFF, 0x2F, 0x00});
}

// A format-1 file whose header announces exactly the tracks given.
inline QByteArray Smf(std::initializer_list<QByteArray> trackEvents, quint16 division = 96) {
    QByteArray file = Header(1, quint16(trackEvents.size()), division);
    for (const QByteArray& events : trackEvents) {
        file += Track(events);
    }
    return file;
}

// A tempo change, in microseconds per quarter note.
inline QByteArray Tempo(int delta, quint32 microseconds) {
    return Bytes({delta, 0xFF, 0x51, 0x03}) + U32(microseconds).mid(1);
}

inline std::span<const std::uint8_t> Span(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), size_t(bytes.size())};
}

inline std::span<std::uint8_t> MutableSpan(QByteArray& bytes) {
    return {reinterpret_cast<std::uint8_t*>(bytes.data()), size_t(bytes.size())};
}

// The real files of the shared folder; empty when the folder is missing.
inline QStringList SharedMidiFiles() {
    const QDir folder(QStringLiteral(VORLANE_SHARED_MIDI));
    QStringList paths;
    for (const QString& name : folder.entryList({"*.mid", "*.midi", "*.kar"}, QDir::Files)) {
        paths << folder.filePath(name);
    }
    return paths;
}

}  // namespace vorlane::test::midi
