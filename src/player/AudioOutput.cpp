/*
 * Keeps at most one open session and replaces it on each Start. Stop and Finish close the session
 * and let go of it without waiting for its device, so from then on the queries answer as if
 * nothing were open. Only the destructor waits, for a limited time.
 */
#include "player/AudioOutput.h"

#include <array>
#include <cstdio>

namespace vorlane {

namespace {

// A device closes within a block (23 ms) when its server answers.
constexpr std::chrono::milliseconds kClosingGrace{300};

}  // namespace

CAudioOutput::CAudioOutput(EAudioOutput kind, double sampleRate, CPlaybackCore& core,
                           std::function<void()> onFailure)
    : m_kind(kind), m_sampleRate(sampleRate), m_core(core), m_onFailure(std::move(onFailure)) {}

CAudioOutput::~CAudioOutput() {
    Stop();
    // Sessions already let go can still be waited for here, because each was given m_running when
    // it started.
    m_running->WaitForNone(kClosingGrace);
}

void CAudioOutput::Start() {
    Stop();
    if (m_kind == EAudioOutput::None) {
        return;
    }
    m_session = CAudioSession::Start({m_kind, m_sampleRate, &m_core, m_onFailure}, m_running);
}

void CAudioOutput::Stop() {
    if (m_session) {
        m_session->Close();
        m_session.reset();
    }
}

void CAudioOutput::Finish() {
    if (m_session) {
        m_session->Close(true);
        m_session.reset();
    }
}

std::optional<std::string> CAudioOutput::Problem(std::chrono::milliseconds stallLimit) const {
    if (!m_session) {
        return std::nullopt;
    }
    // Asked before the stall check, so that a failed session that has also gone quiet is reported
    // with its own reason.
    if (std::optional<std::string> failure = m_session->Failure()) {
        return failure;
    }
    if (CAudioSession::Clock::now() - m_session->LastSign() > stallLimit) {
        std::array<char, 32> seconds{};
        std::snprintf(seconds.data(), seconds.size(), "%.1f",
                      std::chrono::duration<double>(stallLimit).count());
        return "The sound server has taken no sound for " + std::string(seconds.data()) +
               " s: it has stopped or hangs.";
    }
    return std::nullopt;
}

std::optional<CAudioSession::Clock::time_point> CAudioOutput::NextLook(
    std::chrono::milliseconds stallLimit) const {
    if (!m_session) {
        return std::nullopt;
    }
    // Problem() needs more than the limit to have passed, hence the extra millisecond: with a
    // limit of 2000 ms, a look after exactly 2000 finds nothing, one after 2001 finds the stall.
    return m_session->LastSign() + stallLimit + std::chrono::milliseconds(1);
}

double CAudioOutput::QueuedSeconds() const {
    return m_session ? m_session->QueuedSeconds() : 0.0;
}

void CAudioOutput::Interrupt() {
    if (m_session) {
        m_session->Interrupt();
    }
}

}  // namespace vorlane
