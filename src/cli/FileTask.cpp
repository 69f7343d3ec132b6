#include "cli/FileTask.h"

#include <exception>

#include "cli/ResultFile.h"
#include "cli/RipFile.h"
#include "cli/RipReport.h"
#include "core/files/WorkingCopy.h"
#include "core/midi/MidiFileError.h"
#include "player/PlayerError.h"

namespace vorlane::cli {

namespace fs = std::filesystem;

namespace {

// The ripped copy in its hidden file, complete but not yet under its name.
std::optional<CResultFile> WriteMidiResult(const SResultNames& names, const SRippedFile& ripped,
                                           SFileOutcome& outcome, const std::string& shown) {
    try {
        std::optional<CResultFile> result(std::in_place, names.folder, names.midi);
        result->Write(ripped.bytes);
        result->Close();
        return result;
    } catch (const CFileError& error) {
        outcome.errors.push_back(shown + ": " + error.what());
        return std::nullopt;
    }
}

struct SAudioResult {
    std::optional<CResultFile> file;
    double seconds = 0;
};

SAudioResult RenderAudioResult(const SResultNames& names, const SRippedFile& ripped,
                               EAudioFileType type, CWorkerRenderer& renderer,
                               const RenderProgress& progress, SFileOutcome& outcome,
                               const std::string& shown) {
    SAudioResult audio;
    try {
        // Refused before the render rather than after it, to spare the wait.
        CResultFile::RefuseExisting(names.folder, names.audio);
        audio.file.emplace(names.folder, names.audio);
        audio.file->Close();  // the renderer writes it by name
        const SRendered rendered =
            renderer.Get().Render(ripped.bytes, audio.file->PartPath(), type, progress);
        audio.seconds = rendered.seconds;
        outcome.interrupted = !rendered.complete;
    } catch (const CFileError& error) {
        outcome.errors.push_back(shown + ": " + error.what());
        audio.file.reset();
    } catch (const std::exception& error) {  // CMidiFileError, CPlayerError
        outcome.errors.push_back(shown + ": cannot render " + names.audio + ": " + error.what());
        audio.file.reset();
    }
    return audio;
}

// Gives a complete result its name; true when it took it.
bool Commit(CResultFile& result, SFileOutcome& outcome, const std::string& shown) {
    try {
        result.Commit();
        return true;
    } catch (const CFileError& error) {
        outcome.errors.push_back(shown + ": " + error.what());
        return false;
    }
}

}  // namespace

CFileRenderer& CWorkerRenderer::Get() {
    if (!m_renderer) {
        if (!m_failure.empty()) {
            throw CPlayerError(m_failure);
        }
        try {
            m_renderer = std::make_unique<CFileRenderer>();
        } catch (const CPlayerError& error) {
            m_failure = error.what();
            throw;
        }
    }
    return *m_renderer;
}

SFileOutcome ProcessFile(const fs::path& file, const SRipSettings& settings,
                         CWorkerRenderer& renderer, const RenderProgress& progress) {
    SFileOutcome outcome;
    const std::string shown = file.string();
    SRippedFile ripped;
    try {
        ripped = RipFile(file, settings.channels);
    } catch (const CFileError& error) {
        outcome.errors.push_back(shown + ": " + error.what());
        return outcome;
    } catch (const CMidiFileError& error) {
        outcome.errors.push_back(shown + ": " + error.what() + "; skipped");
        return outcome;
    }
    const SResultNames names = ResultNamesFor(file, settings.outputFolder, settings.render);
    std::optional<CResultFile> midi = WriteMidiResult(names, ripped, outcome, shown);
    SAudioResult audio = settings.render ? RenderAudioResult(names, ripped, *settings.render,
                                                             renderer, progress, outcome, shown)
                                         : SAudioResult{};
    if (outcome.interrupted) {
        return outcome;  // both hidden files go with their objects
    }
    std::vector<std::string> results;
    if (midi && Commit(*midi, outcome, shown)) {
        results.push_back(midi->ResultPath().string());
    }
    if (audio.file && Commit(*audio.file, outcome, shown)) {
        results.push_back(audio.file->ResultPath().string() + " (" + DurationText(audio.seconds) +
                          ")");
    }
    if (!results.empty()) {
        outcome.done = DoneLine(shown, results, SilencedText(ripped.rip, settings.channels));
    }
    return outcome;
}

}  // namespace vorlane::cli
