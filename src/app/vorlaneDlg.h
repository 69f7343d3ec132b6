#pragma once

#include <QDialog>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <variant>

#include "app/DialogPrompts.h"
#include "app/mediactl.h"
#include "player/MediaPlayer.h"

class QAbstractButton;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QLabel;
class QMimeData;
class QProgressBar;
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

    // Which control's click, or which timer, goes to which handler.
    struct CMessageEntry {
        int id;
        std::variant<ClickHandler, TimerHandler> handler;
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

    // Loads `path` as Load File loads the file chosen in its dialog, the same
    // messages included: a file named on the command line or dropped on the window.
    void LoadFile(const QString& path);
    // LoadFile once the events now waiting have been handled: once the window
    // shows at start, once a drop is over.
    void LoadFileSoon(const QString& path);

    // Copies the chosen file into the working copy; false when either cannot be
    // opened or the chosen file is the working copy itself.
    bool CopyToWorkingCopy();

    bool IsProgressTimerRunning() const { return m_timer1.isActive(); }
    QString WorkingFolder() const { return m_workingFolder; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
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
    void LoadChosenFile(const QString& path);
    bool OpenNewWorkingCopy();
    void DisableWorkingCopyButtons();
    void ReopenAfterPlayback();
    bool AcceptsDrop(const QMimeData* dragged) const;
    QString WorkingFilePath(const QString& bareName) const;
    QString WorkingCopyPath() const;

    std::unique_ptr<Ui::CVorlaneDlg> m_ui;
    std::unique_ptr<CDialogPrompts> m_prompts;

    QPushButton* m_btnLoad = nullptr;
    QPushButton* m_btnRip = nullptr;
    QPushButton* m_btnSave = nullptr;
    QLabel* m_stFileName = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_btnPlay = nullptr;
    Cmci m_mci;
    QString m_strFileName;  // bare name of the chosen file
    QIcon m_hIcon;

    QString m_stopReason;     // why the sound last stopped by itself, for OnControlEvent30
    QString m_workingFolder;  // the chosen file's folder, where every file lies
    QTimer m_timer1;          // moves the progress bar while a piece plays
    QTimer m_loadSoon;        // LoadFileSoon's, and the file it loads
    QString m_fileToLoad;
    QPixmap m_tile;  // the background tile, decoded once
};

// The name of the program file without folder and extension: the caption of
// every message box that names none.
QString DefaultCaption();
