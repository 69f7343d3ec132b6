#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/midi/SmfReader.h"

namespace vorlane {

// An event that a jump sends again: a channel message (with its channel in the
// status) or a system exclusive message, by where its data lie in the piece.
struct SChaseEvent {
    std::uint32_t dataOffset = 0;
    std::uint32_t dataLength = 0;
    std::uint8_t status = 0;

    bool operator==(const SChaseEvent&) const = default;
};

// The events before a place that set the synthesizer up for it (programs,
// controllers, pitch bends, pressures, registered and non-registered
// parameters, system exclusive messages), in the order they came, less those
// that later ones make redundant, so that sending them again leaves the
// synthesizer as the whole of them would. An event is dropped only when that is
// sure: a pitch bend, a pressure or an ordinary controller for its next value
// of the same kind; a program change for the channel's next one (with the bank
// selects only it read); a whole parameter message (its selection, then its
// data entry) for the next one of the same selection. Everything else keeps its
// place, and a system exclusive or channel mode message starts afresh: what
// came before it is all kept.
class CChaseLog {
  public:
    // Whether a jump sends `event` again: channel messages but the notes and
    // those that only silence sounding notes, and system exclusive messages.
    static bool Chases(std::span<const std::uint8_t> piece, const smf::CEvent& event);
    static SChaseEvent ChaseEventOf(const smf::CEvent& event);

    CChaseLog();

    // `event` comes next; its data lie in `piece`.
    void Add(std::span<const std::uint8_t> piece, const SChaseEvent& event);
    // The events to send again, in their order.
    std::vector<SChaseEvent> Live() const;
    std::size_t LiveCount() const { return m_live; }

  private:
    static constexpr std::size_t kChannels = 16;
    // Per channel: 128 controllers, 128 key pressures, the pitch bend and the channel pressure.
    static constexpr std::size_t kPlainPerChannel = 258;
    static constexpr std::int32_t kNone = -1;

    struct SEntry {
        SChaseEvent event;
        bool live = true;
    };
    // A registered or non-registered parameter message, up to its data entry.
    struct SParameterMessage {
        std::vector<std::int32_t> entries;
        std::vector<std::uint16_t> shape;  // controller numbers, and the selections' values
    };
    struct SChannel {
        std::int32_t program = kNone;
        std::array<std::int32_t, 2> bankLatest{kNone, kNone};  // MSB, LSB
        std::array<std::int32_t, 2> bankRead{kNone, kNone};    // by the live program change
        SParameterMessage message;                             // the one under way
        SParameterMessage lastMessage;                         // the last complete one
    };

    std::int32_t Append(const SChaseEvent& event);
    void Kill(std::int32_t entry);
    void StartAfresh();
    void Plain(std::size_t slot, std::int32_t entry);
    void Program(SChannel& channel, std::int32_t entry);
    void Bank(SChannel& channel, std::size_t which, std::int32_t entry);
    void Parameter(SChannel& channel, std::uint8_t controller, std::uint8_t value,
                   std::int32_t entry);
    void Compact();

    std::vector<SEntry> m_entries;
    std::size_t m_live = 0;
    std::vector<std::int32_t> m_plain;  // the live entry of each plain slot
    std::array<SChannel, kChannels> m_channels;
};

}  // namespace vorlane
