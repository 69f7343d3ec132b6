// The melody finder on labelled songs beside three simple guesses (the highest
// mean pitch, the most notes, the skyline), each with the songs' names and
// texts and without any; then the finder's time beside the channel summary's
// on a 20 MB song and on a song of ordinary size.
// Usage: bench_melody [--verbose] [--development] [folder of the shared MIDI files]
// --verbose shows the evidence of each wrong answer; --development measures
// the songs the finder is tuned on alone, leaving the held-out ones unseen.
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "MelodyGuesses.h"
#include "core/midi/ChannelSummary.h"
#include "core/midi/MelodyEvidence.h"
#include "core/midi/MelodyFinder.h"
#include "core/midi/MelodyScore.h"
#include "songs/Arrangements.h"

namespace {

namespace fs = std::filesystem;
using namespace vorlane;
namespace songs = vorlane::test::songs;
using Bytes = std::vector<std::uint8_t>;

struct SLabelled {
    std::string id;
    Bytes bytes;
    std::vector<int> carriers;  // the melody and its doublings; empty: none
};

constexpr std::array<const char*, 5> kAnswerers = {"finder", "mean pitch", "most notes", "skyline",
                                                   "+doublings"};

bool IsRight(int answer, const std::vector<int>& carriers) {
    if (carriers.empty()) {
        return answer == 0;
    }
    return std::find(carriers.begin(), carriers.end(), answer) != carriers.end();
}

// The finder's melody, then the three guesses'.
std::array<int, 4> Answers(const Bytes& bytes, CChannelSet& silenced) {
    const SSongNotes song = ReadSongNotes(bytes, kWholeSong);
    const SMelody melody = FindMelody(bytes);
    silenced = melody.Channels();
    return {melody.channel, bench::Guess(song, bench::EGuess::HighestMeanPitch),
            bench::Guess(song, bench::EGuess::MostNotes),
            bench::Guess(song, bench::EGuess::Skyline)};
}

CChannelSet SetOf(const std::vector<int>& channels) {
    CChannelSet set;
    for (const int channel : channels) {
        set.set(static_cast<std::size_t>(channel - 1));
    }
    return set;
}

std::string Carried(const std::vector<int>& carriers) {
    std::string text;
    for (const int channel : carriers) {
        text += (text.empty() ? "" : ",") + std::to_string(channel);
    }
    return text.empty() ? "none" : text;
}

void ShowEvidence(const Bytes& bytes) {
    const SSongNotes song = ReadSongNotes(bytes);
    for (const SChannelEvidence& each : GatherEvidence(song)) {
        if (each.IsEmpty()) {
            continue;
        }
        std::printf(
            "      ch%-2d %s score %6.2f  notes %5zu prog %3d name %d pres %.2f top %.2f bot %.2f "
            "mono %.2f key %5.1f step %.2f rep %.2f leap %.2f per %.2f zz %.2f even %.2f beats "
            "%.2f keys %2zu lyr %.2f/%zu\n",
            each.channel, each.drums ? "drums" : "     ", each.drums ? 0.0 : MelodyScore(each),
            each.notes, each.program, static_cast<int>(each.name), each.presence, each.top,
            each.bottom, each.line.monophony, each.line.meanKey, each.line.steps, each.line.repeats,
            each.line.leaps, each.line.periodicity, each.line.zigzag, each.line.evenness,
            each.line.meanBeats, each.line.distinctKeys, each.line.lyricsOnOnsets,
            each.lyricsBeside);
    }
}

// Right answers of each answerer over the songs, with or without their texts;
// last, the finder's melody with exactly the doublings labelled.
std::array<int, 5> Tally(const std::vector<SLabelled>& songs, bool names, bool verbose) {
    std::array<int, 5> right{};
    for (const SLabelled& song : songs) {
        const Bytes bytes = names ? song.bytes : songs::WithoutTexts(song.bytes);
        CChannelSet silenced;
        const std::array<int, 4> answers = Answers(bytes, silenced);
        for (std::size_t each = 0; each < answers.size(); ++each) {
            right[each] += IsRight(answers[each], song.carriers) ? 1 : 0;
        }
        const bool whole = IsRight(answers[0], song.carriers) && silenced == SetOf(song.carriers);
        right[4] += whole ? 1 : 0;
        if (verbose && IsRight(answers[0], song.carriers) && !whole) {
            std::printf("  doublings%s: %s: %s, silenced %s\n", names ? "" : " (no names)",
                        song.id.c_str(), Carried(song.carriers).c_str(),
                        silenced.to_string().c_str());
        }
        if (verbose && !IsRight(answers[0], song.carriers)) {
            std::printf("  wrong%s: %s: %s, found %d\n", names ? "" : " (no names)",
                        song.id.c_str(), Carried(song.carriers).c_str(), answers[0]);
            ShowEvidence(bytes);
        }
    }
    return right;
}

std::vector<SLabelled> Labelled(songs::ESongSet set) {
    std::vector<SLabelled> labelled;
    for (const songs::SSong& song : songs::LabelledSongs(set)) {
        std::vector<int> carriers;
        if (song.melody != 0) {
            carriers.push_back(song.melody);
            carriers.insert(carriers.end(), song.doublings.begin(), song.doublings.end());
        }
        labelled.push_back({song.id, songs::SongBytes(song), carriers});
    }
    return labelled;
}

Bytes ReadBytes(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// The shared songs of the label table found in `folder`.
std::vector<SLabelled> RealSongs(const fs::path& table, const fs::path& folder) {
    std::vector<SLabelled> songs;
    std::ifstream lines(table);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line.front() == '#') {
            continue;
        }
        std::istringstream fields(line);
        std::string name;
        std::string channels;
        std::getline(fields, name, '\t');
        std::getline(fields, channels, '\t');
        SLabelled song{name, ReadBytes(folder / name), {}};
        std::istringstream numbers(channels == "none" ? "" : channels);
        for (std::string number; std::getline(numbers, number, ',');) {
            song.carriers.push_back(std::stoi(number));
        }
        if (!song.bytes.empty()) {
            songs.push_back(std::move(song));
        }
    }
    return songs;
}

