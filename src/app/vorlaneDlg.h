#pragma once

#include <QDialog>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "app/DialogPrompts.h"
#include "app/mediactl.h"
#include "core/files/WorkingCopy.h"
#include "player/MediaPlayer.h"

class CChannelChooser;
class CSeekBar;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QLabel;
class QMimeData;
class QPushButton;

namespace Ui {
class CVorlaneDlg;
}

// The main dialog: the whole user interface. Its handlers orchestrate; the
// file work and the MIDI walking live in the core, the sound in the player.
class CVorlaneDlg : public QDialog {
    Q_OBJECT

  public:
    using ClickHandler = void (CVorlaneDlg::*)();
    using TimerHandler = void (CVorlaneDlg::*)(unsigned timerId);
    using Event30Handler = void (CVorlaneDlg::*)(std::int32_t*);
    using Event38Handler = void (CVorlaneDlg::*)(std::int16_t*);
    // A control that hands over a value: the item chosen, the place asked for.
    using ValueHandler = void (CVorlaneDlg::*)(int value);

    // Which control's click or value, or which timer, goes to which handler.
    struct CMessageEntry {
        int id;
        std::variant<ClickHandler, TimerHandler, ValueHandler> handler;
    };
    // Which player event goes to which handler.
    struct CEventSinkEntry {
        vorlane::EPlayerEvent event;
        std::variant<Event30Handler, Event38Handler> handler;
    };
    static std::span<const CMessageEntry> MessageMap();
    static std::span<const CEventSinkEntry> EventSinkMap();

    CVorlaneDlg(std::unique_ptr<vorlane::CMediaPlayer> player,
                std::unique_ptr<CDialogPrompts> prompts = std::make_unique<CQtDialogPrompts>(),
                QWidget* parent = nullptr);
    ~CVorlaneDlg() override;

    // The control with this id from the dialog template, or null.
    QWidget* GetDlgItem(int id) const;

    // Close, the window's close button and the window manager's close end here.
    void reject() override;

    // The handlers, reached through the two tables.
    void OnLoad();
    void OnPlay();
    void OnStop();
    void OnTimer(unsigned timerId);
    void OnRipMelody();
    void OnSave();
    void OnCancel();
    void OnControlEvent30(std::int32_t* value);
    void OnControlEvent38(std::int16_t* value);
    void OnChooseChannel(int index);
    void OnMute();
    void OnSeek(int position);

    // Loads `path` as Load File loads the file chosen in its dialog, the same
    // messages included: a file named on the command line or dropped on the
    // window. The path is bytes, as the system names the file.
    void LoadFile(const std::filesystem::path& path);
    // The same for a path as Qt shows it, as text (see PathFromShownText).
    void LoadFile(const QString& path);
    // LoadFile once the events now waiting have been handled: once the window
    // shows at start, once a drop is over.
    void LoadFileSoon(const std::filesystem::path& path);

    // Copies the chosen file into the working copy; false, with the reason a
    // person reads, when either cannot be opened or the chosen file is the
    // working copy itself.
    bool CopyToWorkingCopy(std::string& reason);

    bool IsProgressTimerRunning() const { return m_timer1.isActive(); }
    // The channel Rip Melody silences, and Mute silences in playback: 1 to 16.
    int RipChannel() const { return m_nRipChannel; }
    QString WorkingFolder() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    bool ActOnMnemonic(QObject* watched, QEvent* event);
    void BindControl(const CMessageEntry& entry);
    void FollowRipMelodysState();
    void ShowChannels();
    void ApplyMute();
    void LayOutInDialogUnits();
    void OnInitDialog();
    void BindMessageMap();
    void BindEventSinkMap();
    // Runs a button or timer handler; an error it raises ends it and is shown
    // in a stop box, and the dialog keeps running.
    void RunHandler(const std::function<void()>& handler);
    void ShowError(const std::exception_ptr& error);
    void DispatchControlEvent(vorlane::EPlayerEvent event, const QString& reason);
    void MessageBox(const QString& text, const QString& caption = {},
                    QMessageBox::Icon icon = QMessageBox::NoIcon);
    void ResetProgress();
    void StopForLoad();
    void LoadShownPath(const QString& path);
    void LoadChosenFile(const std::filesystem::path& path);
    bool OpenNewWorkingCopy();
    void OpenInPlayer();
    void RefuseLoad(const QString& shownPath, const std::string& reason);
    void SayWorkingCopyReplaced(const QString& firstLine);
    void DisableWorkingCopyButtons();
    void ReopenAfterPlayback();
    bool AcceptsDrop(const QMimeData* dragged) const;
    std::filesystem::path WorkingFilePath(const std::string& bareName) const;
    std::filesystem::path WorkingCopyPath() const;

    std::unique_ptr<Ui::CVorlaneDlg> m_ui;
    std::unique_ptr<CDialogPrompts> m_prompts;

    QPushButton* m_btnLoad = nullptr;
    QPushButton* m_btnRip = nullptr;
    QPushButton* m_btnSave = nullptr;
    QLabel* m_stFileName = nullptr;
    CSeekBar* m_progress = nullptr;
    QPushButton* m_btnPlay = nullptr;
    Cmci m_mci;
    QString m_strFileName;  // bare name of the chosen file, as shown
    QIcon m_hIcon;
    CChannelChooser* m_cbChannel = nullptr;  // the channel Rip Melody silences
    QCheckBox* m_chkMute = nullptr;          // silences that channel in playback
    int m_nRipChannel = 9;

    QString m_stopReason;  // why the sound last stopped by itself, for OnControlEvent30
    // Names are bytes, as the system keeps them; QStrings only show them.
    std::filesystem::path m_workingFolder;  // the chosen file's folder, where every file lies
    std::string m_chosenName;               // the chosen file's bare name
    // The working copy as this window's last Load or Rip left it; nothing once
    // saved away or before a Load. Rip Melody and Save File act only on it.
    std::optional<vorlane::SWorkingCopyStamp> m_workingCopy;
    QTimer m_timer1;    // moves the progress bar while a piece plays
    QTimer m_loadSoon;  // LoadFileSoon's, and the file it loads
    std::filesystem::path m_fileToLoad;
    QPixmap m_tile;  // the background tile, decoded once
};

// The name of the program file without folder and extension: the caption of
// every message box that names none.
QString DefaultCaption();
