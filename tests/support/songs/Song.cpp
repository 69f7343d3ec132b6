/*
 * Writes a song as the bytes of a MIDI file, and strips the texts from such a file. SongBytes has
 * the song and then each part turned into a list of events at arranging ticks; AppendTrack sorts
 * the list, scales it to the song's resolution and appends it as one track. Lists need not be
 * built in time order, but events of equal tick and rank keep the order they were added in.
 * WithoutTexts works from bytes alone, rebuilding each track from the events it reads.
 */
#include "songs/Song.h"

#include <algorithm>
#include <span>

#include "core/midi/SmfReader.h"
#include "core/midi/SmfWriter.h"

namespace vorlane::test::songs {

namespace {

using CBytes = std::vector<std::uint8_t>;

// An event of a track before it is written: its tick, what comes first at
// the same tick, and its bytes from the status on.
struct SEvent {
    std::uint32_t tick = 0;
    int order = 0;  // settings, then note-offs, then note-ons
    // Must not be empty, as AppendTrack takes the first byte for the status.
    CBytes body;
};

std::uint8_t Byte(int value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}

CBytes Meta(std::uint8_t type, const std::string& text) {
    CBytes body = {0xFF, type};
    smf::AppendNumber(body, static_cast<std::uint32_t>(text.size()));
    body.insert(body.end(), text.begin(), text.end());
    return body;
}

std::vector<SEvent> Settings(const SPart& part) {
    const std::uint8_t channel = Byte(part.channel - 1);
    std::vector<SEvent> events;
    if (!part.name.empty()) {
        events.push_back({0, 0, Meta(0x03, part.name)});
    }
    if (!part.instrumentName.empty()) {
        events.push_back({0, 0, Meta(0x04, part.instrumentName)});
    }
    if (part.gsDrumPart) {
        // Channel 10 takes block 0 and the others close up around it: 9 stays 9, 11 becomes 10, 16
        // becomes 15.
        const int block = part.channel == 10  ? 0
                          : part.channel < 10 ? part.channel
                                              : part.channel - 1;
        // The checksum brings the address, the data and itself to a multiple of 128: for channel
        // 10, 64 + 16 + 21 + 2 is 103, so it is 25. The outer remainder turns 128 into 0.
        const int sum = (128 - (0x40 + (0x10 | block) + 0x15 + 0x02) % 128) % 128;
        events.push_back({0,
                          0,
                          {0xF0, 0x0A, 0x41, 0x10, 0x42, 0x12, 0x40, Byte(0x10 | block), 0x15, 0x02,
                           Byte(sum), 0xF7}});
    }
    if (part.bank >= 0) {
        // Added before the program change, since a bank select takes effect only with the next
        // one.
        events.push_back({0, 0, {Byte(0xB0 | channel), 0x00, Byte(part.bank)}});
    }
    if (part.program >= 0) {
        events.push_back({0, 0, {Byte(0xC0 | channel), Byte(part.program)}});
    }
    return events;
}

std::vector<SEvent> PartEvents(const SPart& part, bool noteOffsAsNoteOns) {
    std::vector<SEvent> events = Settings(part);
    const std::uint8_t channel = Byte(part.channel - 1);
    for (const SPlayed& note : part.notes) {
        const std::uint8_t key = Byte(std::clamp(note.key, 0, 127));
        // Velocity stays at 1 or more because a note-on of velocity 0 is a note-off.
        events.push_back(
            {note.tick, 2, {Byte(0x90 | channel), key, Byte(std::clamp(note.velocity, 1, 127))}});
        const CBytes off = noteOffsAsNoteOns ? CBytes{Byte(0x90 | channel), key, 0}
                                             : CBytes{Byte(0x80 | channel), key, 64};
        // A length of 0 becomes 1: offs sort before ons at the same tick, so the off would come
        // first and leave the note sounding.
        events.push_back({note.tick + std::max<std::uint32_t>(note.length, 1), 1, off});
    }
    for (const auto& [tick, syllable] : part.lyrics) {
        events.push_back({tick, 0, Meta(0x05, syllable)});
    }
    return events;
}

std::vector<SEvent> ConductorEvents(const SSong& song) {
    std::vector<SEvent> events;
    if (!song.title.empty()) {
        events.push_back({0, 0, Meta(0x03, song.title)});
    }
    const std::uint32_t tempo = song.microsecondsPerQuarter;
    events.push_back({0,
                      0,
                      {0xFF, 0x51, 0x03, Byte(static_cast<int>(tempo >> 16)),
                       Byte(static_cast<int>(tempo >> 8)), Byte(static_cast<int>(tempo))}});
    int power = 0;
    // The file stores the lower number as a power of two, so 8 is written as 3.
    while ((1 << power) < song.meterBottom) {
        ++power;
    }
    events.push_back({0, 0, {0xFF, 0x58, 0x04, Byte(song.meterTop), Byte(power), 24, 8}});
    for (const auto& [tick, syllable] : song.words) {
        events.push_back({tick, 0, Meta(0x01, syllable)});
    }
    return events;
}

// Writes the events in order at the song's ticks per quarter, status bytes
// left out under running status where the song asks for it.
void AppendTrack(CBytes& file, std::vector<SEvent> events, const SSong& song) {
    std::stable_sort(events.begin(), events.end(), [](const SEvent& a, const SEvent& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    const std::size_t chunk = smf::BeginTrack(file);
    std::uint64_t last = 0;
    std::uint8_t status = 0;
    for (const SEvent& event : events) {
        // The absolute tick is scaled, not the gap, so rounding does not add up: at 96 to the
        // quarter, 7, 14 and 21 become 1, 2 and 4, where gaps rounded one by one would reach only
        // 3.
        const std::uint64_t tick = std::uint64_t{event.tick} * song.ticksPerQuarter / kBeat;
        smf::AppendNumber(file, static_cast<std::uint32_t>(tick - last));
        last = tick;
        const bool running =
            song.noteOffsAsNoteOns && event.body.front() == status && status < 0xF0;
        file.insert(file.end(), event.body.begin() + (running ? 1 : 0), event.body.end());
        // System and meta messages end running status, so the event after one writes its status in
        // full; 0 matches no status byte.
        status = event.body.front() < 0xF0 ? event.body.front() : 0;
    }
    file.insert(file.end(), {0x00, 0xFF, 0x2F, 0x00});
    smf::EndTrack(file, chunk);
}

bool IsText(const smf::CEvent& event) {
    // Tempo (0x51), time signature (0x58) and end of track (0x2F) lie outside this range and are
    // kept.
    return event.IsMeta() && event.metaType >= 0x01 && event.metaType <= 0x0F;
}

}  // namespace

bool SSong::Carries(int channel) const {
    return channel == melody ||
           std::find(doublings.begin(), doublings.end(), channel) != doublings.end();
}

std::vector<std::uint8_t> SongBytes(const SSong& song) {
    CBytes file;
    // One track more than the parts, for the conductor's, which comes first.
    smf::AppendHeader(file, 1, static_cast<std::uint16_t>(song.parts.size() + 1),
                      song.ticksPerQuarter);
    AppendTrack(file, ConductorEvents(song), song);
    for (const SPart& part : song.parts) {
        AppendTrack(file, PartEvents(part, song.noteOffsAsNoteOns), song);
    }
    return file;
}

std::vector<std::uint8_t> WithoutTexts(const std::vector<std::uint8_t>& file) {
    const std::span<const std::uint8_t> bytes = file;
    const auto header = smf::ReadChunk(bytes, 0);
    CBytes stripped(file.begin(),
                    file.begin() + static_cast<std::ptrdiff_t>(header ? header->dataEnd : 0));
    smf::ForEachTrack(bytes, [&](const smf::CChunk& chunk) {
        const std::size_t start = smf::BeginTrack(stripped);
        CBytes events;
        smf::CTrackWriter writer(events);
        smf::CTrackReader reader(bytes, chunk);
        while (const auto event = reader.Next()) {
            if (IsText(*event)) {
                // A text is a meta event and ends running status, so no status may be carried
                // across it even though it is dropped.
                writer.ForgetStatus();
            } else {
                writer.Write(bytes, *event);
            }
        }
        stripped.insert(stripped.end(), events.begin(), events.end());
        smf::EndTrack(stripped, start);
    });
    return stripped;
}

}  // namespace vorlane::test::songs
