#include "core/midi/JumpIndex.h"

#include <algorithm>
#include <array>

#include "core/midi/MidiStatus.h"
#include "core/midi/PlaceWalk.h"

namespace vorlane {

namespace {

constexpr std::size_t kKeys = 128;
constexpr std::size_t kChannels = 16;
// A checkpoint every so many events at least: walking them takes well under a
// millisecond.
constexpr std::uint64_t kEventsBetweenCheckpoints = 16384;
// And at least this many events for each byte a checkpoint takes, so that the
// index stays a small part of the piece (whose events take 1.5 bytes and more).
constexpr std::uint64_t kEventsPerCheckpointByte = 3;
constexpr std::uint64_t kEventsBetweenStops = 4096;  // asking for each event would cost more

bool IsNote(const smf::CEvent& event) {
    const std::uint8_t kind = smf::KindOf(event.status);
    return event.IsChannel() && (kind == smf::kNoteOn || kind == smf::kNoteOff);
}

}  // namespace

// The walk through the tracks in the order they play, keeping what a landing
// needs: the chase log and the notes held.
class CJumpIndex::CWalk {
  public:
    explicit CWalk(std::span<const std::uint8_t> piece) : m_piece(piece), m_places(piece) {}

    CWalk(std::span<const std::uint8_t> piece, const SCheckpoint& from)
        : m_piece(piece), m_places(piece, from.tracks), m_walked(from.walked) {
        for (const SChaseEvent& event : from.chase) {
            m_chase.Add(piece, event);
        }
        for (const SHeldKey& key : from.held) {
            m_keys[key.channel * kKeys + key.key] = {key.struck, key.velocity, true};
        }
        m_held = from.held.size();
        m_lastTick = from.lastTick;
    }

    const smf::CEvent* Next() const { return m_places.Next(); }
    std::uint64_t Walked() const { return m_walked; }

    // Takes the next event in.
    void Take() {
        const smf::CEvent& event = *m_places.Next();
        if (IsNote(event)) {
            Note(event, true);
        } else if (CChaseLog::Chases(m_piece, event)) {
            m_chase.Add(m_piece, CChaseLog::ChaseEventOf(event));
        }
        m_lastTick = event.tick;
        ++m_walked;
        m_places.Advance();
    }
    // Passes the next event by, but for the note it releases.
    void TakeRelease() {
        const smf::CEvent& event = *m_places.Next();
        if (IsNote(event)) {
            Note(event, false);
        }
        m_places.Advance();
    }

    SCheckpoint Checkpoint() const {
        return {m_lastTick, m_walked, m_places.Positions(), m_chase.Live(), HeldKeys()};
    }
    // What a checkpoint of now would take, in bytes.
    std::uint64_t CheckpointBytes(std::size_t tracks) const {
        return sizeof(SCheckpoint) + tracks * sizeof(smf::CTrackReader::SPosition) +
               m_chase.LiveCount() * sizeof(SChaseEvent) + m_held * sizeof(SHeldKey);
    }

    SJumpLanding Landing(std::vector<smf::CTrackReader::SPosition> tracks) const {
        SJumpLanding landing{std::move(tracks), m_chase.Live(), {}};
        std::vector<SHeldKey> held = HeldKeys();
        std::sort(held.begin(), held.end(),
                  [](const SHeldKey& a, const SHeldKey& b) { return a.struck < b.struck; });
        landing.held.reserve(held.size());
        for (const SHeldKey& key : held) {
            landing.held.push_back({key.channel, key.key, key.velocity});
        }
        return landing;
    }
    std::vector<smf::CTrackReader::SPosition> Positions() const { return m_places.Positions(); }

  private:
    struct SKey {
        std::uint64_t struck = 0;
        std::uint8_t velocity = 0;
        bool held = false;
    };

    void Note(const smf::CEvent& event, bool strikes) {
        const std::uint8_t key = m_piece[event.dataOffset] & 0x7F;
        const std::uint8_t velocity = m_piece[event.dataOffset + 1] & 0x7F;
        SKey& state = m_keys[smf::ChannelOf(event.status) * kKeys + key];
        const bool wasHeld = state.held;
        if (smf::KindOf(event.status) == smf::kNoteOn && velocity > 0) {
            if (strikes) {
                state = {m_walked, velocity, true};
            }
        } else {
            state.held = false;
        }
        m_held = m_held + (state.held ? 1 : 0) - (wasHeld ? 1 : 0);
    }

    std::vector<SHeldKey> HeldKeys() const {
        std::vector<SHeldKey> held;
        held.reserve(m_held);
        for (std::size_t index = 0; index < m_keys.size(); ++index) {
            const SKey& key = m_keys[index];
            if (key.held) {
                held.push_back({key.struck, static_cast<std::uint8_t>(index / kKeys),
                                static_cast<std::uint8_t>(index % kKeys), key.velocity});
            }
        }
        return held;
    }

    std::span<const std::uint8_t> m_piece;
    CPlaceWalk m_places;
    CChaseLog m_chase;
    std::array<SKey, kKeys * kChannels> m_keys{};
    std::size_t m_held = 0;  // keys held
    std::uint64_t m_walked = 0;
    std::uint64_t m_lastTick = 0;
};

CJumpIndex::CJumpIndex(std::span<const std::uint8_t> piece) {
    CWalk walk(piece);
    const std::size_t tracks = walk.Positions().size();
    std::uint64_t since = 0;
    while (walk.Next() != nullptr) {
        walk.Take();
        if (++since >= std::max(kEventsBetweenCheckpoints,
                                kEventsPerCheckpointByte * walk.CheckpointBytes(tracks))) {
            m_checkpoints.push_back(walk.Checkpoint());
            since = 0;
        }
    }
}

std::vector<std::uint64_t> CJumpIndex::Places() const {
    std::vector<std::uint64_t> ticks;
    for (const SCheckpoint& checkpoint : m_checkpoints) {
        ticks.push_back(checkpoint.lastTick);
    }
    return ticks;
}

std::optional<SJumpLanding> CJumpIndex::LandAt(std::span<const std::uint8_t> piece,
                                               std::uint64_t tick,
                                               const std::function<bool()>& stop) const {
    // The last checkpoint all of whose events come before the tick.
    const auto after = std::partition_point(
        m_checkpoints.begin(), m_checkpoints.end(),
        [tick](const SCheckpoint& checkpoint) { return checkpoint.lastTick < tick; });
    CWalk walk = after == m_checkpoints.begin() ? CWalk(piece) : CWalk(piece, *(after - 1));
    const auto stopped = [&](std::uint64_t count) {
        return count % kEventsBetweenStops == 0 && stop && stop();
    };
    std::uint64_t count = 0;
    for (const smf::CEvent* event = walk.Next(); event != nullptr && event->tick < tick;
         event = walk.Next()) {
        if (stopped(count++)) {
            return std::nullopt;
        }
        walk.Take();
    }
    std::vector<smf::CTrackReader::SPosition> tracks = walk.Positions();
    // A note released right at the tick is over there.
    for (const smf::CEvent* event = walk.Next(); event != nullptr && event->tick == tick;
         event = walk.Next()) {
        if (stopped(count++)) {
            return std::nullopt;
        }
        walk.TakeRelease();
    }
    return walk.Landing(std::move(tracks));
}

}  // namespace vorlane
