/*
 * Takes one file from its plan to its named results. The song is ripped in memory, then the MIDI
 * copy and the audio are each written to a new file without a name, and names are given only after
 * both steps, if no stop came. The audio is rendered from the ripped bytes, not from the MIDI
 * result, so either can fail without the other. The failures handled here become texts in the
 * outcome, and a stop becomes its `interrupted` flag.
 */
#include "cli/FileTask.h"

#include <exception>
#include <optional>

#include "cli/RipFile.h"
#include "cli/RipReport.h"
#include "core/files/FileError.h"
#include "core/files/FileNames.h"
#include "core/files/NewFile.h"
#include "core/files/PlatformFile.h"
#include "core/midi/MidiFileError.h"
#include "synth/SynthError.h"

namespace vorlane::cli {

namespace fs = std::filesystem;

namespace {

// A new result file in the result folder, with no name until it takes it.
CNewFile NewResult(const SResultNames& names, const std::string& name) {
    std::error_code error;
    // An empty optional means failure, with the reason in `error`. It becomes a CFileError here,
    // which both callers turn into an error of the outcome.
    std::optional<CNewFile> file = CNewFile::Make(names.folder, name, error);
    if (!file) {
        throw CFileError("cannot write " + ShownName(name) + " in " + QuotedFolder(names.folder) +
                         ": " + error.message());
    }
    return std::move(*file);
}

// The ripped copy, complete but not yet under its name; nothing when a stop
// came during the write.
std::optional<CNewFile> WriteMidiResult(const SResultNames& names, const SRippedFile& ripped,
                                        const RenderStop& stop, SFileOutcome& outcome,
                                        const std::string& shown) {
    try {
        CNewFile result = NewResult(names, names.midi);
        const std::error_code error = result.Write(ripped.bytes, stop);
        // A stop is no failure: it sets the flag and adds no error text. The flag also keeps
        // ProcessFile from starting the render.
        if (error == std::errc::operation_canceled) {
            outcome.interrupted = true;
            return std::nullopt;
        }
        if (error) {
            throw CFileError("cannot write " + ShownName(names.midi) + " in " +
                             QuotedFolder(names.folder) + ": " + error.message());
        }
        return result;
    } catch (const CFileError& error) {
        outcome.errors.push_back(shown + ": " + error.what());
        return std::nullopt;
    }
}

struct SAudioResult {
    std::optional<CNewFile> file;
    double seconds = 0;
};

SAudioResult RenderAudioResult(const SResultNames& names, const SRippedFile& ripped,
                               EAudioFileType type, CWorkerRenderer& renderer,
                               const SRenderWatch& watch, SFileOutcome& outcome,
                               const std::string& shown) {
    SAudioResult audio;
    try {
        // Looked at again: a file of that name may have come since the start.
        std::error_code statError;
        // Finding the name taken now saves a whole render that could not be named. Commit still
        // handles a taken name, because a file can appear while the render runs.
        if (platform::StatNoFollow(names.folder / names.audio, statError)) {
            throw CFileError(AlreadyExists(names.folder, names.audio));
        }
        audio.file.emplace(NewResult(names, names.audio));
        // Both lambdas below hold this reference into `audio.file`, so the optional must not be
        // reset or moved from until Render has returned.
        CNewFile& file = *audio.file;
        const SRenderTarget target(file.WritablePath(), (names.folder / names.audio).native(),
                                   [&file] { return file.WhyWritesFail(); });
        // What the renderer has written goes out to the disk as it grows, so the
        // flush before the name is short, also when a stop comes then.
        const RenderProgress progress = [&](double rendered, double length) {
            // Thrown rather than returned as false, since false asks for a stop and would make a
            // disk error look like an interruption.
            if (auto error = file.FlushAsItGrows()) {
                throw CFileError("cannot write " + ShownName(names.audio) + " in " +
                                 QuotedFolder(names.folder) + ": " + error.message());
            }
            // Without a progress function the render simply goes on.
            return !watch.progress || watch.progress(rendered, length);
        };
        const SRendered rendered =
            renderer.Get().Render(ripped.bytes, target, type, progress, watch.stop);
        audio.seconds = rendered.seconds;
        // Plain assignment loses nothing, as ProcessFile calls this only while the flag is false.
        // An incomplete file stays in `audio`, but ProcessFile returns before naming it.
        outcome.interrupted = !rendered.complete;
    } catch (const CFileError& error) {
        outcome.errors.push_back(shown + ": " + error.what());
        audio.file.reset();
    } catch (const std::exception& error) {  // CMidiFileError, CSynthError
        outcome.errors.push_back(shown + ": cannot render " + ShownName(names.audio) + ": " +
                                 error.what());
        // Dropping the file here keeps ProcessFile from giving a name to a broken render.
        audio.file.reset();
    }
    return audio;
}

// Gives a complete result its name; true when it took it.
bool Commit(CNewFile& result, const SResultNames& names, SFileOutcome& outcome,
            const std::string& shown) {
    const std::string name = result.FinalPath().filename().native();
    const std::error_code error = result.TakeName();
    if (error == std::errc::file_exists) {
        outcome.errors.push_back(shown + ": " + AlreadyExists(names.folder, name));
    } else if (error) {
        outcome.errors.push_back(shown + ": cannot name the result " + ShownName(name) + " in " +
                                 QuotedFolder(names.folder) + ": " + error.message());
    }
    return !error;
}

}  // namespace

// There are three cases: a renderer already made is returned, a remembered failure is thrown again
// with the same text, and otherwise one is made now. Only a CSynthError is remembered; after any
// other exception the next call tries again. The reference is valid as long as this object lives.
CFileRenderer& CWorkerRenderer::Get() {
    if (!m_renderer) {
        if (!m_failure.empty()) {
            throw CSynthError(m_failure);
        }
        try {
            m_renderer = std::make_unique<CFileRenderer>();
        } catch (const CSynthError& error) {
            m_failure = error.what();
            throw;
        }
    }
    return *m_renderer;
}

SFileOutcome ProcessFile(const SFilePlan& plan, const SRipSettings& settings,
                         CWorkerRenderer& renderer, const SRenderWatch& watch) {
    SFileOutcome outcome;
    const std::string shown = ShownName(plan.file);
    SRippedFile ripped;
    try {
        ripped = RipFile(plan.file, settings.channels, settings.melody);
    } catch (const CFileError& error) {
        // A file that cannot be ripped ends here, before any result file has been made.
        outcome.errors.push_back(shown + ": " + error.what());
        return outcome;
    } catch (const CMidiFileError& error) {
        outcome.errors.push_back(shown + ": " + error.what() + "; skipped");
        return outcome;
    } catch (const CNoMelodyError& error) {
        outcome.errors.push_back(shown + ": " + error.what() + "; skipped");
        return outcome;
    }
    const SResultNames& names = plan.names;
    std::optional<CNewFile> midi =
        plan.makeMidi ? WriteMidiResult(names, ripped, watch.stop, outcome, shown) : std::nullopt;
    // `settings.render` is read only when the plan asks for audio, so a plan with `makeAudio` set
    // needs settings that hold a type.
    SAudioResult audio =
        plan.makeAudio && !outcome.interrupted
            ? RenderAudioResult(names, ripped, *settings.render, renderer, watch, outcome, shown)
            : SAudioResult{};
    // This is the last look at a stop; one that comes later does not hold back the names. A MIDI
    // copy already complete is given up too.
    if (outcome.interrupted) {
        return outcome;  // both new files go with their objects, never named
    }
    std::vector<std::string> results;
    // Each result takes its name on its own. If the MIDI copy gets its name and the audio's is
    // taken, the outcome has both a done line listing the copy and an error.
    if (midi && Commit(*midi, names, outcome, shown)) {
        results.push_back(ShownName(midi->FinalPath()));
    }
    if (audio.file && Commit(*audio.file, names, outcome, shown)) {
        results.push_back(ShownName(audio.file->FinalPath()) + " (" + DurationText(audio.seconds) +
                          ")");
    }
    if (!results.empty()) {
        outcome.done = DoneLine(
            shown, results,
            settings.melody ? MelodySilencedText(ripped.rip, ripped.melody, settings.channels)
                            : SilencedText(ripped.rip, settings.channels));
    }
    return outcome;
}

SFileOutcome ProcessFile(const fs::path& file, const SRipSettings& settings,
                         CWorkerRenderer& renderer, const RenderProgress& progress) {
    // One file goes in, so the first plan is the one for it; it is copied out before the temporary
    // result goes away.
    const SFilePlan plan = PlanRun({file}, settings).front();
    SFileOutcome outcome;
    if (plan.HasWork()) {
        // The stop function is left empty, so only `progress` can end this render early.
        outcome = ProcessFile(plan, settings, renderer, {progress, {}});
    }
    // A plan can hold refusals and still have work, so they are put ahead of the errors from that
    // work.
    outcome.errors.insert(outcome.errors.begin(), plan.refusals.begin(), plan.refusals.end());
    return outcome;
}

}  // namespace vorlane::cli
