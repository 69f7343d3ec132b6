#pragma once

#include <deque>
#include <string>

namespace vorlane {

// What FluidSynth (and ALSA, through Add) says on this thread while one of
// these lives, kept for the error text of what the thread is doing instead of
// printed to the terminal. Each thread has its own: two renders at the same
// time never see each other's messages. A capture made inside another takes
// the messages until it goes. On a thread without one, FluidSynth's messages
// go where they went before any capture existed (by default, the terminal).
//
// Everything the hooks touch is either on the capturing thread's own stack or
// has no destructor, so a thread still busy when the process ends is safe.
class CMessageCapture {
  public:
    CMessageCapture();
    ~CMessageCapture();
    CMessageCapture(const CMessageCapture&) = delete;
    CMessageCapture& operator=(const CMessageCapture&) = delete;

    // What was caught, oldest first, joined with "; "; `otherwise` when nothing was.
    std::string Text(const std::string& otherwise = {}) const;
    // The first message caught; empty when none was.
    std::string First() const;

    // Adds to the calling thread's capture. False when the thread has none.
    static bool Add(std::string message);

  private:
    static constexpr std::size_t kKept = 64;  // the newest, should a thread say much

    std::deque<std::string> m_messages;
    CMessageCapture* m_outer;
};

}  // namespace vorlane
