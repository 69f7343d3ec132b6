#pragma once

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <numbers>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "BlackMidi.h"
#include "MidiBytes.h"
#include "SoundFontSkip.h"
#include "TestAudio.h"
#include "player/FluidPlayer.h"

using vorlane::test::midi::CMidiBuilder;

// A player that renders only as the test asks `audio` for sound.
inline vorlane::CFluidPlayerOptions OfflineOptions(vorlane::test::COfflineAudio& audio) {
    vorlane::CFluidPlayerOptions options;
    options.audioDevice = audio.Factory();
    options.audioStallLimit = std::chrono::hours(1);  // the test takes its time between blocks
    options.closingGrace = {};                        // its devices close when it renders
    return options;
}

inline vorlane::CFluidPlayerOptions PacedOptions(vorlane::test::CPacedAudio& audio) {
    vorlane::CFluidPlayerOptions options;
    options.audioDevice = audio.Factory();
    return options;
}

inline float Peak(std::span<const float> samples) {
    float peak = 0.0F;
    for (float sample : samples) {
        peak = std::max(peak, std::fabs(sample));
    }
    return peak;
}

// The last `ms` milliseconds of interleaved stereo.
inline std::span<const float> Tail(const std::vector<float>& samples, double ms, double rate) {
    const auto count = std::min(samples.size(), static_cast<std::size_t>(ms * rate / 1000.0) * 2);
    return std::span<const float>(samples).last(count);
}

// The power of one frequency in the left channel of interleaved stereo
// (Goertzel's filter), per sample: a pure tone of amplitude A gives A² / 4.
inline double PowerAt(std::span<const float> interleaved, double hz, double rate) {
    const double coefficient = 2.0 * std::cos(2.0 * std::numbers::pi * hz / rate);
    double previous = 0.0;
    double beforePrevious = 0.0;
    const std::size_t frames = interleaved.size() / 2;
    for (std::size_t frame = 0; frame < frames; ++frame) {
        const double current = interleaved[2 * frame] + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    const double power = previous * previous + beforePrevious * beforePrevious -
                         coefficient * previous * beforePrevious;
    return frames == 0 ? 0.0 : power / (static_cast<double>(frames) * static_cast<double>(frames));
}

inline std::filesystem::path WritePiece(const QTemporaryDir& folder, const std::string& name,
                                        const std::vector<std::uint8_t>& bytes) {
    std::filesystem::path file = std::filesystem::path(folder.path().toStdString()) / name;
    CMidiBuilder::WriteFile(file, bytes);
    return file;
}

// A held chord on every melodic channel, loud, with full reverb and chorus:
// the longest effects tail there is.
inline std::vector<std::uint8_t> LoudReverberantPiece(std::uint32_t ticks) {
    CMidiBuilder piece;
    piece.Track();
    for (int channel = 0; channel < 16; ++channel) {
        if (channel == 9) {
            continue;
        }
        piece.Program(0, channel, channel * 8)
            .Control(0, channel, 91, 127)
            .Control(0, channel, 93, 127);
        piece.Note(0, channel, 48 + channel, 127, ticks).Note(0, channel, 55 + channel, 127, ticks);
    }
    return piece.Bytes();
}

// Records the events a player posts, with their reasons, from whatever thread
// posts them.
class CEventRecorder {
  public:
    vorlane::CMediaPlayer::EventPoster Poster() {
        return [this](vorlane::EPlayerEvent event, const std::string& reason) {
            std::lock_guard lock(m_mutex);
            m_events.push_back(event);
            m_reasons.push_back(reason);
            m_posted.notify_all();
        };
    }
    std::vector<vorlane::EPlayerEvent> Events() const {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    // The reason that came with the last event; empty when none came.
    std::string LastReason() const {
        std::lock_guard lock(m_mutex);
        return m_reasons.empty() ? std::string() : m_reasons.back();
    }
    // Waits up to `limit` for the event; a generous limit only keeps a broken
    // player from hanging the test.
    bool WaitFor(vorlane::EPlayerEvent event,
                 std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        std::unique_lock lock(m_mutex);
        return m_posted.wait_for(lock, limit, [&] {
            return std::find(m_events.begin(), m_events.end(), event) != m_events.end();
        });
    }
    // Events are posted from the player's own thread: an event that the
    // rendering so far would bring comes within this time, even on a slow
    // machine, so that its absence means something.
    static void LetEventsArrive() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

  private:
    mutable std::mutex m_mutex;
    std::condition_variable m_posted;
    std::vector<vorlane::EPlayerEvent> m_events;
    std::vector<std::string> m_reasons;
};

// A piece written to a file of its own, opened and playing, rendered as the
// test asks for it.
struct CPlaying {
    QTemporaryDir folder;
    vorlane::test::COfflineAudio audio;
    CEventRecorder events;  // before the player, which posts to it until it goes
    vorlane::CFluidPlayer player{OfflineOptions(audio)};

    explicit CPlaying(const std::vector<std::uint8_t>& piece, bool notify = true) {
        player.SetEventPoster(events.Poster());
        player.SetNotify(notify);
        player.SetFileName(WritePiece(folder, "piece.mid", piece));
        player.Open();
        player.Play();
    }
    std::vector<float> Render(double ms) { return audio.RenderMs(ms); }
    double Rate() const { return audio.SampleRate(); }
    // The power of a frequency in a rendering of this player's.
    double PowerAt(std::span<const float> interleaved, double hz) const {
        return ::PowerAt(interleaved, hz, audio.SampleRate());
    }
};

inline bool Near(int actual, int expected, int tolerance = 10) {
    return std::abs(actual - expected) <= tolerance;
}

// Polls until `done` holds; the limit only keeps a broken player from hanging the test.
template <typename Condition>
bool WaitUntil(Condition done, std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
