// The player while another thread renders: an audio thread of its own (the
// discarding output, as a sound card would run it) or a thread rendering into
// memory. Commands, the end of the piece and destruction must neither crash
// nor hang, and no event may come after destruction. Run under the asan preset.
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

#include "PlayerTestSupport.h"

using namespace vorlane;

namespace {

CFluidPlayerOptions DiscardOptions() {
    CFluidPlayerOptions options;
    options.audio = EAudioOutput::Discard;
    return options;
}

std::vector<std::uint8_t> ShortPiece() {
    return CMidiBuilder().Program(0, 0, 0).Note(0, 0, 60, 100, 48).Note(48, 9, 38, 100, 48).Bytes();
}

// Polls until `done` holds; the limit only keeps a broken player from hanging the test.
template <typename Condition>
bool WaitUntil(Condition done, std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace

class TestPlayerThreads : public QObject {
    Q_OBJECT

  private slots:
    void init() { SKIP_WITHOUT_SOUNDFONT(); }

    void commandsWhileTheAudioThreadRenders() {
        QTemporaryDir folder;
        const auto loud = WritePiece(folder, "loud.mid", LoudReverberantPiece(480 * 4));
        const auto brief = WritePiece(folder, "brief.mid", ShortPiece());
        CEventRecorder events;
        CFluidPlayer player(DiscardOptions());
        player.SetEventPoster(events.Poster());
        player.SetNotify(true);
        for (int round = 0; round < 150; ++round) {
            player.SetFileName(round % 3 == 0 ? brief : loud);
            player.Open();
            player.Play();
            if (round % 5 == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
            player.Stop();
            player.Play();
            player.GetPosition();
            player.Close();
            player.Close();
        }
        // A short piece ends by itself while the audio thread renders.
        player.SetFileName(brief);
        player.Open();
        player.Play();
        QVERIFY(events.WaitFor(kEventPlaybackEnded));
        QCOMPARE(player.GetPosition(), player.GetLength());
    }

    void destroyedWhilePlaying_data() {
        QTest::addColumn<int>("playMs");  // how long it plays before the player goes
        QTest::addColumn<bool>("brief");  // a piece that ends at about that time
        QTest::newRow("at once") << 0 << false;
        QTest::newRow("while sounding") << 60 << false;
        QTest::newRow("as the piece ends") << 50 << true;
    }

    void destroyedWhilePlaying() {
        QFETCH(int, playMs);
        QFETCH(bool, brief);
        QTemporaryDir folder;
        auto destroyed = std::make_shared<std::atomic<bool>>(false);
        auto lateEvents = std::make_shared<std::atomic<int>>(0);
        for (int round = 0; round < 10; ++round) {
            auto player = std::make_unique<CFluidPlayer>(DiscardOptions());
            destroyed->store(false);
            player->SetEventPoster([destroyed, lateEvents](int) {
                if (destroyed->load()) {
                    ++*lateEvents;
                }
            });
            player->SetNotify(true);
            player->SetFileName(WritePiece(folder, "piece.mid",
                                           brief ? ShortPiece() : LoudReverberantPiece(480 * 4)));
            player->Open();
            player->Play();
            std::this_thread::sleep_for(std::chrono::milliseconds(playMs + round));
            player.reset();
            destroyed->store(true);
        }
        QCOMPARE(lateEvents->load(), 0);
    }

    void commandsWhileAnotherThreadRendersIntoMemory() {
        QTemporaryDir folder;
        const auto file = WritePiece(folder, "piece.mid", LoudReverberantPiece(480 * 2));
        CFluidPlayer player(OfflineOptions());
        player.SetFileName(file);
        player.Open();
        player.RenderOffline(64);  // the SoundFont is ready before the race starts
        std::atomic<bool> rendering = true;
        std::thread renderer([&] {
            while (rendering) {
                player.RenderOffline(256);
            }
        });
        for (int round = 0; round < 300; ++round) {
            player.Open();
            player.Play();
            player.GetPosition();
            if (round % 2 == 0) {
                player.Stop();
            }
            player.Close();
        }
        player.Open();
        player.Play();
        rendering = false;
        renderer.join();
        QVERIFY(player.GetPosition() <= player.GetLength());
    }

    // A sound server that goes away stops the audio thread; the player notices,
    // stops and says so, and the next Play starts a new output.
    void vanishedOutputIsAnnounced() {
        QTemporaryDir folder;
        CFluidPlayerOptions options = DiscardOptions();
        options.audioStallLimit = std::chrono::milliseconds(200);
        CEventRecorder events;
        CFluidPlayer player(options);
        player.SetEventPoster(events.Poster());
        player.SetNotify(true);
        player.SetFileName(WritePiece(folder, "piece.mid", LoudReverberantPiece(480 * 60)));
        player.Open();
        player.Play();
        QVERIFY(WaitUntil([&] { return player.GetPosition() > 0; }));

        player.InterruptAudioOutput();

        QVERIFY(events.WaitFor(kEventAudioFailed));
        QCOMPARE(events.Events(), std::vector<EPlayerEvent>{kEventAudioFailed});
        const int stoppedAt = player.GetPosition();
        player.Play();
        QVERIFY(WaitUntil([&] { return player.GetPosition() > stoppedAt; }));
    }
};

QTEST_APPLESS_MAIN(TestPlayerThreads)
#include "tst_player_threads.moc"
