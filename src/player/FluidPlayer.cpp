#include "player/FluidPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "player/AudioSession.h"
#include "player/PieceFile.h"
#include "player/PlaybackCore.h"

namespace vorlane {

namespace {

// A session closes within a block (23 ms) when its sound server answers.
constexpr std::chrono::milliseconds kClosingGrace{300};

// Rounded as the length is, so that the end of the piece is exactly the length.
std::int32_t ClampToLength(double ms, std::int32_t lengthMs) {
    if (!(ms > 0.0)) {
        return 0;
    }
    return ms >= lengthMs ? lengthMs
                          : std::min(static_cast<std::int32_t>(std::lround(ms)), lengthMs);
}

}  // namespace

CFluidPlayer::CFluidPlayer(CFluidPlayerOptions options)
    : m_options(std::move(options)),
      m_core(std::make_shared<CPlaybackCore>(m_options.soundFont, m_options.polyphony)),
      m_sessions(std::make_shared<CSessionCount>()),
      m_watcher([this] { return WatchOnce(); }) {}

// The player's teardown, step by step. Nothing here waits for a render or for
// a sound server.
CFluidPlayer::~CFluidPlayer() {
    // 1. No event goes out any more: the watcher's thread ends, once a check
    //    under way (and its post) is done.
    m_watcher.Stop();
    // 2. Nothing plays: FluidSynth's player is told to stop, which cuts a
    //    render in progress short, and the open session renders the core no
    //    more and calls back no more. Its thread closes the device in its own
    //    time and then deletes FluidSynth's player.
    {
        std::lock_guard lock(m_stateMutex);
        HaltLocked();
    }
    // 3. The sessions still closing get a moment to end, which takes them a
    //    block when their sound server answers. One stuck on a stalled server
    //    is left behind: it owns all it touches (its device, a share of the
    //    core) and touches nothing that the end of the process destroys.
    m_sessions->WaitForNone(kClosingGrace);
    // 4. The core goes with the last share of it, here or on the last
    //    session's thread: FluidSynth's player, then the synthesizer (once its
    //    SoundFont has loaded), then its settings.
    m_core.reset();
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
    auto piece = std::make_shared<const CPlayableMidi>(LoadPiece(FileToOpen()));
    std::lock_guard lock(m_stateMutex);
    m_piece = std::move(piece);
    m_resumeTick = 0;
    m_resumeJumped = false;
}

void CFluidPlayer::Close() {
    std::lock_guard lock(m_stateMutex);
    HaltLocked();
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
    m_core->WaitUntilReady();
    std::lock_guard lock(m_stateMutex);
    if (!m_piece || m_playing) {
        return;  // closed or started meanwhile from another thread
    }
    // After the end, and after a Stop at or past it, start from the beginning.
    const std::uint64_t from = m_resumeTick < m_piece->totalTicks ? m_resumeTick : 0;
    // A place jumped to sounds as it does there; Play after Stop goes on, a
    // note held across the stop is not struck again.
    m_core->Start(m_piece, from, m_resumeJumped ? EHeldNotes::Strike : EHeldNotes::Leave);
    try {
        std::unique_ptr<CAudioDevice> device = m_options.audioDevice();
        if (!device) {
            throw CPlayerError("No sound device was made to play on.");
        }
        m_session = CAudioSession::Start(
            std::move(device), m_core, [this] { m_watcher.Wake(); }, m_sessions);
    } catch (...) {
        m_core->Halt();
        throw;
    }
    m_playedFrom = from;
    m_playing = true;
    m_resumeJumped = false;
    m_watcher.Wake();  // to look for a stalled device in good time
}

void CFluidPlayer::Stop() {
    std::lock_guard lock(m_stateMutex);
    HaltLocked();
}

void CFluidPlayer::Seek(std::int32_t ms) {
    std::lock_guard lock(m_stateMutex);
    if (!m_piece) {
        return;
    }
    const std::uint64_t tick =
        std::min(m_piece->tempoMap.MsToTicks(std::max(ms, 0)), m_piece->totalTicks);
    if (m_playing) {
        // A fresh start there, heard at once: the device drops what it holds.
        m_playedFrom = tick;
        m_core->Start(m_piece, tick, EHeldNotes::Strike);
    } else {
        m_resumeTick = tick;
        m_resumeJumped = true;
    }
}

void CFluidPlayer::SetMutedChannels(CChannelSet channels) {
    m_core->SetMuted(channels);
}

void CFluidPlayer::HaltLocked() {
    if (!m_playing) {
        return;
    }
    const double queuedMs = 1000.0 * m_session->QueuedSeconds();
    const std::uint64_t rendered = m_core->Halt();
    m_session->Close();
    m_session.reset();
    m_playing = false;
    // Play goes on from what was heard: what the device held is dropped.
    const CTempoMap& tempo = m_piece->tempoMap;
    m_resumeTick = queuedMs > 0.0 ? std::max(m_playedFrom,
                                             tempo.MsToTicks(tempo.TicksToMs(rendered) - queuedMs))
                                  : rendered;
}

double CFluidPlayer::HeardMsLocked() const {
    const CTempoMap& tempo = m_piece->tempoMap;
    return std::max(tempo.TicksToMs(m_playedFrom),
                    tempo.TicksToMs(m_core->CurrentTick()) - 1000.0 * m_session->QueuedSeconds());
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
    const double ms = m_playing ? HeardMsLocked() : m_piece->tempoMap.TicksToMs(m_resumeTick);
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
        event = CheckPlaybackLocked(reason);
        if (m_playing) {
            next = m_session->NextLook(m_options.audioStallLimit);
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

std::optional<EPlayerEvent> CFluidPlayer::CheckPlaybackLocked(std::string& reason) {
    if (!m_playing) {
        return std::nullopt;
    }
    if (m_core->TakeEnd()) {
        m_core->Halt();
        m_session->Close(true);  // what the device holds is the piece's last
        m_session.reset();
        m_playing = false;
        m_resumeTick = m_piece->totalTicks;  // the position stays at the end
        return kEventPlaybackEnded;
    }
    if (std::optional<std::string> problem = m_session->Problem(m_options.audioStallLimit)) {
        HaltLocked();  // the next Play opens a new device
        reason = *problem;
        return kEventAudioFailed;
    }
    return std::nullopt;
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
