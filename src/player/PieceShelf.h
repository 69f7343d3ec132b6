#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "core/files/WorkingCopy.h"
#include "core/midi/PlayableMidi.h"

namespace vorlane {

// The pieces the player has read or been given, each kept while its file is
// still the one it was read from (as StampOf tells), so that opening the same
// file again (after the end of a piece the dialog closes and opens it) takes
// a stat instead of a read: the last one opened, and one offered for the next
// Open. Any thread.
class CPieceShelf {
  public:
    // The next Get of `file` takes `piece` while the file is the one of `stamp`.
    void Offer(std::filesystem::path file, const SWorkingCopyStamp& stamp,
               std::shared_ptr<const CPlayableMidi> piece);
    // The piece of `file` as it is now: one offered or kept for it, else read
    // and prepared now (LoadPiece), and kept. Throws CPlayerError.
    std::shared_ptr<const CPlayableMidi> Get(const std::filesystem::path& file);

  private:
    struct SKept {
        std::filesystem::path file;
        SWorkingCopyStamp stamp;
        std::shared_ptr<const CPlayableMidi> piece;
    };

    static bool Holds(const std::optional<SKept>& kept, const std::filesystem::path& file,
                      const std::optional<SWorkingCopyStamp>& stamp);

    std::mutex m_mutex;
    std::optional<SKept> m_offered;
    std::optional<SKept> m_kept;
};

}  // namespace vorlane
