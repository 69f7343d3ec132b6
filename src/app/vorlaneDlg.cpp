#include "app/vorlaneDlg.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <utility>

#include "app/BackgroundTiles.h"
#include "app/ChannelChooser.h"
#include "app/ChannelPanel.h"
#include "app/ChannelSetting.h"
#include "app/DialogItems.h"
#include "app/DialogKeys.h"
#include "app/DialogLook.h"
#include "app/DialogTexts.h"
#include "app/DialogUnits.h"
#include "app/FileDrop.h"
#include "app/HandlerGuard.h"
#include "app/SeekBar.h"
#include "app/ShownNames.h"
#include "app/SongLoads.h"
#include "app/resource.h"
#include "core/song/SongLoad.h"
#include "ui_vorlaneDlg.h"

using ECommand = Cmci::ECommand;

// The icon and the tile live in this library's resources, which a static
// link would otherwise drop.
static void InitResources() {
    Q_INIT_RESOURCE(vorlane);
}

CVorlaneDlg::CVorlaneDlg(std::unique_ptr<vorlane::CMediaPlayer> player,
                         std::unique_ptr<CDialogPrompts> prompts, QWidget* parent)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::CVorlaneDlg>()),
      m_prompts(std::move(prompts)),
      m_mci(std::move(player)),
      m_hIcon((InitResources(), QString::fromLatin1(kIconResource))),
      m_tile(QString::fromLatin1(kTileResource)) {
    m_ui->setupUi(this);
    m_btnLoad = m_ui->IDC_LOAD;
    m_btnRip = m_ui->IDC_RIPMELODY;
    m_btnSave = m_ui->IDC_SAVE;
    m_stFileName = m_ui->IDC_FILENAME;
    m_progress = m_ui->IDC_PROGRESS1;
    m_btnPlay = m_ui->IDC_PLAY;
    m_cbChannel = m_ui->IDC_CHANNEL;
    m_chkMute = m_ui->IDC_MUTE;

    LayOutFixedDialog(this);
    new CDialogKeys(this, m_ui->IDC_CHANNELVIEW);
    m_channels = new CChannelPanel(this, {m_ui->IDC_STATIC_CHANNEL, m_cbChannel, m_chkMute,
                                          m_ui->IDC_CHANNELS, m_ui->IDC_CHANNELVIEW, m_btnRip});
    m_channels->Follow(m_progress);
    m_ui->IDC_TIME->Follow(m_progress);

    // One file dropped on the window loads as Load File would, and only
    // while Load File can be pressed.
    new CFileDropTarget(
        this, [this] { return m_btnLoad->isEnabled(); },
        [this](const std::filesystem::path& file) { LoadFileSoon(file); });
    m_timer1.setInterval(kProgressTimerMs);
    BindMessageMap();
    BindEventSinkMap();
    OnInitDialog();
}

CVorlaneDlg::~CVorlaneDlg() = default;

// A handler for a signal: its arguments passed on, an error it raises shown.
template <typename Sender, typename Signal, typename... Args>
void CVorlaneDlg::Bind(Sender* sender, Signal signal, void (CVorlaneDlg::*handler)(Args...)) {
    connect(sender, signal, this,
            [this, handler](Args... args) { RunHandler([&] { (this->*handler)(args...); }); });
}

