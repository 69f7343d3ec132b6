#include "app/vorlaneDlg.h"

#include <QApplication>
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
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QVariant>
#include <exception>
#include <utility>

#include "app/BackgroundTiles.h"
#include "app/DialogUnits.h"
#include "app/FileDrop.h"
#include "app/resource.h"
#include "core/files/WorkingCopy.h"
#include "ui_vorlaneDlg.h"

namespace {

const QColor kStaticTextColour(255, 255, 0);  // yellow on the blue tiles
const QColor kProgressBarColour(0, 225, 200);

std::filesystem::path ToPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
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
        if (const auto* onClick = std::get_if<ClickHandler>(&entry.handler)) {
            auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(entry.id));
            Q_ASSERT(button != nullptr);
            const ClickHandler handler = *onClick;
            connect(button, &QAbstractButton::clicked, this,
                    [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
        } else {
            const TimerHandler handler = std::get<TimerHandler>(entry.handler);
            const auto timerId = static_cast<unsigned>(entry.id);
            connect(&m_timer1, &QTimer::timeout, this, [this, handler, timerId] {
                RunHandler([this, handler, timerId] { (this->*handler)(timerId); });
            });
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

    for (QLabel* label : {m_ui->IDC_STATIC, m_stFileName}) {
        QPalette textPalette = label->palette();
        textPalette.setColor(QPalette::WindowText, kStaticTextColour);
        label->setPalette(textPalette);
        label->setAutoFillBackground(false);  // the tiles show through
    }

    m_btnPlay->setEnabled(false);
    m_btnSave->setEnabled(false);
    m_btnRip->setEnabled(false);
}

bool CVorlaneDlg::eventFilter(QObject* watched, QEvent* event) {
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

QString CVorlaneDlg::WorkingFilePath(const QString& bareName) const {
    return QDir(m_workingFolder).filePath(bareName);
}

QString CVorlaneDlg::WorkingCopyPath() const {
    return WorkingFilePath(QString::fromUtf8(vorlane::kWorkingCopyName));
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
    LoadChosenFile(*chosen);
}

void CVorlaneDlg::LoadFile(const QString& path) {
    RunHandler([this, &path] {
        StopForLoad();
        LoadChosenFile(path);
    });
}

void CVorlaneDlg::LoadFileSoon(const QString& path) {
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
void CVorlaneDlg::LoadChosenFile(const QString& path) {
    const QFileInfo chosenFile(QDir::cleanPath(path));
    m_workingFolder = chosenFile.absolutePath();
    m_strFileName = chosenFile.fileName();
    m_stFileName->setText(m_strFileName);

    if (!OpenNewWorkingCopy()) {
        DisableWorkingCopyButtons();
        return;
    }
    m_btnPlay->setEnabled(true);
    m_btnRip->setEnabled(true);
    m_btnSave->setEnabled(false);
    ResetProgress();
}

// False once the person has been told why the chosen file is not open in the
// player: "Can't create Temp file", or the error that stopped the copy or the
// player, in a stop box.
bool CVorlaneDlg::OpenNewWorkingCopy() {
    try {
        if (!CopyToWorkingCopy()) {
            MessageBox(QStringLiteral("Can't create Temp file"));
            return false;
        }
        m_mci.SetFileName(WorkingCopyPath());
        m_mci.SetCommand(QStringLiteral("Open"));
        return true;
    } catch (...) {
        ShowError(std::current_exception());
        return false;
    }
}

void CVorlaneDlg::DisableWorkingCopyButtons() {
    m_btnPlay->setEnabled(false);
    m_btnRip->setEnabled(false);
    m_btnSave->setEnabled(false);
}

bool CVorlaneDlg::CopyToWorkingCopy() {
    const auto result = vorlane::CopyFileToWorkingCopy(ToPath(WorkingFilePath(m_strFileName)),
                                                       ToPath(WorkingCopyPath()));
    return result == vorlane::ECopyResult::Copied;
}

void CVorlaneDlg::OnRipMelody() {
    switch (vorlane::RipWorkingCopy(ToPath(WorkingCopyPath()))) {
        case vorlane::ERipResult::CannotOpen:
            MessageBox(QStringLiteral("Can't open temp file"));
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
    m_mci.SetCommand(QStringLiteral("Close"));
    m_mci.SetFileName(WorkingCopyPath());
    m_mci.SetCommand(QStringLiteral("Open"));
    ResetProgress();
    m_btnSave->setEnabled(true);
    MessageBox(QStringLiteral("This midi file is now ripped!"));
}

void CVorlaneDlg::OnSave() {
    const QString resultName =
        QString::fromStdString(vorlane::ResultName(m_strFileName.toStdString()));
    vorlane::RenameNoReplace(ToPath(WorkingCopyPath()), ToPath(WorkingFilePath(resultName)));
    // The name goes in as plain text: a "%" in it shows as it is.
    MessageBox(QStringLiteral("The rip file is save as ") + resultName);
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
