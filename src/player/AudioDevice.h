#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>

namespace vorlane {

// What a sound device is to do once it has a block of sound.
enum class EAfterBlock {
    Write,       // write it after what the device holds
    DropHeld,    // the sound changed at once (a jump, a mute): drop what it holds, then write it
    PlayOutEnd,  // the piece has ended: let what it holds play to its end, then close (no block)
    DropEnd,     // the Play is over: drop what it holds and close at once (no block)
};

// What a sound device plays: one Play of the player's, asked for block by
// block from the device's own thread.
class CAudioSource {
  public:
    virtual ~CAudioSource() = default;

    // Fills `interleaved` (frames of left and right) with the next sound.
    // `queuedSeconds`: how long the sound the device holds now takes to be
    // heard, as it last measured.
    virtual EAfterBlock Render(std::span<float> interleaved, double queuedSeconds) = 0;
    // The device could not open, or has failed for good, and asks for no more
    // sound. `reason` says why in words a person can act on: a clause that
    // ends with a full stop, "the sound server closed the connection (...)."
    virtual void Fail(const std::string& reason) = 0;
};

// The player's one seam with its sound: plays `source` on a device of its own,
// opened and then written by a thread of its own (one thread a Play), and
// returns at once. That thread waits as long as the sound server takes to
// open the device and to take each block, owns what it touches (the device,
// its share of `source`), and ends once `source` ends the Play or the device
// fails: no one waits for it. Throws CPlayerError when no thread can be
// started. The program plays through the desktop's (PlayThroughDesktop);
// tests and benchmarks give outputs of their own.
using PlayOnDevice = std::function<void(std::shared_ptr<CAudioSource> source, double sampleRate)>;

// The desktop's sound: its PulseAudio (or PipeWire) server, or where there is
// none, ALSA's default device.
void PlayThroughDesktop(std::shared_ptr<CAudioSource> source, double sampleRate);

}  // namespace vorlane
