#include "app/FileDrop.h"

#include <QByteArray>
#include <QList>
#include <QMimeData>
#include <QUrl>

std::optional<std::filesystem::path> DroppedFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) {
        return std::nullopt;
    }
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) {
        return std::nullopt;
    }
    // Decoded from the address's own escapes, not through text, which would
    // lose bytes that are no UTF-8.
    const std::filesystem::path path =
        QByteArray::fromPercentEncoding(urls.front().path(QUrl::FullyEncoded).toLatin1())
            .toStdString();
    std::error_code error;
    if (path.empty() || std::filesystem::is_directory(path, error)) {
        return std::nullopt;
    }
    return path;
}
