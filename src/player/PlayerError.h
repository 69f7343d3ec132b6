#pragma once

#include <stdexcept>
#include <string>

namespace vorlane {

// A failure of the player or of the file renderer, with a text a person can act on.
class CPlayerError : public std::runtime_error {
  public:
    explicit CPlayerError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace vorlane
