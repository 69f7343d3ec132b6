#include "player/FluidPlayer.h"

#include <algorithm>
#include <array>
#include <cmath>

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
      m_watcher([this] { return WatchOnce(); }) {}

CFluidPlayer::~CFluidPlayer() {
    // No event after this; then FluidSynth's order: the audio thread goes
    // before the player, the player before the synthesizer.
    m_watcher.Stop();
    m_output.Stop();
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
    StartOutputLocked();
    // After the end, and after a Stop at or past it, start from the beginning.
    const std::uint64_t from = m_resumeTick < m_piece->totalTicks ? m_resumeTick : 0;
    m_core.Start(m_piece->bytes, from, m_piece->totalTicks);
    m_playing = true;
    m_playStarted = std::chrono::steady_clock::now();
    m_watcher.Wake();
}

void CFluidPlayer::Stop() {
    std::lock_guard lock(m_stateMutex);
    HaltLocked();
}

void CFluidPlayer::HaltLocked() {
    if (m_playing) {
        m_resumeTick = m_core.Halt();
        m_playing = false;
    }
}

void CFluidPlayer::StartOutputLocked() {
    if (!m_output.IsRunning()) {
        m_output.Start(m_options.audio, m_engine.Settings(), m_engine.SampleRate(),
                       &CPlaybackCore::RenderCallback, &m_core);
    }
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
    const std::uint64_t tick = m_playing ? m_core.CurrentTick() : m_resumeTick;
    return ClampToLength(m_piece->tempoMap.TicksToMs(tick), m_piece->lengthMs);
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

// One look at the playback, on the player's thread.
bool CFluidPlayer::WatchOnce() {
    std::optional<EPlayerEvent> event;
    bool playing = false;
    {
        std::lock_guard lock(m_stateMutex);
        event = CheckPlaybackLocked();
        playing = m_playing;
    }
    if (event) {
        Post(*event);
    }
    return playing;
}

std::optional<EPlayerEvent> CFluidPlayer::CheckPlaybackLocked() {
    if (!m_playing) {
        return std::nullopt;
    }
    if (m_core.TakeEnd()) {
        m_core.Halt();
        m_resumeTick = m_piece->totalTicks;  // the position stays at the end
        m_playing = false;
        return kEventPlaybackEnded;
    }
    if (AudioStalledLocked()) {
        HaltLocked();
        m_output.Stop();  // the next Play tries a new one
        return kEventAudioFailed;
    }
    return std::nullopt;
}

bool CFluidPlayer::AudioStalledLocked() const {
    if (m_options.audio == EAudioOutput::None || !m_output.IsRunning()) {
        return false;
    }
    const auto lastSign = std::max(m_core.LastCallback(), m_playStarted);
    return std::chrono::steady_clock::now() - lastSign > m_options.audioStallLimit;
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