void CVorlaneDlg::BindMessageMap() {
    Bind(m_btnLoad, &QPushButton::clicked, &CVorlaneDlg::OnLoad);
    Bind(m_btnPlay, &QPushButton::clicked, &CVorlaneDlg::OnPlay);
    Bind(m_ui->IDC_STOP, &QPushButton::clicked, &CVorlaneDlg::OnStop);
    connect(&m_timer1, &QTimer::timeout, this,
            [this] { RunHandler([this] { OnTimer(kProgressTimerId); }); });
    Bind(m_btnRip, &QPushButton::clicked, &CVorlaneDlg::OnRipMelody);
    Bind(m_btnSave, &QPushButton::clicked, &CVorlaneDlg::OnSave);
    Bind(m_ui->IDCANCEL, &QPushButton::clicked, &CVorlaneDlg::OnCancel);
    Bind(m_channels, &CChannelPanel::ChannelChosen, &CVorlaneDlg::OnChooseChannel);
    Bind(m_channels, &CChannelPanel::MutedChanged, &CVorlaneDlg::OnMute);
    Bind(m_progress, &CSeekBar::SeekRequested, &CVorlaneDlg::OnSeek);
    Bind(m_channels, &CChannelPanel::SeekRequested, &CVorlaneDlg::OnSeek);
    Bind(&m_loads, &CSongLoads::Loaded, &CVorlaneDlg::OnWorkingCopyMade);
}

// The player emits from its own thread: queued, each event reaches its
// handler on this one, with the reason it carries.
void CVorlaneDlg::BindEventSinkMap() {
    connect(
        &m_mci, &Cmci::ControlEvent30, this,
        [this](const QString& reason) { RunEventHandler([&] { OnControlEvent30(reason); }); },
        Qt::QueuedConnection);
    connect(
        &m_mci, &Cmci::ControlEvent38, this,
        [this] { RunEventHandler([this] { OnControlEvent38(); }); }, Qt::QueuedConnection);
}

void CVorlaneDlg::RunHandler(const std::function<void()>& handler) {
    RunGuarded(handler,
               [this](const QString& error) { MessageBox(error, {}, QMessageBox::Critical); });
}

// A failure in an event handler goes back to the player, which has no one to
// tell and writes it in its log.
void CVorlaneDlg::RunEventHandler(const std::function<void()>& handler) {
    RunGuarded(handler, [this](const QString& error) { m_mci.EventFailed(error); });
}

void CVorlaneDlg::MessageBox(const QString& text, const QString& caption, QMessageBox::Icon icon) {
    m_prompts->ShowMessage(this, text, caption.isEmpty() ? DefaultCaption() : caption, icon);
}

void CVorlaneDlg::OnInitDialog() {
    m_stFileName->setText(m_strFileName);
    setWindowIcon(m_hIcon);

    m_mci.SetNotify(true);
    m_mci.SetWait(true);
    m_mci.SetShareable(false);
    m_mci.SetDeviceType(QString());

    ColourProgressBar(m_progress);
    ColourStaticTexts(
        {m_ui->IDC_STATIC, m_stFileName, m_ui->IDC_STATIC_CHANNEL, m_chkMute, m_ui->IDC_TIME});

    m_nRipChannel = RememberedRipChannel();
    m_channels->Choose(m_nRipChannel);
    m_channels->Show(nullptr);
    m_btnPlay->setEnabled(false);
    m_btnSave->setEnabled(false);
    m_btnRip->setEnabled(false);
}

QWidget* CVorlaneDlg::GetDlgItem(int id) const {
    return DialogItem(*m_ui, id);
}

void CVorlaneDlg::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    PaintTiles(painter, rect(), m_tile);
}

void CVorlaneDlg::reject() {
    RunHandler([this] { OnCancel(); });
}

void CVorlaneDlg::OnCancel() {
    // The dialog ends even when the player fails to stop or close.
    const auto endDialog = qScopeGuard([this] {
        m_timer1.stop();
        QDialog::reject();
    });
    m_mci.SetCommand(ECommand::Stop);
    m_mci.SetCommand(ECommand::Close);
}

QString CVorlaneDlg::WorkingFolder() const {
    return Shown(m_song.WorkingFolder());
}

void CVorlaneDlg::ResetProgress() {
    m_progress->SetLength(m_mci.GetLength());
}

void CVorlaneDlg::OnLoad() {
    StopForLoad();
    const std::optional<QString> chosen = m_prompts->GetOpenFileName(this);
    if (!chosen) {
        m_btnPlay->setEnabled(false);
        return;
    }
    LoadShownPath(*chosen);
}

