#include "player/PlaybackCore.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "player/PlayerError.h"
#include "synth/MessageCapture.h"
#include "synth/SynthError.h"

namespace vorlane {

namespace {

constexpr int kNoteOn = 0x90;

int ToFluidTick(std::uint64_t tick) {
    return static_cast<int>(std::min<std::uint64_t>(tick, INT_MAX));
}

}  // namespace

CPlaybackCore::CPlaybackCore(std::filesystem::path soundFont, int polyphony)
    : m_engine(std::move(soundFont), polyphony), m_strike(new_fluid_midi_event()) {
    if (!m_strike) {
        throw CPlayerError("FluidSynth could not make a MIDI event: the memory is exhausted.");
    }
}

CPlaybackCore::~CPlaybackCore() {
    // FluidSynth's order: the player before the synthesizer (m_engine, last).
    m_player.reset();
}

void CPlaybackCore::WaitUntilReady() {
    try {
        m_synth = m_engine.Synth();
    } catch (const CSynthError& error) {
        throw CPlayerError(error.what());
    }
}

void CPlaybackCore::Start(std::shared_ptr<const CPlayableMidi> piece, std::uint64_t fromTick,
                          EHeldNotes held) {
    std::lock_guard lock(m_requestMutex);
    m_requests = {SStart{std::move(piece), fromTick, held}, false};
    m_cutShort = true;
    m_endReached = false;
    m_currentTick = fromTick;
}

std::uint64_t CPlaybackCore::Halt() {
    std::lock_guard lock(m_requestMutex);
    m_requests = {std::nullopt, true};
    m_cutShort = true;
    m_endReached = false;
    return m_currentTick;
}

void CPlaybackCore::SetMuted(CChannelSet channels) {
    m_muted = channels.to_ulong();
}

void CPlaybackCore::Settle() {
    std::lock_guard renderLock(m_renderMutex);
    {
        std::lock_guard lock(m_requestMutex);
        if (!m_requests.halt) {
            return;
        }
        m_requests.halt = false;
    }
    StopPlayerLocked();
}

bool CPlaybackCore::TakeEnd() {
    std::lock_guard lock(m_requestMutex);
    return std::exchange(m_endReached, false);
}

SRenderedBlock CPlaybackCore::Render(std::span<float> interleaved) {
    std::lock_guard lock(m_renderMutex);
    // What FluidSynth says while it renders (a voice it could not find for a
    // note in a dense passage, one line a note) tells the person nothing: it
    // stays off the terminal. What it says on starting a piece is caught on
    // its own, for the error text.
    const CMessageCapture chatter;
    SRenderedBlock block = CarryOutRequestsLocked();
    fluid_synth_t* synth = m_synth;
    if (synth == nullptr) {
        std::fill(interleaved.begin(), interleaved.end(), 0.0F);
        return block;
    }
    // Straight into the device's buffer, interleaved, the effects mixed in.
    fluid_synth_write_float(synth, static_cast<int>(interleaved.size() / 2), interleaved.data(), 0,
                            2, interleaved.data(), 1, 2);
    block.jumped = std::exchange(m_mutedWhileRendering, false) || block.jumped;
    block.ended = FollowTickLocked();
    return block;
}

SRenderedBlock CPlaybackCore::CarryOutRequestsLocked() {
    SRequests requests;
    {
        std::lock_guard lock(m_requestMutex);
        requests = std::exchange(m_requests, {});
        m_cutShort = false;
    }
    SRenderedBlock block;
    if (m_synth == nullptr) {
        return block;
    }
    if (requests.start || requests.halt) {
        StopPlayerLocked();
    }
    if (requests.start) {
        block.failure = StartPlayerLocked(*requests.start);
        block.jumped = true;
    }
    block.jumped = ApplyMutedLocked() || block.jumped;
    return block;
}

void CPlaybackCore::StopPlayerLocked() {
    m_watchingForEnd = false;
    m_toStrike.clear();
    if (m_player) {
        fluid_player_stop(m_player.get());
        // Cut every voice before the player goes, or its notes may hang.
        fluid_synth_all_sounds_off(m_synth, -1);
        m_player.reset();
    }
}

std::string CPlaybackCore::StartPlayerLocked(const SStart& start) {
    fluid_synth_t* synth = m_synth;
    // Every piece and every jump starts on a synthesizer in its initial state.
    // The reset also empties the reverb and the chorus, but only releases the
    // notes: what still sounds is cut after it.
    fluid_synth_system_reset(synth);
    fluid_synth_all_sounds_off(synth, -1);
    m_appliedMuted = CChannelSet(m_muted.load(std::memory_order_relaxed));  // none sounds
    // Read here, off the commanding thread, and cut short as a burst is.
    m_toStrike = start.held == EHeldNotes::Strike && start.tick > 0
                     ? HeldNotesAt(start.piece->bytes, start.tick,
                                   [this] { return m_cutShort.load(std::memory_order_relaxed); })
                     : std::vector<SHeldNote>{};
    const CMessageCapture said;
    CPlayerPtr player(new_fluid_player(synth));
    // A player that has not played yet seeks to any tick. On its first block it
    // sends every event before that tick but the notes, then every event at
    // the tick, notes too, and then tells its tick: the held notes come then.
    if (!player ||
        fluid_player_set_playback_callback(player.get(), &CPlaybackCore::OnPlayerEvent, this) !=
            FLUID_OK ||
        (!m_toStrike.empty() &&
         fluid_player_set_tick_callback(player.get(), &CPlaybackCore::OnPlayerTick, this) !=
             FLUID_OK) ||
        fluid_player_add_mem(player.get(), start.piece->bytes.data(), start.piece->bytes.size()) !=
            FLUID_OK ||
        (start.tick > 0 && fluid_player_seek(player.get(), ToFluidTick(start.tick)) != FLUID_OK) ||
        fluid_player_play(player.get()) != FLUID_OK) {
        m_toStrike.clear();
        return "FluidSynth could not start playing (" + said.Text("it gave no reason.") + ").";
    }
    m_player = std::move(player);
    m_startTick = start.tick;
    m_totalTicks = start.piece->totalTicks;
    m_watchingForEnd = true;
    return {};
}

// Cuts the sounding notes of the channels muted since the last look. True when
// there were any.
bool CPlaybackCore::ApplyMutedLocked() {
    const CChannelSet muted(m_muted.load(std::memory_order_relaxed));
    const CChannelSet newlyMuted = muted & ~m_appliedMuted;
    m_appliedMuted = muted;
    if (newlyMuted.none()) {
        return false;
    }
    for (int channel = 0; channel < 16; ++channel) {
        if (newlyMuted.test(static_cast<std::size_t>(channel))) {
            fluid_synth_all_sounds_off(m_synth, channel);
        }
    }
    return true;
}

// Strikes the notes held where the player started, with the programs and
// controllers that FluidSynth's player has just sent for that place.
void CPlaybackCore::StrikeHeldNotesLocked() {
    if (m_toStrike.empty()) {
        return;
    }
    const std::vector<SHeldNote> notes = std::exchange(m_toStrike, {});
    if (m_cutShort.load(std::memory_order_relaxed)) {
        return;  // a request waits: they would never be heard
    }
    m_mutedWhileRendering = ApplyMutedLocked() || m_mutedWhileRendering;
    // As FluidSynth's player hands over its own events.
    fluid_midi_event_t* event = m_strike.get();
    fluid_midi_event_set_type(event, kNoteOn);
    for (const SHeldNote& note : notes) {
        if (m_appliedMuted.test(note.channel)) {
            continue;
        }
        fluid_midi_event_set_channel(event, note.channel);
        fluid_midi_event_set_key(event, note.key);
        fluid_midi_event_set_velocity(event, note.velocity);
        fluid_synth_handle_midi_event(m_synth, event);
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
    const bool stopped = fluid_player_get_status(m_player.get()) != FLUID_PLAYER_PLAYING;
    {
        std::lock_guard lock(m_requestMutex);
        if (m_requests.start || m_requests.halt) {
            return false;  // the tick and the end are the newer request's
        }
        m_currentTick = tick;
        if (!m_watchingForEnd || (tick < m_totalTicks && !stopped)) {
            return false;
        }
        m_endReached = true;
    }
    fluid_player_stop(m_player.get());
    m_watchingForEnd = false;
    return true;
}

// FluidSynth's player calls this for every event it plays, inside the render.
int CPlaybackCore::OnPlayerEvent(void* core, fluid_midi_event_t* event) {
    auto* self = static_cast<CPlaybackCore*>(core);
    if (self->m_cutShort.load(std::memory_order_relaxed)) {
        return FLUID_OK;  // a request waits: the rest of this burst will never be heard
    }
    // A mute that comes in the middle of a block is heard at once too.
    self->m_mutedWhileRendering = self->ApplyMutedLocked() || self->m_mutedWhileRendering;
    const int channel = fluid_midi_event_get_channel(event);
    if (fluid_midi_event_get_type(event) == kNoteOn && fluid_midi_event_get_velocity(event) > 0 &&
        channel >= 0 && channel < 16 &&
        self->m_appliedMuted.test(static_cast<std::size_t>(channel))) {
        return FLUID_OK;
    }
    return fluid_synth_handle_midi_event(self->m_synth, event);
}

// FluidSynth's player calls this, inside the render, after each block's
// events that moved its clock on.
int CPlaybackCore::OnPlayerTick(void* core, int /*tick*/) {
    static_cast<CPlaybackCore*>(core)->StrikeHeldNotesLocked();
    return FLUID_OK;
}

}  // namespace vorlane
