/*
 * Ties the working copy to its song by a stamp, handed down with the path to each rip and save.
 * Choose clears it, Adopt takes it from a load that copied, a successful Rip renews it and a
 * successful Save clears it.
 */
#include "core/song/Song.h"

#include "core/files/FileNames.h"
#include "core/song/SongLoad.h"

namespace vorlane {

void CSong::Choose(const std::filesystem::path& chosen) {
    // Made absolute before it is split: a bare "a.mid" has an empty parent path.
    const std::filesystem::path full = std::filesystem::absolute(chosen).lexically_normal();
    m_workingFolder = full.parent_path();
    m_chosenName = full.filename().native();
    m_workingCopy.reset();
}

void CSong::Adopt(const SLoadedSong& loaded) {
    m_workingCopy = loaded.IsCopied() ? std::optional(loaded.stamp) : std::nullopt;
}

std::filesystem::path CSong::WorkingCopyPath() const {
    return m_workingFolder / std::string(kWorkingCopyName);
}

SRipOutcome CSong::Rip(int channel) {
    SRipOutcome outcome = RipWorkingCopy(WorkingCopyPath(), m_workingCopy, channel);
    if (outcome.result == ERipResult::Ripped) {
        m_workingCopy = outcome.stamp;
    }
    return outcome;
}

ESaveResult CSong::Save() {
    const ESaveResult result =
        SaveWorkingCopy(WorkingCopyPath(), m_workingFolder / ResultName(), m_workingCopy);
    if (result == ESaveResult::Saved) {
        m_workingCopy.reset();  // saved away: temp_midi.mid is no longer this window's
    }
    return result;
}

std::string CSong::AboutChosenFile(std::string said) const {
    const std::string workingCopy = Quoted(WorkingCopyPath());
    const std::string chosen = Quoted(ChosenPath());
    // The search resumes behind the inserted name: when the chosen file is the working copy
    // itself, both names are equal and resuming at the match would never end.
    for (std::size_t at = said.find(workingCopy); at != std::string::npos;
         at = said.find(workingCopy, at + chosen.size())) {
        said.replace(at, workingCopy.size(), chosen);
    }
    return said;
}

}  // namespace vorlane
