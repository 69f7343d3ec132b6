#include "core/files/FileNames.h"

#include <cstdint>
#include <cstdio>

namespace vorlane {

namespace {

// A bidirectional embedding, override or isolate: shown as it is, it would
// turn the rest of a terminal's line around.
bool IsBidirectionalControl(std::uint32_t code) {
    return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

// The length of the valid UTF-8 sequence of a printable character at `at`,
// or 0 when the bytes there are no such sequence (invalid, overlong, a
// surrogate, past U+10FFFF, a C1 control character or a bidirectional control).
std::size_t PrintableSequenceAt(std::string_view bytes, std::size_t at) {
    const auto lead = static_cast<std::uint8_t>(bytes[at]);
    if (lead >= 0x20 && lead < 0x7F) {
        return 1;
    }
    std::size_t length = 0;
    std::uint32_t code = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;  // ASCII controls, DEL, stray continuation bytes, 0xF8 and above
    }
    if (at + length > bytes.size()) {
        return 0;
    }
    for (std::size_t next = 1; next < length; ++next) {
        const auto byte = static_cast<std::uint8_t>(bytes[at + next]);
        if ((byte & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (byte & 0x3Fu);
    }
    constexpr std::uint32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool overlong = code < kShortest[length];
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    const bool control = (code >= 0x80 && code <= 0x9F) || IsBidirectionalControl(code);
    return overlong || surrogate || control || code > 0x10FFFF ? 0 : length;
}

// The C escape of a byte that is not shown as it is.
std::string Escape(std::uint8_t byte) {
    switch (byte) {
        case '\a':
            return "\\a";
        case '\b':
            return "\\b";
        case '\t':
            return "\\t";
        case '\n':
            return "\\n";
        case '\v':
            return "\\v";
        case '\f':
            return "\\f";
        case '\r':
            return "\\r";
        default:
            break;
    }
    char octal[5];
    std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned>(byte));
    return octal;
}

bool NeedsEscaping(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        if (bytes[at] == '"' || bytes[at] == '\\') {
            return true;
        }
        const std::size_t length = PrintableSequenceAt(bytes, at);
        if (length == 0) {
            return true;
        }
        at += length;
    }
    return false;
}

}  // namespace

std::string Quoted(std::string_view bytes) {
    std::string quoted = "\"";
    quoted.reserve(bytes.size() + 2);
    for (std::size_t at = 0; at < bytes.size();) {
        if (bytes[at] == '"' || bytes[at] == '\\') {
            quoted += '\\';
            quoted += bytes[at++];
            continue;
        }
        const std::size_t length = PrintableSequenceAt(bytes, at);
        if (length == 0) {
            quoted += Escape(static_cast<std::uint8_t>(bytes[at++]));
            continue;
        }
        quoted.append(bytes.substr(at, length));
        at += length;
    }
    return quoted + "\"";
}

std::string QuotedFolder(const std::filesystem::path& folder) {
    return folder.empty() ? std::string("the current folder") : Quoted(folder);
}

std::string ShownName(std::string_view bytes) {
    return NeedsEscaping(bytes) ? Quoted(bytes) : std::string(bytes);
}

}  // namespace vorlane
