#include "app/vorlaneDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QShortcutEvent>
#include <QVariant>
#include <exception>
#include <utility>

#include "app/BackgroundTiles.h"
#include "app/ChannelChooser.h"
#include "app/ChannelSetting.h"
#include "app/DialogUnits.h"
#include "app/FileDrop.h"
#include "app/SeekBar.h"
#include "app/resource.h"
#include "core/files/ChannelListing.h"
#include "core/files/FileNames.h"
#include "core/files/NewFile.h"
#include "core/files/PathBytes.h"
#include "core/files/WorkingCopy.h"
#include "ui_vorlaneDlg.h"

namespace {

const QColor kStaticTextColour(255, 255, 0);  // yellow on the blue tiles
const QColor kProgressBarColour(0, 225, 200);

// What Rip Melody and Save File add when the working copy is no longer the one
// this window wrote.
const QString kWorkingCopyReplaced = QStringLiteral(
    "Another program has replaced the working copy \"temp_midi.mid\" since this window "
    "last wrote it: load the song again.");

// A name as the person reads it: bytes that are no UTF-8 show as U+FFFD.
QString Shown(const std::filesystem::path& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes.native()));
}

// Words made by the file layer: names in them are escaped, so they are UTF-8.
QString Said(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

// The icon and the tile live in this library's resources, which a static
// link would otherwise drop.
static void InitResources() {
    Q_INIT_RESOURCE(vorlane);
}

QString DefaultCaption() {
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

std::span<const CVorlaneDlg::CMessageEntry> CVorlaneDlg::MessageMap() {
    static const CMessageEntry kEntries[] = {
        {IDC_LOAD, &CVorlaneDlg::OnLoad},
        {IDC_PLAY, &CVorlaneDlg::OnPlay},
        {IDC_STOP, &CVorlaneDlg::OnStop},
        {static_cast<int>(kProgressTimerId), &CVorlaneDlg::OnTimer},
        {IDC_RIPMELODY, &CVorlaneDlg::OnRipMelody},
        {IDC_SAVE, &CVorlaneDlg::OnSave},
        {IDCANCEL, &CVorlaneDlg::OnCancel},
        {IDC_CHANNEL, &CVorlaneDlg::OnChooseChannel},
        {IDC_MUTE, &CVorlaneDlg::OnMute},
        {IDC_PROGRESS1, &CVorlaneDlg::OnSeek},
    };
    return kEntries;
}

std::span<const CVorlaneDlg::CEventSinkEntry> CVorlaneDlg::EventSinkMap() {
    static const CEventSinkEntry kEntries[] = {
        {vorlane::kEventAudioFailed, &CVorlaneDlg::OnControlEvent30},
        {vorlane::kEventPlaybackEnded, &CVorlaneDlg::OnControlEvent38},
    };
    return kEntries;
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

    LayOutInDialogUnits();
    // A fixed dialog: a title and a close button, nothing to minimise,
    // maximise or resize.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());

    m_timer1.setInterval(kProgressTimerMs);
    m_loadSoon.setSingleShot(true);
    connect(&m_loadSoon, &QTimer::timeout, this, [this] { LoadFile(m_fileToLoad); });
    setAcceptDrops(true);
    BindMessageMap();
    BindEventSinkMap();
    qApp->installEventFilter(this);
    OnInitDialog();
}

// The form holds every rectangle in dialog units; in pixels they follow the
// font the dialog is shown in, so the texts fit whatever font the desktop has.
void CVorlaneDlg::LayOutInDialogUnits() {
    setFont(DialogFont());
    const SDialogBaseUnits units = BaseUnitsOf(font());
    resize(DialogUnitsToPixels(property("dialogUnits").toRect(), units).size());
    const auto controls = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* control : controls) {
        const QVariant rect = control->property("dialogUnits");
        if (rect.isValid()) {
            control->setGeometry(DialogUnitsToPixels(rect.toRect(), units));
        }
    }
}

CVorlaneDlg::~CVorlaneDlg() {
    qApp->removeEventFilter(this);
}

QWidget* CVorlaneDlg::GetDlgItem(int id) const {
    const auto controls = findChildren<QWidget*>();
    for (QWidget* control : controls) {
        if (control->property("controlId").toInt() == id) {
            return control;
        }
    }
    return nullptr;
}

void CVorlaneDlg::BindMessageMap() {
    for (const CMessageEntry& entry : MessageMap()) {
        BindControl(entry);
    }
}

void CVorlaneDlg::BindControl(const CMessageEntry& entry) {
    if (const auto* onClick = std::get_if<ClickHandler>(&entry.handler)) {
        auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(entry.id));
        Q_ASSERT(button != nullptr);
        const ClickHandler handler = *onClick;
        connect(button, &QAbstractButton::clicked, this,
                [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    } else if (const auto* onTimer = std::get_if<TimerHandler>(&entry.handler)) {
        const TimerHandler handler = *onTimer;
        const auto timerId = static_cast<unsigned>(entry.id);
        connect(&m_timer1, &QTimer::timeout, this, [this, handler, timerId] {
            RunHandler([this, handler, timerId] { (this->*handler)(timerId); });
        });
    } else {
        const ValueHandler handler = std::get<ValueHandler>(entry.handler);
        const auto onValue = [this, handler](int value) {
            RunHandler([this, handler, value] { (this->*handler)(value); });
        };
        // The chooser hands over the item the person picked, the bar the place.
        if (auto* chooser = qobject_cast<QComboBox*>(GetDlgItem(entry.id))) {
            connect(chooser, &QComboBox::activated, this, onValue);
        } else {
            auto* bar = qobject_cast<CSeekBar*>(GetDlgItem(entry.id));
            Q_ASSERT(bar != nullptr);
            connect(bar, &CSeekBar::SeekRequested, this, onValue);
        }
    }
}

void CVorlaneDlg::BindEventSinkMap() {
    // The player emits from its own thread: queued, the event reaches its
    // handler on this one.
    connect(&m_mci, &Cmci::ControlEvent, this, &CVorlaneDlg::DispatchControlEvent,
            Qt::QueuedConnection);
}

void CVorlaneDlg::DispatchControlEvent(vorlane::EPlayerEvent event, const QString& reason) {
    if (event == vorlane::kEventAudioFailed) {
        m_stopReason = reason;
    }
    for (const CEventSinkEntry& entry : EventSinkMap()) {
        if (entry.event != event) {
            continue;
        }
        // A failure in an event handler goes back to the player, which has no
        // one to tell: it ends the handler and nothing is shown.
        try {
            if (const auto* on30 = std::get_if<Event30Handler>(&entry.handler)) {
                std::int32_t value = 0;
                (this->*(*on30))(&value);
            } else {
                std::int16_t value = 0;
                (this->*std::get<Event38Handler>(entry.handler))(&value);
            }
        } catch (...) {
        }
    }
}

void CVorlaneDlg::RunHandler(const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        ShowError(std::current_exception());
    }
}

void CVorlaneDlg::ShowError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& known) {
        MessageBox(QString::fromStdString(known.what()), {}, QMessageBox::Critical);
    } catch (...) {
        MessageBox(tr("An unexpected error ended the action."), {}, QMessageBox::Critical);
    }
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

    QPalette barPalette = m_progress->palette();
    barPalette.setColor(QPalette::Highlight, kProgressBarColour);
    m_progress->setPalette(barPalette);

    for (QWidget* label : std::initializer_list<QWidget*>{m_ui->IDC_STATIC, m_stFileName,
                                                          m_ui->IDC_STATIC_CHANNEL, m_chkMute}) {
        QPalette textPalette = label->palette();
        textPalette.setColor(QPalette::WindowText, kStaticTextColour);
        label->setPalette(textPalette);
        label->setAutoFillBackground(false);  // the tiles show through
    }

    m_nRipChannel = RememberedRipChannel();
    ShowChannels();
    m_btnPlay->setEnabled(false);
    m_btnSave->setEnabled(false);
    m_btnRip->setEnabled(false);
    FollowRipMelodysState();
}

