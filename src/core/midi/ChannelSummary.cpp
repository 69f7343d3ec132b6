/*
 * Reads a MIDI file once, track chunk after track chunk, and works out for each of the 16 channels
 * its note count, the program and instrument at its first note, and that note's track name. Tracks
 * play together but are read one after another, so the walk only gathers candidates, and the first
 * note may still move earlier while later tracks are read. The program is therefore settled in
 * Result(), which must come after the last Track(). The text functions at the end turn a summary
 * into one line.
 */
#include "core/midi/ChannelSummary.h"

#include <optional>
#include <vector>

#include "core/midi/EventPlace.h"
#include "core/midi/GeneralMidi.h"
#include "core/midi/MetaText.h"
#include "core/midi/SmfReader.h"

namespace vorlane {

namespace {

constexpr std::uint8_t kTrackNameType = 0x03;
constexpr std::string_view kDrums = "Drums";
// FIRST STRONG ISOLATE and POP DIRECTIONAL ISOLATE, in UTF-8.
constexpr std::string_view kIsolateStart = "\u2068";
constexpr std::string_view kIsolateEnd = "\u2069";

struct SProgramChange {
    SEventPlace place;
    std::uint8_t program = 0;
};

struct SChannelWalk {
    std::size_t notes = 0;
    std::optional<SEventPlace> firstNote;
    // The program changes that may come before the first note: the first note
    // only ever moves earlier, so one after it now never will.
    std::vector<SProgramChange> programs;

    // With no note found yet, any place may still turn out to come before the first one.
    bool MayPrecedeFirstNote(const SEventPlace& place) const {
        return !firstNote || place < *firstNote;
    }
};

class CSummaryWalk {
  public:
    explicit CSummaryWalk(std::span<const std::uint8_t> file) : m_file(file) {}

    void Track(const smf::CChunk& chunk) {
        // Every chunk gets a slot, named or not, so that a place's track number is also its index
        // in m_trackNames.
        const std::size_t track = m_trackNames.size();
        m_trackNames.emplace_back();
        smf::CTrackReader reader(m_file, chunk);
        for (std::size_t index = 0; const auto event = reader.Next(); ++index) {
            Event(*event, SEventPlace{event->tick, track, index});
        }
    }

    CChannelSummaries Result() const {
        CChannelSummaries summaries;
        for (std::size_t index = 0; index < summaries.size(); ++index) {
            summaries[index] = Summary(index);
        }
        return summaries;
    }

  private:
    void Event(const smf::CEvent& event, const SEventPlace& place) {
        // A name of nothing but padding leaves the slot empty, so the track's next name event is
        // tried.
        if (event.IsMeta() && event.metaType == kTrackNameType && m_trackNames.back().empty()) {
            m_trackNames.back() = Unpadded(Data(event));
        }
        if (!event.IsChannel()) {
            return;
        }
        SChannelWalk& channel = m_channels[smf::ChannelOf(event.status)];
        const std::uint8_t kind = smf::KindOf(event.status);
        // A note-on with velocity 0 ends a note: it is not counted and cannot be the first note.
        if (kind == smf::kNoteOn && m_file[event.dataOffset + 1] > 0) {
            ++channel.notes;
            if (channel.MayPrecedeFirstNote(place)) {
                channel.firstNote = place;
            }
        } else if (kind == smf::kProgramChange && channel.MayPrecedeFirstNote(place)) {
            channel.programs.push_back({place, m_file[event.dataOffset]});
        }
    }

    // The view points into the file's bytes, which must outlive the walk.
    std::string_view Data(const smf::CEvent& event) const {
        return {reinterpret_cast<const char*>(m_file.data() + event.dataOffset), event.dataLength};
    }

    SChannelSummary Summary(std::size_t index) const {
        const SChannelWalk& walk = m_channels[index];
        SChannelSummary summary;
        summary.channel = static_cast<int>(index) + 1;
        summary.notes = walk.notes;
        if (!walk.firstNote) {
            return summary;
        }
        std::optional<SEventPlace> latest;
        for (const SProgramChange& change : walk.programs) {
            // Both tests are needed. A change at tick 100 kept while the first note stood at tick
            // 200 is passed over once a later track brings a note at tick 50. The list is in
            // reading order, so a change at tick 10 from a later track must not replace one at
            // tick 90.
            if (change.place < *walk.firstNote && (!latest || *latest < change.place)) {
                latest = change.place;
                summary.program = change.program;
            }
        }
        summary.instrument =
            summary.channel == kDrumChannel ? kDrums : GeneralMidiProgramName(summary.program);
        summary.trackName = m_trackNames[walk.firstNote->track];
        return summary;
    }

    std::span<const std::uint8_t> m_file;
    std::array<SChannelWalk, 16> m_channels;
    std::vector<std::string_view> m_trackNames;  // per track chunk; empty: none
};

bool IsControl(char32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

// Covers the openers as well as PDI: an opener left in the name would pair with the closing PDI
// and leave the outer isolate open.
bool IsIsolateControl(char32_t code) {
    return code >= 0x2066 && code <= 0x2069;
}

}  // namespace

// Its own isolate controls go: a stray PDI would end the isolation early.
std::string ShownTrackName(std::string_view bytes) {
    std::string text(kIsolateStart);
    for (const char32_t code : DecodeUtf8(MetaTextToUtf8(bytes))) {
        if (IsControl(code)) {
            text += ' ';
        } else if (!IsIsolateControl(code)) {
            AppendUtf8(text, code);
        }
    }
    text += kIsolateEnd;
    return text;
}

CChannelSummaries SummarizeChannels(std::span<const std::uint8_t> file) {
    smf::RequireMidiHeaderMark(file);
    CSummaryWalk walk(file);
    smf::ForEachTrack(file, [&walk](const smf::CChunk& track) { walk.Track(track); });
    return walk.Result();
}

std::string DescribeChannel(const SChannelSummary& summary) {
    std::string text = std::to_string(summary.channel) + ": ";
    // An empty channel has no instrument or track name to show.
    if (summary.IsEmpty()) {
        return text + "empty";
    }
    text += std::string(summary.instrument) + ", " + std::to_string(summary.notes) +
            (summary.notes == 1 ? " note" : " notes");
    if (!summary.trackName.empty()) {
        text += ", " + ShownTrackName(summary.trackName);
    }
    return text;
}

}  // namespace vorlane
