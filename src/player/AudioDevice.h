#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>

namespace vorlane {

// What a sound device plays: the player's rendering, asked for block by block
// from the device's own thread.
class CAudioSource {
  public:
    // Fills `interleaved` (frames of left and right) with the next sound.
    // True when the sound changed at once (a jump, a channel muted): what the
    // device still holds of the sound before is to be dropped first.
    virtual bool Render(std::span<float> interleaved) = 0;
    // The device has failed for good and asks for no more sound. `reason` says
    // why in words a person can act on: a clause that ends with a full stop,
    // "the sound server closed the connection (...)."
    virtual void Fail(const std::string& reason) = 0;

  protected:
    ~CAudioSource() = default;
};

// One sound device, open while one piece plays: the player's one seam. The
// program plays through the desktop's (MakeDesktopAudio); tests and benchmarks
// give devices of their own.
class CAudioDevice {
  public:
    // Closes the device: no more Render calls, and what is queued is dropped
    // unless PlayOutOnClose was called. May wait as long as a stalled sound
    // server does, so it runs on a thread that can afford to (CAudioSession).
    virtual ~CAudioDevice() = default;

    // Opens the device and starts asking `source` for sound from a thread of
    // its own, until the device is closed or fails. May wait as long as a sound
    // server takes to answer. Throws CPlayerError saying why nothing opened.
    virtual void Start(CAudioSource& source, double sampleRate) = 0;
    // The sound queued when the device closes plays to its end: the last of a piece.
    virtual void PlayOutOnClose() = 0;
    // How long the sound rendered so far takes to be heard. Any thread.
    virtual double QueuedSeconds() const = 0;
};

// Makes a device, not yet open, each time a piece starts to play.
using AudioDeviceFactory = std::function<std::unique_ptr<CAudioDevice>()>;

// The desktop's sound: its PulseAudio (or PipeWire) server, or where there is
// none, ALSA's default device.
std::unique_ptr<CAudioDevice> MakeDesktopAudio();

}  // namespace vorlane