bool CVorlaneDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Shortcut && ActOnMnemonic(watched, event)) {
        return true;
    }
    if (event->type() == QEvent::EnabledChange && watched == m_btnRip) {
        FollowRipMelodysState();
    }
    // Keys do nothing in this dialog unless Alt is held, so only the buttons'
    // Alt mnemonics work. The file dialog and the message boxes are windows of
    // their own and keep their keys.
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (widget != nullptr && widget->window() == this &&
            !key->modifiers().testFlag(Qt::AltModifier)) {
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Qt answers a button's mnemonic with an animated click: the button shows
// pressed for 100 ms and only then acts. A button of this dialog acts as its
// key goes down, as it does for the mouse; the pressed look is left out. The
// chooser's mnemonic, on its label, opens its list, which takes the arrow keys
// and Enter as a window of its own.
bool CVorlaneDlg::ActOnMnemonic(QObject* watched, QEvent* event) {
    auto* control = qobject_cast<QWidget*>(watched);
    if (control == nullptr || control->window() != this ||
        static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
        return false;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        if (button->focusPolicy() != Qt::NoFocus) {
            button->setFocus(Qt::ShortcutFocusReason);
        }
        button->click();
        return true;
    }
    const auto* label = qobject_cast<QLabel*>(control);
    if (auto* chooser = label != nullptr ? qobject_cast<QComboBox*>(label->buddy()) : nullptr) {
        if (chooser->isEnabled()) {
            chooser->setFocus(Qt::ShortcutFocusReason);
            chooser->showPopup();
        }
        return true;
    }
    return false;
}

// The chooser and Mute act on what Rip Melody would rip: they are enabled
// exactly when it is.
void CVorlaneDlg::FollowRipMelodysState() {
    const bool enabled = m_btnRip->isEnabled();
    m_ui->IDC_STATIC_CHANNEL->setEnabled(enabled);
    m_cbChannel->setEnabled(enabled);
    m_chkMute->setEnabled(enabled);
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
    m_mci.SetCommand(QStringLiteral("Stop"));
    m_mci.SetCommand(QStringLiteral("Close"));
}

std::filesystem::path CVorlaneDlg::WorkingFilePath(const std::string& bareName) const {
    return m_workingFolder / bareName;
}

std::filesystem::path CVorlaneDlg::WorkingCopyPath() const {
    return WorkingFilePath(std::string(vorlane::kWorkingCopyName));
}

QString CVorlaneDlg::WorkingFolder() const {
    return Shown(m_workingFolder);
}

void CVorlaneDlg::ResetProgress() {
    const std::int32_t length = m_mci.GetLength();
    // A range of 0 .. 0 would turn the bar into a busy indicator.
    m_progress->setRange(0, length > 0 ? length : 1);
    m_progress->setValue(0);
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

// Qt shows a name that is no UTF-8 with U+FFFD in place of its bytes: they
// are looked for in its folder, and a name that could be more than one file is
// refused rather than taken for another.
void CVorlaneDlg::LoadShownPath(const QString& path) {
    std::error_code error;
    const std::optional<std::filesystem::path> bytes = vorlane::PathFromShownText(
        QDir::cleanPath(path).toStdString(),
        [](std::string_view name) {
            return QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size())))
                .toStdString();
        },
        error);
    if (bytes) {
        LoadChosenFile(*bytes);
    } else {
        RefuseLoad(path, error.message());
    }
}

