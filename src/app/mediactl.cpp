/*
 * Forwards the dialog's calls to the media player it owns, converting Qt strings and paths to the
 * player's types, and turns the player's events into signals. The one value it holds back is the
 * seek target, which SetTo stores and the Seek command passes on.
 */
#include "app/mediactl.h"

#include <cstdio>

Cmci::Cmci(std::unique_ptr<vorlane::CMediaPlayer> player, QObject* parent)
    : QObject(parent), m_player(std::move(player)) {
    // The player posts from its own thread, and stops posting before it goes
    // (in the destructor below).
    m_player->SetEventPoster([this](vorlane::EPlayerEvent event, const std::string& reason) {
        // Any event other than the audio failure is reported as the end of the piece, so a new
        // kind of player event needs its own branch here.
        if (event == vorlane::kEventAudioFailed) {
            emit ControlEvent30(QString::fromStdString(reason));
        } else {
            emit ControlEvent38();
        }
    });
}

// The event poster captures `this`, so the player is destroyed in the body, while this object is
// still whole.
Cmci::~Cmci() {
    // The player joins its threads here, so no event is posted after this.
    m_player.reset();
}

void Cmci::SetNotify(bool raiseEvents) {
    m_player->SetNotify(raiseEvents);
}

void Cmci::SetWait(bool /*commandsComplete*/) {}

void Cmci::SetShareable(bool /*shareable*/) {}

void Cmci::SetDeviceType(const QString& type) {
    m_player->SetDeviceType(type.toStdString());
}

void Cmci::SetFileName(const std::filesystem::path& name) {
    m_player->SetFileName(name.native());
}

void Cmci::SetTo(std::int32_t ms) {
    // Nothing moves yet: call this before ECommand::Seek. The value stays for later seeks, and is
    // 0 until first set.
    m_to = ms;
}

void Cmci::OfferPiece(const std::filesystem::path& name, const vorlane::SWorkingCopyStamp& stamp,
                      std::shared_ptr<const vorlane::CPlayableMidi> piece) {
    // A null piece is not passed on, so the call then leaves the player as it was.
    if (piece) {
        m_player->OfferPiece(name.native(), stamp, std::move(piece));
    }
}

void Cmci::SetMutedChannels(vorlane::CChannelSet channels) {
    m_player->SetMutedChannels(channels);
}

void Cmci::SetCommand(ECommand command) {
    // Nothing is caught here, so an exception from the player reaches the caller.
    switch (command) {
        case ECommand::Open:
            m_player->Open();
            return;
        case ECommand::Close:
            m_player->Close();
            return;
        case ECommand::Play:
            m_player->Play();
            return;
        case ECommand::Stop:
            m_player->Stop();
            return;
        case ECommand::Seek:
            m_player->Seek(m_to);
            return;
    }
}

std::int32_t Cmci::GetLength() const {
    return m_player->GetLength();
}

std::int32_t Cmci::GetPosition() const {
    return m_player->GetPosition();
}

void Cmci::EventFailed(const QString& what) const {
    std::fprintf(stderr, "vorlane: after playback stopped: %s\n", what.toLocal8Bit().constData());
}
