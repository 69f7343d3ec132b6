#include "cli/ListRun.h"

#include <exception>
#include <ostream>
#include <string_view>

#include "cli/CommandLine.h"
#include "cli/RipFile.h"
#include "core/files/FileNames.h"
#include "core/midi/MetaText.h"
#include "core/midi/MidiFileError.h"

namespace vorlane::cli {

namespace {

// A file's name as the list prints it: escaped where it holds what could split
// a line, talk to the terminal or turn the line around, as every name
// vorlane-rip prints.
std::string PrintedName(std::string_view name) {
    return ShownName(name);
}

// A track's name as text (UTF-8, else Windows-1252 made UTF-8), escaped as a
// file's name.
std::string PrintedTrackName(std::string_view name) {
    return ShownName(MetaTextToUtf8(name));
}

// The lines of one file, or the reason it has none.
struct SListed {
    std::string lines;
    std::string error;
};

SListed ListFile(const std::filesystem::path& file) {
    const std::string& given = file.native();
    SListed listed;
    try {
        const std::vector<std::uint8_t> song = ReadSong(file);
        const CChannelSummaries summaries = SummarizeChannels(song);
        const SMelody melody = FindMelody(song);
        for (const SChannelSummary& summary : summaries) {
            if (!summary.IsEmpty()) {
                listed.lines += ListLine(given, summary, melody.RoleOf(summary.channel)) + '\n';
            }
        }
    } catch (const CMidiFileError& error) {
        listed.error = PrintedName(given) + ": " + error.what() + "; skipped";
    } catch (const std::exception& error) {  // CFileError, and what else no step expects
        listed.error = PrintedName(given) + ": " + error.what();
    }
    return listed;
}

}  // namespace

std::string ListLine(const std::string& file, const SChannelSummary& summary, EMelodyRole role) {
    const char* part = role == EMelodyRole::Melody     ? "melody"
                       : role == EMelodyRole::Doubling ? "doubling"
                                                       : "";
    return PrintedName(file) + '\t' + std::to_string(summary.channel) + '\t' +
           std::to_string(summary.notes) + '\t' + std::string(summary.instrument) + '\t' +
           PrintedTrackName(summary.trackName) + '\t' + part;
}

int RunList(const std::vector<std::filesystem::path>& files, std::ostream& out, std::ostream& err) {
    int status = kExitDone;
    for (const std::filesystem::path& file : files) {
        const SListed listed = ListFile(file);
        out << listed.lines;
        if (!listed.error.empty()) {
            // Standard output first, so that a terminal shows both in order.
            out.flush();
            err << "vorlane-rip: " << listed.error << '\n';
            status = kExitSomeFailed;
        }
    }
    out.flush();
    return status;
}

}  // namespace vorlane::cli
