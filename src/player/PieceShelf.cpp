#include "player/PieceShelf.h"

#include <system_error>
#include <utility>

#include "player/PieceFile.h"

namespace vorlane {

void CPieceShelf::Offer(std::filesystem::path file, const SWorkingCopyStamp& stamp,
                        std::shared_ptr<const CPlayableMidi> piece) {
    std::lock_guard lock(m_mutex);
    m_offered = SKept{std::move(file), stamp, std::move(piece)};
}

std::shared_ptr<const CPlayableMidi> CPieceShelf::Get(const std::filesystem::path& file) {
    const std::optional<SWorkingCopyStamp> stamp = StampOf(file);
    {
        std::lock_guard lock(m_mutex);
        if (Holds(m_offered, file, stamp)) {
            m_kept = std::exchange(m_offered, std::nullopt);
        }
        if (Holds(m_kept, file, stamp)) {
            return m_kept->piece;
        }
    }
    auto piece = std::make_shared<const CPlayableMidi>(LoadPiece(file));
    // The stamp was taken before the read: a file changed since is read again
    // next time. A symbolic link's stamp is its own, not its file's.
    std::error_code error;
    if (stamp && !std::filesystem::is_symlink(file, error) && !error) {
        std::lock_guard lock(m_mutex);
        m_kept = SKept{file, *stamp, piece};
    }
    return piece;
}

bool CPieceShelf::Holds(const std::optional<SKept>& kept, const std::filesystem::path& file,
                        const std::optional<SWorkingCopyStamp>& stamp) {
    return kept && stamp && kept->file == file && kept->stamp == *stamp;
}

}  // namespace vorlane
