/*
 * Each call that adds an event ends in Add, which appends it to the current track in the order of
 * the calls; nothing is sorted or encoded until Bytes walks the tracks. Bytes leaves the builder
 * unchanged, so it can be called, added to and called again. Values are packed without a range
 * check: channels have to be 0 to 15 and data bytes 0 to 127 for the result to be valid MIDI.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

// Builds small Standard MIDI Files in memory, so that each test shows the piece
// it plays: tracks of events at absolute ticks, written with delta-times.
class CMidiBuilder {
  public:
    explicit CMidiBuilder(std::uint16_t division = 480) : m_division(division) {}

    // Starts a new track; the events after it go there.
    CMidiBuilder& Track() {
        m_tracks.emplace_back();
        return *this;
    }
    // The tempo is three bytes, high byte first: 500000 (120 beats a minute) becomes 07 A1 20.
    // Bits above the 24th are lost.
    CMidiBuilder& Tempo(std::uint32_t tick, std::uint32_t microsecondsPerQuarter) {
        return Add(tick, {0xFF, 0x51, 0x03, std::uint8_t(microsecondsPerQuarter >> 16),
                          std::uint8_t(microsecondsPerQuarter >> 8),
                          std::uint8_t(microsecondsPerQuarter)});
    }
    // Channels count from 0 here, so channel 3 with program 73 gives the bytes C3 49.
    CMidiBuilder& Program(std::uint32_t tick, int channel, int program) {
        return Add(tick, {std::uint8_t(0xC0 | channel), std::uint8_t(program)});
    }
    CMidiBuilder& Control(std::uint32_t tick, int channel, int controller, int value) {
        return Add(tick,
                   {std::uint8_t(0xB0 | channel), std::uint8_t(controller), std::uint8_t(value)});
    }
    // A note-on at `tick` and its note-off (a note-on with velocity 0) `length` ticks later.
    CMidiBuilder& Note(std::uint32_t tick, int channel, int key, int velocity,
                       std::uint32_t length) {
        Add(tick, {std::uint8_t(0x90 | channel), std::uint8_t(key), std::uint8_t(velocity)});
        return Add(tick + length, {std::uint8_t(0x90 | channel), std::uint8_t(key), 0});
    }
    // Any raw event (status and data) at `tick`.
    CMidiBuilder& Raw(std::uint32_t tick, std::vector<std::uint8_t> event) {
        return Add(tick, std::move(event));
    }
    // Puts the track's end-of-track event no earlier than `tick`.
    CMidiBuilder& EndAt(std::uint32_t tick) {
        Current().endTick = tick;
        return *this;
    }

    std::vector<std::uint8_t> Bytes() const {
        // The header's fixed part: a length of 6, then format 1. The track count and the division
        // follow as two bytes each.
        std::vector<std::uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
        PutBigEndian(out, m_tracks.size(), 2);
        PutBigEndian(out, m_division, 2);
        for (const CTrack& track : m_tracks) {
            // The track is encoded first because its length stands before its data.
            const std::vector<std::uint8_t> data = TrackData(track);
            out.insert(out.end(), {'M', 'T', 'r', 'k'});
            PutBigEndian(out, data.size(), 4);
            out.insert(out.end(), data.begin(), data.end());
        }
        return out;
    }

    static void WriteFile(const std::filesystem::path& file,
                          const std::vector<std::uint8_t>& bytes) {
        std::ofstream stream(file, std::ios::binary | std::ios::trunc);
        stream.write(reinterpret_cast<const char*>(bytes.data()),
                     static_cast<std::streamsize>(bytes.size()));
        // A failed open leaves the stream in a failed state in which write does nothing, so this
        // one check covers both.
        if (!stream) {
            throw std::runtime_error("cannot write " + file.string());
        }
    }

  private:
    struct CEvent {
        std::uint32_t tick;
        std::vector<std::uint8_t> bytes;
    };
    struct CTrack {
        std::vector<CEvent> events;
        std::uint32_t endTick = 0;
    };

    CTrack& Current() {
        // Events added before the first call of Track open a track of their own.
        if (m_tracks.empty()) {
            m_tracks.emplace_back();
        }
        return m_tracks.back();
    }
    CMidiBuilder& Add(std::uint32_t tick, std::vector<std::uint8_t> bytes) {
        Current().events.push_back({tick, std::move(bytes)});
        return *this;
    }

    // Writes the lowest `bytes` bytes of the value, highest first: 480 in two bytes is 01 E0.
    static void PutBigEndian(std::vector<std::uint8_t>& out, std::size_t value, int bytes) {
        for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
            out.push_back(std::uint8_t(value >> shift));
        }
    }
    // Seven bits to a byte, gathered from the lowest up and written in reverse; all but the last
    // byte written carry the high bit. 480 gives 60, then 83, and is written 83 60; zero is a
    // single 00.
    static void PutVariableLength(std::vector<std::uint8_t>& out, std::uint32_t value) {
        std::vector<std::uint8_t> groups = {std::uint8_t(value & 0x7F)};
        while ((value >>= 7) != 0) {
            groups.push_back(std::uint8_t(0x80 | (value & 0x7F)));
        }
        out.insert(out.end(), groups.rbegin(), groups.rend());
    }
    static std::vector<std::uint8_t> TrackData(const CTrack& track) {
        std::vector<CEvent> events = track.events;
        // The sort must be stable: events at one tick keep the order they were added in, so a
        // program change added before a note still comes before it. Sorted ticks also keep the
        // unsigned subtraction below from wrapping.
        std::stable_sort(events.begin(), events.end(),
                         [](const CEvent& a, const CEvent& b) { return a.tick < b.tick; });
        std::vector<std::uint8_t> data;
        std::uint32_t now = 0;
        for (const CEvent& event : events) {
            PutVariableLength(data, event.tick - now);
            now = event.tick;
            data.insert(data.end(), event.bytes.begin(), event.bytes.end());
        }
        // With the last event at 400, an endTick of 960 gives a delta of 560; one of 400 or less
        // gives 0.
        PutVariableLength(data, std::max(now, track.endTick) - now);
        data.insert(data.end(), {0xFF, 0x2F, 0x00});
        return data;
    }

    std::uint16_t m_division;
    std::vector<CTrack> m_tracks;
};
