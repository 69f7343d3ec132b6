/*
 * Merges the tracks into one playing order with a heap that holds one entry for each track that
 * still has an event. Each track's next event is read ahead and kept with the reader's position
 * before it, so a walk can be resumed without losing that event. Callers look with Next() and then
 * call Advance(); once Next() gives null, neither Advance() nor NextTrack() may be called, as both
 * use the heap's front unchecked.
 */
#include "core/midi/PlaceWalk.h"

#include <algorithm>

namespace vorlane {

CPlaceWalk::CPlaceWalk(std::span<const std::uint8_t> file) {
    smf::ForEachTrack(file, [&](const smf::CChunk& chunk) {
        m_tracks.push_back(STrack{smf::CTrackReader(file, chunk), {}, {}});
    });
    Start();
}

CPlaceWalk::CPlaceWalk(std::span<const std::uint8_t> file,
                       const std::vector<smf::CTrackReader::SPosition>& positions) {
    m_tracks.reserve(positions.size());
    for (const smf::CTrackReader::SPosition& position : positions) {
        m_tracks.push_back(STrack{smf::CTrackReader(file, position), {}, {}});
    }
    Start();
}

void CPlaceWalk::Start() {
    for (std::size_t index = 0; index < m_tracks.size(); ++index) {
        Read(m_tracks[index]);
        if (m_tracks[index].next) {
            m_heap.push_back({m_tracks[index].next->tick, index});
        }
    }
    std::sort(m_heap.begin(), m_heap.end());  // a sorted array is a heap
}

void CPlaceWalk::Read(STrack& track) {
    // Taken before Next() moves the reader; the other way round, a resumed walk would skip the
    // pending event.
    track.before = track.reader.Position();
    track.next = track.reader.Next();
}

// The pointer leads into the track's own slot, which Advance() overwrites: use or copy the event
// before advancing.
const smf::CEvent* CPlaceWalk::Next() const {
    return m_heap.empty() ? nullptr : &*m_tracks[m_heap.front().track].next;
}

std::size_t CPlaceWalk::NextTrack() const {
    return m_heap.front().track;
}

void CPlaceWalk::Advance() {
    SNext& top = m_heap.front();
    STrack& track = m_tracks[top.track];
    Read(track);
    if (!track.next) {
        // The last entry takes the finished track's place. If it was the only one, the heap is now
        // empty and SiftDown() returns at once.
        top = m_heap.back();
        m_heap.pop_back();
    } else if (track.next->tick == top.tick) {
        return;  // the track's next event is at the same place: still the first
    } else {
        top.tick = track.next->tick;
    }
    SiftDown();
}

// Moves the top down to where it belongs.
void CPlaceWalk::SiftDown() {
    const std::size_t size = m_heap.size();
    std::size_t at = 0;
    while (true) {
        const std::size_t left = 2 * at + 1;
        if (left >= size) {
            return;
        }
        const std::size_t right = left + 1;
        const std::size_t first = right < size && m_heap[right] < m_heap[left] ? right : left;
        if (!(m_heap[first] < m_heap[at])) {
            return;
        }
        std::swap(m_heap[first], m_heap[at]);
        at = first;
    }
}

std::vector<smf::CTrackReader::SPosition> CPlaceWalk::Positions() const {
    std::vector<smf::CTrackReader::SPosition> positions;
    positions.reserve(m_tracks.size());
    for (const STrack& track : m_tracks) {
        positions.push_back(track.next ? track.before : track.reader.Position());
    }
    return positions;
}

}  // namespace vorlane
