// The player while another thread renders: an audio thread of its own (the
// discarding output, as a sound card would run it) or a thread rendering into
// memory. Commands, the end of the piece and destruction must neither crash
// nor hang, not even while the output is stalled, and no event may come after
// destruction. The output lives only while a piece plays. Run under the asan
// preset.
#include <QtTest>

#include <QScopeGuard>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include "PlayerTestSupport.h"
#include "player/DiscardAudio.h"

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

    // The output exists only while a piece plays: none before Play, and none
    // once Stop, Close, the end of the piece or a failed output has ended it.
    void outputOnlyWhilePlaying_data() {
        QTest::addColumn<QString>("ending");
        QTest::newRow("Stop") << "Stop";
        QTest::newRow("Close") << "Close";
        QTest::newRow("Open again") << "Open";
        QTest::newRow("the end of the piece") << "end";
        QTest::newRow("the output vanishing") << "vanish";
    }

    void outputOnlyWhilePlaying() {
        QFETCH(QString, ending);
        QTemporaryDir folder;
        CEventRecorder events;
        CFluidPlayer player(DiscardOptions());
        player.SetEventPoster(events.Poster());
        player.SetNotify(true);
        player.SetFileName(WritePiece(
            folder, "piece.mid", ending == "end" ? ShortPiece() : LoudReverberantPiece(480 * 60)));
        player.Open();
        QCOMPARE(CDiscardAudio::Existing(), 0);

        player.Play();
        QVERIFY(WaitUntil([] { return CDiscardAudio::Existing() == 1; }));
        if (ending == "Stop") {
            player.Stop();
        } else if (ending == "Close") {
            player.Close();
        } else if (ending == "Open") {
            player.Open();
        } else if (ending == "end") {
            QVERIFY(events.WaitFor(kEventPlaybackEnded));
        } else {
            player.InterruptAudioOutput();
            QVERIFY(events.WaitFor(kEventAudioFailed));
        }

        QVERIFY(WaitUntil([] { return CDiscardAudio::Existing() == 0; }));
    }

    // A sound server that goes away ends the audio thread: the player says so at
    // once (the stall limit is far off), with what the output said, and the next
    // Play opens a new output.
    void vanishedOutputIsAnnounced() {
        QTemporaryDir folder;
        CFluidPlayerOptions options = DiscardOptions();
        options.audioStallLimit = std::chrono::minutes(10);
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
        QVERIFY2(player.LastAudioFailure().find("vanished") != std::string::npos,
                 player.LastAudioFailure().c_str());
        const int stoppedAt = player.GetPosition();
        player.Play();
        QVERIFY(WaitUntil([&] { return player.GetPosition() > stoppedAt; }));
    }

    // A sound server that stops answering (SIGSTOP) blocks every write of its
    // streams, and FluidSynth's drivers join their thread when deleted: no
    // command and not even the player's end may wait for that.
    void stalledOutputHoldsUpNothing() {
        QTemporaryDir folder;
        CFluidPlayerOptions options = DiscardOptions();
        options.audioStallLimit = std::chrono::milliseconds(300);
        CEventRecorder events;
        auto player = std::make_unique<CFluidPlayer>(options);
        player->SetEventPoster(events.Poster());
        player->SetNotify(true);
        player->SetFileName(WritePiece(folder, "piece.mid", LoudReverberantPiece(480 * 60)));
        player->Open();
        player->Play();
        QVERIFY(WaitUntil([&] { return player->GetPosition() > 0; }));
        const auto resume = qScopeGuard([] { CDiscardAudio::StallAll(false); });

        CDiscardAudio::StallAll(true);

        QVERIFY(events.WaitFor(kEventAudioFailed));
        QVERIFY2(player->LastAudioFailure().find("no sound for 0.3 s") != std::string::npos,
                 player->LastAudioFailure().c_str());
        // Each of these would hang, were it to wait for a stalled output.
        QVERIFY(ReturnsSoon([&] {
            player->Play();
            player->GetPosition();
            player->Stop();
            player->Play();
            player->Open();
            player->Play();
            player->Close();
            player->Open();
            player->Play();
            player.reset();
        }));
        QVERIFY(CDiscardAudio::Existing() > 0);  // the stuck ones
        CDiscardAudio::StallAll(false);
        // Woken after their player has gone, they end without touching it.
        QVERIFY(WaitUntil([] { return CDiscardAudio::Existing() == 0; }));
    }

  private:
    // True when `work` returns within a few seconds; it runs on a thread of its
    // own, so a hang fails the test instead of holding it up.
    template <typename Work>
    static bool ReturnsSoon(Work work) {
        std::promise<void> done;
        std::future<void> returned = done.get_future();
        std::thread([&work, done = std::move(done)]() mutable {
            work();
            done.set_value();
        }).detach();
        if (returned.wait_for(std::chrono::seconds(5)) == std::future_status::ready) {
            return true;
        }
        CDiscardAudio::StallAll(false);  // lets it finish before the test's data goes
        returned.wait();
        return false;
    }
};

QTEST_APPLESS_MAIN(TestPlayerThreads)
#include "tst_player_threads.moc"