void CVorlaneDlg::LoadFile(const std::filesystem::path& path) {
    RunHandler([this, &path] {
        StopForLoad();
        LoadChosenFile(path);
    });
}

void CVorlaneDlg::LoadFile(const QString& path) {
    RunHandler([this, &path] {
        StopForLoad();
        LoadShownPath(path);
    });
}

void CVorlaneDlg::LoadFileSoon(const std::filesystem::path& path) {
    m_fileToLoad = path;
    QMetaObject::invokeMethod(this, "LoadFileToLoad", Qt::QueuedConnection);
}

// What Load File does before a file is chosen: nothing plays, nothing is open.
void CVorlaneDlg::StopForLoad() {
    m_mci.SetCommand(ECommand::Stop);
    m_mci.SetCommand(ECommand::Close);
    update();
    m_timer1.stop();
}

void CVorlaneDlg::LoadShownPath(const QString& path) {
    std::error_code error;
    if (const std::optional<std::filesystem::path> bytes = PathOfShownText(path, error)) {
        LoadChosenFile(*bytes);
    } else {
        RefuseLoad(QFileInfo(path).fileName(), error.message());
    }
}

// The chosen file's folder becomes the working folder and its name is shown;
// until its copy is made and open in the player there is nothing to play, rip
// or save: not the file before, nor another one's copy.
void CVorlaneDlg::LoadChosenFile(const std::filesystem::path& path) {
    m_song.Choose(path);
    m_strFileName = Shown(m_song.ChosenName());
    m_stFileName->setText(m_strFileName);
    DisableWorkingCopyButtons();
    CopyToWorkingCopy();
}

void CVorlaneDlg::CopyToWorkingCopy() {
    m_loadUnderWay = m_loads.Start(m_song.ChosenPath());
}

// The rest of a Load, once its copy is made; a newer Load's copy is awaited.
void CVorlaneDlg::OnWorkingCopyMade(std::uint64_t load,
                                    const std::shared_ptr<const vorlane::SLoadedSong>& loaded) {
    if (load != m_loadUnderWay) {
        return;
    }
    m_loadUnderWay = 0;
    if (!loaded->IsCopied()) {
        RefuseLoad(m_strFileName, loaded->reason);
        return;
    }
    m_song.Adopt(*loaded);
    m_mci.OfferPiece(m_song.WorkingCopyPath(), loaded->stamp, loaded->song.piece);
    OpenWorkingCopy();
    m_btnPlay->setEnabled(true);
    m_btnRip->setEnabled(true);
    m_btnSave->setEnabled(false);
    ResetProgress();
    m_channels->Show(loaded->song.channels);
}

// A load that ends before the copy: "Can't create Temp file", then which file and why.
void CVorlaneDlg::RefuseLoad(const QString& shownName, const std::string& reason) {
    m_strFileName = shownName;
    m_stFileName->setText(m_strFileName);
    m_song.Forget();
    MessageBox(CantCreateTempFile(shownName.toStdString(), reason));
}

// The player reads the working copy and names it in what it says; the person
// chose another file, and reads about that one.
void CVorlaneDlg::OpenWorkingCopy() {
    m_mci.SetFileName(m_song.WorkingCopyPath());
    try {
        m_mci.SetCommand(ECommand::Open);
    } catch (const vorlane::CPlayerError& error) {
        throw vorlane::CPlayerError(m_song.AboutChosenFile(error.what()));
    }
}

void CVorlaneDlg::DisableWorkingCopyButtons() {
    m_btnPlay->setEnabled(false);
    m_btnRip->setEnabled(false);
    m_btnSave->setEnabled(false);
}

// The working copy is no longer this window's: nothing was changed, and there
// is nothing to rip or save until the song is loaded again.
void CVorlaneDlg::SayWorkingCopyReplaced(const QString& firstLine) {
    m_btnRip->setEnabled(false);
    m_btnSave->setEnabled(false);
    MessageBox(WorkingCopyReplaced(firstLine));
}

