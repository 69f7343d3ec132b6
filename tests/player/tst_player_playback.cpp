// Playback rendered into memory: the position follows the audio, the end is
// announced at the last event, Stop resumes and silences at once, and the
// synthesizer really gets and sounds what the file says.
#include <QtTest>

#include "MidiEventSpy.h"
#include "PlayerTestSupport.h"
#include "core/midi/ChannelRip.h"

using namespace vorlane;

Q_DECLARE_METATYPE(std::vector<std::uint8_t>)

namespace {

// One note per quarter on channel 0 with a program of its own, so that a
// resumed piece must have its program back to sound right.
std::vector<std::uint8_t> Scale(int quarters, std::uint32_t tempo = 500000) {
    CMidiBuilder piece;
    piece.Tempo(0, tempo).Program(0, 0, 19).Control(0, 0, 7, 110);
    for (int quarter = 0; quarter < quarters; ++quarter) {
        piece.Note(quarter * 480, 0, 60 + quarter % 12, 100, 400);
    }
    return piece.EndAt(quarters * 480).Bytes();
}

}  // namespace

class TestPlayerPlayback : public QObject {
    Q_OBJECT

  private slots:
    void init() { SKIP_WITHOUT_SOUNDFONT(); }

    void positionFollowsRenderedAudio_data() {
        QTest::addColumn<std::vector<std::uint8_t>>("piece");
        QTest::addColumn<QList<int>>("renderMs");  // rendered one after the other

        QTest::newRow("steady tempo") << Scale(8) << QList<int>{250, 250, 700};
        QTest::newRow("across a tempo change")
            << CMidiBuilder().Tempo(0, 500000).Tempo(960, 125000).Note(0, 0, 60, 90, 2880).Bytes()
            << QList<int>{600, 600, 300};
    }

    void positionFollowsRenderedAudio() {
        QFETCH(std::vector<std::uint8_t>, piece);
        QFETCH(QList<int>, renderMs);
        CPlaying playing(piece);
        int expected = 0;
        for (int ms : renderMs) {
            playing.Render(ms);
            expected += ms;
            const int position = playing.player.GetPosition();
            QVERIFY2(Near(position, expected),
                     qPrintable(QString("position %1 after %2 ms").arg(position).arg(expected)));
        }
    }

    void endIsAnnouncedAtTheLastEvent_data() {
        QTest::addColumn<bool>("notify");
        QTest::newRow("notify on") << true;
        QTest::newRow("notify off") << false;
    }

    void endIsAnnouncedAtTheLastEvent() {
        QFETCH(bool, notify);
        // 2000.6 ms: the length in whole milliseconds is 2001, and that is
        // where the position must stand at the end.
        CPlaying playing(Scale(4, 500150), notify);
        QCOMPARE(playing.player.GetLength(), 2001);
        playing.Render(1990);
        CEventRecorder::LetEventsArrive();
        QVERIFY(playing.events.Events().empty());

        playing.Render(25);  // just past the last event, long before the voices die away
        if (notify) {
            QVERIFY(playing.events.WaitFor(kEventPlaybackEnded));
        }
        CEventRecorder::LetEventsArrive();

        QCOMPARE(playing.events.Events(), notify ? std::vector<EPlayerEvent>{kEventPlaybackEnded}
                                                 : std::vector<EPlayerEvent>{});
        QCOMPARE(playing.events.LastReason(), std::string());
        QCOMPARE(playing.player.GetPosition(), 2001);
        // Stopped for good: silent, and no second announcement.
        QVERIFY(Peak(playing.Render(500)) < 1e-4F);
        CEventRecorder::LetEventsArrive();
        QCOMPARE(playing.events.Events().size(), notify ? 1U : 0U);
        QCOMPARE(playing.player.GetPosition(), 2001);
    }

    void playAfterTheEndStartsAgain() {
        CPlaying playing(Scale(2));  // 1000 ms
        playing.Render(1100);
        QVERIFY(playing.events.WaitFor(kEventPlaybackEnded));
        QCOMPARE(playing.events.Events(), std::vector<EPlayerEvent>{kEventPlaybackEnded});
        playing.player.Stop();  // after the end: must not spoil the next Play

        playing.player.Play();
        const std::vector<float> again = playing.Render(300);

        QVERIFY(Near(playing.player.GetPosition(), 300));
        QVERIFY(Peak(again) > 0.01F);
    }

    void stopThenPlayResumes() {
        CPlaying playing(Scale(8));
        std::mutex mutex;
        std::vector<CMidiEventInfo> sent;
        const CMidiEventSpy spy([&](const CMidiEventInfo& event) {
            std::lock_guard lock(mutex);
            sent.push_back(event);
        });
        playing.Render(1100);
        playing.player.Stop();
        const int stoppedAt = playing.player.GetPosition();
        QVERIFY(Near(stoppedAt, 1100));

        playing.Render(300);  // a stopped player stays put
        QCOMPARE(playing.player.GetPosition(), stoppedAt);
        {
            std::lock_guard lock(mutex);
            sent.clear();
        }
        playing.player.Play();
        const std::vector<float> resumed = playing.Render(600);  // the next note is at 1500 ms

        QVERIFY(Near(playing.player.GetPosition(), stoppedAt + 600));
        QVERIFY(Peak(resumed) > 0.01F);
        // The program comes back before the next note sounds.
        const auto isProgram19 = [](const CMidiEventInfo& e) {
            return e.type == 0xC0 && e.channel == 0 && e.param1 == 19;
        };
        const auto isNoteOn = [](const CMidiEventInfo& e) {
            return e.type == 0x90 && e.param2 > 0;
        };
        const auto program = std::find_if(sent.begin(), sent.end(), isProgram19);
        QVERIFY(program != sent.end());
        QVERIFY(std::find_if(sent.begin(), program, isNoteOn) == program);
        // Notes that began before the stop are not played again.
        QVERIFY(std::none_of(sent.begin(), sent.end(), [](const CMidiEventInfo& e) {
            return e.type == 0x90 && e.param1 == 60;
        }));
    }

