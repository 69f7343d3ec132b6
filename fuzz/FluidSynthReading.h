/*
 * Walks a MIDI file's bytes once, front to back, and yields either the first fault met or the
 * length in ticks and the sounding notes per channel. The header is checked first, then each
 * declared track is located and read event by event, with every event handed on by its status to
 * the sysex, meta or channel reading. These steps share one position, the end of the current track
 * and the running status. A recorded fault ends the loops over events and tracks, so the figures
 * beside it cover only what was read until then.
 */
#pragma once

// How FluidSynth 2.3.1 reads a MIDI file when its player loads it
// (src/midi/fluid_midi.c: fluid_midi_file_read_mthd, _read_track, _read_event),
// written out apart from our own walk so that the fuzz checks can hold the
// bytes we prepare against it. Where FluidSynth would accept bytes that still
// play wrongly (a tempo of 0, a key or velocity of 128 and more, 128 tracks
// and more, division 0, a track read past its end), this reading calls them
// faults too.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vorlane::fuzz {

// The figures describe the whole file only while `fault` is null.
struct CFluidSynthReading {
    const char* fault = nullptr;   // why FluidSynth would refuse or misplay the file
    std::uint64_t totalTicks = 0;  // fluid_player_get_total_ticks once loaded
    // Per channel (0 to 15): note-ons with a velocity above 0 that it would play.
    std::array<std::size_t, 16> soundingNoteOns{};
};

namespace detail {

// Good for one Read: position, running status and result are not reset. It holds only a view, so
// the bytes must outlive it.
class CFluidSynthReader {
  public:
    explicit CFluidSynthReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    CFluidSynthReading Read() {
        // The size is tested first, as the header checks below index up to byte 13 without a
        // further test.
        if (m_bytes.size() < 14 || m_bytes[0] != 'M' || m_bytes[1] != 'T' || m_bytes[2] != 'h' ||
            m_bytes[3] != 'd' || m_bytes[4] != 0 || m_bytes[5] != 0 || m_bytes[6] != 0 ||
            m_bytes[7] != 6) {
            return Fault("no 6-byte MThd header");
        }
        if (m_bytes[8] != 0 || m_bytes[9] > 2) {
            return Fault("a format it does not know");
        }
        // It reads the count as signed bytes, the high one shifted by 16.
        if (m_bytes[10] != 0 || m_bytes[11] == 0 || m_bytes[11] > 127) {
            return Fault("a track count it misreads or plays nothing of");
        }
        // The top bit of the division marks SMPTE timing; 00 60, 96 ticks a quarter note, passes.
        if (m_bytes[12] >= 0x80 || (m_bytes[12] == 0 && m_bytes[13] == 0)) {
            return Fault("SMPTE timing or division 0");
        }
        m_pos = 14;
        // The header's count decides how many tracks are read; bytes after the last of them are
        // not looked at.
        for (int track = 0; track < m_bytes[11] && !m_reading.fault; ++track) {
            ReadTrack();
        }
        return m_reading;
    }

  private:
    // Keeps the first fault, since later ones may only follow from it. Read returns the result
    // directly; the other methods record the fault and return on their own.
    CFluidSynthReading Fault(const char* why) {
        if (!m_reading.fault) {
            m_reading.fault = why;
        }
        return m_reading;
    }

    // Gives -1 at the end of the track as well as of the file, so no event can take bytes from the
    // next chunk.
    int GetByte() {
        if (m_pos >= m_bytes.size() || m_pos >= m_trackEnd) {
            return -1;
        }
        return m_bytes[m_pos++];
    }

    // Seven bits a byte, highest first, the top bit meaning that more follow: 81 48 gives 1 * 128
    // + 72 = 200. A fourth byte that still has the top bit set fails.
    bool ReadNumber(std::uint32_t& value) {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const int c = GetByte();
            if (c < 0) {
                return false;
            }
            value = (value << 7) | static_cast<std::uint32_t>(c & 0x7F);
            if ((c & 0x80) == 0) {
                return true;
            }
        }
        return false;
    }

    void ReadTrack() {
        m_trackEnd = m_bytes.size();
        std::uint32_t length = 0;
        while (true) {
            // m_pos never exceeds the size, as each advance is checked beforehand, so this
            // subtraction cannot wrap around. Comparing the remainder also avoids an overflow that
            // adding a large length to m_pos might cause.
            if (m_bytes.size() - m_pos < 8) {
                Fault("a track chunk missing");
                return;
            }
            for (std::size_t i = 0; i < 4; ++i) {
                if (m_bytes[m_pos + i] >= 0x80) {
                    Fault("a chunk type that is not ASCII");
                    return;
                }
            }
            const bool isTrack = m_bytes[m_pos] == 'M' && m_bytes[m_pos + 1] == 'T' &&
                                 m_bytes[m_pos + 2] == 'r' && m_bytes[m_pos + 3] == 'k';
            length = (std::uint32_t{m_bytes[m_pos + 4]} << 24) |
                     (std::uint32_t{m_bytes[m_pos + 5]} << 16) |
                     (std::uint32_t{m_bytes[m_pos + 6]} << 8) | m_bytes[m_pos + 7];
            m_pos += 8;
            if (isTrack) {
                break;
            }
            if (m_bytes.size() - m_pos < length) {
                Fault("a chunk past the end of the file");
                return;
            }
            // Chunks of other types are skipped and do not use up the header's track count.
            m_pos += length;
        }
        if (m_bytes.size() - m_pos < length) {
            Fault("a track chunk past the end of the file");
            return;
        }
        m_trackEnd = m_pos + length;
        // Time starts anew in each track, while the running status is left as it was.
        m_tick = 0;
        m_endOfTrack = false;
        // A track may also end by running out of bytes; a missing end-of-track event is no fault
        // here.
        while (!m_endOfTrack && m_pos < m_trackEnd && !m_reading.fault) {
            ReadEvent();
        }
        // Whatever follows an end-of-track event inside the chunk is skipped, so the next track
        // starts at a chunk boundary.
        m_pos = m_trackEnd;
    }

