#include "player/FileRenderer.h"

#include <fluidsynth.h>

#include <string>

#include "core/midi/PlayableMidi.h"
#include "player/FluidHandles.h"
#include "player/FluidMessageLog.h"
#include "player/MediaPlayer.h"
#include "player/SynthSetup.h"

namespace vorlane {

namespace {

// CD quality, and what the fluidsynth command renders at with -r 44100.
constexpr double kSampleRate = 44100.0;
// Progress is told about every 0.1 s of audio: often enough for a progress
// bar, rarely enough to cost nothing.
constexpr int kBlocksPerProgress = 64;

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

std::string Quoted(const std::filesystem::path& path) {
    return "\"" + path.string() + "\"";
}

std::string SaidSince(CFluidMessageLog::Mark mark) {
    const std::string said = CFluidMessageLog::Instance().Since(mark);
    return said.empty() ? "FluidSynth gave no reason." : said;
}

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
    CMessageCapture capture;  // first: FluidSynth's messages go into the error texts
    CSettingsPtr settings;
    CSynthPtr synth;
    int blockFrames = 64;
};

CFileRenderer::CFileRenderer(const std::filesystem::path& soundFont)
    : m_impl(std::make_unique<CImpl>()) {
    m_impl->settings = MakeSettings(0);
    fluid_settings_t* settings = m_impl->settings.get();
    // The player keeps time by the samples rendered, not by the clock: a piece
    // renders as fast as the synthesizer can make it.
    fluid_settings_setstr(settings, "player.timing-source", "sample");
    fluid_settings_setnum(settings, "synth.sample-rate", kSampleRate);
    fluid_settings_getint(settings, "audio.period-size", &m_impl->blockFrames);
    const CFluidMessageLog::Mark mark = CFluidMessageLog::Instance().Now();
    m_impl->synth.reset(new_fluid_synth(settings));
    if (!m_impl->synth) {
        throw CPlayerError("FluidSynth could not make a synthesizer: " + SaidSince(mark));
    }
    LoadSoundFont(m_impl->synth.get(), ChooseSoundFont(soundFont));
}

CFileRenderer::~CFileRenderer() = default;

SRendered CFileRenderer::Render(std::span<const std::uint8_t> midi,
                                const std::filesystem::path& target, EAudioFileType type,
                                const RenderProgress& progress) {
    const CPlayableMidi piece = PreparePlayableMidi(midi);
    fluid_synth_t* synth = m_impl->synth.get();
    // Each piece starts from the state a new synthesizer has: programs,
    // controllers and the effects' tails of the last piece are gone.
    fluid_synth_system_reset(synth);
    fluid_settings_setstr(m_impl->settings.get(), "audio.file.name", target.c_str());
    fluid_settings_setstr(m_impl->settings.get(), "audio.file.type", FluidFileType(type));

    const CFluidMessageLog::Mark mark = CFluidMessageLog::Instance().Now();
    CPlayerPtr player(new_fluid_player(synth));
    if (!player ||
        fluid_player_add_mem(player.get(), piece.bytes.data(), piece.bytes.size()) != FLUID_OK ||
        fluid_player_play(player.get()) != FLUID_OK) {
        throw CPlayerError("FluidSynth could not start the piece: " + SaidSince(mark));
    }
    // Made after the player so that it goes first.
    CFileRendererPtr renderer(new_fluid_file_renderer(synth));
    if (!renderer) {
        throw CPlayerError("Cannot write the audio file " + Quoted(target) + ": " +
                           SaidSince(mark));
    }
    const double pieceSeconds = piece.lengthMs / 1000.0;
    std::uint64_t blocks = 0;
    SRendered rendered;
    // The player stays PLAYING until the last voice has died away and two
    // seconds more have passed, so the reverb rings out in the file.
    while (fluid_player_get_status(player.get()) == FLUID_PLAYER_PLAYING) {
        if (fluid_file_renderer_process_block(renderer.get()) != FLUID_OK) {
            throw CPlayerError("Cannot write the audio file " + Quoted(target) + ": " +
                               SaidSince(mark));
        }
        ++blocks;
        rendered.seconds = static_cast<double>(blocks) * m_impl->blockFrames / kSampleRate;
        if (progress && blocks % kBlocksPerProgress == 0 &&
            !progress(rendered.seconds, pieceSeconds)) {
            return rendered;
        }
    }
    rendered.complete = true;
    return rendered;
}

}  // namespace vorlane