    // What the device still holds (a sound server's or ALSA's buffer) is not
    // heard yet: the position is behind the rendering by that much, and Play
    // after Stop goes on from what was heard.
    void positionCountsWhatTheDeviceHolds() {
        CPlaying playing(Scale(8));
        playing.audio.SetQueuedSeconds(0.5);
        playing.Render(1500);
        QVERIFY2(Near(playing.player.GetPosition(), 1000),
                 qPrintable(QString::number(playing.player.GetPosition())));

        playing.player.Stop();
        QVERIFY(Near(playing.player.GetPosition(), 1000));

        playing.audio.SetQueuedSeconds(0.0);
        playing.player.Play();
        playing.Render(300);
        QVERIFY(Near(playing.player.GetPosition(), 1300));
    }

    // 40 dB below the playing level within 100 ms, reverb and chorus included.
    void stoppingSilencesAtOnce_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("Stop") << "Stop";
        QTest::newRow("Close") << "Close";
        QTest::newRow("Open again") << "Open";
    }

    void stoppingSilencesAtOnce() {
        QFETCH(QString, command);
        CPlaying playing(LoudReverberantPiece(480 * 8));
        const std::vector<float> before = playing.Render(600);
        const float playingPeak = Peak(Tail(before, 100, playing.Rate()));
        QVERIFY(playingPeak > 0.05F);

        if (command == "Stop") {
            playing.player.Stop();
        } else if (command == "Close") {
            playing.player.Close();
        } else {
            playing.player.Open();
        }
        const float afterPeak = Peak(playing.Render(100));

        QVERIFY2(afterPeak <= playingPeak / 100.0F,
                 qPrintable(QString("%1 dB").arg(20 * std::log10(afterPeak / playingPeak))));
    }

    // What one piece leaves set (here a channel turned right down) must not
    // carry into the next.
    void eachPieceStartsOnAFreshSynthesizer() {
        CPlaying playing(CMidiBuilder().Control(0, 0, 7, 0).Note(0, 0, 60, 100, 1920).Bytes());
        QVERIFY(Peak(playing.Render(300)) < 1e-4F);
        playing.player.SetFileName(WritePiece(playing.folder, "next.mid",
                                              CMidiBuilder().Note(0, 0, 60, 100, 960).Bytes()));
        playing.player.Open();
        playing.player.Play();
        QVERIFY(Peak(playing.Render(300)) > 0.01F);
    }

    void soundIsRendered_data() {
        QTest::addColumn<std::vector<std::uint8_t>>("piece");
        QTest::newRow("melody") << Scale(2);
        QTest::newRow("drum kit, channel 10 (0x99)")
            << CMidiBuilder().Note(0, 9, 36, 120, 240).Note(240, 9, 38, 120, 240).Bytes();
        QTest::newRow("notes with status 0x98 (channel 9)")
            << CMidiBuilder().Program(0, 8, 0).Note(0, 8, 64, 120, 480).Bytes();
    }

    void soundIsRendered() {
        QFETCH(std::vector<std::uint8_t>, piece);
        CPlaying playing(piece);
        QVERIFY(Peak(playing.Render(500)) > 0.01F);
    }

    // After the rip, no note of channel 9 (status 0x98) reaches the synthesizer,
    // while the other channels play on.
    void rippedChannel9NeverSounds() {
        std::vector<std::uint8_t> bytes = CMidiBuilder()
                                              .Track()
                                              .Note(0, 8, 64, 120, 480)
                                              .Note(480, 8, 67, 120, 480)
                                              .Track()
                                              .Note(960, 0, 60, 100, 240)
                                              .Bytes();
        RipChannel9(bytes);
        QTemporaryDir folder;
        test::COfflineAudio audio;
        CFluidPlayer player(OfflineOptions(audio));
        std::vector<CMidiEventInfo> sent;  // rendered on this thread
        const CMidiEventSpy spy([&](const CMidiEventInfo& event) { sent.push_back(event); });
        player.SetFileName(WritePiece(folder, "temp_midi.mid", bytes));
        player.Open();
        player.Play();

        const std::vector<float> ripped = audio.RenderMs(950);
        const std::vector<float> rest = audio.RenderMs(300);

        QVERIFY(std::none_of(sent.begin(), sent.end(), [](const CMidiEventInfo& e) {
            return e.type == 0x90 && e.channel == 8 && e.param2 > 0;
        }));
        QVERIFY(std::any_of(sent.begin(), sent.end(), [](const CMidiEventInfo& e) {
            return e.type == 0x90 && e.channel == 0 && e.param2 > 0;
        }));
        QVERIFY(Peak(ripped) < 1e-4F);
        QVERIFY(Peak(rest) > 0.01F);
    }
};

QTEST_APPLESS_MAIN(TestPlayerPlayback)
#include "tst_player_playback.moc"