    // The total is the latest tick of any event that counts, over all tracks: tracks ending at 480
    // and 960 give 960. Events that do not call this leave the total alone.
    void Keep() { m_reading.totalTicks = std::max(m_reading.totalTicks, m_tick); }

    void ReadEvent() {
        std::uint32_t delta = 0;
        if (!ReadNumber(delta)) {
            Fault("a delta-time cut off or longer than 4 bytes");
            return;
        }
        // Added before the kind of event is known, so an event that does not count still delays
        // those after it.
        m_tick += delta;
        int status = GetByte();
        if (status < 0) {
            Fault("an event cut off");
            return;
        }
        if (status < 0x80) {
            if (m_runningStatus < 0x80) {  // also past a meta or sysex event
                Fault("a data byte where its running status is not a channel's");
                return;
            }
            // The byte just taken is already the event's first data byte; it is put back for the
            // reader chosen below.
            --m_pos;
            status = m_runningStatus;
        }
        // Meta and sysex statuses are kept too. After a meta event, 00 01 00 is therefore read as
        // delta 0 and another meta event, of type 01 and length 0.
        m_runningStatus = status;
        if (status == 0xF0) {
            ReadSysEx();
        } else if (status == 0xFF) {
            ReadMeta();
        } else if (status >= 0xF0) {
            Fault("a status it does not know");
        } else {
            ReadChannel(status);
        }
    }

    // Skips the data in one step and leaves its start in m_dataAt for a caller that has to look
    // inside.
    bool ReadData(std::uint32_t length) {
        if (m_trackEnd - m_pos < length) {
            Fault("an event's data past the end of its track");
            return false;
        }
        m_dataAt = m_pos;
        m_pos += length;
        return true;
    }

    void ReadSysEx() {
        std::uint32_t length = 0;
        if (!ReadNumber(length)) {
            Fault("a sysex length cut off or too long");
        } else if (ReadData(length) && length > 0) {
            Keep();
        }
    }

    void ReadMeta() {
        const int type = GetByte();
        std::uint32_t length = 0;
        if (type < 0 || !ReadNumber(length)) {
            Fault("a meta event cut off");
            return;
        }
        if (!ReadData(length)) {
            return;
        }
        // Only records the fault; the case goes on, which is harmless to the position because
        // ReadData has already passed the data.
        const auto needs = [&](std::uint32_t size) {
            if (length != size) {
                Fault("a meta event of the wrong length");
            }
        };
        switch (type) {
            case 0x01:
            case 0x05:
                Keep();
                break;
            case 0x2F:
                needs(0);
                m_endOfTrack = true;
                Keep();
                break;
            case 0x51:
                needs(3);
                if (length == 3 && m_bytes[m_dataAt] == 0 && m_bytes[m_dataAt + 1] == 0 &&
                    m_bytes[m_dataAt + 2] == 0) {
                    Fault("a tempo of 0");
                }
                Keep();
                break;
            // This type and the two after it are checked for length but do not extend the total,
            // nor do the types under default.
            case 0x54:
                needs(5);
                break;
            case 0x58:
                needs(4);
                break;
            case 0x59:
                needs(2);
                break;
            default:
                break;
        }
    }

    void ReadChannel(int status) {
        const int type = status & 0xF0;
        const int first = GetByte();
        // Program change (0xC0) and channel pressure (0xD0) carry one data byte; the second is
        // then taken as 0, which passes the checks below.
        const bool twoBytes = type != 0xC0 && type != 0xD0;
        const int second = twoBytes ? GetByte() : 0;
        if (first < 0 || second < 0) {
            Fault("a channel message cut off");
            return;
        }
        if (first >= 0x80 || second >= 0x80) {
            Fault("a channel message with a status byte among its data");
            return;
        }
        // A note-on with velocity 0 is a note-off, so it is not counted: 98 24 64 adds one to
        // index 8, 98 24 00 nothing.
        if (type == 0x90 && second > 0) {
            ++m_reading.soundingNoteOns[static_cast<std::size_t>(status & 0x0F)];
        }
        Keep();
    }

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_pos = 0;
    std::size_t m_trackEnd = 0;
    std::size_t m_dataAt = 0;
    std::uint64_t m_tick = 0;
    int m_runningStatus = -1;  // of the whole file: it carries into the next track
    bool m_endOfTrack = false;
    CFluidSynthReading m_reading;
};

}  // namespace detail

// A new reader for each call, so no running status or count carries over from one file to another.
inline CFluidSynthReading ReadAsFluidSynth(std::span<const std::uint8_t> bytes) {
    return detail::CFluidSynthReader(bytes).Read();
}

}  // namespace vorlane::fuzz
