/*
 * Reads the first chunk into a format, an announced track count and a timing, and throws at the
 * first thing that rules the file out. The checks go from the outside in: mark, bytes present,
 * announced length, format and last the division. Only SMPTE timing sets a fixed tempo, so its
 * presence tells which kind the file uses.
 */
#include "core/midi/MidiHeader.h"

#include <algorithm>
#include <string>

#include "core/midi/MidiFileError.h"
#include "core/midi/SmfReader.h"

namespace vorlane {

namespace {

constexpr std::size_t kHeaderDataSize = 6;
constexpr std::uint16_t kSmpteFlag = 0x8000;
// SMPTE's drop-frame rate, 30000/1001 frames per second, is written as 29.
constexpr int kDropFrameCode = 29;
constexpr std::uint32_t kSecondPerQuarter = 1000000;
constexpr std::uint32_t kDropFramePerQuarter = 1001000;

// A quarter note becomes one second, so that ticks per quarter are frames per
// second times ticks per frame (at most 128 x 255, within FluidSynth's 15
// bits); at 29.97 frames per second a quarter of 30 frames lasts 1.001 s.
void SetSmpteTiming(CMidiHeader& header, std::uint16_t division) {
    // The high byte holds the frame rate negated, in two's complement. Division 0xE728 gives 256 -
    // 231 = 25 frames and 40 ticks per frame, so 1000 ticks per quarter.
    const int framesPerSecond = 256 - (division >> 8);
    const int ticksPerFrame = division & 0xFF;
    if (ticksPerFrame == 0) {
        throw CMidiFileError("the header gives SMPTE timing with 0 ticks per frame");
    }
    const bool dropFrame = framesPerSecond == kDropFrameCode;
    header.ticksPerQuarter =
        static_cast<std::uint16_t>((dropFrame ? 30 : framesPerSecond) * ticksPerFrame);
    header.fixedTempo = dropFrame ? kDropFramePerQuarter : kSecondPerQuarter;
}

void SetTiming(CMidiHeader& header, std::uint16_t division) {
    if (division & kSmpteFlag) {
        SetSmpteTiming(header, division);
    } else if (division == 0) {
        throw CMidiFileError("the header gives 0 ticks per quarter note");
    } else {
        header.ticksPerQuarter = division;
    }
}

}  // namespace

CMidiHeader ReadMidiHeader(std::span<const std::uint8_t> file) {
    smf::RequireMidiHeaderMark(file);
    const auto chunk = smf::ReadChunk(file, 0);
    // Measured against the smaller of the announced length and 6: a chunk that announces 4 bytes
    // and has them passes here, and gets the message about its length below instead of being
    // called cut off.
    if (!chunk || chunk->dataEnd - chunk->dataBegin <
                      std::min<std::size_t>(chunk->declaredLength, kHeaderDataSize)) {
        throw CMidiFileError("the MThd header is cut off: the file has only " +
                             std::to_string(file.size()) + " bytes");
    }
    if (chunk->declaredLength < kHeaderDataSize) {
        throw CMidiFileError("the MThd header announces " + std::to_string(chunk->declaredLength) +
                             " bytes; it needs 6");
    }
    CMidiHeader header;
    header.format = smf::ReadU16(file, chunk->dataBegin);
    header.announcedTracks = smf::ReadU16(file, chunk->dataBegin + 2);
    if (header.format > 2) {
        throw CMidiFileError("the header names MIDI file format " + std::to_string(header.format) +
                             "; only formats 0, 1 and 2 exist");
    }
    SetTiming(header, smf::ReadU16(file, chunk->dataBegin + 4));
    return header;
}

}  // namespace vorlane
