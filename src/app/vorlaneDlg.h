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

#include "app/DialogPrompts.h"
#include "app/SongLoads.h"
#include "app/mediactl.h"
#include "core/song/Song.h"
#include "player/MediaPlayer.h"

class CChannelChooser;
class CChannelPanel;
class CSeekBar;
class QCheckBox;
class QLabel;
class QPushButton;

namespace Ui {
class CVorlaneDlg;
}

// The main dialog: the whole user interface. Its handlers orchestrate, step
// by step; the song's files live in the core (CSong), the sound in the player
// behind m_mci.
class CVorlaneDlg : public QDialog {
    Q_OBJECT

  public:
    CVorlaneDlg(std::unique_ptr<vorlane::CMediaPlayer> player,
                std::unique_ptr<CDialogPrompts> prompts = std::make_unique<CQtDialogPrompts>(),
                QWidget* parent = nullptr);
    ~CVorlaneDlg() override;

    // The control with this id from the dialog template, or null.
    QWidget* GetDlgItem(int id) const;

    // Close, the window's close button and the window manager's close end here.
    void reject() override;

    // The handlers, wired by the message table and the event-sink table.
    void OnLoad();
    void OnPlay();
    void OnStop();
    void OnTimer(unsigned timerId);
    void OnRipMelody();
    void OnSave();
    void OnCancel();
    void OnControlEvent30(const QString& reason);
    void OnControlEvent38();
    void OnChooseChannel(int channel);
    void OnMute(vorlane::CChannelSet muted);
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

    // Starts copying the chosen file into the working copy, off this thread;
    // the Load goes on in OnWorkingCopyMade once it is made.
    void CopyToWorkingCopy();
    // Whether a Load's copy is still being made.
    bool IsLoading() const { return m_loadUnderWay != 0; }

    bool IsProgressTimerRunning() const { return m_timer1.isActive(); }
    // The channel Rip Melody silences, and Mute silences in playback: 1 to 16.
    int RipChannel() const { return m_nRipChannel; }
    QString WorkingFolder() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Q_INVOKABLE void LoadFileToLoad() { LoadFile(m_fileToLoad); }
    void OnInitDialog();
    void BindMessageMap();
    void BindEventSinkMap();
    template <typename Sender, typename Signal, typename... Args>
    void Bind(Sender* sender, Signal signal, void (CVorlaneDlg::*handler)(Args...));
    // Runs a button or timer handler; an error it raises ends it and is shown
    // in a stop box, and the dialog keeps running.
    void RunHandler(const std::function<void()>& handler);
    // Runs an event handler; an error it raises goes back to the player.
    void RunEventHandler(const std::function<void()>& handler);
    void MessageBox(const QString& text, const QString& caption = {},
                    QMessageBox::Icon icon = QMessageBox::NoIcon);

    void StopForLoad();
    void LoadShownPath(const QString& path);
    void LoadChosenFile(const std::filesystem::path& path);
    void OnWorkingCopyMade(std::uint64_t load,
                           const std::shared_ptr<const vorlane::SLoadedSong>& loaded);
    void RefuseLoad(const QString& shownName, const std::string& reason);
    void OpenWorkingCopy();
    void ReopenAfterPlayback();
    void ResetProgress();
    void SayWorkingCopyReplaced(const QString& firstLine);
    void DisableWorkingCopyButtons();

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
    CChannelPanel* m_channels = nullptr;     // the chooser, Mute and the view of the channels
    int m_nRipChannel = 9;

    vorlane::CSong m_song;               // the chosen file, the working folder, the working copy
    QTimer m_timer1;                     // moves the progress bar while a piece plays
    QPixmap m_tile;                      // the background tile, decoded once
    CSongLoads m_loads;                  // Load's copies, made off this thread
    std::uint64_t m_loadUnderWay = 0;    // the Load whose copy is being made; 0: none
    std::filesystem::path m_fileToLoad;  // by LoadFileSoon
};
