#include "player/FileRenderer.h"

#include <fluidsynth.h>

#include <mutex>
#include <string>

#include "core/midi/PlayableMidi.h"
#include "player/FluidHandles.h"
#include "player/MessageCapture.h"
#include "player/PlayerError.h"
#include "player/SynthSetup.h"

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

// FluidSynth fills tables shared by every synthesizer when the first one is
// made, and lets a second thread go on before it has finished: renderers,
// which make each worker's first synthesizer, are made one at a time.
std::mutex g_makingRenderer;
// libsndfile keeps what went wrong with an open that failed in one buffer of
// the whole process: files are opened one at a time, so that two renders
// that fail at once do not write it together.
std::mutex g_openingFile;

struct CRendererDeleter {
    void operator()(fluid_file_renderer_t* renderer) const { delete_fluid_file_renderer(renderer); }
};
using CFileRendererPtr = std::unique_ptr<fluid_file_renderer_t, CRendererDeleter>;

// FluidSynth names its file types after libsndfile's extensions: Ogg is "oga".
const char* FluidFileType(EAudioFileType type) {
    switch (type) {
        case EAudioFileType::Flac:
            return "flac";
        case EAudioFileType::Ogg:
            return "oga";
        case EAudioFileType::Wav:
            break;
    }
    return "wav";
}

// Ends what the piece left sounding, once it has rung out for long enough.
void EndHeldNotes(fluid_synth_t* synth, double seconds, double pieceSeconds) {
    if (seconds > pieceSeconds + 2 * kLongestRingingOut) {
        fluid_synth_all_sounds_off(synth, -1);
    } else if (seconds > pieceSeconds + kLongestRingingOut) {
        fluid_synth_all_notes_off(synth, -1);
    }
}

std::string Quoted(const std::filesystem::path& path) {
    return "\"" + path.string() + "\"";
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
            throw CPlayerError("FluidSynth could not make a synthesizer: " + Said(said));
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

}  // namespace

std::string_view AudioFileExtension(EAudioFileType type) {
    switch (type) {
        case EAudioFileType::Flac:
            return "flac";
        case EAudioFileType::Ogg:
            return "ogg";
        case EAudioFileType::Wav:
            break;
    }
    return "wav";
}

struct CFileRenderer::CImpl {
    CSettingsPtr settings;
    CSynthPtr owner;  // holds the SoundFont that each piece's synthesizer borrows
    fluid_sfont_t* soundFont = nullptr;
    int blockFrames = 64;
};

CFileRenderer::CFileRenderer(const std::filesystem::path& soundFont)
    : m_impl(std::make_unique<CImpl>()) {
    const std::lock_guard lock(g_makingRenderer);
    m_impl->settings = MakeSettings(0);
    fluid_settings_t* settings = m_impl->settings.get();
    fluid_settings_setnum(settings, "synth.sample-rate", kSampleRate);
    fluid_settings_getint(settings, "audio.period-size", &m_impl->blockFrames);
    const CMessageCapture said;
    m_impl->owner.reset(new_fluid_synth(settings));
    if (!m_impl->owner) {
        throw CPlayerError("FluidSynth could not make a synthesizer: " + Said(said));
    }
    LoadSoundFont(m_impl->owner.get(), ChooseSoundFont(soundFont, DesktopSoundFontSearch()));
    m_impl->soundFont = fluid_synth_get_sfont(m_impl->owner.get(), 0);
}

CFileRenderer::~CFileRenderer() = default;

SRendered CFileRenderer::Render(std::span<const std::uint8_t> midi,
                                const std::filesystem::path& target, EAudioFileType type,
                                const RenderProgress& progress) {
    const CPlayableMidi piece = PreparePlayableMidi(midi);
    fluid_settings_setstr(m_impl->settings.get(), "audio.file.name", target.c_str());
    fluid_settings_setstr(m_impl->settings.get(), "audio.file.type", FluidFileType(type));

    // First, so that it also takes what FluidSynth says as the piece's
    // synthesizer goes (a warning for each channel, once its SoundFont is given back).
    const CMessageCapture said;
    const CPieceSynth pieceSynth(m_impl->settings.get(), m_impl->soundFont);
    fluid_synth_t* synth = pieceSynth.Get();
    CPlayerPtr player(new_fluid_player(synth));
    if (!player ||
        fluid_player_add_mem(player.get(), piece.bytes.data(), piece.bytes.size()) != FLUID_OK ||
        fluid_player_play(player.get()) != FLUID_OK) {
        throw CPlayerError("FluidSynth could not start the piece: " + Said(said));
    }
    // Made after the player so that it goes first.
    CFileRendererPtr renderer;
    {
        const std::lock_guard lock(g_openingFile);
        renderer.reset(new_fluid_file_renderer(synth));
    }
    if (!renderer) {
        throw CPlayerError("Cannot write the audio file " + Quoted(target) + ": " + Said(said));
    }
    const double pieceSeconds = piece.lengthMs / 1000.0;
    std::uint64_t blocks = 0;
    SRendered rendered;
    // The player stays PLAYING until the last voice has died away and two
    // seconds more have passed, so the reverb rings out in the file.
    while (fluid_player_get_status(player.get()) == FLUID_PLAYER_PLAYING) {
        if (fluid_file_renderer_process_block(renderer.get()) != FLUID_OK) {
            throw CPlayerError("Cannot write the audio file " + Quoted(target) + ": " + Said(said));
        }
        ++blocks;
        rendered.seconds = static_cast<double>(blocks) * m_impl->blockFrames / kSampleRate;
        if (blocks % kBlocksPerProgress != 0) {
            continue;
        }
        EndHeldNotes(synth, rendered.seconds, pieceSeconds);
        if (progress && !progress(rendered.seconds, pieceSeconds)) {
            return rendered;
        }
    }
    rendered.complete = true;
    return rendered;
}

}  // namespace vorlane
