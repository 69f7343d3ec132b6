/*
 * Carries results from the worker's thread to this object's thread through a locked list and a
 * queued call.
 */
#include "app/SongLoads.h"

CSongLoads::CSongLoads(QObject* parent)
    : QObject(parent), m_worker([this](std::uint64_t load, vorlane::SLoadedSong loaded) {
          // From the worker's thread, which never calls once this object has gone.
          {
              const std::lock_guard lock(m_arrivedMutex);
              m_arrived.emplace_back(
                  load, std::make_shared<const vorlane::SLoadedSong>(std::move(loaded)));
          }
          QMetaObject::invokeMethod(this, "HandOver", Qt::QueuedConnection);
      }) {}

void CSongLoads::HandOver() {
    std::vector<SArrived> arrived;
    {
        const std::lock_guard lock(m_arrivedMutex);
        // Swapping empties the list under the lock, so slots run without holding it; a later
        // HandOver may find nothing and emit nothing.
        arrived.swap(m_arrived);
    }
    for (const auto& [load, song] : arrived) {
        emit Loaded(load, song);
    }
}
