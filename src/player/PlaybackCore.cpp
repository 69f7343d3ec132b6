#include "player/PlaybackCore.h"

#include <algorithm>
#include <climits>
#include <string>

#include "player/EffectsDrain.h"
#include "player/FluidMessageLog.h"
#include "player/MediaPlayer.h"

namespace vorlane {

namespace {

int ToFluidTick(std::uint64_t tick) {
    return static_cast<int>(std::min<std::uint64_t>(tick, INT_MAX));
}

[[noreturn]] void ThrowStartError(CFluidMessageLog::Mark mark) {
    const std::string reason = CFluidMessageLog::Instance().Since(mark);
    throw CPlayerError("FluidSynth could not start playing" +
                       (reason.empty() ? std::string(".") : ": " + reason));
}

}  // namespace

CPlaybackCore::CPlaybackCore(std::function<void()> onEnd) : m_onEnd(std::move(onEnd)) {}

CPlaybackCore::~CPlaybackCore() {
    Halt();
}

void CPlaybackCore::Attach(fluid_synth_t* synth) {
    std::lock_guard lock(m_mutex);
    m_synth = synth;
}

void CPlaybackCore::Start(std::span<const std::uint8_t> midi, std::uint64_t fromTick,
                          std::uint64_t totalTicks) {
    std::lock_guard lock(m_mutex);
    HaltLocked();
    const CFluidMessageLog::Mark mark = CFluidMessageLog::Instance().Now();
    // Every piece starts on a synthesizer in its initial state.
    fluid_synth_system_reset(m_synth);
    CPlayerPtr player(new_fluid_player(m_synth));
    if (!player) {
        ThrowStartError(mark);
    }
    fluid_player_set_playback_callback(player.get(), &CPlaybackCore::OnPlayerEvent, this);
    // A player that has not played yet seeks to any tick; on its first block it
    // sends every event before that tick but the notes.
    if (fluid_player_add_mem(player.get(), midi.data(), midi.size()) != FLUID_OK ||
        (fromTick > 0 && fluid_player_seek(player.get(), ToFluidTick(fromTick)) != FLUID_OK) ||
        fluid_player_play(player.get()) != FLUID_OK) {
        ThrowStartError(mark);
    }
    m_player = std::move(player);
    m_startTick = fromTick;
    m_totalTicks = totalTicks;
    m_currentTick = fromTick;
    m_endReached = false;
    m_watchingForEnd = true;
}

std::uint64_t CPlaybackCore::Halt() {
    std::lock_guard lock(m_mutex);
    return HaltLocked();
}

std::uint64_t CPlaybackCore::HaltLocked() {
    m_watchingForEnd = false;
    m_endReached = false;
    if (m_player) {
        fluid_player_stop(m_player.get());
        // Cut every voice before the player goes, or its notes may hang.
        fluid_synth_all_sounds_off(m_synth, -1);
        m_player.reset();
        DrainEffects(m_synth);
    }
    return m_currentTick;
}

void CPlaybackCore::SetObserver(MidiEventObserver observer) {
    std::lock_guard lock(m_mutex);
    m_observer = std::move(observer);
}

void CPlaybackCore::Render(int frames, int nfx, float* fx[], int nout, float* out[]) {
    bool ended = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_synth == nullptr || nout < 2) {
            return;
        }
        if (nfx == 0) {
            float* effects[] = {out[0], out[1], out[0], out[1]};
            fluid_synth_process(m_synth, frames, 4, effects, nout, out);
        } else {
            fluid_synth_process(m_synth, frames, nfx, fx, nout, out);
        }
        ended = FollowTickLocked();
    }
    if (ended && m_onEnd) {
        m_onEnd();
    }
}

// Notices the end at the piece's last event rather than when FluidSynth gets
// there (2 s later, after every voice has died away), and stops the player so
// that it rings on no further.
bool CPlaybackCore::FollowTickLocked() {
    if (!m_player) {
        return false;
    }
    const int fluidTick = fluid_player_get_current_tick(m_player.get());
    const std::uint64_t tick =
        std::max<std::uint64_t>(m_startTick, static_cast<std::uint64_t>(std::max(fluidTick, 0)));
    m_currentTick = tick;
    if (m_watchingForEnd &&
        (tick >= m_totalTicks || fluid_player_get_status(m_player.get()) != FLUID_PLAYER_PLAYING)) {
        fluid_player_stop(m_player.get());
        m_watchingForEnd = false;
        m_endReached = true;
        return true;
    }
    return false;
}

int CPlaybackCore::OnPlayerEvent(void* core, fluid_midi_event_t* event) {
    auto* self = static_cast<CPlaybackCore*>(core);
    if (self->m_observer) {
        self->m_observer({fluid_midi_event_get_type(event), fluid_midi_event_get_channel(event),
                          fluid_midi_event_get_key(event), fluid_midi_event_get_velocity(event)});
    }
    return fluid_synth_handle_midi_event(self->m_synth, event);
}

}  // namespace vorlane
