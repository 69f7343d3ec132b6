#include "render/FileRenderer.h"

#include <fluidsynth.h>

#include <string>

#include "core/midi/PlayableMidi.h"
#include "render/AudioFile.h"
#include "synth/FluidHandles.h"
#include "synth/MessageCapture.h"
#include "synth/PieceSequencer.h"
#include "synth/SynthError.h"
#include "synth/SynthSetup.h"

namespace vorlane {

namespace {

// CD quality, and what the fluidsynth command renders at with -r 44100.
constexpr double kSampleRate = 44100.0;
// Progress is told about every 0.1 s of audio: often enough for a progress
// bar, rarely enough to cost nothing.
constexpr int kBlocksPerProgress = 64;
// A note whose note-off the file lacks would hold on for ever, and so would the
// render: this long after the piece's last event every note still held is
// released, and as long again after that every voice still sounding is cut.
constexpr double kLongestRingingOut = 10.0;
// Once the last event is sent and the last voice has died away, the reverb
// rings on this long, as FluidSynth's player lets it before it ends.
constexpr std::int64_t kEffectsTailMs = 2000;
constexpr double kMillisecondsPerSecond = 1000.0;
// No render goes on longer than this past the piece's last event by its tempo
// map, whatever happens: the notes are cut at twice kLongestRingingOut, and
// the tail follows.
constexpr double kLongestPastTheEnd =
    2 * kLongestRingingOut + static_cast<double>(kEffectsTailMs) / kMillisecondsPerSecond + 1.0;
// The pedals that hold notes, released once the piece has sent its last event.
constexpr int kSustainPedal = 64;
constexpr int kSostenutoPedal = 66;
constexpr int kChannels = 16;

// Each kind of audio file and its usual extension.
struct SAudioFileKind {
    EAudioFileType type;
    const char* extension;
};
constexpr SAudioFileKind kAudioFileKinds[] = {
    {EAudioFileType::Wav, "wav"},
    {EAudioFileType::Flac, "flac"},
    {EAudioFileType::Ogg, "ogg"},
};

const SAudioFileKind& KindOf(EAudioFileType type) {
    for (const SAudioFileKind& kind : kAudioFileKinds) {
        if (kind.type == type) {
            return kind;
        }
    }
    return kAudioFileKinds[0];
}

// Ends what the piece left sounding, once it has rung out for long enough.
void EndHeldNotes(fluid_synth_t* synth, double seconds, double pieceSeconds) {
    if (seconds > pieceSeconds + 2 * kLongestRingingOut) {
        fluid_synth_all_sounds_off(synth, -1);
    } else if (seconds > pieceSeconds + kLongestRingingOut) {
        fluid_synth_all_notes_off(synth, -1);
    }
}

// What FluidSynth said on this thread since `said` began: each render's own
// words, never those of a render running beside it.
std::string Said(const CMessageCapture& said) {
    return said.Text("FluidSynth gave no reason.");
}

// A synthesizer for one piece, lent the SoundFont loaded once: each piece
// starts from a new synthesizer's state (its clock too, which places every
// event in its block), so a piece renders to the same bytes whatever was
// rendered before it.
class CPieceSynth {
  public:
    CPieceSynth(fluid_settings_t* settings, fluid_sfont_t* soundFont) : m_soundFont(soundFont) {
        const CMessageCapture said;
        m_synth.reset(new_fluid_synth(settings));
        if (!m_synth || fluid_synth_add_sfont(m_synth.get(), soundFont) == FLUID_FAILED) {
            throw CSynthError("FluidSynth could not make a synthesizer: " + Said(said));
        }
    }
    // Given back before the synthesizer goes, which would unload it otherwise.
    ~CPieceSynth() { fluid_synth_remove_sfont(m_synth.get(), m_soundFont); }
    CPieceSynth(const CPieceSynth&) = delete;
    CPieceSynth& operator=(const CPieceSynth&) = delete;

    fluid_synth_t* Get() const { return m_synth.get(); }

  private:
    CSynthPtr m_synth;
    fluid_sfont_t* m_soundFont;
};

// When FluidSynth's player ends a piece whose events have all been sent: held
// pedals are let go while voices still sound, and once none does the effects
// ring on for their tail.
class CPieceEnd {
  public:
    explicit CPieceEnd(fluid_synth_t* synth) : m_synth(synth) {}

    // Whether the player's clock at `msec` ends the piece, `voices` sounding.
    bool ReachedAt(std::int64_t msec, bool allEventsSent, int voices) {
        if (!allEventsSent) {
            return false;
        }
        if (voices > 0) {
            ReleasePedals();
            return false;
        }
        if (m_endMsec < 0) {
            m_endMsec = msec + kEffectsTailMs;
        }
        return msec >= m_endMsec;
    }

