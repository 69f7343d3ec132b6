#include "render/AudioFile.h"

#include <sndfile.h>

#include <cmath>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "core/files/FileNames.h"
#include "synth/SynthError.h"

namespace vorlane {

namespace {

constexpr std::size_t kChannels = 2;
// Frames gathered before a write: 128 KB of floats, 64 KB of WAV.
constexpr std::size_t kGatheredFrames = 16384;

// libsndfile keeps what went wrong with an open that failed in one buffer of
// the whole process: files are opened one at a time, so that two renders that
// fail at once do not write it together.
std::mutex g_openingFile;

// The formats FluidSynth's renderer picks for the types "wav", "flac" and
// "oga" with its default sample format, 16 bits ("s16").
int FormatOf(EAudioFileType type) {
    switch (type) {
        case EAudioFileType::Flac:
            return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
        case EAudioFileType::Ogg:
            return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        case EAudioFileType::Wav:
            break;
    }
    return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
}

// The system's reason when it can be asked (a full disk), else libsndfile's.
[[noreturn]] void ThrowWriteError(const SRenderTarget& target, const std::string& libraryReason) {
    const std::error_code reason =
        target.whyWritesFail ? target.whyWritesFail() : std::error_code();
    throw CSynthError("Cannot write the audio file " + Quoted(target.name) + ": " +
                      (reason ? reason.message() + "." : libraryReason));
}

}  // namespace

struct CAudioFile::CImpl {
    const SRenderTarget& target;
    SNDFILE* file = nullptr;
    std::vector<float> gathered;
    std::size_t frames = 0;  // gathered so far

    void WriteOut() {
        const auto count = static_cast<sf_count_t>(frames);
        if (frames > 0 && sf_writef_float(file, gathered.data(), count) != count) {
            ThrowWriteError(target, sf_strerror(file));
        }
        frames = 0;
    }
};

CAudioFile::CAudioFile(const SRenderTarget& target, EAudioFileType type, double sampleRate)
    : m_impl(std::make_unique<CImpl>(CImpl{target, nullptr, {}, 0})) {
    SF_INFO info{};
    info.samplerate = static_cast<int>(std::lround(sampleRate));
    info.channels = static_cast<int>(kChannels);
    info.format = FormatOf(type);
    {
        const std::lock_guard lock(g_openingFile);
        m_impl->file = sf_open(target.path.c_str(), SFM_WRITE, &info);
        if (m_impl->file == nullptr) {
            ThrowWriteError(target, sf_strerror(nullptr));
        }
    }
    // As FluidSynth's renderer: floats of -1 to 1, clipped beyond.
    sf_command(m_impl->file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    sf_command(m_impl->file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    m_impl->gathered.resize(kGatheredFrames * kChannels);
}

CAudioFile::~CAudioFile() {
    if (m_impl->file != nullptr) {
        sf_close(m_impl->file);  // an unfinished file is thrown away by its owner
    }
}

std::span<float> CAudioFile::Next(std::size_t frames) {
    if (m_impl->frames + frames > kGatheredFrames) {
        m_impl->WriteOut();
    }
    const std::span<float> room =
        std::span(m_impl->gathered).subspan(m_impl->frames * kChannels, frames * kChannels);
    m_impl->frames += frames;
    return room;
}

void CAudioFile::Finish() {
    m_impl->WriteOut();
    SNDFILE* file = std::exchange(m_impl->file, nullptr);
    if (const int error = sf_close(file); error != 0) {
        ThrowWriteError(m_impl->target, sf_error_number(error));
    }
}

}  // namespace vorlane
