/*
 * Turns the arguments of vorlane-rip into SRipOptions, or into an exit code alone when there is
 * nothing to run. ParseCommandLine has DescribeOptions bind the fields of an SRawOptions to CLI11
 * options; parsing checks the texts and fills those fields, and ToOptions then converts them. The
 * conversion does no checking of its own: it relies on kChannel and the list of formats having
 * refused what it could not read. Help, version and usage errors all leave the parser as a
 * CLI::ParseError and share one way out.
 */
#include "cli/CommandLine.h"

#include <CLI/CLI.hpp>

#include <ostream>
#include <string>
#include <thread>

namespace vorlane::cli {

namespace {

// Printed as it stands by CHelpFormatter, not built from the declared options: an option added in
// DescribeOptions has to be added here by hand.
constexpr const char* kUsage =
    "Usage: vorlane-rip [--channel N|melody]... [--output-dir DIR] [--render[=wav|flac|ogg]] "
    "[--jobs N] [--quiet] FILE...\n"
    "  or:  vorlane-rip --list FILE...\n";
// Shared by kChannel and ToOptions, so that the word the check lets through is the word the
// conversion recognises; otherwise it would reach std::stoi, which throws on it.
constexpr const char* kMelody = "melody";
// For the help text only; parsing goes by the declaration in DescribeOptions. A new format has to
// be added here, in kUsage, in the IsMember list and in AudioFileType.
constexpr const char* kRenderName = "--render[=wav|flac|ogg]";

constexpr const char* kDescription =
    "Silences MIDI channels in Standard MIDI Files, byte for byte, as Vorlane's Rip\n"
    "Melody does (channel 9 unless told otherwise), or each file's own melody, and\n"
    "render the result as audio to play along with. With --list, it rips nothing and\n"
    "says what each channel plays and which carries the melody.\n";

// The default channel and the exit statuses are written out in this text, while the code takes
// them from kMelodyChannel, kExitDone and kExitUsage: a change to one needs a change to the other.
constexpr const char* kFooter =
    "For each FILE the ripped copy is written as NAME_01.EXT (\"_01\" before the last\n"
    "dot of its name), beside FILE or in DIR. Each note-on of a silenced channel\n"
    "becomes a note-off, with or without running status; no other byte changes and\n"
    "the length stays. FILE itself is only read, no existing file is ever replaced,\n"
    "and a result has no name until it is complete, so nothing partial is left, not\n"
    "even when interrupted or killed. Every result name is checked before any work:\n"
    "one that exists, or that two results would share, is said at once. A file that\n"
    "is not a Standard MIDI File is reported and skipped; the others go on. A FILE\n"
    "that is no file in a folder (a named pipe, /dev/stdin) needs --output-dir.\n"
    "\n"
    "With --channel melody, each file's own melody is silenced: the channel that\n"
    "carries it, found from what the channels play (how much of the song, how often\n"
    "the highest note, one note at a time by steps rather than a pattern, drums\n"
    "never), their names and lyrics, and the channels that double it (its notes at\n"
    "the same times, on its keys or octaves apart), so that the backing track does\n"
    "not still sing it. The line says which: \"song.mid -> song_01.mid: 312 notes\n"
    "silenced on channel 4 (melody), 120 on channel 6 (doubling)\". A file where no\n"
    "channel carries a melody (drums and accompaniment only) is reported (\"no\n"
    "channel carries a melody\") and gets no result. Numbered channels are\n"
    "silenced besides: --channel melody --channel 10.\n"
    "One line per file done goes to standard output, errors to standard error;\n"
    "names with control characters or bytes that are not UTF-8 are shown quoted,\n"
    "with C escapes. Standard output that cannot be written is an error.\n"
    "\n"
    "With --list, standard output gets one line for each channel that plays notes,\n"
    "file by file in channel order, its fields separated by tabs: FILE, the channel\n"
    "(1 to 16), the number of notes it plays, its General MIDI instrument at its\n"
    "first note (\"Drums\" on channel 10), the name of the track of that note\n"
    "(empty when the track has none), and \"melody\" on the line of the channel that\n"
    "carries the melody, \"doubling\" on the lines of those that double it, empty on\n"
    "the others: what --channel melody would silence.\n"
    "\n"
    "Exit status:\n"
    "  0  every file was done\n"
    "  1  at least one file failed; each failure was reported\n"
    "  2  the command line is wrong\n"
    "\n"
    "Examples:\n"
    "  vorlane-rip songs/*.mid\n"
    "      silence channel 9 in every song of the folder, results beside them\n"
    "  vorlane-rip --channel 4 --render --output-dir practice song.mid\n"
    "      silence channel 4, and write practice/song_01.mid and practice/song_01.wav\n"
    "  vorlane-rip --channel melody songs/*.mid\n"
    "      silence the melody of every song, wherever each keeps it\n"
    "  vorlane-rip --list song.mid\n"
    "      see which channel plays the melody, to silence it with --channel\n";

// The usage line in the command's own words, and a readable name for the
// render option, which CLI11 would print as "--render{wav} :{wav,flac,ogg}".
class CHelpFormatter : public CLI::Formatter {
  public:
    std::string make_usage(const CLI::App*, std::string) const override { return kUsage; }
    std::string make_option_name(const CLI::Option* option, bool positional) const override {
        return option->check_name("--render")
                   ? kRenderName
                   : CLI::Formatter::make_option_name(option, positional);
    }
    // Nothing after a flag's name, where CLI11 would list the options it excludes.
    std::string make_option_opts(const CLI::Option* option) const override {
        // A least count of 0 values marks a flag, such as --quiet or --list. Options that take a
        // value still get their option_text, such as DIR, from the base class.
        return option->check_name("--render") || option->get_expected_min() == 0
                   ? std::string()
                   : CLI::Formatter::make_option_opts(option);
    }
};

// Numbers as a person writes them: "010" is ten to a musician, not eight, and
// "0x0A" no channel at all. CLI11 would read both the C way; these never reach it.
std::string NotDecimal(const std::string& text) {
    // Only digits pass, so signs, spaces and an empty text are refused: "-1" already fails at its
    // first character.
    const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    // The length test lets a lone "0" through, so a caller for whom zero makes no sense has to
    // refuse it by range, as kChannel and --jobs do.
    if (!digits || (text.size() > 1 && text.front() == '0')) {
        return "a plain decimal number is wanted, without leading zeros: " + text;
    }
    // To CLI11 an empty message from a validator means that the text is accepted.
    return {};
}

const CLI::Validator kDecimal([](std::string& text) { return NotDecimal(text); }, "", "DECIMAL");

// A channel: 1 to 16 in decimal, or "melody" for each file's own.
const CLI::Validator kChannel(
    [](std::string& text) -> std::string {
        // The match is exact: "Melody" falls through to the number check and is refused there.
        if (text == kMelody) {
            return {};
        }
        if (std::string wrong = NotDecimal(text); !wrong.empty()) {
            return wrong + " (or melody)";
        }
        // The length is tested first because std::stoi throws on a number too large for int. "100"
        // is refused by its length, "17" and "0" by their value, and "16" passes.
        const bool inRange = text.size() <= 2 && std::stoi(text) >= 1 && std::stoi(text) <= 16;
        return inRange ? std::string() : "a channel is 1 to 16, or melody: " + text;
    },
    "", "CHANNEL");

// hardware_concurrency may return 0 when the number of cores cannot be told; one job is then the
// least that still gets work done.
unsigned DefaultJobs() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : cores;
}

// Any name but "flac" and "ogg" gives Wav. That covers just "wav" here, since the IsMember check
// on --render has refused other names before this is called.
EAudioFileType AudioFileType(const std::string& name) {
    if (name == "flac") {
        return EAudioFileType::Flac;
    }
    return name == "ogg" ? EAudioFileType::Ogg : EAudioFileType::Wav;
}

// The values as typed, before conversion. CLI11 writes a field only when its option is given, so
// the initial values here are the defaults, and --jobs falls back to the number of cores.
struct SRawOptions {
    std::vector<std::string> files;
    std::vector<std::string> channels;  // numbers, or "melody"
    std::string outputFolder;
    std::string render;
    unsigned jobs = DefaultJobs();
    bool quiet = false;
    bool list = false;
};

// The options keep references to the fields of raw, which therefore has to stay alive and in place
// until parsing is over.
void DescribeOptions(CLI::App& app, SRawOptions& raw) {
    app.formatter(std::make_shared<CHelpFormatter>());
    app.set_help_flag("-h,--help", "Print this help and exit");
    app.set_version_flag("--version", "vorlane-rip " VORLANE_VERSION, "Print the version and exit");
    app.add_option("--channel", raw.channels,
                   "Silence channel N, 1 to 16 as musicians number them (note-on status\n"
                   "0x90 + N - 1), or with \"melody\" each file's melody and the channels\n"
                   "that double it (see below); may be given more than once; default 9")
        ->check(kChannel)
        ->allow_extra_args(false)  // one N each time: "--channel 9 song.mid" is a song
        ->option_text("N|melody");
    // The folder has to exist already: it is not created, and a wrong name ends the parsing before
    // any FILE is touched.
    app.add_option("--output-dir", raw.outputFolder,
                   "Write the results into the folder DIR instead of beside each FILE")
        ->check(CLI::ExistingDirectory)
        ->option_text("DIR");
    // A flag, so that "--render song.mid" never takes the song for a format.
    app.add_flag("--render{wav}", raw.render,
                 "Also render the ripped copy as NAME_01.wav (or .flac, .ogg) with the\n"
                 "desktop's General MIDI SoundFont, ringing out to the end")
        ->check(CLI::IsMember({"wav", "flac", "ogg"}));
    // The decimal check comes before the range, which would read "010" the C way, as 8. A "0"
    // passes the first check and is refused by the second.
    app.add_option("--jobs", raw.jobs, "Render N files at once; default: the number of cores")
        ->check(kDecimal)
        ->check(CLI::Range(1U, 1024U))
        ->option_text("N");
    app.add_flag("-q,--quiet", raw.quiet, "Print only the errors");
    // excludes looks the other options up by name at once and throws if one is not declared yet,
    // so --list has to come after them.
    app.add_flag("--list", raw.list,
                 "Rip nothing: print what each channel of each FILE plays, one line a\n"
                 "channel (see below)")
        ->excludes("--channel", "--output-dir", "--render", "--jobs", "--quiet");
    app.add_option("FILE", raw.files, "Standard MIDI Files, only ever read")
        ->required()
        ->option_text("...");
}

SRipOptions ToOptions(const SRawOptions& raw, bool render) {
    SRipOptions options;
    options.files.assign(raw.files.begin(), raw.files.end());
    for (const std::string& channel : raw.channels) {
        // The melody is only noted here, since its channel differs from file to file. Numbered
        // channels add to it: "melody" and "10" together set the flag and index 9.
        if (channel == kMelody) {
            options.melody = true;
        } else {
            // Channels count from 1 and indexes from 0, so "4" sets index 3. The check has left 1
            // to 16, which keeps the index within 0 to 15.
            options.channels.set(static_cast<std::size_t>(std::stoi(channel) - 1));
        }
    }
    // The default applies only when no --channel was given at all: with "melody" alone, no
    // numbered channel is silenced besides.
    if (raw.channels.empty()) {
        options.channels.set(kMelodyChannel - 1);
    }
    if (!raw.outputFolder.empty()) {
        options.outputFolder = raw.outputFolder;
    }
    // Set only on request, so that a plain rip differs from one with --render, whose format is
    // "wav" when none is named.
    if (render) {
        options.render = AudioFileType(raw.render);
    }
    options.jobs = raw.jobs;
    options.quiet = raw.quiet;
    options.list = raw.list;
    return options;
}

}  // namespace

SCommandLine ParseCommandLine(int argc, const char* const* argv, std::ostream& out,
                              std::ostream& err) {
    CLI::App app(kDescription, "vorlane-rip");
    app.footer(kFooter);
    SRawOptions raw;
    DescribeOptions(app, raw);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // For help and version CLI11 throws too, but with the code Success and the text on out;
        // real errors go to err. Its other codes are all turned into kExitUsage, so that callers
        // see the statuses the help promises.
        const int status = app.exit(error, out, err);
        return {std::nullopt,
                status == static_cast<int>(CLI::ExitCodes::Success) ? kExitDone : kExitUsage};
    }
    // The count tells whether --render was given at all, whatever its format.
    return {ToOptions(raw, app.count("--render") > 0), kExitDone};
}

}  // namespace vorlane::cli
