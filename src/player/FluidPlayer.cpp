#include "player/FluidPlayer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "player/PieceFile.h"

namespace vorlane {

namespace {

constexpr std::size_t kRenderBlock = 64;  // FluidSynth's own block size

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
      m_engine(m_options.soundFont, m_options.polyphony),
      m_core([this] { m_watcher.Wake(); }),
      m_output(m_options.audio, m_engine.SampleRate(), m_core, [this] { m_watcher.Wake(); }),
      m_watcher([this] { return WatchOnce(); }) {}

CFluidPlayer::~CFluidPlayer() {
    {
        // No block renders and no failure is reported after this, while the
        // output's device closes on its own thread, however long it takes.
        std::lock_guard lock(m_stateMutex);
        m_output.Stop();
    }
    // No event after this; then FluidSynth's order: the player before the
    // synthesizer.
    m_watcher.Stop();
    m_core.Halt();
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
    CPlayableMidi piece = LoadPiece(FileToOpen());
    std::lock_guard lock(m_stateMutex);
    m_piece = std::move(piece);
    m_resumeTick = 0;
}

void CFluidPlayer::Close() {
    std::lock_guard lock(m_stateMutex);
    HaltLocked();
    m_piece.reset();
    m_resumeTick = 0;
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
    m_core.Attach(m_engine.Synth());
    std::lock_guard lock(m_stateMutex);
    if (!m_piece || m_playing) {
        return;  // closed or started meanwhile from another thread
    }
    // After the end, and after a Stop at or past it, start from the beginning.
    const std::uint64_t from = m_resumeTick < m_piece->totalTicks ? m_resumeTick : 0;
    m_core.Start(m_piece->bytes, from, m_piece->totalTicks);
    m_playedFrom = from;
    try {
        m_output.Start();
    } catch (const CPlayerError&) {
        m_core.Halt();
        throw;
    }
    m_playing = true;
    m_watcher.Wake();  // to look for a stalled output in good time
}

void CFluidPlayer::Stop() {
    std::lock_guard lock(m_stateMutex);
    HaltLocked();
}

void CFluidPlayer::HaltLocked() {
    if (m_playing) {
        const double queuedMs = 1000.0 * m_output.QueuedSeconds();
        const std::uint64_t rendered = m_core.Halt();
        m_output.Stop();
        m_playing = false;
        // Play goes on from what was heard: what the server held is dropped.
        const CTempoMap& tempo = m_piece->tempoMap;
        m_resumeTick =
            queuedMs > 0.0
                ? std::max(m_playedFrom, tempo.MsToTicks(tempo.TicksToMs(rendered) - queuedMs))
                : rendered;
    }
}

double CFluidPlayer::HeardMsLocked() const {
    const CTempoMap& tempo = m_piece->tempoMap;
    return std::max(tempo.TicksToMs(m_playedFrom),
                    tempo.TicksToMs(m_core.CurrentTick()) - 1000.0 * m_output.QueuedSeconds());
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

std::vector<float> CFluidPlayer::RenderOffline(std::size_t frames) {
    m_core.Attach(m_engine.Synth());
    std::vector<float> interleaved(frames * 2);
    std::array<float, kRenderBlock> left{};
    std::array<float, kRenderBlock> right{};
    for (std::size_t done = 0; done < frames;) {
        const std::size_t count = std::min(kRenderBlock, frames - done);
        left.fill(0.0F);
        right.fill(0.0F);
        float* out[] = {left.data(), right.data()};
        m_core.Render(static_cast<int>(count), 0, nullptr, 2, out);
        for (std::size_t frame = 0; frame < count; ++frame, ++done) {
            interleaved[2 * done] = left[frame];
            interleaved[2 * done + 1] = right[frame];
        }
    }
    return interleaved;
}

void CFluidPlayer::SetMidiEventObserver(MidiEventObserver observer) {
    m_core.SetObserver(std::move(observer));
}

void CFluidPlayer::SettleEvents() {
    m_watcher.Settle();
}

void CFluidPlayer::InterruptAudioOutput() {
    std::lock_guard lock(m_stateMutex);
    m_output.Interrupt();
}

std::string CFluidPlayer::LastAudioFailure() const {
    std::lock_guard lock(m_stateMutex);
    return m_audioFailure;
}

// One look at the playback, on the player's thread: when woken, and while
// playing when a stalled output would show.
std::optional<CPlayerWatcher::Clock::time_point> CFluidPlayer::WatchOnce() {
    std::optional<EPlayerEvent> event;
    std::optional<CPlayerWatcher::Clock::time_point> next;
    std::string failure;
    {
        std::lock_guard lock(m_stateMutex);
        event = CheckPlaybackLocked();
        if (m_playing) {
            next = m_output.NextLook(m_options.audioStallLimit);
        }
        if (event == kEventAudioFailed) {
            failure = m_audioFailure;
        }
    }
    if (!failure.empty()) {
        // Event 30 carries no words; whoever reads the program's log finds them here.
        std::fprintf(stderr, "vorlane: playback stopped: %s\n", failure.c_str());
    }
    if (event) {
        Post(*event);
    }
    return next;
}

std::optional<EPlayerEvent> CFluidPlayer::CheckPlaybackLocked() {
    if (!m_playing) {
        return std::nullopt;
    }
    if (m_core.TakeEnd()) {
        m_core.Halt();
        m_output.Finish();  // what is queued in the sound server is the piece's last
        m_playing = false;
        m_resumeTick = m_piece->totalTicks;  // the position stays at the end
        return kEventPlaybackEnded;
    }
    if (std::optional<std::string> problem = m_output.Problem(m_options.audioStallLimit)) {
        HaltLocked();  // the next Play opens a new output
        m_audioFailure = *problem;
        return kEventAudioFailed;
    }
    return std::nullopt;
}

void CFluidPlayer::Post(EPlayerEvent event) {
    if (!m_notify) {
        return;
    }
    EventPoster poster;
    {
        std::lock_guard lock(m_posterMutex);
        poster = m_poster;
    }
    if (poster) {
        poster(event);
    }
}

std::unique_ptr<CMediaPlayer> CreateDesktopPlayer() {
    return std::make_unique<CFluidPlayer>();
}

}  // namespace vorlane
