#pragma once

#include <QString>
#include <filesystem>
#include <optional>
#include <system_error>

// Names are bytes, as the system keeps them; Qt shows them as text.

// A name as the person reads it: bytes that are no UTF-8 show as U+FFFD.
QString Shown(const std::filesystem::path& bytes);

// The bytes of the path that Qt shows as `text` (a file dialog's choice).
// Where Qt put U+FFFD for bytes that are no UTF-8, they are looked for in the
// folder; a name that could be more than one file is refused, with `error`,
// rather than taken for another (see PathFromShownText).
std::optional<std::filesystem::path> PathOfShownText(const QString& text, std::error_code& error);
