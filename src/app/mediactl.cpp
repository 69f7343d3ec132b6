#include "app/mediactl.h"

Cmci::Cmci(std::unique_ptr<vorlane::CMediaPlayer> player, QObject* parent)
    : QObject(parent), m_player(std::move(player)) {
    // A queued connection copies the event through its meta-type.
    qRegisterMetaType<vorlane::EPlayerEvent>();
    // The player posts from its own thread, and stops posting before it goes
    // (in the destructor below).
    m_player->SetEventPoster([this](vorlane::EPlayerEvent event, const std::string& reason) {
        emit ControlEvent(event, QString::fromStdString(reason));
    });
}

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
    m_to = ms;
}

void Cmci::SetMutedChannels(vorlane::CChannelSet channels) {
    m_player->SetMutedChannels(channels);
}

void Cmci::SetCommand(const QString& command) {
    if (command == QLatin1String("Open")) {
        m_player->Open();
    } else if (command == QLatin1String("Close")) {
        m_player->Close();
    } else if (command == QLatin1String("Play")) {
        m_player->Play();
    } else if (command == QLatin1String("Stop")) {
        m_player->Stop();
    } else if (command == QLatin1String("Seek")) {
        m_player->Seek(m_to);
    } else {
        throw vorlane::CPlayerError("The player does not know the command \"" +
                                    command.toStdString() + "\".");
    }
}

std::int32_t Cmci::GetLength() const {
    return m_player->GetLength();
}

std::int32_t Cmci::GetPosition() const {
    return m_player->GetPosition();
}