void ReportAccuracy(const char* set, const std::vector<SLabelled>& songs, bool verbose) {
    for (const bool names : {true, false}) {
        const std::array<int, 5> right = Tally(songs, names, verbose);
        std::printf("%-10s %-13s %5zu", set, names ? "with names" : "without names", songs.size());
        for (const int each : right) {
            std::printf(" %10d", each);
        }
        std::printf("\n");
    }
}

// A song of about `size` bytes: an arranged song played over and over.
Bytes LongSong(std::size_t size) {
    songs::SSong song = songs::ComposedSong("pop", 3);
    const Bytes once = songs::SongBytes(song);
    const std::size_t times = size / once.size() + 1;
    std::uint32_t length = 0;
    for (const songs::SPart& part : song.parts) {
        for (const songs::SPlayed& note : part.notes) {
            length = std::max(length, note.tick + note.length);
        }
    }
    for (songs::SPart& part : song.parts) {
        const songs::CNotes one = part.notes;
        for (std::size_t time = 1; time < times; ++time) {
            for (songs::SPlayed note : one) {
                note.tick += static_cast<std::uint32_t>(time) * length;
                part.notes.push_back(note);
            }
        }
    }
    return songs::SongBytes(song);
}

// The finder as the dialog and --list call it, beside the summary, each the
// median of `runs` runs taken in turns; then the finder's parts, and the
// finder made to read every note, to show what the bound on reading saves.
void ReportTime(const char* what, const Bytes& bytes, int runs) {
    std::vector<double> summaries;
    std::vector<double> finds;
    std::vector<double> reads;
    std::vector<double> wholes;
    int sink = 0;
    for (int run = 0; run < runs; ++run) {
        summaries.push_back(
            bench::MedianSeconds(1, [&] { sink += SummarizeChannels(bytes)[0].channel; }));
        finds.push_back(bench::MedianSeconds(1, [&] { sink += FindMelody(bytes).channel; }));
        reads.push_back(
            bench::MedianSeconds(1, [&] { sink += ReadSongNotes(bytes).IsWhole() ? 1 : 0; }));
        wholes.push_back(bench::MedianSeconds(
            1, [&] { sink += FindMelody(ReadSongNotes(bytes, kWholeSong)).channel; }));
    }
    const double summary = bench::Median(summaries);
    const double find = bench::Median(finds);
    const double whole = bench::Median(wholes);
    const bool inPart = !ReadSongNotes(bytes).IsWhole();
    std::printf(
        "%s, %.2f MB%s:\n  summary %.3f ms; finder %.3f ms, ratio %.3f (reading its notes "
        "%.3f ms); the finder reading every note %.3f ms, ratio %.2f%s\n",
        what, static_cast<double>(bytes.size()) / 1e6,
        inPart ? ", its notes read in part (the first 512 KiB of track bytes)" : "", summary * 1e3,
        find * 1e3, find / summary, bench::Median(reads) * 1e3, whole * 1e3, whole / summary,
        sink == 0 ? " " : "");
}

}  // namespace

int main(int argc, char* argv[]) try {
    bool verbose = false;
    bool developing = false;  // the development set alone: no held-out song is looked at
    fs::path shared;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        if (argument == "--verbose") {
            verbose = true;
        } else if (argument == "--development") {
            developing = true;
        } else {
            shared = argument;
        }
    }
    std::printf("%-10s %-13s %5s %10s %10s %10s %10s %10s\n", "set", "", "songs", kAnswerers[0],
                kAnswerers[1], kAnswerers[2], kAnswerers[3], kAnswerers[4]);
    ReportAccuracy("dev", Labelled(songs::ESongSet::Development), verbose);
    if (!shared.empty()) {
        const fs::path table = fs::path(VORLANE_BENCH_SOURCE) / "melody_labels.tsv";
        ReportAccuracy("real", RealSongs(table, shared), verbose);
    } else {
        std::printf("(no folder of shared MIDI files given: the real songs are left out)\n");
    }
    if (!developing) {
        ReportAccuracy("held-out", Labelled(songs::ESongSet::HeldOut), verbose);
        ReportAccuracy("held-out 2", Labelled(songs::ESongSet::HeldOutLater), verbose);
        ReportAccuracy("held-out 3", Labelled(songs::ESongSet::HeldOutLast), verbose);
    }
    ReportTime("a 20 MB song", LongSong(20'000'000), 7);
    ReportTime("a song of ordinary size", songs::SongBytes(songs::ComposedSong("pop", 3)), 301);
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "bench_melody: %s\n", error.what());
    return 1;
}