void CVorlaneDlg::LoadFileSoon(const std::filesystem::path& path) {
    m_fileToLoad = path;
    m_loadSoon.start();
}

// What Load File does before a file is chosen: nothing plays, nothing is open.
void CVorlaneDlg::StopForLoad() {
    m_mci.SetCommand(QStringLiteral("Stop"));
    m_mci.SetCommand(QStringLiteral("Close"));
    update();
    m_timer1.stop();
}

// The chosen file's folder becomes the working folder, its name is shown, and
// its copy opened in the player. A load that ends without the copy open leaves
// nothing to play, rip or save: not the file before, nor another one's copy.
void CVorlaneDlg::LoadChosenFile(const std::filesystem::path& path) {
    const std::filesystem::path chosen = std::filesystem::absolute(path).lexically_normal();
    m_workingFolder = chosen.parent_path();
    m_chosenName = chosen.filename().native();
    m_strFileName = Shown(chosen.filename());
    m_stFileName->setText(m_strFileName);
    m_workingCopy.reset();
    // Left by a program killed while it wrote, where unnamed files cannot be made.
    vorlane::RemoveAbandonedPartFiles(m_workingFolder);

    if (!OpenNewWorkingCopy()) {
        DisableWorkingCopyButtons();
        return;
    }
    m_btnPlay->setEnabled(true);
    m_btnRip->setEnabled(true);
    m_btnSave->setEnabled(false);
    ResetProgress();
    ShowChannels();
}

// A load that ends before the copy: "Can't create Temp file", then which file and why.
void CVorlaneDlg::RefuseLoad(const QString& shownPath, const std::string& reason) {
    m_strFileName = QFileInfo(shownPath).fileName();
    m_stFileName->setText(m_strFileName);
    m_workingCopy.reset();
    DisableWorkingCopyButtons();
    MessageBox(QStringLiteral("Can't create Temp file\n") +
               Said(vorlane::Quoted(shownPath.toStdString())) + QStringLiteral(": ") +
               Said(reason) + QLatin1Char('.'));
}

