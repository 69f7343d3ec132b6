#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/DialogPrompts.h"
#include "player/MediaPlayer.h"

// Stands in for the MIDI player: records every call in a log that the test
// keeps, answers with the length and position the test sets, and fails the
// commands the test names. Like the real player, "Open" fails when the file
// it was named is not there.
struct CPlayerScript {
    QStringList log;
    std::int32_t length = 0;
    std::int32_t position = 0;
    std::set<std::string> failingCommands;
    std::map<std::string, std::string> failureTexts;  // by command; else a text of its own
    std::string fileName;
    std::string offered;  // the name of the last piece offered, read off the dialog's thread
    bool notify = false;  // events are raised only while on, as the real player does
    vorlane::CMediaPlayer::EventPoster poster;

    // Raises an event as the real player would, from the calling thread.
    void Raise(vorlane::EPlayerEvent event, const std::string& reason = {}) const {
        if (notify && poster) {
            poster(event, reason);
        }
    }
};

class CRecordingPlayer : public vorlane::CMediaPlayer {
  public:
    explicit CRecordingPlayer(CPlayerScript& script) : m_script(script) {}

    void SetEventPoster(EventPoster poster) override { m_script.poster = std::move(poster); }
    void SetNotify(bool on) override {
        Log(QStringLiteral("notify=%1").arg(on));
        m_script.notify = on;
    }
    void SetDeviceType(const std::string& type) override {
        Log(QStringLiteral("deviceType=\"%1\"").arg(QString::fromStdString(type)));
    }
    void SetFileName(const std::string& name) override {
        Log(QStringLiteral("fileName=") + QString::fromStdString(name));
        m_script.fileName = name;
    }
    void Open() override {
        Command("Open");
        std::error_code error;  // the name's bytes, whatever they are
        if (!m_script.fileName.empty() && !std::filesystem::exists(m_script.fileName, error)) {
            throw vorlane::CPlayerError("Cannot open \"" + m_script.fileName + "\": it is gone.");
        }
    }
    // Not a command: what the real player would take instead of a read.
    void OfferPiece(const std::string& name, const vorlane::SWorkingCopyStamp& /*stamp*/,
                    std::shared_ptr<const vorlane::CPlayableMidi> piece) override {
        m_script.offered = piece ? name : std::string();
    }
    void Close() override { Command("Close"); }
    void Play() override { Command("Play"); }
    void Stop() override { Command("Stop"); }
    void Seek(std::int32_t ms) override { Command("Seek", QStringLiteral("Seek %1").arg(ms)); }
    void SetMutedChannels(vorlane::CChannelSet channels) override {
        Log(QStringLiteral("muted=") + QString::fromStdString(channels.to_string()));
    }
    std::int32_t GetLength() const override { return m_script.length; }
    std::int32_t GetPosition() const override { return m_script.position; }

  private:
    void Log(const QString& entry) { m_script.log.append(entry); }
    // Logged as `entry`, or as the command's name when it is empty.
    void Command(const std::string& command, const QString& entry = {}) {
        Log(entry.isEmpty() ? QString::fromStdString(command) : entry);
        if (m_script.failingCommands.count(command) != 0) {
            const auto text = m_script.failureTexts.find(command);
            throw vorlane::CPlayerError(text != m_script.failureTexts.end()
                                            ? text->second
                                            : "the player refused \"" + command + "\"");
        }
    }

    CPlayerScript& m_script;
};

// Stands in for the file dialog and the message boxes.
struct CShownMessage {
    QString text;
    QString caption;
    QMessageBox::Icon icon;
};

class CScriptedPrompts : public CDialogPrompts {
  public:
    // Answers of the file dialog, in order; nothing means the person cancels.
    std::deque<std::optional<QString>> chosenFiles;
    std::vector<CShownMessage> messages;
    int fileDialogsShown = 0;
    // Called as each message shows, while the dialog waits for it to close.
    std::function<void(const CShownMessage&)> onMessage;

    std::optional<QString> GetOpenFileName(QWidget* /*owner*/) override {
        ++fileDialogsShown;
        if (chosenFiles.empty()) {
            return std::nullopt;
        }
        auto chosen = chosenFiles.front();
        chosenFiles.pop_front();
        return chosen;
    }
    void ShowMessage(QWidget* /*owner*/, const QString& text, const QString& caption,
                     QMessageBox::Icon icon) override {
        messages.push_back({text, caption, icon});
        if (onMessage) {
            onMessage(messages.back());
        }
    }
};
