#pragma once

#include <string>
#include <vector>

#include "core/midi/ChannelRip.h"
#include "core/midi/MelodyFinder.h"

namespace vorlane::cli {

// "132 notes silenced on channel 9"; for several channels the count of each:
// "140 notes silenced: 8 on channel 1, 132 on channel 9".
std::string SilencedText(const CRipResult& rip, CChannelSet channels);

// What --channel melody silenced, the melody first, then its doublings, then
// each other channel asked for: "312 notes silenced on channel 4 (melody), 120
// on channel 6 (doubling), 88 on channel 10".
std::string MelodySilencedText(const CRipResult& rip, const SMelody& melody, CChannelSet others);

// Minutes and seconds: "3:07".
std::string DurationText(double seconds);

// The line for a file done: "song.mid -> song_01.mid: 132 notes silenced on
// channel 9", the results joined with ", " and an audio result's length after
// it: "song.mid -> song_01.mid, song_01.wav (3:07): ...".
std::string DoneLine(const std::string& file, const std::vector<std::string>& results,
                     const std::string& silenced);

}  // namespace vorlane::cli