// False once the person has been told why the chosen file is not open in the
// player: "Can't create Temp file" and the reason, or the error that stopped
// the copy or the player, in a stop box.
bool CVorlaneDlg::OpenNewWorkingCopy() {
    try {
        std::string reason;
        if (!CopyToWorkingCopy(reason)) {
            MessageBox(QStringLiteral("Can't create Temp file\n") +
                       Said(vorlane::Quoted(m_chosenName)) + QStringLiteral(": ") + Said(reason) +
                       QLatin1Char('.'));
            return false;
        }
        OpenInPlayer();
        return true;
    } catch (...) {
        ShowError(std::current_exception());
        return false;
    }
}

// The player names the file it reads, the working copy; the person chose
// another name, and hears that one.
void CVorlaneDlg::OpenInPlayer() {
    m_mci.SetFileName(WorkingCopyPath());
    try {
        m_mci.SetCommand(QStringLiteral("Open"));
    } catch (const vorlane::CPlayerError& error) {
        std::string text = error.what();
        const std::string workingCopy = vorlane::Quoted(WorkingCopyPath());
        const std::string chosen = vorlane::Quoted(WorkingFilePath(m_chosenName));
        for (std::size_t at = text.find(workingCopy); at != std::string::npos;
             at = text.find(workingCopy, at + chosen.size())) {
            text.replace(at, workingCopy.size(), chosen);
        }
        throw vorlane::CPlayerError(text);
    }
}

void CVorlaneDlg::DisableWorkingCopyButtons() {
    m_btnPlay->setEnabled(false);
    m_btnRip->setEnabled(false);
    m_btnSave->setEnabled(false);
}

bool CVorlaneDlg::CopyToWorkingCopy(std::string& reason) {
    const vorlane::SCopyOutcome outcome =
        vorlane::CopyFileToWorkingCopy(WorkingFilePath(m_chosenName), WorkingCopyPath());
    if (outcome.result != vorlane::ECopyResult::Copied) {
        reason = outcome.reason;
        return false;
    }
    m_workingCopy = outcome.stamp;
    return true;
}

// The working copy is no longer this window's: nothing was changed, and there
// is nothing to rip or save until the song is loaded again.
void CVorlaneDlg::SayWorkingCopyReplaced(const QString& firstLine) {
    m_btnRip->setEnabled(false);
    m_btnSave->setEnabled(false);
    MessageBox(firstLine + QLatin1Char('\n') + kWorkingCopyReplaced);
}

void CVorlaneDlg::OnRipMelody() {
    // The copy being played is about to be rewritten and opened afresh: the
    // playing ends first, as Stop ends it, so that nothing is left "playing"
    // with nothing to hear. Whatever the rip says, playback stays stopped.
    if (m_timer1.isActive()) {
        OnStop();
    }
    const vorlane::SRipOutcome outcome =
        vorlane::RipWorkingCopy(WorkingCopyPath(), m_workingCopy, m_nRipChannel);
    switch (outcome.result) {
        case vorlane::ERipResult::CannotOpen:
            MessageBox(QStringLiteral("Can't open temp file"));
            return;
        case vorlane::ERipResult::NotOurs:
            SayWorkingCopyReplaced(QStringLiteral("Can't open temp file"));
            return;
        case vorlane::ERipResult::TooBig:
            MessageBox(QStringLiteral("This file is too big to rip!"), QStringLiteral("Error"),
                       QMessageBox::Critical);
            return;
        case vorlane::ERipResult::NotMidi:
            MessageBox(QStringLiteral("This file is not a midi file!"), QStringLiteral("Error"),
                       QMessageBox::Critical);
            return;
        case vorlane::ERipResult::Ripped:
            break;
    }
    m_workingCopy = outcome.stamp;
    m_mci.SetCommand(QStringLiteral("Close"));
    m_mci.SetFileName(WorkingCopyPath());
    m_mci.SetCommand(QStringLiteral("Open"));
    ResetProgress();
    ShowChannels();
    m_btnSave->setEnabled(true);
    MessageBox(QStringLiteral("This midi file is now ripped!"));
}

