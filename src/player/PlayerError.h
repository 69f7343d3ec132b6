#pragma once

#include <stdexcept>
#include <string>

namespace vorlane {

// A failure of the player: nothing to play, a file it cannot open, a sound
// device or SoundFont it cannot use. The text says why in words a person can
// act on.
class CPlayerError : public std::runtime_error {
  public:
    explicit CPlayerError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace vorlane
