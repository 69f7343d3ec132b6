#pragma once

#include <stdexcept>
#include <string>

namespace vorlane {

// Bytes that cannot be read as a Standard MIDI File. The message says what is
// wrong and where, in words a person can act on.
class CMidiFileError : public std::runtime_error {
  public:
    explicit CMidiFileError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace vorlane
