/*
 * Filters a window's drag and drop events and passes a single dropped local file to a callback.
 * Enter, move and drop events go through the same test, DroppedFile and then m_canLoad, so a drag
 * accepted earlier can still be refused at the drop.
 */
#include "app/FileDrop.h"

#include <QByteArray>
#include <QDropEvent>
#include <QEvent>
#include <QList>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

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
    // The error_code overload does not throw; a path that cannot be examined counts as no folder
    // and is passed on.
    std::error_code error;
    if (path.empty() || std::filesystem::is_directory(path, error)) {
        return std::nullopt;
    }
    return path;
}

CFileDropTarget::CFileDropTarget(QWidget* window, CanLoad canLoad, Load load)
    : QObject(window), m_canLoad(std::move(canLoad)), m_load(std::move(load)) {
    // Without this Qt sends the window no drag events for the filter to see.
    window->setAcceptDrops(true);
    window->installEventFilter(this);
}

bool CFileDropTarget::eventFilter(QObject* /*watched*/, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) {
        return false;
    }
    auto* drop = static_cast<QDropEvent*>(event);  // drag events are drop events too
    const std::optional<std::filesystem::path> file = DroppedFile(drop->mimeData());
    if (!file || !m_canLoad()) {
        drop->ignore();
        // True ends the event here, so the window's own handlers do not see it.
        return true;
    }
    drop->acceptProposedAction();
    if (type == QEvent::Drop) {
        m_load(*file);
    }
    return true;
}