  private:
    void ReleasePedals() {
        if (m_pedalsReleased) {
            return;
        }
        for (int channel = 0; channel < kChannels; ++channel) {
            fluid_synth_cc(m_synth, channel, kSustainPedal, 0);
            fluid_synth_cc(m_synth, channel, kSostenutoPedal, 0);
        }
        m_pedalsReleased = true;
    }

    fluid_synth_t* m_synth;
    bool m_pedalsReleased = false;
    std::int64_t m_endMsec = -1;  // none yet
};

// FluidSynth's player, block by block, and its end: it finds the voices that
// each block started with.
class CPiecePlayer {
  public:
    enum class EStep { Goes, Ended, Stopped };

    CPiecePlayer(const CPlayableMidi& piece, fluid_synth_t* synth)
        : m_synth(synth), m_sequencer(piece, synth, kSampleRate), m_end(synth) {}

    // What the player does at the start of the block just rendered: whether
    // that was the piece's last block, or `stop` stopped it.
    EStep AfterBlock(const RenderStop& stop) {
        const int voicesBefore = fluid_synth_get_active_voice_count(m_synth);
        if (!m_sequencer.Step(stop)) {
            return EStep::Stopped;
        }
        const int voices =
            m_voicesAtStart + fluid_synth_get_active_voice_count(m_synth) - voicesBefore;
        if (m_end.ReachedAt(m_sequencer.Msec(), m_sequencer.Done(), voices)) {
            return EStep::Ended;
        }
        m_voicesAtStart = fluid_synth_get_active_voice_count(m_synth);
        return EStep::Goes;
    }

  private:
    fluid_synth_t* m_synth;
    CPieceSequencer m_sequencer;
    CPieceEnd m_end;
    int m_voicesAtStart = 0;  // as the player's next clock tick finds them
};

}  // namespace

std::string_view AudioFileExtension(EAudioFileType type) {
    return KindOf(type).extension;
}

struct CFileRenderer::CImpl {
    CSettingsPtr settings;
    CSynthPtr owner;  // holds the SoundFont that each piece's synthesizer borrows
    fluid_sfont_t* soundFont = nullptr;
};

CFileRenderer::CFileRenderer(const std::filesystem::path& soundFont)
    : m_impl(std::make_unique<CImpl>()) {
    m_impl->settings = MakeSettings(0);
    fluid_settings_t* settings = m_impl->settings.get();
    fluid_settings_setnum(settings, "synth.sample-rate", kSampleRate);
    m_impl->owner = MakeSynthesizer(settings, ChooseSoundFont(soundFont, DesktopSoundFontSearch()));
    m_impl->soundFont = fluid_synth_get_sfont(m_impl->owner.get(), 0);
}

CFileRenderer::~CFileRenderer() = default;

SRendered CFileRenderer::Render(std::span<const std::uint8_t> midi, const SRenderTarget& target,
                                EAudioFileType type, const RenderProgress& progress,
                                const RenderStop& stop) {
    // First, so that it also takes what FluidSynth says as the piece's
    // synthesizer goes (a warning for each channel, once its SoundFont is given back).
    const CMessageCapture chatter;
    const CPlayableMidi piece = PreparePlayableMidi(midi, EJumps::FromTheStart);
    const CPieceSynth pieceSynth(m_impl->settings.get(), m_impl->soundFont);
    fluid_synth_t* synth = pieceSynth.Get();
    CAudioFile file(target, type, kSampleRate);
    CPiecePlayer player(piece, synth);
    const double pieceSeconds = piece.tempoMap.TicksToMs(piece.totalTicks) / kMillisecondsPerSecond;
    constexpr int kBlockFrames = CPieceSequencer::kBlockFrames;
    constexpr double kBlockSeconds = kBlockFrames / kSampleRate;
    SRendered rendered;
    for (std::uint64_t block = 0;; ++block) {
        if (stop && stop()) {
            return rendered;
        }
        // As FluidSynth's file renderer renders a block.
        const std::span<float> sound = file.Next(kBlockFrames);
        fluid_synth_write_float(synth, kBlockFrames, sound.data(), 0, 2, sound.data(), 1, 2);
        rendered.seconds = static_cast<double>(block + 1) * kBlockSeconds;
        const CPiecePlayer::EStep step = player.AfterBlock(stop);
        if (step == CPiecePlayer::EStep::Stopped) {
            return rendered;
        }
        if (step == CPiecePlayer::EStep::Ended ||
            rendered.seconds > pieceSeconds + kLongestPastTheEnd) {
            break;
        }
        if ((block + 1) % kBlocksPerProgress == 0) {
            EndHeldNotes(synth, rendered.seconds, pieceSeconds);
            if (progress && !progress(rendered.seconds, pieceSeconds)) {
                return rendered;
            }
        }
    }
    file.Finish();
    rendered.complete = true;
    return rendered;
}

}  // namespace vorlane
