#include "app/mediactl.h"

#include <QFile>
#include <QMetaObject>

Cmci::Cmci(std::unique_ptr<vorlane::CMediaPlayer> player, QObject* parent)
    : QObject(parent), m_player(std::move(player)) {
    // The player calls this from its own threads; the queued call brings the
    // event to the GUI thread, and drops it if this wrapper is gone by then.
    m_player->SetEventPoster([this](int eventId) {
        // The queued call owns the functor until it runs or is dropped.
        QMetaObject::invokeMethod(  // NOLINT(clang-analyzer-cplusplus.NewDeleteLeaks)
            this, [this, eventId] { emit ControlEvent(eventId); }, Qt::QueuedConnection);
    });
}

Cmci::~Cmci() {
    // The player joins its threads here, so no event is posted after this.
    m_player.reset();
}

void Cmci::SetNotify(bool raiseEvents) {
    m_player->SetNotify(raiseEvents);
}

void Cmci::SetWait(bool commandsComplete) {
    m_player->SetWait(commandsComplete);
}

void Cmci::SetShareable(bool shareable) {
    m_player->SetShareable(shareable);
}

void Cmci::SetDeviceType(const QString& type) {
    m_player->SetDeviceType(type.toStdString());
}

void Cmci::SetFileName(const QString& name) {
    m_player->SetFileName(QFile::encodeName(name).toStdString());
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
