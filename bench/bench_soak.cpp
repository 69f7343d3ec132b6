// Memory over many Loads: the real dialog, with Qt's file dialog as the
// program shows it and the desktop's player, loads FILE again and again, the
// file dialog answered as a person would (the file chosen, then Open).
// Resident memory and the heap in use are read after the first 30 Loads and
// after 120 more. The reference, in a process of its own (--qt-dialog), asks
// Qt's own QFileDialog::getOpenFileName as many times, answered the same way:
// what a file dialog made afresh for each choice costs.
//
// Usage: bench_soak [--qt-dialog] FILE   (bench/soak.sh runs both on Xvfb)
#include <malloc.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "app/resource.h"
#include "app/vorlaneDlg.h"
#include "player/FluidPlayer.h"

namespace {

constexpr int kWarmUp = 30;
constexpr int kMeasured = 120;
constexpr qint64 kDrawnAfterMs = 100;  // the file dialog has been drawn by then

struct SMemory {
    long residentKb = 0;  // VmRSS
    long heapKb = 0;      // malloc's bytes in use
};

SMemory Now() {
    SMemory memory;
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status) != nullptr) {
            std::sscanf(line, "VmRSS: %ld kB", &memory.residentKb);
        }
        std::fclose(status);
    }
    memory.heapKb = static_cast<long>(mallinfo2().uordblks / 1024);
    return memory;
}

// Answers every file dialog that shows as a person would: once it has been
// drawn, `path` is typed into its name field, key by key (its completion
// follows), then Enter.
void AnswerFileDialogsWith(const QString& path) {
    auto* answer = new QTimer(qApp);
    auto shownAt = std::make_shared<QElapsedTimer>();
    QObject::connect(answer, &QTimer::timeout, [path, shownAt] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) {
            shownAt->invalidate();
            return;
        }
        if (!shownAt->isValid()) {
            shownAt->start();
            return;
        }
        if (shownAt->elapsed() < kDrawnAfterMs) {
            return;
        }
        shownAt->invalidate();
        QWidget* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        for (const QChar character : path) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
            QCoreApplication::sendEvent(field, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(character));
            QCoreApplication::sendEvent(field, &release);
        }
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(field, &enter);
    });
    answer->start(5);
}

// Runs `load` kWarmUp + kMeasured times; prints the growth over the last kMeasured.
int Soak(const char* what, const std::function<bool()>& load) {
    SMemory afterWarmUp;
    for (int i = 0; i < kWarmUp + kMeasured; ++i) {
        if (!load()) {
            std::fprintf(stderr, "bench_soak: Load %d of %s failed\n", i + 1, what);
            return 1;
        }
        if (i + 1 == kWarmUp) {
            afterWarmUp = Now();
        }
    }
    const SMemory end = Now();
    std::printf(
        "%-28s resident %+6ld KB (%5.1f KB a Load), heap in use %+6ld KB, over %d Loads after the "
        "first %d; resident at the end %ld KB\n",
        what, end.residentKb - afterWarmUp.residentKb,
        static_cast<double>(end.residentKb - afterWarmUp.residentKb) / kMeasured,
        end.heapKb - afterWarmUp.heapKb, kMeasured, kWarmUp, end.residentKb);
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    const bool qtDialog = arguments.contains(QStringLiteral("--qt-dialog"));
    if (arguments.size() != (qtDialog ? 3 : 2)) {
        std::fprintf(stderr, "usage: bench_soak [--qt-dialog] FILE\n");
        return 2;
    }
    // Loading writes the working copy beside the file: a folder of its own.
    QTemporaryDir folder;
    const QString file = folder.filePath(QFileInfo(arguments.back()).fileName());
    if (!QFile::copy(arguments.back(), file)) {
        std::fprintf(stderr, "bench_soak: cannot copy %s\n", qPrintable(arguments.back()));
        return 1;
    }
    AnswerFileDialogsWith(file);

    if (qtDialog) {
        return Soak("Qt's getOpenFileName", [&file] {
            return QFileDialog::getOpenFileName(nullptr, {}, {}, QStringLiteral("*.mid"), nullptr,
                                                QFileDialog::DontUseNativeDialog) == file;
        });
    }
    CVorlaneDlg dialog(vorlane::CreateDesktopPlayer());
    dialog.show();
    auto* load = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(IDC_LOAD));
    auto* play = dialog.GetDlgItem(IDC_PLAY);
    return Soak("Vorlane's Load File", [&] {
        play->setEnabled(false);
        load->click();
        return play->isEnabled();  // the working copy is open in the player
    });
}
