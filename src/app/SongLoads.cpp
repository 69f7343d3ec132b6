#include "app/SongLoads.h"

CSongLoads::CSongLoads(QObject* parent)
    : QObject(parent), m_worker([this](std::uint64_t load, vorlane::SLoadedSong loaded) {
          // From the worker's thread; dropped once this object has gone.
          QMetaObject::invokeMethod(
              this,
              [this, load, song = std::make_shared<const vorlane::SLoadedSong>(std::move(loaded))] {
                  emit Loaded(load, song);
              },
              Qt::QueuedConnection);
      }) {}
