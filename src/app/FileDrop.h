#pragma once

#include <filesystem>
#include <optional>

class QMimeData;

// The one local file that a drag carries, as the bytes of its path (a file
// address keeps them, escaped, whatever they are), or nothing: several files,
// a folder, text or a remote address are nothing to load.
std::optional<std::filesystem::path> DroppedFile(const QMimeData* data);
