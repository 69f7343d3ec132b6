/*
 * Gives the EFileProblem values their words as a std::error_code category. make_error_code() pairs
 * a value with this category, and message() turns the number back into a sentence.
 */
#include "core/files/FileError.h"

namespace vorlane {

namespace {

class CFileProblemCategory : public std::error_category {
  public:
    const char* name() const noexcept override { return "vorlane files"; }
    // Worded to follow a prefix such as ReadSong()'s: TooLarge gives "cannot read it: it is too
    // large".
    std::string message(int code) const override {
        switch (static_cast<EFileProblem>(code)) {
            case EFileProblem::NamedPipe:
                return "it is a named pipe, not a file";
            case EFileProblem::Device:
                return "it is a device, not a file";
            case EFileProblem::Socket:
                return "it is a socket, not a file";
            case EFileProblem::SymbolicLink:
                return "it is a symbolic link";
            case EFileProblem::WorkingCopyItself:
                return "it is the working copy itself";
            case EFileProblem::TooLarge:
                return "it is too large";
            case EFileProblem::NotOurs:
                return "another program has replaced it";
            case EFileProblem::AmbiguousName:
                return "its name holds bytes that are not UTF-8, and more than one file "
                       "is shown by that name";
        }
        // Reached by a number that is no enumerator, such as 0.
        return "unknown problem";
    }
};

}  // namespace

const std::error_category& FileProblemCategory() {
    // Categories compare by address, so every code must refer to this one object for comparisons
    // with an EFileProblem to hold.
    static const CFileProblemCategory category;
    return category;
}

}  // namespace vorlane