void CVorlaneDlg::OnSave() {
    const std::string resultName = vorlane::ResultName(m_chosenName);
    if (vorlane::SaveWorkingCopy(WorkingCopyPath(), WorkingFilePath(resultName), m_workingCopy) ==
        vorlane::ESaveResult::NotOurs) {
        SayWorkingCopyReplaced(QStringLiteral("Can't open temp file"));
        return;
    }
    m_workingCopy.reset();  // saved away: temp_midi.mid is no longer this window's
    // The name goes in as plain text: a "%" in it shows as it is.
    MessageBox(QStringLiteral("The rip file is save as ") + Shown(resultName));
}

void CVorlaneDlg::OnPlay() {
    m_mci.SetCommand(QStringLiteral("Play"));
    m_btnPlay->setEnabled(false);
    m_btnLoad->setEnabled(false);
    m_timer1.start();  // restarting replaces the running timer: there is only one
}

void CVorlaneDlg::OnStop() {
    m_mci.SetCommand(QStringLiteral("Stop"));
    m_btnPlay->setEnabled(true);
    m_btnLoad->setEnabled(true);
    m_timer1.stop();
}

void CVorlaneDlg::OnTimer(unsigned /*timerId*/) {
    m_progress->setValue(m_mci.GetPosition());
}

// The sound stopped by itself: as at the end of the piece, and then the stop
// box says why, even when the working copy could not be opened again.
void CVorlaneDlg::OnControlEvent30(std::int32_t* /*value*/) {
    const QString reason = std::exchange(m_stopReason, QString());
    std::exception_ptr reopening;
    try {
        ReopenAfterPlayback();
    } catch (...) {
        reopening = std::current_exception();
    }
    MessageBox(
        tr("Playback stopped: %1").arg(reason.isEmpty() ? tr("the sound device failed.") : reason),
        {}, QMessageBox::Critical);
    if (reopening) {
        std::rethrow_exception(reopening);
    }
}

void CVorlaneDlg::OnControlEvent38(std::int16_t* /*value*/) {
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
    m_mci.SetCommand(QStringLiteral("Close"));
    m_mci.SetCommand(QStringLiteral("Open"));
    ResetProgress();
}

// The channels as musicians count them, 1 to 16, each with what it plays in
// the working copy: its instrument, its notes and its track's name, or that it
// is empty. Before a file is loaded, or when the copy cannot be read, the
// numbers alone.
void CVorlaneDlg::ShowChannels() {
    const std::optional<vorlane::CChannelSummaries> summaries =
        m_btnRip->isEnabled() ? vorlane::ReadChannelSummaries(WorkingCopyPath()) : std::nullopt;
    QStringList items;
    for (int channel = 1; channel <= 16; ++channel) {
        items << (summaries ? QString::fromStdString(vorlane::DescribeChannel(
                                  (*summaries)[static_cast<std::size_t>(channel - 1)]))
                            : QString::number(channel));
    }
    m_cbChannel->SetLines(items, m_nRipChannel - 1);
}

void CVorlaneDlg::OnChooseChannel(int index) {
    m_nRipChannel = index + 1;
    RememberRipChannel(m_nRipChannel);
    ApplyMute();  // the silence moves with the choice
}

void CVorlaneDlg::OnMute() {
    ApplyMute();
}

void CVorlaneDlg::ApplyMute() {
    vorlane::CChannelSet muted;
    if (m_chkMute->isChecked()) {
        muted.set(static_cast<std::size_t>(m_nRipChannel - 1));
    }
    m_mci.SetMutedChannels(muted);
}

// A click or a drag on the bar: the bar is already there, the player follows.
void CVorlaneDlg::OnSeek(int position) {
    m_mci.SetTo(position);
    m_mci.SetCommand(QStringLiteral("Seek"));
}

// One file dropped on the window loads as Load File would, and only while Load
// File can be pressed; anything else is refused, and the cursor says so.
bool CVorlaneDlg::AcceptsDrop(const QMimeData* dragged) const {
    return m_btnLoad->isEnabled() && DroppedFile(dragged).has_value();
}

void CVorlaneDlg::dragEnterEvent(QDragEnterEvent* event) {
    if (AcceptsDrop(event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void CVorlaneDlg::dragMoveEvent(QDragMoveEvent* event) {
    if (AcceptsDrop(event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void CVorlaneDlg::dropEvent(QDropEvent* event) {
    if (!AcceptsDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Loaded once the drop is over, so that the program the file came from is
    // not kept waiting while a message is shown.
    LoadFileSoon(*DroppedFile(event->mimeData()));
}
