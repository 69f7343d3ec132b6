#include "player/DesktopAudio.h"

#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "player/AudioDevice.h"
#include "player/PlayerError.h"

namespace vorlane {

namespace {

std::unique_ptr<CSoundStream> OpenStream(double sampleRate) {
    std::string pulseFailure;
    try {
        return OpenPulseStream(sampleRate);
    } catch (const CPlayerError& error) {
        pulseFailure = error.what();
    }
    try {
        return OpenAlsaStream(sampleRate);
    } catch (const CPlayerError& error) {
        throw CPlayerError("PulseAudio: " + pulseFailure + "; ALSA: " + error.what());
    }
}

// Writes the source's blocks until it ends the Play. True when the stream is
// to drain what it holds before it closes.
bool WriteBlocks(CAudioSource& source, CSoundStream& stream) {
    std::vector<float> block(kStreamBlockFrames * 2);
    double queued = 0.0;
    while (true) {
        switch (source.Render(block, queued)) {
            case EAfterBlock::PlayOutEnd:
                return true;
            case EAfterBlock::DropEnd:
                return false;
            case EAfterBlock::DropHeld:
                stream.Drop();
                break;
            case EAfterBlock::Write:
                break;
        }
        stream.Write(block);
        queued = stream.QueuedSeconds();
    }
}

// The Play's thread: the stream is opened, written and closed here, so that
// no command waits for the sound server.
void Play(CAudioSource& source, double sampleRate) {
    std::unique_ptr<CSoundStream> stream;
    try {
        stream = OpenStream(sampleRate);
    } catch (const CPlayerError& error) {
        source.Fail("no sound device could be opened (" + std::string(error.what()) + ").");
        return;
    }
    try {
        if (WriteBlocks(source, *stream)) {
            stream->Drain();
        } else {
            stream->Drop();  // Stop is heard once the block being written is done
        }
    } catch (const CPlayerError& error) {
        source.Fail(error.what());
    }
}

}  // namespace

void PlayThroughDesktop(std::shared_ptr<CAudioSource> source, double sampleRate) {
    try {
        // Detached: a thread stuck with its sound server must hold up no one,
        // not even the end of the process. It owns the source's share.
        std::thread([source = std::move(source), sampleRate] {
            Play(*source, sampleRate);
        }).detach();
    } catch (const std::system_error& error) {
        throw CPlayerError(
            "No thread could be started for the sound output: " + error.code().message() + ".");
    }
}

}  // namespace vorlane
