#pragma once

#include <stdexcept>
#include <string>
#include <system_error>

namespace vorlane {

// A file operation that failed: the message names the file and the operating
// system's reason.
class CFileError : public std::runtime_error {
  public:
    explicit CFileError(const std::string& what) : std::runtime_error(what) {}
};

// Why a file cannot be used, where the system has no word for it. They are
// std::error_codes like the system's own, so a reason travels as one value
// whoever found it; message() gives the words a person reads.
enum class EFileProblem {
    NamedPipe = 1,      // a FIFO where a file was expected
    Device,             // a character or block device
    Socket,             // a socket
    SymbolicLink,       // a symbolic link where the program's own file belongs
    WorkingCopyItself,  // the chosen file is the working copy
    TooLarge,           // more bytes than the reader takes
    NotOurs,            // the working copy was replaced by another program
    AmbiguousName,      // text that several names of a folder are shown as
};

const std::error_category& FileProblemCategory();

inline std::error_code make_error_code(EFileProblem problem) {
    return {static_cast<int>(problem), FileProblemCategory()};
}

}  // namespace vorlane

template <>
struct std::is_error_code_enum<vorlane::EFileProblem> : std::true_type {};
