// The player while another thread renders: the audio thread of a device of
// its own (paced as a sound card would run it) or a thread rendering into
// memory. Commands, the end of the piece and destruction must neither crash
// nor hang, not even while the device is stalled or a render dispatches a
// burst of millions of events, and no event may come after destruction. The
// device lives only while a piece plays. Run under the asan and tsan presets.
#include <QtTest>

#include <QScopeGuard>

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <thread>

#include "PlayerTestSupport.h"

using namespace vorlane;
using vorlane::test::CPacedAudio;

namespace {

std::vector<std::uint8_t> ShortPiece() {
    return CMidiBuilder().Program(0, 0, 0).Note(0, 0, 60, 100, 48).Note(48, 9, 38, 100, 48).Bytes();
}

// A player on the paced devices, its events going to `events`, the file open.
std::unique_ptr<CFluidPlayer> PacedPlayer(CPacedAudio& audio, CEventRecorder& events,
                                          const std::filesystem::path& file,
                                          std::chrono::milliseconds stallLimit) {
    CFluidPlayerOptions options = PacedOptions(audio);
    options.audioStallLimit = stallLimit;
    auto player = std::make_unique<CFluidPlayer>(options);
    player->SetEventPoster(events.Poster());
    player->SetNotify(true);
    player->SetFileName(file);
    player->Open();
    return player;
}

// How long `work` takes, in seconds.
template <typename Work>
double SecondsFor(Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
        CPacedAudio audio;
        CEventRecorder events;
        CEventRecorder ending;  // outlives the player, which may post to it
        CFluidPlayer player(PacedOptions(audio));
        player.SetEventPoster(events.Poster());
        player.SetNotify(true);
        for (int round = 0; round < 150; ++round) {
            player.SetFileName(round % 3 == 0 ? brief : loud);
            player.Open();
            player.Play();
            if (round % 5 == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
            player.SetMutedChannels(CChannelSet(static_cast<unsigned long>(round)));
            player.Seek(round * 7);
            player.Stop();
            player.Play();
            player.GetPosition();
            player.Seek(round * 13);
            player.Close();
            player.Close();
        }
        player.SetMutedChannels({});
        // A short piece ends by itself while the audio thread renders. (A
        // recorder of its own: a jump past the end above ends a piece too.)
        player.SetEventPoster(ending.Poster());
        player.SetFileName(brief);
        player.Open();
        player.Play();
        QVERIFY(ending.WaitFor(kEventPlaybackEnded));
        QCOMPARE(player.GetPosition(), player.GetLength());
    }

    void destroyedWhilePlaying_data() {
        QTest::addColumn<int>("playMs");  // how long it plays before the player goes
        QTest::addColumn<int>("stepMs");  // and how much longer each round
        QTest::addColumn<bool>("brief");  // a piece that ends at about that time (100 ms)
        QTest::newRow("at once") << 0 << 1 << false;
        QTest::newRow("while sounding") << 60 << 1 << false;
        // Round by round from before the end is posted to after it.
        QTest::newRow("as the piece ends") << 70 << 8 << true;
    }

    // No event is posted once the player has gone, nor is one still being
    // posted: each poster waits a while for the player to go, and one that
    // sees it go (a callback still pending when the destructor returned)
    // counts, as does one that begins afterwards.
    void destroyedWhilePlaying() {
        QFETCH(int, playMs);
        QFETCH(int, stepMs);
        QFETCH(bool, brief);
        QTemporaryDir folder;
        CPacedAudio audio;
        struct SRound {
            std::mutex mutex;
            std::condition_variable changed;
            bool destroyed = false;
            int lateEvents = 0;
        };
        auto shared = std::make_shared<SRound>();
        for (int round = 0; round < 10; ++round) {
            auto player = std::make_unique<CFluidPlayer>(PacedOptions(audio));
            {
                std::lock_guard lock(shared->mutex);
                shared->destroyed = false;
            }
            player->SetEventPoster([shared](EPlayerEvent, const std::string&) {
                std::unique_lock lock(shared->mutex);
                if (shared->destroyed ||
                    shared->changed.wait_for(lock, std::chrono::milliseconds(300),
                                             [&] { return shared->destroyed; })) {
                    ++shared->lateEvents;
                }
            });
            player->SetNotify(true);
            player->SetFileName(WritePiece(folder, "piece.mid",
                                           brief ? ShortPiece() : LoudReverberantPiece(480 * 4)));
            player->Open();
            player->Play();
            std::this_thread::sleep_for(std::chrono::milliseconds(playMs + round * stepMs));
            player.reset();
            std::lock_guard lock(shared->mutex);
            shared->destroyed = true;
            shared->changed.notify_all();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(400));  // a stray poster shows
        std::lock_guard lock(shared->mutex);
        QCOMPARE(shared->lateEvents, 0);
    }

    void commandsWhileAnotherThreadRendersIntoMemory() {
        QTemporaryDir folder;
        const auto file = WritePiece(folder, "piece.mid", LoudReverberantPiece(480 * 2));
        test::COfflineAudio audio;
        CFluidPlayer player(OfflineOptions(audio));
        player.SetFileName(file);
        player.Open();
        player.Play();  // the SoundFont is ready before the race starts
        std::atomic<bool> rendering = true;
        std::thread renderer([&] {
            while (rendering) {
                audio.Render(256);
            }
        });
        for (int round = 0; round < 300; ++round) {
            player.Open();
            player.Play();
            player.GetPosition();
            player.SetMutedChannels(CChannelSet(round % 2 == 0 ? 0xFFFFUL : 0UL));
            player.Seek(round);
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

    // The device exists only while a piece plays: none before Play, and none
    // once Stop, Close, the end of the piece or a failed device has ended it.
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
        CPacedAudio audio;
        CEventRecorder events;
        CFluidPlayer player(PacedOptions(audio));
        player.SetEventPoster(events.Poster());
        player.SetNotify(true);
        player.SetFileName(WritePiece(
            folder, "piece.mid", ending == "end" ? ShortPiece() : LoudReverberantPiece(480 * 60)));
        player.Open();
        QCOMPARE(audio.Existing(), 0);

        player.Play();
        QVERIFY(WaitUntil([&] { return audio.Existing() == 1; }));
        if (ending == "Stop") {
            player.Stop();
        } else if (ending == "Close") {
            player.Close();
        } else if (ending == "Open") {
            player.Open();
        } else if (ending == "end") {
            QVERIFY(events.WaitFor(kEventPlaybackEnded));
        } else {
            audio.Vanish();
            QVERIFY(events.WaitFor(kEventAudioFailed));
        }

        QVERIFY(WaitUntil([&] { return audio.Existing() == 0; }));
    }

    void aFailingDeviceIsAnnounced_data() {
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("reason");
        QTest::newRow("the sound server goes away while playing")
            << true << "the test's sound device has vanished.";
        QTest::newRow("no device opens")
            << false << "no sound device could be opened (no card here).";
    }

    // A device that cannot be opened, or whose sound server goes away, stops
    // the playing at once (the stall limit is far off), saying why in what
    // the device said; the position stays where the sound stopped, and the
    // next Play opens a new device.
    void aFailingDeviceIsAnnounced() {
        QFETCH(bool, opens);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        CPacedAudio audio;
        CEventRecorder events;
        const auto player = PacedPlayer(
            audio, events, WritePiece(folder, "piece.mid", LoudReverberantPiece(480 * 60)),
            std::chrono::minutes(10));
        if (!opens) {
            audio.RefuseToOpen("no card here");
        }
        player->Play();
        if (opens) {
            QVERIFY(WaitUntil([&] { return player->GetPosition() > 0; }));
            audio.Vanish();
        }

        QVERIFY(events.WaitFor(kEventAudioFailed));
        QCOMPARE(events.Events(), std::vector<EPlayerEvent>{kEventAudioFailed});
        QCOMPARE(QString::fromStdString(events.LastReason()), reason);
        const int stoppedAt = player->GetPosition();
        QVERIFY(opens ? stoppedAt > 0 : stoppedAt == 0);
        audio.RefuseToOpen("");
        player->Play();
        QVERIFY(WaitUntil([&] { return player->GetPosition() > stoppedAt; }));
    }

    // Each Play's device renders that Play and no other: one still at work
    // after its Play is over (its sound server slow to let it go) gets
    // silence and is told to close, and leaves the next Play's start to the
    // next Play's device.
    void anOldDeviceNeverPlaysTheNextPlay() {
        QTemporaryDir folder;
        std::vector<std::shared_ptr<CAudioSource>> devices;  // each Play's, never closed by itself
        CFluidPlayerOptions options;
        options.audioDevice = [&devices](std::shared_ptr<CAudioSource> source, double) {
            devices.push_back(std::move(source));
        };
        options.closingGrace = {};
        CEventRecorder events;
        CFluidPlayer player(options);
        player.SetEventPoster(events.Poster());
        player.SetNotify(true);
        player.SetFileName(WritePiece(folder, "piece.mid", LoudReverberantPiece(480 * 8)));
        player.Open();
        player.Play();
        player.Stop();
        player.Play();
        QCOMPARE(devices.size(), std::size_t{2});
        std::vector<float> block(std::size_t{2} * 1024);

        QCOMPARE(devices[0]->Render(block, 0.0), EAfterBlock::DropEnd);
        const EAfterBlock first = devices[1]->Render(block, 0.0);
        devices[1]->Render(block, 0.0);

        QCOMPARE(first, EAfterBlock::DropHeld);  // the new Play's start, heard at once
        QVERIFY(Peak(block) > 0.01F);
        QCOMPARE(devices[0]->Render(block, 0.0), EAfterBlock::DropEnd);
        CEventRecorder::LetEventsArrive();
        QVERIFY2(events.Events().empty(), events.LastReason().c_str());
        devices.clear();  // before the player, as devices close before their player goes
    }

    // A sound server that stops answering (SIGSTOP) blocks every write of its
    // streams, and closing a device joins its thread: no command and not even
    // the player's end may wait for that.
    void stalledOutputHoldsUpNothing() {
        QTemporaryDir folder;
        CPacedAudio audio;
        CEventRecorder events;
        auto player = PacedPlayer(audio, events,
                                  WritePiece(folder, "piece.mid", LoudReverberantPiece(480 * 60)),
                                  std::chrono::milliseconds(300));
        player->Play();
        QVERIFY(WaitUntil([&] { return player->GetPosition() > 0; }));
        const auto resume = qScopeGuard([&] { audio.Stall(false); });

        audio.Stall(true);

        QVERIFY(events.WaitFor(kEventAudioFailed));
        QVERIFY2(events.LastReason().find("no sound for 0.3 s") != std::string::npos,
                 events.LastReason().c_str());
        // Each of these would hang, were it to wait for a stalled device.
        QVERIFY(ReturnsSoon(audio, [&] {
            player->Play();
            player->GetPosition();
            player->Stop();
            player->Play();
            player->Open();
            player->Play();
            player->Seek(1000);
            player->Close();
            player->Open();
            player->Play();
            player.reset();
        }));
        QVERIFY(audio.Existing() > 0);  // the stuck ones
        audio.Stall(false);
        // Woken after their player has gone, they end without touching it.
        QVERIFY(WaitUntil([&] { return audio.Existing() == 0; }));
    }

    // "Black MIDI": 2.5 million note-ons and note-offs at one tick, which
    // FluidSynth dispatches inside one render call for many seconds. No command
    // waits for that render, and the long render is no stalled sound server.
    void aBurstOfEventsHoldsUpNoCommand() {
        QTemporaryDir folder;
        const auto dense = WritePiece(folder, "dense.mid", test::midi::BurstPiece(2'500'000));
        CPacedAudio audio;
        CEventRecorder events;
        auto player = PacedPlayer(audio, events, dense, std::chrono::milliseconds(500));

        // Generous limits: a slow machine passes them; a render waited for takes a minute.
        constexpr double kLimit = 2.0;
        for (const char* command : {"Stop", "Close", "Seek", "Mute", "Destroy"}) {
            if (player->GetLength() == 0) {
                player->Open();
            }
            // Into the burst again after the jump: from past it the rest of the
            // piece (a second) could end while this waits.
            player->Seek(0);
            player->Play();
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // into the burst
            const double position = SecondsFor([&] { player->GetPosition(); });
            QVERIFY2(position < kLimit, qPrintable(QString("GetPosition: %1 s").arg(position)));
            const double took = SecondsFor([&] {
                const std::string name = command;
                if (name == "Stop") {
                    player->Stop();
                } else if (name == "Close") {
                    player->Close();
                } else if (name == "Seek") {
                    player->Seek(100);
                    player->Stop();
                } else if (name == "Mute") {
                    player->SetMutedChannels(CChannelSet().set());
                    player->Stop();
                    player->SetMutedChannels({});
                } else {
                    player.reset();
                }
            });
            QVERIFY2(took < kLimit, qPrintable(QString("%1: %2 s").arg(command).arg(took)));
        }
        CEventRecorder::LetEventsArrive();
        QVERIFY2(events.Events().empty(), events.LastReason().c_str());
    }

  private:
    // True when `work` returns within a few seconds; it runs on a thread of its
    // own, so a hang fails the test instead of holding it up.
    template <typename Work>
    static bool ReturnsSoon(CPacedAudio& audio, Work work) {
        std::promise<void> done;
        std::future<void> returned = done.get_future();
        std::thread([&work, done = std::move(done)]() mutable {
            work();
            done.set_value();
        }).detach();
        if (returned.wait_for(std::chrono::seconds(5)) == std::future_status::ready) {
            return true;
        }
        audio.Stall(false);  // lets it finish before the test's data goes
        returned.wait();
        return false;
    }
};

QTEST_APPLESS_MAIN(TestPlayerThreads)
#include "tst_player_threads.moc"
