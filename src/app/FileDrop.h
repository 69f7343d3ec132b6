#pragma once

#include <QObject>
#include <filesystem>
#include <functional>
#include <optional>

class QMimeData;
class QWidget;

// The one local file that a drag carries, as the bytes of its path (a file
// address keeps them, escaped, whatever they are), or nothing: several files,
// a folder, text or a remote address are nothing to load.
std::optional<std::filesystem::path> DroppedFile(const QMimeData* data);

// Takes a file dropped on a window, while the window can load one: the drag
// is refused otherwise, and the cursor says so.
class CFileDropTarget : public QObject {
    Q_OBJECT

  public:
    using CanLoad = std::function<bool()>;
    using Load = std::function<void(const std::filesystem::path& file)>;

    // Watches `window`'s drags and drops; `load` is called with the file
    // dropped, and should load it once the drop is over, so that the program
    // the file came from is not kept waiting while a message is shown.
    CFileDropTarget(QWidget* window, CanLoad canLoad, Load load);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    CanLoad m_canLoad;
    Load m_load;
};
