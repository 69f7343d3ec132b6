#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/files/WorkingCopy.h"

namespace vorlane {

struct SLoadedSong;

// The song a window works on: the file chosen, its folder (the working
// folder, where every file of the song lies), and the working copy beside it
// as this window's last Load or Rip left it. Rip and Save act only on that
// working copy: one that another window or program has put in its place since
// is never ripped or saved as this song's. Names are bytes, as the system
// keeps them.
class CSong {
  public:
    // The file the person chose: its folder becomes the working folder. The
    // working copy of the song before is no longer this window's.
    void Choose(const std::filesystem::path& chosen);
    // Load's copy has been made (see LoadSong): the working copy is this window's.
    void Adopt(const SLoadedSong& loaded);
    // The working copy is this window's no longer (saved away, replaced).
    void Forget() { m_workingCopy.reset(); }

    const std::filesystem::path& WorkingFolder() const { return m_workingFolder; }
    const std::string& ChosenName() const { return m_chosenName; }
    std::filesystem::path ChosenPath() const { return m_workingFolder / m_chosenName; }
    std::filesystem::path WorkingCopyPath() const;
    // The name the ripped working copy is saved under, beside the chosen file.
    std::string ResultName() const { return vorlane::ResultName(m_chosenName); }

    // Silences `channel` (1 to 16) in the working copy, if it is still this
    // window's. Throws CFileError on a read or write error.
    SRipOutcome Rip(int channel);
    // Gives the working copy the result name, if it is still this window's;
    // it is then this window's no longer. Throws CFileError naming the file
    // when the result name is taken or the copy cannot be moved.
    ESaveResult Save();

    // What the player says of the working copy, about the file the person
    // chose: the player reads the copy, the person knows the chosen file.
    std::string AboutChosenFile(std::string said) const;

  private:
    std::filesystem::path m_workingFolder;
    std::string m_chosenName;
    std::optional<SWorkingCopyStamp> m_workingCopy;
};

}  // namespace vorlane
