#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace vorlane {

// Turns text from the desktop naming a file by its full path back into the
// bytes of that path. A desktop toolkit shows every name as text: where a
// name holds bytes that are no UTF-8 (an old archive in Latin-1), it puts the
// replacement character U+FFFD in their place, and the bytes are lost. For each
// such name the folder is looked in for the one name whose bytes `decode` to
// that text, as the toolkit decodes them. Refuses, with an error, a name that
// several names of its folder decode to: it is never taken for another one.
// A name that none decodes to is kept as it is (and is then missing).
[[nodiscard]] std::optional<std::filesystem::path> PathFromShownText(
    std::string_view utf8, const std::function<std::string(std::string_view bytes)>& decode,
    std::error_code& error);

}  // namespace vorlane
