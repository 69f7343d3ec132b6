#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

namespace vorlane {

// The kinds of audio file a piece can be rendered into.
enum class EAudioFileType { Wav, Flac, Ogg };

// The usual file name extension of each kind, without the dot: "wav", "flac", "ogg".
std::string_view AudioFileExtension(EAudioFileType type);

// Told how far a render has come, now and then; returns false to stop it.
// `pieceSeconds` is the length of the piece without the sound that rings on
// after its last event, so `renderedSeconds` passes it near the end.
using RenderProgress = std::function<bool(double renderedSeconds, double pieceSeconds)>;

struct SRendered {
    bool complete = false;  // false: stopped by the progress function, the file unfinished
    double seconds = 0;     // audio written, the ringing out after the last event included
};

// Renders MIDI files into audio files with FluidSynth's file renderer and the
// SoundFont the dialog plays with, as fast as the machine allows: 44.1 kHz
// stereo, 16-bit for WAV and FLAC, Vorbis for Ogg. One synthesizer, its
// SoundFont loaded once, serves every render of one object; an object is for
// one thread at a time.
class CFileRenderer {
  public:
    // `soundFont` empty: the desktop's General MIDI SoundFont. Throws
    // CPlayerError when there is none or it cannot be loaded.
    explicit CFileRenderer(const std::filesystem::path& soundFont = {});
    ~CFileRenderer();
    CFileRenderer(const CFileRenderer&) = delete;
    CFileRenderer& operator=(const CFileRenderer&) = delete;

    // Renders the MIDI file `midi` (its bytes, mended where the player mends
    // them) to the end of its sound, reverb included, into the file `target`,
    // which is created or emptied. Throws CMidiFileError when the player would
    // refuse the piece, and CPlayerError naming `target` when the file cannot be
    // written.
    SRendered Render(std::span<const std::uint8_t> midi, const std::filesystem::path& target,
                     EAudioFileType type, const RenderProgress& progress = {});

  private:
    struct CImpl;
    std::unique_ptr<CImpl> m_impl;
};

}  // namespace vorlane
