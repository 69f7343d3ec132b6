#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vorlane {

// A file name is bytes, not text: it may hold control characters (a newline,
// an escape sequence) and bytes that are no UTF-8. Shown as they are, such a
// name could split a line, forge one or send the terminal commands. These two
// escape it as `ls --quoting-style=c` does: between double quotes, with \n,
// \t, \\, \" and the like, and \ooo (octal) for every other control character,
// every byte of a bidirectional control (U+202A to U+202E, U+2066 to U+2069),
// which would turn the rest of the line around, and every byte that is not
// part of valid UTF-8. Printable UTF-8 stays as it is.

// Always between quotes: "song.mid". For names inside a sentence.
std::string Quoted(std::string_view bytes);
inline std::string Quoted(const std::string& bytes) {
    return Quoted(std::string_view(bytes));
}
inline std::string Quoted(const char* bytes) {
    return Quoted(std::string_view(bytes));
}
inline std::string Quoted(const std::filesystem::path& path) {
    return Quoted(std::string_view(path.native()));
}

// A folder in a sentence: Quoted(), or "the current folder" for an empty path.
std::string QuotedFolder(const std::filesystem::path& folder);

// As it is when nothing in it needs escaping, else Quoted(): for lines that
// show a name alone, such as vorlane-rip's "song.mid -> song_01.mid".
std::string ShownName(std::string_view bytes);
inline std::string ShownName(const std::string& bytes) {
    return ShownName(std::string_view(bytes));
}
inline std::string ShownName(const std::filesystem::path& path) {
    return ShownName(std::string_view(path.native()));
}

}  // namespace vorlane
