#include "player/FluidPlayer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "player/PlaybackCore.h"
#include "player/SynthLoad.h"
#include "synth/SynthError.h"

namespace vorlane {

namespace {

// Rounded as the length is, so that the end of the piece is exactly the length.
std::int32_t ClampToLength(double ms, std::int32_t lengthMs) {
    if (!(ms > 0.0)) {
        return 0;
    }
    return ms >= lengthMs ? lengthMs
                          : std::min(static_cast<std::int32_t>(std::lround(ms)), lengthMs);
}

std::string StallReason(std::chrono::milliseconds stallLimit) {
    std::array<char, 32> seconds{};
    std::snprintf(seconds.data(), seconds.size(), "%.1f",
                  std::chrono::duration<double>(stallLimit).count());
    return "the sound server has taken no sound for " + std::string(seconds.data()) +
           " s: it has stopped or hangs.";
}

// The synthesizer's load, started on its thread.
std::shared_ptr<CSynthLoad> StartLoad(const CFluidPlayerOptions& options) {
    try {
        return CSynthLoad::Start(options.soundFont, options.polyphony);
    } catch (const CSynthError& error) {
        throw CPlayerError(error.what());
    }
}

}  // namespace

CFluidPlayer::CFluidPlayer(CFluidPlayerOptions options)
    : m_options(std::move(options)),
      m_synth(StartLoad(m_options)),
      m_core(std::make_shared<CPlaybackCore>(m_synth, [this] { m_watcher.Wake(); })),
      m_watcher([this] { return WatchOnce(); }) {}

CFluidPlayer::~CFluidPlayer() {
    TearDown();
}

// The player's teardown, step by step, the one place it happens. Nothing here
// waits for a render, a sound server or a SoundFont still loading.
void CFluidPlayer::TearDown() {
    // 1. No Play wakes the watcher any more, and the watcher's thread ends once
    //    a look under way (and its post) is done: no event goes out after this.
    m_core->Detach();
    m_watcher.End();
    // 2. Nothing plays: the Play's device gets no more sound and closes on its
    //    own thread, dropping what it holds.
    {
        std::lock_guard lock(m_stateMutex);
        EndPlayLocked();
    }
    // 3. The devices still closing get a moment to end, which takes them a
    //    block when their sound server answers. One stuck on a stalled server
    //    is left behind: it owns all it touches (its stream, a share of the
    //    core) and touches nothing that the end of the process destroys.
    m_core->WaitForNoSource(m_options.closingGrace);
    // 4. The core goes with its last share, here or on the last device's
    //    thread: the sequencer, then the piece. The synthesizer and its
    //    settings go with the last share of the load, which the loading thread
    //    holds until it is done.
    m_core.reset();
    m_synth.reset();
}

void CFluidPlayer::SetEventPoster(EventPoster poster) {
    std::lock_guard lock(m_posterMutex);
    m_poster = std::move(poster);
}

void CFluidPlayer::SetNotify(bool raiseEvents) {
    m_notify = raiseEvents;
}

void CFluidPlayer::SetDeviceType(const std::string& type) {
    if (!type.empty() && type != "Sequencer") {
        throw CPlayerError("This player plays MIDI files only; the device type \"" + type +
                           "\" is not supported (use \"\" or \"Sequencer\").");
    }
}

void CFluidPlayer::SetFileName(const std::string& name) {
    std::lock_guard lock(m_stateMutex);
    m_fileName = name;
}

std::filesystem::path CFluidPlayer::FileToOpen() const {
    std::lock_guard lock(m_stateMutex);
    if (m_fileName.empty()) {
        throw CPlayerError("No file was named to open.");
    }
    // A bare name is taken in the current folder, as it is now.
    return std::filesystem::absolute(m_fileName);
}

void CFluidPlayer::Open() {
    Close();
    std::shared_ptr<const CPlayableMidi> piece = m_pieces.Get(FileToOpen());
    std::lock_guard lock(m_stateMutex);
    m_piece = std::move(piece);
}

void CFluidPlayer::OfferPiece(const std::string& name, const SWorkingCopyStamp& stamp,
                              std::shared_ptr<const CPlayableMidi> piece) {
    m_pieces.Offer(std::filesystem::absolute(name), stamp, std::move(piece));
}

void CFluidPlayer::Close() {
    std::lock_guard lock(m_stateMutex);
    EndPlayLocked();
    m_piece.reset();
    m_resumeTick = 0;
    m_resumeJumped = false;
}

void CFluidPlayer::Play() {
    {
        std::lock_guard lock(m_stateMutex);
        if (!m_piece) {
            throw CPlayerError("Nothing is loaded to play: choose a file with Load File.");
        }
        if (m_playing) {
            return;
        }
    }
    // Waits for the SoundFont, if still loading, without holding the state.
    try {
        m_synth->Wait();
    } catch (const CSynthError& error) {
        throw CPlayerError(error.what());
    }
    std::lock_guard lock(m_stateMutex);
    if (m_piece && !m_playing) {  // not closed or started meanwhile from another thread
        StartPlayLocked();
    }
}

void CFluidPlayer::StartPlayLocked() {
    // After the end, and after a Stop at or past it, start from the beginning.
    const std::uint64_t from = m_resumeTick < m_piece->totalTicks ? m_resumeTick : 0;
    const std::uint64_t play = ++m_play;
    // A place jumped to sounds as it does there; Play after Stop goes on, a
    // note held across the stop is not struck again.
    m_core->Begin(play, m_piece, from, m_resumeJumped ? EHeldNotes::Strike : EHeldNotes::Leave);
    try {
        m_options.audioDevice(m_core->SourceFor(play), m_synth->SampleRate());
    } catch (...) {
        m_core->End(play);
        throw;
    }
    m_playedFrom = from;
    m_playing = true;
    m_resumeJumped = false;
    m_watcher.Wake();  // to look for a stalled device in good time
}

void CFluidPlayer::Stop() {
    std::lock_guard lock(m_stateMutex);
    EndPlayLocked();
}

void CFluidPlayer::Seek(std::int32_t ms) {
    std::lock_guard lock(m_stateMutex);
    if (!m_piece) {
        return;
    }
    const std::uint64_t tick =
        std::min(m_piece->tempoMap.MsToTicks(std::max(ms, 0)), m_piece->totalTicks);
    if (m_playing) {
        // Heard at once: the device drops what it holds.
        m_playedFrom = tick;
        m_core->JumpTo(m_play, tick);
    } else {
        m_resumeTick = tick;
        m_resumeJumped = true;
    }
}

void CFluidPlayer::SetMutedChannels(CChannelSet channels) {
    m_core->SetMuted(channels);
}

// Ends the Play; Play goes on from what was heard: what the device held is dropped.
void CFluidPlayer::EndPlayLocked() {
    if (!m_playing) {
        return;
    }
    const CPlaybackCore::SPlayState state = m_core->End(m_play);
    m_playing = false;
    const CTempoMap& tempo = m_piece->tempoMap;
    const double queuedMs = 1000.0 * state.queuedSeconds;
    m_resumeTick =
        queuedMs > 0.0
            ? std::max(m_playedFrom, tempo.MsToTicks(tempo.TicksToMs(state.tick) - queuedMs))
            : state.tick;
}

std::int32_t CFluidPlayer::GetLength() const {
    std::lock_guard lock(m_stateMutex);
    return m_piece ? m_piece->lengthMs : 0;
}

std::int32_t CFluidPlayer::GetPosition() const {
    std::lock_guard lock(m_stateMutex);
    if (!m_piece) {
        return 0;
    }
    const CTempoMap& tempo = m_piece->tempoMap;
    double ms = tempo.TicksToMs(m_resumeTick);
    if (m_playing) {
        // The rendered sound is ahead of what is heard by what the device holds.
        const CPlaybackCore::SPlayState state = m_core->State(m_play);
        ms = std::max(tempo.TicksToMs(m_playedFrom),
                      tempo.TicksToMs(state.tick) - 1000.0 * state.queuedSeconds);
    }
    return ClampToLength(ms, m_piece->lengthMs);
}

// One look at the playback, on the player's thread: when woken, and while
// playing when a stalled device would show.
std::optional<CPlayerWatcher::Clock::time_point> CFluidPlayer::WatchOnce() {
    std::optional<EPlayerEvent> event;
    std::optional<CPlayerWatcher::Clock::time_point> next;
    std::string reason;
    {
        std::lock_guard lock(m_stateMutex);
        event = CheckPlayLocked(reason);
        if (m_playing) {
            const CPlaybackCore::SPlayState state = m_core->State(m_play);
            next = state.deviceSince.value_or(CPlayerWatcher::Clock::now()) +
                   m_options.audioStallLimit + std::chrono::milliseconds(1);
        }
    }
    if (event == kEventAudioFailed) {
        // For whoever reads the program's log as well as the dialog's box.
        std::fprintf(stderr, "vorlane: playback stopped: %s\n", reason.c_str());
    }
    if (event) {
        Post(*event, reason);
    }
    return next;
}

std::optional<EPlayerEvent> CFluidPlayer::CheckPlayLocked(std::string& reason) {
    if (!m_playing) {
        return std::nullopt;
    }
    const CPlaybackCore::SPlayState state = m_core->State(m_play);
    if (state.ended) {
        // Its device plays what it holds, the piece's last, and closes.
        m_playing = false;
        m_resumeTick = m_piece->totalTicks;  // the position stays at the end
        return kEventPlaybackEnded;
    }
    if (state.failure) {
        reason = *state.failure;
    } else if (state.deviceSince &&
               CPlayerWatcher::Clock::now() - *state.deviceSince > m_options.audioStallLimit) {
        reason = StallReason(m_options.audioStallLimit);
    } else {
        return std::nullopt;
    }
    EndPlayLocked();  // the next Play opens a new device
    return kEventAudioFailed;
}

void CFluidPlayer::Post(EPlayerEvent event, const std::string& reason) {
    if (!m_notify) {
        return;
    }
    EventPoster poster;
    {
        std::lock_guard lock(m_posterMutex);
        poster = m_poster;
    }
    if (poster) {
        poster(event, reason);
    }
}

std::unique_ptr<CMediaPlayer> CreateDesktopPlayer() {
    return std::make_unique<CFluidPlayer>();
}

}  // namespace vorlane
