#include "core/midi/ChaseLog.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/midi/MidiStatus.h"

namespace vorlane {

namespace {

// Controllers with a meaning of their own (MIDI 1.0 and its registered parameters).
constexpr std::uint8_t kBankSelect = 0;
constexpr std::uint8_t kDataEntry = 6;
constexpr std::uint8_t kBankSelectLsb = 32;
constexpr std::uint8_t kDataEntryLsb = 38;
constexpr std::uint8_t kNonRegisteredLsb = 98;
constexpr std::uint8_t kNonRegisteredMsb = 99;
constexpr std::uint8_t kRegisteredLsb = 100;
constexpr std::uint8_t kRegisteredMsb = 101;
constexpr std::uint8_t kAllSoundOff = 120;
constexpr std::uint8_t kResetAllControllers = 121;
constexpr std::uint8_t kAllNotesOff = 123;
constexpr std::uint8_t kFirstModeMessage = 124;  // omni off, omni on, mono, poly

constexpr std::size_t kPitchBendSlot = 256;
constexpr std::size_t kChannelPressureSlot = 257;
constexpr std::size_t kKeyPressureSlots = 128;

// Dropped entries are let go once they outnumber the live ones, and are this many.
constexpr std::size_t kDeadBeforeCompacting = 1024;

bool IsParameterController(std::uint8_t controller) {
    return controller == kDataEntry || controller == kDataEntryLsb ||
           (controller >= kNonRegisteredLsb && controller <= kRegisteredMsb);
}

bool IsSelector(std::uint8_t controller) {
    return controller >= kNonRegisteredLsb && controller <= kRegisteredMsb;
}

std::uint8_t ControllerOf(std::uint16_t shape) {
    return static_cast<std::uint8_t>(shape >> 8);
}

// Whether a parameter message (its controllers, up to but not with its data
// entry) selects its parameter whatever was selected before it: a registered
// one by both of its numbers, or a non-registered one by its MSB and then its
// LSB (which a synthesizer may add up after the MSB).
bool SelectsAfresh(const std::vector<std::uint16_t>& shape) {
    const std::size_t selectors = shape.size() - 1;  // the last is the data entry
    std::optional<std::size_t> lastSelector;
    std::optional<std::size_t> lastMsb;
    for (std::size_t index = 0; index < selectors; ++index) {
        const std::uint8_t controller = ControllerOf(shape[index]);
        if (IsSelector(controller)) {
            lastSelector = index;
        }
        if (controller == kNonRegisteredMsb) {
            lastMsb = index;
        }
    }
    if (!lastSelector) {
        return false;
    }
    const std::uint8_t last = ControllerOf(shape[*lastSelector]);
    if (last == kNonRegisteredLsb || last == kNonRegisteredMsb) {
        return last == kNonRegisteredLsb && lastMsb;
    }
    bool msb = false;
    bool lsb = false;
    for (std::size_t index = lastMsb ? *lastMsb + 1 : 0; index < selectors; ++index) {
        msb = msb || ControllerOf(shape[index]) == kRegisteredMsb;
        lsb = lsb || ControllerOf(shape[index]) == kRegisteredLsb;
    }
    return msb && lsb;
}

}  // namespace

bool CChaseLog::Chases(std::span<const std::uint8_t> piece, const smf::CEvent& event) {
    if (event.status == smf::kSysExStatus) {
        return event.dataLength > 0;
    }
    if (!event.IsChannel()) {
        return false;
    }
    const std::uint8_t kind = smf::KindOf(event.status);
    if (kind == smf::kNoteOn || kind == smf::kNoteOff) {
        return false;
    }
    const std::uint8_t controller = piece[event.dataOffset];
    return kind != smf::kControlChange ||
           (controller != kAllSoundOff && controller != kAllNotesOff);
}

SChaseEvent CChaseLog::ChaseEventOf(const smf::CEvent& event) {
    return {static_cast<std::uint32_t>(event.dataOffset),
            static_cast<std::uint32_t>(event.dataLength), event.status};
}

CChaseLog::CChaseLog() : m_plain(kChannels * kPlainPerChannel, kNone) {}

void CChaseLog::Add(std::span<const std::uint8_t> piece, const SChaseEvent& event) {
    const std::int32_t entry = Append(event);
    if (event.status == smf::kSysExStatus) {
        StartAfresh();
        return;
    }
    const std::size_t channelIndex = smf::ChannelOf(event.status);
    SChannel& channel = m_channels[channelIndex];
    const std::size_t slots = channelIndex * kPlainPerChannel;
    const std::uint8_t first = piece[event.dataOffset];
    switch (smf::KindOf(event.status)) {
        case smf::kPitchBend:
            Plain(slots + kPitchBendSlot, entry);
            break;
        case smf::kChannelPressure:
            Plain(slots + kChannelPressureSlot, entry);
            break;
        case smf::kKeyPressure:
            Plain(slots + kKeyPressureSlots + first, entry);
            break;
        case smf::kProgramChange:
            Program(channel, entry);
            break;
        default:  // a control change
            if (first == kBankSelect || first == kBankSelectLsb) {
                Bank(channel, first == kBankSelectLsb ? 1 : 0, entry);
            } else if (IsParameterController(first)) {
                Parameter(channel, first, piece[event.dataOffset + 1], entry);
            } else if (first == kResetAllControllers) {
                channel.message = {};  // the selection starts again: no message spans it
                channel.lastMessage = {};
            } else if (first >= kFirstModeMessage) {
                StartAfresh();
            } else {
                Plain(slots + first, entry);
            }
    }
    if (m_entries.size() - m_live >= std::max(m_live, kDeadBeforeCompacting)) {
        Compact();
    }
}

std::vector<SChaseEvent> CChaseLog::Live() const {
    std::vector<SChaseEvent> live;
    live.reserve(m_live);
    for (const SEntry& entry : m_entries) {
        if (entry.live) {
            live.push_back(entry.event);
        }
    }
    return live;
}

std::int32_t CChaseLog::Append(const SChaseEvent& event) {
    m_entries.push_back({event, true});
    ++m_live;
    return static_cast<std::int32_t>(m_entries.size() - 1);
}

void CChaseLog::Kill(std::int32_t entry) {
    SEntry& killed = m_entries[static_cast<std::size_t>(entry)];
    if (killed.live) {
        killed.live = false;
        --m_live;
    }
}

// A system exclusive or channel mode message may change what any event before
// it means: none of them is dropped for one that comes after it.
void CChaseLog::StartAfresh() {
    std::fill(m_plain.begin(), m_plain.end(), kNone);
    m_channels = {};
}

void CChaseLog::Plain(std::size_t slot, std::int32_t entry) {
    if (m_plain[slot] != kNone) {
        Kill(m_plain[slot]);
    }
    m_plain[slot] = entry;
}

// A program change replaces the channel's last one; the bank selects only that
// one read go with it, when newer ones stand for them.
void CChaseLog::Program(SChannel& channel, std::int32_t entry) {
    if (channel.program != kNone) {
        Kill(channel.program);
        for (std::size_t which = 0; which < 2; ++which) {
            if (channel.bankRead[which] != kNone &&
                channel.bankRead[which] != channel.bankLatest[which]) {
                Kill(channel.bankRead[which]);
            }
        }
    }
    channel.bankRead = channel.bankLatest;
    channel.program = entry;
}

// A bank select that no program change has read is replaced by the next.
void CChaseLog::Bank(SChannel& channel, std::size_t which, std::int32_t entry) {
    if (channel.bankLatest[which] != kNone &&
        channel.bankLatest[which] != channel.bankRead[which]) {
        Kill(channel.bankLatest[which]);
    }
    channel.bankLatest[which] = entry;
}

// A parameter message that selects afresh replaces the one just before it of
// the same shape: the same selection, the same controllers in the same order.
void CChaseLog::Parameter(SChannel& channel, std::uint8_t controller, std::uint8_t value,
                          std::int32_t entry) {
    channel.message.entries.push_back(entry);
    channel.message.shape.push_back(
        static_cast<std::uint16_t>((controller << 8) | (IsSelector(controller) ? value : 0)));
    if (controller != kDataEntry) {
        return;
    }
    SParameterMessage complete = std::exchange(channel.message, {});
    if (!SelectsAfresh(complete.shape)) {
        channel.lastMessage = {};
        return;
    }
    if (complete.shape == channel.lastMessage.shape) {
        for (const std::int32_t replaced : channel.lastMessage.entries) {
            Kill(replaced);
        }
    }
    channel.lastMessage = std::move(complete);
}

void CChaseLog::Compact() {
    std::vector<std::int32_t> moved(m_entries.size(), kNone);
    std::size_t kept = 0;
    for (std::size_t index = 0; index < m_entries.size(); ++index) {
        if (m_entries[index].live) {
            moved[index] = static_cast<std::int32_t>(kept);
            m_entries[kept++] = m_entries[index];
        }
    }
    m_entries.resize(kept);
    const auto remap = [&moved](std::int32_t& entry) {
        if (entry != kNone) {
            entry = moved[static_cast<std::size_t>(entry)];
        }
    };
    std::for_each(m_plain.begin(), m_plain.end(), remap);
    for (SChannel& channel : m_channels) {
        remap(channel.program);
        std::for_each(channel.bankLatest.begin(), channel.bankLatest.end(), remap);
        std::for_each(channel.bankRead.begin(), channel.bankRead.end(), remap);
        std::for_each(channel.message.entries.begin(), channel.message.entries.end(), remap);
        std::for_each(channel.lastMessage.entries.begin(), channel.lastMessage.entries.end(),
                      remap);
    }
}

}  // namespace vorlane
