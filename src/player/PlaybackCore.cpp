#include "player/PlaybackCore.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include "synth/MessageCapture.h"

namespace vorlane {

// What one Play's device renders: the core, for that Play.
class CPlaybackCore::CSource final : public CAudioSource {
  public:
    CSource(std::shared_ptr<CPlaybackCore> core, std::uint64_t play)
        : m_core(std::move(core)), m_play(play) {
        std::lock_guard lock(m_core->m_stateMutex);
        ++m_core->m_sources;
    }
    ~CSource() override {
        {
            std::lock_guard lock(m_core->m_stateMutex);
            --m_core->m_sources;
        }
        m_core->m_sourceGone.notify_all();
    }
    CSource(const CSource&) = delete;
    CSource& operator=(const CSource&) = delete;

    EAfterBlock Render(std::span<float> interleaved, double queuedSeconds) override {
        return m_core->Render(m_play, interleaved, queuedSeconds);
    }
    void Fail(const std::string& reason) override { m_core->Fail(m_play, reason); }

  private:
    const std::shared_ptr<CPlaybackCore> m_core;
    const std::uint64_t m_play;
};

CPlaybackCore::CPlaybackCore(std::shared_ptr<CSynthLoad> synth, std::function<void()> changed)
    : m_synthLoad(std::move(synth)), m_changed(std::move(changed)) {}

CPlaybackCore::~CPlaybackCore() = default;

void CPlaybackCore::Begin(std::uint64_t play, std::shared_ptr<const CPlayableMidi> piece,
                          std::uint64_t tick, EHeldNotes held) {
    std::lock_guard lock(m_stateMutex);
    m_play = play;
    m_request = SRequest{std::move(piece), tick, held};
    m_state = {};
    m_state.tick = tick;
    m_state.deviceSince = Clock::now();  // opening the device counts
    m_cutShort = true;
}

void CPlaybackCore::JumpTo(std::uint64_t play, std::uint64_t tick) {
    std::lock_guard lock(m_stateMutex);
    if (play != m_play || m_state.ended) {
        return;  // over, or ending: the player hears of it
    }
    if (!m_request) {
        m_request = SRequest{};
    }
    m_request->tick = tick;
    m_request->held = EHeldNotes::Strike;
    m_state.tick = tick;
    m_cutShort = true;
}

CPlaybackCore::SPlayState CPlaybackCore::End(std::uint64_t play) {
    std::lock_guard lock(m_stateMutex);
    if (play != m_play) {
        return {};
    }
    SPlayState state = m_state;
    if (!m_state.ended) {
        m_play = 0;  // its device drops what it holds and closes
    }
    m_request.reset();
    m_cutShort = true;
    return state;
}

CPlaybackCore::SPlayState CPlaybackCore::State(std::uint64_t play) const {
    std::lock_guard lock(m_stateMutex);
    return play == m_play ? m_state : SPlayState{};
}

void CPlaybackCore::SetMuted(CChannelSet channels) {
    m_muted = channels.to_ulong();
}

std::shared_ptr<CAudioSource> CPlaybackCore::SourceFor(std::uint64_t play) {
    return std::make_shared<CSource>(shared_from_this(), play);
}

bool CPlaybackCore::WaitForNoSource(std::chrono::milliseconds limit) {
    std::unique_lock lock(m_stateMutex);
    return m_sourceGone.wait_for(lock, limit, [this] { return m_sources == 0; });
}

void CPlaybackCore::Detach() {
    std::lock_guard lock(m_stateMutex);
    m_changed = nullptr;
}

EAfterBlock CPlaybackCore::Render(std::uint64_t play, std::span<float> interleaved,
                                  double queuedSeconds) {
    std::optional<EAfterBlock> over;
    {
        std::lock_guard lock(m_stateMutex);
        if (play != m_play) {
            over = EAfterBlock::DropEnd;
        } else if (m_state.ended) {
            over = EAfterBlock::PlayOutEnd;
        }
    }
    std::lock_guard renderLock(m_renderMutex);
    if (over) {
        LetGoOf(play);
        return *over;
    }
    // What FluidSynth says while it renders (a voice it could not find for a
    // note in a dense passage, one line a note) tells the person nothing: it
    // stays off the terminal.
    const CMessageCapture chatter;
    bool ended = false;
    const std::optional<SRequest> request = TakeRequest(play, queuedSeconds, ended);
    if (ended) {
        LetGoOf(play);
        return EAfterBlock::DropEnd;
    }
    bool dropHeld = false;
    if (request) {
        if (!CarryOut(play, *request)) {
            return EAfterBlock::DropEnd;
        }
        dropHeld = true;
    }
    dropHeld = ApplyMuted() || dropHeld;
    const bool reachedEnd = RenderBlock(interleaved);
    dropHeld = std::exchange(m_mutedWhileRendering, false) || dropHeld;
    Rendered(play, reachedEnd);
    return dropHeld ? EAfterBlock::DropHeld : EAfterBlock::Write;
}

// A Play over lets go of its piece: a large one's memory goes with the Play,
// not with the next one.
void CPlaybackCore::LetGoOf(std::uint64_t play) {
    if (m_sequencerPlay == play) {
        m_sequencer.reset();
        m_piece.reset();
        m_sequencerPlay = 0;
    }
}

// The request waiting for Play `play`; `over` when the Play is over.
std::optional<CPlaybackCore::SRequest> CPlaybackCore::TakeRequest(std::uint64_t play,
                                                                  double queuedSeconds,
                                                                  bool& over) {
    std::lock_guard lock(m_stateMutex);
    over = play != m_play || m_state.failure.has_value();
    if (over) {
        return std::nullopt;
    }
    m_cutShort = false;
    m_state.queuedSeconds = queuedSeconds;
    m_state.deviceSince.reset();  // rendering
    return std::exchange(m_request, std::nullopt);
}

// Starts the piece at the request's place; false when it could not.
bool CPlaybackCore::CarryOut(std::uint64_t play, const SRequest& request) {
    try {
        m_synth = m_synthLoad->Wait();
        // Every piece and every jump starts on a synthesizer in its initial
        // state. The reset also empties the reverb and the chorus, but only
        // releases the notes: what still sounds is cut after it.
        fluid_synth_system_reset(m_synth);
        fluid_synth_all_sounds_off(m_synth, -1);
        if (request.piece) {
            m_sequencer.reset();
            m_piece = request.piece;
            m_sequencer =
                std::make_unique<CPieceSequencer>(*m_piece, m_synth, m_synthLoad->SampleRate());
            m_sequencerPlay = play;
        }
        if (!m_sequencer || m_sequencerPlay != play) {
            throw std::logic_error("no piece was started to jump in");
        }
        m_appliedMuted = CChannelSet(m_muted.load(std::memory_order_relaxed));  // none sounds
        m_sequencer->SetMuted(m_appliedMuted);
        m_framesIntoBlock = 0;
        // Cut short, it leaves the rest to the newer request.
        m_sequencer->JumpTo(request.tick, request.held,
                            [this] { return m_cutShort.load(std::memory_order_relaxed); });
        return true;
    } catch (const std::exception& error) {
        m_sequencer.reset();
        m_sequencerPlay = 0;
        Fail(play, "FluidSynth could not start playing (" + std::string(error.what()) + ").");
        return false;
    }
}

// Renders the block in the sequencer's blocks of 64 frames, each followed by
// its events. True when the piece reached its end.
bool CPlaybackCore::RenderBlock(std::span<float> interleaved) {
    if (!m_sequencer) {
        std::fill(interleaved.begin(), interleaved.end(), 0.0F);
        return false;
    }
    bool ended = false;
    const std::size_t frames = interleaved.size() / 2;
    for (std::size_t done = 0; done < frames;) {
        const std::size_t count =
            std::min(static_cast<std::size_t>(CPieceSequencer::kBlockFrames - m_framesIntoBlock),
                     frames - done);
        float* at = interleaved.data() + 2 * done;
        // Straight into the device's buffer, interleaved, the effects mixed in.
        fluid_synth_write_float(m_synth, static_cast<int>(count), at, 0, 2, at, 1, 2);
        done += count;
        m_framesIntoBlock += static_cast<int>(count);
        if (m_framesIntoBlock == CPieceSequencer::kBlockFrames) {
            m_framesIntoBlock = 0;
            ended = StepSequencer() || ended;
        }
    }
    return ended;
}

// The events of one sequencer block. True when the piece has reached its end.
bool CPlaybackCore::StepSequencer() {
    if (m_cutShort.load(std::memory_order_relaxed)) {
        return false;  // a request waits: this sound will never be heard
    }
    const bool sent = m_sequencer->Step([this] {
        // A mute that comes in the middle of a block is heard at once too.
        m_mutedWhileRendering = ApplyMuted() || m_mutedWhileRendering;
        return m_cutShort.load(std::memory_order_relaxed);
    });
    return sent && m_sequencer->Tick() >= m_piece->totalTicks;
}

// Cuts the sounding notes of the channels muted since the last look, and
// strikes again what the piece holds on those heard again. True when anything
// changed.
bool CPlaybackCore::ApplyMuted() {
    const CChannelSet muted(m_muted.load(std::memory_order_relaxed));
    if (muted == m_appliedMuted || m_synth == nullptr) {
        return false;
    }
    const CChannelSet newlyMuted = muted & ~m_appliedMuted;
    m_appliedMuted = muted;
    if (m_sequencer) {
        m_sequencer->SetMuted(muted);
    }
    for (int channel = 0; channel < 16; ++channel) {
        if (newlyMuted.test(static_cast<std::size_t>(channel))) {
            fluid_synth_all_sounds_off(m_synth, channel);
        }
    }
    // Heard at once either way: what the device holds is dropped.
    return true;
}

void CPlaybackCore::Rendered(std::uint64_t play, bool ended) {
    std::lock_guard lock(m_stateMutex);
    if (play != m_play) {
        return;
    }
    m_state.deviceSince = Clock::now();
    if (m_request) {
        return;  // the tick and the end are the newer request's
    }
    m_state.tick = m_sequencer ? m_sequencer->Tick() : m_state.tick;
    if (ended && !m_state.ended) {
        m_state.ended = true;
        Changed();
    }
}

void CPlaybackCore::Fail(std::uint64_t play, const std::string& reason) {
    std::lock_guard lock(m_stateMutex);
    if (play != m_play || m_state.ended || m_state.failure) {
        return;  // ended on purpose, or too late to matter
    }
    m_state.failure = reason;
    Changed();
}

void CPlaybackCore::Changed() {
    if (m_changed) {
        m_changed();
    }
}

}  // namespace vorlane
