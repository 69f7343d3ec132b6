#include "core/midi/HeldNotes.h"

#include <algorithm>
#include <optional>

#include "core/midi/EventPlace.h"
#include "core/midi/SmfReader.h"

namespace vorlane {

namespace {

constexpr std::size_t kKeys = 128;
constexpr std::size_t kEventsBetweenStops = 4096;  // asking for each event would cost more

// The last strike and the last release of one key on one channel.
struct SKeyState {
    std::optional<SEventPlace> struck;
    std::optional<SEventPlace> released;
    std::uint8_t velocity = 0;

    bool IsHeld() const { return struck && (!released || *released < *struck); }
};

class CHeldNotesWalk {
  public:
    CHeldNotesWalk(std::span<const std::uint8_t> file, std::uint64_t tick)
        : m_file(file), m_tick(tick), m_keys(16 * kKeys) {}

    // False when `stop` said to end the walk.
    bool Track(const smf::CChunk& chunk, const std::function<bool()>& stop) {
        const std::size_t track = m_tracks++;
        smf::CTrackReader reader(m_file, chunk);
        for (std::size_t index = 0; const auto event = reader.Next(); ++index) {
            if (event->tick > m_tick) {
                break;  // a track's events come in the order of their ticks
            }
            if (index % kEventsBetweenStops == 0 && stop && stop()) {
                return false;
            }
            if (event->IsChannel()) {
                Event(*event, SEventPlace{event->tick, track, index});
            }
        }
        return true;
    }

    std::vector<SHeldNote> Result() const {
        std::vector<std::pair<SEventPlace, SHeldNote>> held;
        for (std::size_t index = 0; index < m_keys.size(); ++index) {
            const SKeyState& state = m_keys[index];
            if (state.IsHeld()) {
                held.push_back({*state.struck, SHeldNote{static_cast<std::uint8_t>(index / kKeys),
                                                         static_cast<std::uint8_t>(index % kKeys),
                                                         state.velocity}});
            }
        }
        std::sort(held.begin(), held.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<SHeldNote> notes;
        notes.reserve(held.size());
        for (const auto& [place, note] : held) {
            notes.push_back(note);
        }
        return notes;
    }

  private:
    void Event(const smf::CEvent& event, const SEventPlace& place) {
        const std::uint8_t kind = smf::KindOf(event.status);
        if (kind != smf::kNoteOn && kind != smf::kNoteOff) {
            return;
        }
        const std::uint8_t key = m_file[event.dataOffset] & 0x7F;
        const std::uint8_t velocity = m_file[event.dataOffset + 1] & 0x7F;
        SKeyState& state = m_keys[smf::ChannelOf(event.status) * kKeys + key];
        if (kind == smf::kNoteOn && velocity > 0) {
            if (event.tick < m_tick && (!state.struck || *state.struck < place)) {
                state.struck = place;
                state.velocity = velocity;
            }
        } else if (!state.released || *state.released < place) {
            state.released = place;
        }
    }

    std::span<const std::uint8_t> m_file;
    std::uint64_t m_tick;
    std::size_t m_tracks = 0;
    std::vector<SKeyState> m_keys;  // channel * 128 + key
};

}  // namespace

std::vector<SHeldNote> HeldNotesAt(std::span<const std::uint8_t> file, std::uint64_t tick,
                                   const std::function<bool()>& stop) {
    CHeldNotesWalk walk(file, tick);
    bool stopped = false;
    smf::ForEachTrack(
        file, [&](const smf::CChunk& chunk) { stopped = stopped || !walk.Track(chunk, stop); });
    return walk.Result();
}

}  // namespace vorlane
