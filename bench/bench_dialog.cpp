// The dialog's thread while a large song loads, and the view of the channels
// opened on one, with the real dialog and the desktop's player (no sound is
// played), each beside its reference in the same run:
//  1. the longest the dialog's event loop is held up between two turns while
//     a 64 MB song loads (from Load File until Play can be pressed), beside
//     the longest while a song of a few notes loads;
//  2. the time from a click on Channels until the view of a 20 MB song is
//     drawn, beside the same for the song of a few notes.
// Each is taken `rounds` times (default 5); the medians and the worst are said.
//
// Usage: bench_dialog [ROUNDS]   (QT_QPA_PLATFORM=offscreen needs no display)
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "BenchTiming.h"
#include "BlackMidi.h"
#include "app/ChannelSetting.h"
#include "app/DialogPrompts.h"
#include "app/resource.h"
#include "app/vorlaneDlg.h"
#include "player/MediaPlayer.h"

using vorlane::bench::Median;

namespace {

constexpr std::uint32_t kLoadPairs = 8'000'000;  // 64 MB, the largest the player takes
constexpr std::uint32_t kViewPairs = 2'500'000;  // 20 MB
constexpr std::uint32_t kSmallPairs = 5;

// The file dialog answers with the song; no box is ever shown.
class CBenchPrompts : public CDialogPrompts {
  public:
    QString song;
    std::optional<QString> GetOpenFileName(QWidget* /*owner*/) override { return song; }
    void ShowMessage(QWidget* /*owner*/, const QString& text, const QString& /*caption*/,
                     QMessageBox::Icon /*icon*/) override {
        std::fprintf(stderr, "bench_dialog: the dialog said: %s\n", qPrintable(text));
        std::exit(1);
    }
};

void Write(const QString& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path.toStdString(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

struct CBench {
    QTemporaryDir folder;
    CBenchPrompts* prompts = nullptr;
    std::unique_ptr<CVorlaneDlg> dialog;

    CBench() {
        auto owned = std::make_unique<CBenchPrompts>();
        prompts = owned.get();
        dialog = std::make_unique<CVorlaneDlg>(vorlane::CreateDesktopPlayer(), std::move(owned));
        dialog->show();
    }
    QAbstractButton* Button(int id) const {
        return qobject_cast<QAbstractButton*>(dialog->GetDlgItem(id));
    }

    // The longest the event loop waits between two turns while `song` loads,
    // in milliseconds: a timer that asks for every turn tells the gaps.
    double LongestStallLoading(const QString& song) {
        prompts->song = song;
        QElapsedTimer clock;
        double longest = 0.0;
        qint64 last = 0;
        QTimer probe;
        probe.setInterval(0);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, static_cast<double>(now - last) / 1e6);
            last = now;
        });
        clock.start();
        probe.start();
        QTimer::singleShot(0, Button(IDC_LOAD), &QAbstractButton::click);
        QApplication::processEvents();
        while (dialog->IsLoading() || !Button(IDC_PLAY)->isEnabled()) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        return longest;
    }

    // From the click on Channels until the open view has been drawn, in ms.
    double OpenTheView() {
        QAbstractButton* toggle = Button(IDC_CHANNELS);
        if (toggle->isChecked()) {
            toggle->click();
            QApplication::processEvents();
        }
        QElapsedTimer clock;
        clock.start();
        toggle->click();
        dialog->grab();  // draws the window as it is now, the view included
        return static_cast<double>(clock.nsecsElapsed()) / 1e6;
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QStandardPaths::setTestModeEnabled(true);
    RememberChannelsOpen(false);
    CBench bench;
    const QString large = bench.folder.filePath(QStringLiteral("large.mid"));
    const QString twenty = bench.folder.filePath(QStringLiteral("twenty.mid"));
    const QString small = bench.folder.filePath(QStringLiteral("small.mid"));
    Write(large, vorlane::test::midi::BurstPiece(kLoadPairs));
    Write(twenty, vorlane::test::midi::BurstPiece(kViewPairs));
    Write(small, vorlane::test::midi::BurstPiece(kSmallPairs));

    std::vector<double> stallLarge, stallSmall, viewTwenty, viewSmall;
    for (int round = 0; round < rounds; ++round) {
        stallSmall.push_back(bench.LongestStallLoading(small));
        viewSmall.push_back(bench.OpenTheView());
        stallLarge.push_back(bench.LongestStallLoading(large));
        bench.LongestStallLoading(twenty);
        viewTwenty.push_back(bench.OpenTheView());
    }
    const auto say = [](const char* what, std::vector<double> ours, std::vector<double> reference,
                        const char* referenceWhat) {
        std::printf("%-44s median %7.1f ms, most %7.1f ms   %s: median %6.1f ms, most %6.1f ms\n",
                    what, Median(ours), *std::max_element(ours.begin(), ours.end()), referenceWhat,
                    Median(reference), *std::max_element(reference.begin(), reference.end()));
    };
    say("Longest stall of the dialog, Load of 64 MB", stallLarge, stallSmall, "of a few notes");
    say("Channels clicked to the view drawn, 20 MB", viewTwenty, viewSmall, "a few notes");
    return 0;
}
