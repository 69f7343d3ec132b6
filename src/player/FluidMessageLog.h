#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

namespace vorlane {

// What FluidSynth and ALSA report, kept so that it can go into the error texts
// a person sees instead of straight to the terminal. Any thread may add.
class CFluidMessageLog {
  public:
    using Mark = std::uint64_t;

    static CFluidMessageLog& Instance();

    void Add(std::string message);
    // A point in the log; Since() gives what came after it.
    Mark Now() const;
    // The messages added after `mark` that are still kept, oldest first,
    // joined with "; ". Empty when there are none.
    std::string Since(Mark mark) const;

  private:
    static constexpr std::size_t kKept = 64;

    mutable std::mutex m_mutex;
    std::deque<std::string> m_messages;
    Mark m_added = 0;  // messages ever added
};

// While at least one of these exists, FluidSynth's log and ALSA's error output
// go into CFluidMessageLog and nowhere else; when the last one goes, both
// libraries get their own output back.
class CMessageCapture {
  public:
    CMessageCapture();
    ~CMessageCapture();
    CMessageCapture(const CMessageCapture&) = delete;
    CMessageCapture& operator=(const CMessageCapture&) = delete;
};

}  // namespace vorlane
