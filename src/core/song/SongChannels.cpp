/*
 * Summaries and melody come from the file's own bytes, strips and length from the prepared piece;
 * without a piece these two keep their defaults.
 */
#include "core/song/SongChannels.h"

namespace vorlane {

SSongChannels ReadSongChannels(std::span<const std::uint8_t> file, const CPlayableMidi* piece) {
    SSongChannels channels;
    channels.summaries = SummarizeChannels(file);
    channels.melody = FindMelody(file);
    if (piece != nullptr) {
        channels.lengthMs = piece->lengthMs;
        channels.strips = MakeChannelStrips(piece->bytes, piece->tempoMap, piece->lengthMs);
    }
    return channels;
}

}  // namespace vorlane
