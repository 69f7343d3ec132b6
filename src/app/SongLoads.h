#pragma once

#include <QObject>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "core/song/LoadWorker.h"

// Load's copies, made off the window's thread (CLoadWorker), each handed back
// to the thread this object lives on as a signal.
class CSongLoads : public QObject {
    Q_OBJECT

  public:
    explicit CSongLoads(QObject* parent = nullptr);

    // Asks for the Load of `chosen`; returns its number (see CLoadWorker).
    std::uint64_t Start(const std::filesystem::path& chosen) { return m_worker.Start(chosen); }

  signals:
    // On this object's thread, in the order the Loads were asked.
    void Loaded(std::uint64_t load, std::shared_ptr<const vorlane::SLoadedSong> loaded);

  private:
    using SArrived = std::pair<std::uint64_t, std::shared_ptr<const vorlane::SLoadedSong>>;

    // On this object's thread: the results arrived, in order, as signals.
    Q_INVOKABLE void HandOver();

    std::mutex m_arrivedMutex;
    std::vector<SArrived> m_arrived;  // from the worker's thread, not yet handed over
    vorlane::CLoadWorker m_worker;    // last: it goes first, and calls no more
};
