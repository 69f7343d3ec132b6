#pragma once

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "MidiBytes.h"
#include "SoundFontSkip.h"
#include "player/FluidPlayer.h"

using vorlane::test::midi::CMidiBuilder;

inline vorlane::CFluidPlayerOptions OfflineOptions() {
    vorlane::CFluidPlayerOptions options;
    options.audio = vorlane::EAudioOutput::None;
    return options;
}

inline std::vector<float> RenderMs(vorlane::CFluidPlayer& player, double ms) {
    return player.RenderOffline(static_cast<std::size_t>(ms * player.SampleRate() / 1000.0));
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

// Records the events a player posts, from whatever thread posts them.
class CEventRecorder {
  public:
    vorlane::CMediaPlayer::EventPoster Poster() {
        return [this](vorlane::EPlayerEvent event) {
            std::lock_guard lock(m_mutex);
            m_events.push_back(event);
            m_posted.notify_all();
        };
    }
    std::vector<vorlane::EPlayerEvent> Events() const {
        std::lock_guard lock(m_mutex);
        return m_events;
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

  private:
    mutable std::mutex m_mutex;
    std::condition_variable m_posted;
    std::vector<vorlane::EPlayerEvent> m_events;
};