void CVorlaneDlg::OnRipMelody() {
    // The copy being played is about to be rewritten and opened afresh: the
    // playing ends first, as Stop ends it, so that nothing is left "playing"
    // with nothing to hear. Whatever the rip says, playback stays stopped.
    if (m_timer1.isActive()) {
        OnStop();
    }
    const vorlane::SRipOutcome outcome = m_song.Rip(m_nRipChannel);
    if (outcome.result == vorlane::ERipResult::NotOurs) {
        SayWorkingCopyReplaced(QStringLiteral("Can't open temp file"));
        return;
    }
    if (outcome.result != vorlane::ERipResult::Ripped) {
        const SMessage refused = RipRefused(outcome);
        MessageBox(refused.text, refused.caption, refused.icon);
        return;
    }
    const vorlane::SReadSong ripped = vorlane::ReadSong(m_song.WorkingCopyPath());
    m_mci.SetCommand(ECommand::Close);
    m_mci.SetFileName(m_song.WorkingCopyPath());
    m_mci.OfferPiece(m_song.WorkingCopyPath(), outcome.stamp, ripped.piece);
    m_mci.SetCommand(ECommand::Open);
    ResetProgress();
    m_channels->Show(ripped.channels);
    m_btnSave->setEnabled(true);
    MessageBox(RipDone(outcome, m_nRipChannel));
}

void CVorlaneDlg::OnSave() {
    if (m_song.Save() == vorlane::ESaveResult::NotOurs) {
        SayWorkingCopyReplaced(QStringLiteral("Can't open temp file"));
        return;
    }
    // The name goes in as plain text: a "%" in it shows as it is.
    MessageBox(QStringLiteral("The rip file is save as ") + Shown(m_song.ResultName()));
}

void CVorlaneDlg::OnPlay() {
    m_mci.SetCommand(ECommand::Play);
    m_btnPlay->setEnabled(false);
    m_btnLoad->setEnabled(false);
    m_timer1.start();  // restarting replaces the running timer: there is only one
}

void CVorlaneDlg::OnStop() {
    m_mci.SetCommand(ECommand::Stop);
    m_btnPlay->setEnabled(true);
    m_btnLoad->setEnabled(true);
    m_timer1.stop();
    m_ui->IDC_TIME->ShowPosition(m_mci.GetPosition());  // where Play goes on from
}

void CVorlaneDlg::OnTimer(unsigned /*timerId*/) {
    m_progress->setValue(m_mci.GetPosition());
}

// The sound stopped by itself: as at the end of the piece, and then the stop
// box says why, even when the working copy could not be opened again.
void CVorlaneDlg::OnControlEvent30(const QString& reason) {
    const auto sayWhy =
        qScopeGuard([&] { MessageBox(PlaybackStopped(reason), {}, QMessageBox::Critical); });
    ReopenAfterPlayback();
}

void CVorlaneDlg::OnControlEvent38() {
    ReopenAfterPlayback();
}

// Playback has ended, by itself or because the sound stopped: the working copy
// is opened afresh and the bar starts over. Play and Load File come back even
// when it cannot be opened again (saved away meanwhile), so they are never left
// disabled with nothing playing.
void CVorlaneDlg::ReopenAfterPlayback() {
    const auto giveButtonsBack = qScopeGuard([this] {
        m_btnPlay->setEnabled(true);
        m_btnLoad->setEnabled(true);
    });
    m_mci.SetCommand(ECommand::Close);
    m_mci.SetCommand(ECommand::Open);
    ResetProgress();
}

void CVorlaneDlg::OnChooseChannel(int channel) {
    m_nRipChannel = channel;
    RememberRipChannel(channel);
}

void CVorlaneDlg::OnMute(vorlane::CChannelSet muted) {
    m_mci.SetMutedChannels(muted);
}

// A click or a drag on the bar, or a click on a strip: the bar goes there, the
// player follows.
void CVorlaneDlg::OnSeek(int position) {
    m_progress->setValue(position);
    m_mci.SetTo(position);
    m_mci.SetCommand(ECommand::Seek);
}
