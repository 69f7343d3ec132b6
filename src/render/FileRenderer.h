#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace vorlane {

// The kinds of audio file a piece can be rendered into.
enum class EAudioFileType { Wav, Flac, Ogg };

// The usual file name extension of each kind, without the dot: "wav", "flac", "ogg".
std::string_view AudioFileExtension(EAudioFileType type);

// Told how far a render has come, now and then; returns false to stop it.
// `pieceSeconds` is the length of the piece without the sound that rings on
// after its last event, so `renderedSeconds` passes it near the end.
using RenderProgress = std::function<bool(double renderedSeconds, double pieceSeconds)>;
// Asked before every event and every block of audio; true stops the render at
// once, even in the middle of a burst of events at one tick. Cheap and
// thread-safe: it is asked millions of times.
using RenderStop = std::function<bool()>;

// Where a render goes.
struct SRenderTarget {
    // What FluidSynth's file renderer opens by name, creating or emptying it:
    // a path, or /proc/self/fd/N for a file that has no name yet.
    std::filesystem::path path;
    // What errors call it: the name it is to have.
    std::string name;
    // The system's reason why writing to it fails now (a full disk), for the
    // writes that FluidSynth reports failed without the system's words; none
    // where it cannot be asked.
    std::function<std::error_code()> whyWritesFail;

    // A path, named by itself in errors.
    SRenderTarget(std::filesystem::path where) : path(std::move(where)), name(path.native()) {}
    SRenderTarget(std::filesystem::path where, std::string shownName,
                  std::function<std::error_code()> reason)
        : path(std::move(where)), name(std::move(shownName)), whyWritesFail(std::move(reason)) {}
};

struct SRendered {
    bool complete = false;  // false: stopped, the file unfinished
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
    // CSynthError when there is none or it cannot be loaded.
    explicit CFileRenderer(const std::filesystem::path& soundFont = {});
    ~CFileRenderer();
    CFileRenderer(const CFileRenderer&) = delete;
    CFileRenderer& operator=(const CFileRenderer&) = delete;

    // Renders the MIDI file `midi` (its bytes, mended where the player mends
    // them) into `target`, to the end of its sound, reverb included, and never
    // longer than the piece's length by its tempo map and the time its sound
    // may ring on after it. Throws CMidiFileError when the player would refuse
    // the piece, and CSynthError naming the target and the reason when the
    // file cannot be written.
    SRendered Render(std::span<const std::uint8_t> midi, const SRenderTarget& target,
                     EAudioFileType type, const RenderProgress& progress = {},
                     const RenderStop& stop = {});

  private:
    struct CImpl;
    std::unique_ptr<CImpl> m_impl;
};

}  // namespace vorlane
