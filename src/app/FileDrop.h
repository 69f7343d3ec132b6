#pragma once

#include <QString>
#include <optional>

class QMimeData;

// The one local file that a drag carries, or nothing: several files, a folder,
// text or a remote address are nothing to load.
std::optional<QString> DroppedFile(const QMimeData* data);
