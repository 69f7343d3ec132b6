#pragma once

// Standard MIDI Files built byte by byte for the tests, so that each test shows
// the file it reads: chunks and events written out (Bytes, Header, Track, Smf),
// or a piece of notes at absolute ticks (CMidiBuilder). Also the real files of
// the shared folder.

#include <QByteArray>
#include <QDir>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <vector>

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

// A variable-length number, as delta-times and lengths are written.
inline QByteArray VarLen(quint32 value) {
    QByteArray bytes(1, static_cast<char>(value & 0x7F));
    while ((value >>= 7) != 0) {
        bytes.prepend(static_cast<char>(0x80 | (value & 0x7F)));
    }
    return bytes;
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

inline std::vector<std::uint8_t> ToVector(const QByteArray& bytes) {
    const auto span = Span(bytes);
    return {span.begin(), span.end()};
}

inline QByteArray FromVector(const std::vector<std::uint8_t>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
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

// Offset of the channel 9 note-on status in NoteOnChannel9Midi().
inline constexpr qsizetype kChannel9StatusAt = 26;

// A format 0 file: a channel 0 program change, then a channel 9 note-on (0x98)
// followed by a running-status note, then a channel 0 note.
inline QByteArray NoteOnChannel9Midi() {
    return Header(0, 1) + Track(Bytes({0x00, 0xC0, 0x00, 0x00, 0x98, 0x24, 0x64, 0x00, 0x24, 0x00,
                                       0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x40}) +
                                EndOfTrack());
}

// A format 0 file of a channel 9 note-on, padded with a text event to exactly
// `size` bytes.
inline QByteArray MidiOfSize(qsizetype size) {
    const QByteArray note = Bytes({0x00, 0x98, 0x24, 0x64});
    // 22 bytes of headers, the note, 0x00 0xff 0x01, a 3-byte length, the text,
    // and 4 bytes of end-of-track.
    const qsizetype textSize = size - 22 - note.size() - 3 - 3 - 4;
    const QByteArray text =
        Bytes({0x00, 0xFF, 0x01}) + VarLen(quint32(textSize)) + QByteArray(textSize, 'x');
    return Header(0, 1) + Track(note + text + EndOfTrack());
}

// Builds a format-1 piece of notes and controls at absolute ticks, track by
// track; each track gets its end-of-track event after its last event.
class CMidiBuilder {
  public:
    explicit CMidiBuilder(std::uint16_t division = 480) : m_division(division) {}

    // Starts a new track; the events after it go there.
    CMidiBuilder& Track() {
        m_tracks.emplace_back();
        return *this;
    }
    CMidiBuilder& Tempo(std::uint32_t tick, std::uint32_t microsecondsPerQuarter) {
        return Add(tick, midi::Bytes({0xFF, 0x51, 0x03}) + U32(microsecondsPerQuarter).mid(1));
    }
    CMidiBuilder& Program(std::uint32_t tick, int channel, int program) {
        return Add(tick, midi::Bytes({0xC0 | channel, program}));
    }
    CMidiBuilder& Control(std::uint32_t tick, int channel, int controller, int value) {
        return Add(tick, midi::Bytes({0xB0 | channel, controller, value}));
    }
    // A note-on at `tick` and its note-off (a note-on with velocity 0) `length` ticks later.
    CMidiBuilder& Note(std::uint32_t tick, int channel, int key, int velocity,
                       std::uint32_t length) {
        Add(tick, midi::Bytes({0x90 | channel, key, velocity}));
        return Add(tick + length, midi::Bytes({0x90 | channel, key, 0}));
    }
    // Any raw event (status and data) at `tick`.
    CMidiBuilder& Raw(std::uint32_t tick, const std::vector<std::uint8_t>& event) {
        return Add(
            tick, QByteArray(reinterpret_cast<const char*>(event.data()), qsizetype(event.size())));
    }
    // Puts the track's end-of-track event no earlier than `tick`.
    CMidiBuilder& EndAt(std::uint32_t tick) {
        Current().endTick = tick;
        return *this;
    }

    std::vector<std::uint8_t> Bytes() const {
        QByteArray file = Header(1, quint16(m_tracks.size()), m_division);
        for (const CTrack& track : m_tracks) {
            file += midi::Track(TrackData(track));
        }
        return ToVector(file);
    }

    static void WriteFile(const std::filesystem::path& file,
                          const std::vector<std::uint8_t>& bytes) {
        std::ofstream stream(file, std::ios::binary | std::ios::trunc);
        stream.write(reinterpret_cast<const char*>(bytes.data()),
                     static_cast<std::streamsize>(bytes.size()));
        if (!stream) {
            throw std::runtime_error("cannot write " + file.string());
        }
    }

  private:
    struct CEvent {
        std::uint32_t tick;
        QByteArray bytes;
    };
    struct CTrack {
        std::vector<CEvent> events;
        std::uint32_t endTick = 0;
    };

    CTrack& Current() {
        if (m_tracks.empty()) {
            m_tracks.emplace_back();
        }
        return m_tracks.back();
    }
    CMidiBuilder& Add(std::uint32_t tick, const QByteArray& bytes) {
        Current().events.push_back({tick, bytes});
        return *this;
    }

    static QByteArray TrackData(const CTrack& track) {
        std::vector<CEvent> events = track.events;
        std::stable_sort(events.begin(), events.end(),
                         [](const CEvent& a, const CEvent& b) { return a.tick < b.tick; });
        QByteArray data;
        std::uint32_t now = 0;
        for (const CEvent& event : events) {
            data += VarLen(event.tick - now) + event.bytes;
            now = event.tick;
        }
        return data + VarLen(std::max(now, track.endTick) - now) + midi::Bytes({0xFF, 0x2F, 0x00});
    }

    std::uint16_t m_division;
    std::vector<CTrack> m_tracks;
};

}  // namespace vorlane::test::midi
