// A channel muted and a jump, rendered into memory and heard through the
// power of each pitch: the muted channel's pitch goes within 100 ms while
// another channel's stays, and comes back with the channel's next note; a
// jump lands with the new place's sound, program, controllers and pitch bend,
// the notes held there struck again but on a muted channel, and leaves no note
// of the old place hanging.
#include <QtTest>
#include <memory>
#include <mutex>

#include "MidiEventSpy.h"
#include "PlayerTestSupport.h"

using namespace vorlane;

namespace {

constexpr int kChannel4 = 3;  // FluidSynth's channel index of channel 4
constexpr int kChannel9 = 8;
constexpr double kA4 = 440.0;    // key 69
constexpr double kE5 = 659.255;  // key 76
constexpr double kC3 = 130.813;  // key 48
constexpr double kC4 = 261.626;  // key 60
constexpr double kC5 = 523.251;  // key 72
constexpr double kD4 = 293.665;  // key 60 bent up by the default range
constexpr double kD5 = 587.330;  // key 72 bent up by the full default range, two semitones

constexpr std::uint32_t kQuarter = 480;  // 500 ms at the default tempo

const CChannelSet kChannel4Only = CChannelSet().set(kChannel4);

// An ocarina on each of the channels, without reverb or chorus: a pure, steady
// tone exactly as long as the note is held.
CMidiBuilder Ocarinas(std::initializer_list<int> channels) {
    CMidiBuilder piece;
    for (const int channel : channels) {
        piece.Program(0, channel, 79).Control(0, channel, 91, 0).Control(0, channel, 93, 0);
    }
    return piece;
}

// A note on channel 4 every half second, each held 400 ms.
std::vector<std::uint8_t> RepeatedA4(int notes) {
    CMidiBuilder piece = Ocarinas({kChannel4});
    for (int note = 0; note < notes; ++note) {
        piece.Note(note * kQuarter, kChannel4, 69, 100, 384);
    }
    return piece.Bytes();
}

// The first four seconds: C4 every quarter on channel 1 (an ocarina) over a
// C3 that channel 2 holds to their end. Then channel 1's program becomes a
// recorder, its volume 90 and its pitch bend two semitones up, and C5 sounds
// every quarter for four seconds.
std::vector<std::uint8_t> TwoHalves() {
    CMidiBuilder piece = Ocarinas({0, 1});
    piece.Note(0, 1, 48, 100, 8 * kQuarter);
    for (std::uint32_t quarter = 0; quarter < 8; ++quarter) {
        piece.Note(quarter * kQuarter, 0, 60, 100, 400);
    }
    piece.Program(8 * kQuarter, 0, 74)
        .Control(8 * kQuarter, 0, 7, 90)
        .Raw(8 * kQuarter, {0xE0, 0x7F, 0x7F});
    for (std::uint32_t quarter = 8; quarter < 16; ++quarter) {
        piece.Note(quarter * kQuarter, 0, 72, 100, 400);
    }
    return piece.Bytes();
}

// The first four seconds: A4 every quarter on channel 1. Then channel 1's
// program becomes a recorder and it holds E5, while channel 4 holds C5, both
// from 4 s to 7 s; the piece ends at 8 s.
std::vector<std::uint8_t> HeldSecondHalf() {
    CMidiBuilder piece = Ocarinas({0, kChannel4});
    for (std::uint32_t quarter = 0; quarter < 8; ++quarter) {
        piece.Note(quarter * kQuarter, 0, 69, 100, 400);
    }
    piece.Program(8 * kQuarter, 0, 74)
        .Note(8 * kQuarter, 0, 76, 90, 6 * kQuarter)
        .Note(8 * kQuarter, kChannel4, 72, 80, 6 * kQuarter);
    return piece.EndAt(16 * kQuarter).Bytes();
}

// Records what reaches the synthesizer from the moment it is made.
struct CSent {
    // On the heap: ThreadSanitizer is not told when a std::mutex goes, and
    // would take one on the stack for a player's lock that stood at the same
    // address in an earlier test, with another order of locking.
    std::unique_ptr<std::mutex> mutex = std::make_unique<std::mutex>();
    std::vector<CMidiEventInfo> events;
    CMidiEventSpy spy{[this](const CMidiEventInfo& event) {
        std::lock_guard lock(*mutex);
        events.push_back(event);
    }};

    std::vector<CMidiEventInfo> Take() {
        std::lock_guard lock(*mutex);
        return std::exchange(events, {});
    }
};

bool IsNoteOn(const CMidiEventInfo& event, int channel) {
    return event.type == 0x90 && event.channel == channel && event.param2 > 0;
}

}  // namespace

class TestPlayerControl : public QObject {
    Q_OBJECT

  private slots:
    void init() { SKIP_WITHOUT_SOUNDFONT(); }

    void mutingSilencesTheChannelAtOnce_data() {
        QTest::addColumn<bool>("pedal");
        QTest::newRow("a held note") << false;
        QTest::newRow("a note released under the sustain pedal") << true;
    }

    // Channel 4 holds A4 and channel 9 E5; muting channel 4 takes A4 away
    // within 100 ms and leaves E5 as it was.
    void mutingSilencesTheChannelAtOnce() {
        QFETCH(bool, pedal);
        CMidiBuilder piece = Ocarinas({kChannel4, kChannel9});
        if (pedal) {
            piece.Control(0, kChannel4, 64, 127).Note(0, kChannel4, 69, 100, kQuarter / 2);
        } else {
            piece.Note(0, kChannel4, 69, 100, 8 * kQuarter);
        }
        piece.Note(0, kChannel9, 76, 100, 8 * kQuarter);
        CPlaying playing(piece.Bytes());
        const std::vector<float> before = playing.Render(600);
        const auto lastBefore = Tail(before, 300, playing.Rate());
        const double a4 = playing.PowerAt(lastBefore, kA4);
        const double e5 = playing.PowerAt(lastBefore, kE5);
        QVERIFY2(a4 > 1e-5 && e5 > 1e-5, qPrintable(QString("A4 %1, E5 %2").arg(a4).arg(e5)));

        playing.player.SetMutedChannels(kChannel4Only);
        playing.Render(100);
        const std::vector<float> after = playing.Render(300);

        QVERIFY2(playing.PowerAt(after, kA4) < a4 / 1000,
                 qPrintable(QString("A4 %1 of %2").arg(playing.PowerAt(after, kA4)).arg(a4)));
        QVERIFY2(playing.PowerAt(after, kE5) > e5 / 2,
                 qPrintable(QString("E5 %1 of %2").arg(playing.PowerAt(after, kE5)).arg(e5)));
    }

    void mutingDropsWhatTheDeviceHolds_data() {
        QTest::addColumn<bool>("midBlock");
        QTest::newRow("between two blocks") << false;
        QTest::newRow("in the middle of a block") << true;
    }

    // What a device still holds (a sound server's ~190 ms) would go on playing
    // the channel: the player tells it to drop that, once, whenever the mute
    // comes, also between two events of one block: as channel 1's controller
    // at 500 ms reaches the synthesizer, just before channel 4's note.
    void mutingDropsWhatTheDeviceHolds() {
        QFETCH(bool, midBlock);
        CMidiBuilder piece = Ocarinas({kChannel4});
        piece.Note(0, kChannel4, 69, 100, 384)
            .Control(kQuarter, 0, 1, 10)
            .Note(kQuarter, kChannel4, 69, 100, 384);
        CPlaying playing(piece.Bytes());
        playing.Render(250);
        const int before = playing.audio.Drops();
        std::vector<CMidiEventInfo> sent;  // rendered on this thread
        {
            const CMidiEventSpy spy([&](const CMidiEventInfo& event) {
                sent.push_back(event);
                if (midBlock && event.type == 0xB0 && event.channel == 0) {
                    playing.player.SetMutedChannels(kChannel4Only);
                }
            });
            if (!midBlock) {
                playing.player.SetMutedChannels(kChannel4Only);
            }
            playing.Render(350);  // past the note at 500 ms
        }

        QCOMPARE(playing.audio.Drops(), before + 1);
        QVERIFY(std::none_of(sent.begin(), sent.end(),
                             [](const CMidiEventInfo& e) { return IsNoteOn(e, kChannel4); }));
    }

    // Unmuted, the channel sounds again at once with the notes the piece holds
    // on it then (a long note is not lost for having begun while muted);
    // unmuted between its notes, it is silent until its next one.
    void unmutedChannelSoundsAgainWithWhatThePieceHolds() {
        CPlaying playing(RepeatedA4(8));
        playing.Render(250);  // the first note sounds
        playing.player.SetMutedChannels(kChannel4Only);
        playing.Render(350);  // its second note, at 500 ms and held to 884 ms, passed over
        playing.player.SetMutedChannels({});
        const std::vector<float> held = playing.Render(250);  // 600 to 850 ms

        playing.player.SetMutedChannels(kChannel4Only);
        playing.Render(1080);  // past the end of the note from 1500 to 1884 ms
        playing.player.SetMutedChannels({});
        const std::vector<float> waiting = playing.Render(40);  // 1930 to 1970 ms
        playing.Render(30);
        const std::vector<float> next = playing.Render(300);  // the note at 2000 ms

        const double heard = playing.PowerAt(next, kA4);
        QVERIFY2(heard > 1e-5, qPrintable(QString::number(heard)));
        QVERIFY2(playing.PowerAt(held, kA4) > heard / 10,
                 qPrintable(QString::number(playing.PowerAt(held, kA4))));
        QVERIFY2(playing.PowerAt(waiting, kA4) < heard / 1000,
                 qPrintable(QString::number(playing.PowerAt(waiting, kA4))));
    }

    // While muted, the channel's program changes and controllers still reach
    // the synthesizer: here its volume goes to 0, so its next note after the
    // mute is silent though it is played.
    void aMutedChannelKeepsItsProgramAndControllers() {
        CMidiBuilder piece = Ocarinas({kChannel4});
        for (std::uint32_t note = 0; note < 4; ++note) {
            piece.Note(note * kQuarter, kChannel4, 69, 100, 384);
        }
        piece.Program(kQuarter + kQuarter / 2, kChannel4, 73)
            .Control(kQuarter + kQuarter / 2, kChannel4, 7, 0);
        CPlaying playing(piece.Bytes());
        CSent sent;
        playing.Render(250);
        sent.Take();
        playing.player.SetMutedChannels(kChannel4Only);
        playing.Render(650);  // past the note at 500 ms and the changes at 750 ms
        const std::vector<CMidiEventInfo> whileMuted = sent.Take();
        playing.player.SetMutedChannels({});
        playing.Render(200);
        const std::vector<float> unmuted = playing.Render(300);  // the note at 1000 ms

        QVERIFY(std::none_of(whileMuted.begin(), whileMuted.end(),
                             [](const CMidiEventInfo& e) { return IsNoteOn(e, kChannel4); }));
        QVERIFY(std::any_of(whileMuted.begin(), whileMuted.end(), [](const CMidiEventInfo& e) {
            return e.type == 0xC0 && e.channel == kChannel4 && e.param1 == 73;
        }));
        const std::vector<CMidiEventInfo> after = sent.Take();
        QVERIFY(std::any_of(after.begin(), after.end(),
                            [](const CMidiEventInfo& e) { return IsNoteOn(e, kChannel4); }));
        QVERIFY2(Peak(unmuted) < 1e-4F, qPrintable(QString::number(Peak(unmuted))));
    }

    // Set while stopped, a mute holds from the next Play.
    void aMuteSetWhileStoppedHoldsFromTheNextPlay() {
        CPlaying playing(RepeatedA4(4));
        playing.player.Stop();
        playing.player.SetMutedChannels(kChannel4Only);
        playing.player.Play();
        QVERIFY(Peak(playing.Render(900)) < 1e-4F);
        playing.player.SetMutedChannels({});
        playing.Render(150);
        QVERIFY(playing.PowerAt(playing.Render(300), kA4) > 1e-5);  // the note at 1000 ms
    }

    void jumpWhilePlaying_data() {
        QTest::addColumn<int>("fromMs");
        QTest::addColumn<int>("toMs");
        QTest::newRow("forward, over the changes") << 1000 << 6000;
        QTest::newRow("backward, over the changes") << 6000 << 1000;
        QTest::newRow("forward, to the changes themselves") << 1000 << 4000;
    }

    // The new place is heard at once, and everything of the old one is gone.
    void jumpWhilePlaying() {
        QFETCH(int, fromMs);
        QFETCH(int, toMs);
        const bool secondHalf = toMs >= 4000;
        CPlaying playing(TwoHalves());
        if (fromMs > 0) {
            playing.player.Seek(fromMs);
        }
        playing.Render(fromMs > 0 ? 450 : 0);
        CSent sent;

        playing.player.Seek(toMs);
        QVERIFY2(Near(playing.player.GetPosition(), toMs, 2),
                 qPrintable(QString::number(playing.player.GetPosition())));
        const std::vector<float> landing = playing.Render(100);
        const std::vector<float> there = playing.Render(300);

        QVERIFY(Near(playing.player.GetPosition(), toMs + 400));
        const double heard = playing.PowerAt(there, secondHalf ? kD5 : kC4);
        QVERIFY2(heard > 1e-5, qPrintable(QString::number(heard)));
        // The other half's pitch is gone, and so is the low C held across the
        // jump forward: its note-off is never played.
        // (A hundredth: the neighbouring pitches leak a little into each other's measure.)
        for (const double gone : secondHalf ? std::vector{kC4, kC3, kC5} : std::vector{kD5}) {
            QVERIFY2(playing.PowerAt(there, gone) < heard / 100,
                     qPrintable(QString("%1 Hz: %2").arg(gone).arg(playing.PowerAt(there, gone))));
        }
        // The program, the volume and the bend of that place came before its first note.
        const std::vector<CMidiEventInfo> events = sent.Take();
        const auto firstNote = std::find_if(events.begin(), events.end(),
                                            [](const CMidiEventInfo& e) { return IsNoteOn(e, 0); });
        QVERIFY(firstNote != events.end());
        const auto before = [&](int type, int param1) {
            return std::any_of(events.begin(), firstNote, [&](const CMidiEventInfo& e) {
                return e.type == type && e.channel == 0 && e.param1 == param1;
            });
        };
        QVERIFY(before(0xC0, secondHalf ? 74 : 79));
        if (secondHalf) {
            QVERIFY(before(0xB0, 7));
            QVERIFY(before(0xE0, 16383));
        }
        Q_UNUSED(landing);
    }

    void aJumpStrikesTheNotesHeldThere_data() {
        QTest::addColumn<bool>("whilePlaying");
        QTest::addColumn<bool>("muteChannel4");
        QTest::newRow("a jump while playing") << true << false;
        QTest::newRow("a jump while playing, channel 4 muted") << true << true;
        QTest::newRow("a jump while stopped, then Play") << false << false;
    }

    // Landing at 6 s, amid the notes held from 4 s to 7 s: they sound at once,
    // with the program of that place, but on a muted channel, and their own
    // note-offs end them.
    void aJumpStrikesTheNotesHeldThere() {
        QFETCH(bool, whilePlaying);
        QFETCH(bool, muteChannel4);
        CPlaying playing(HeldSecondHalf());
        playing.Render(1000);
        playing.player.SetMutedChannels(muteChannel4 ? kChannel4Only : CChannelSet());
        CSent sent;
        if (!whilePlaying) {
            playing.player.Stop();
        }
        playing.player.Seek(6000);
        playing.player.Play();  // nothing new while playing
        const std::vector<float> landing = playing.Render(100);
        const std::vector<float> there = playing.Render(300);
        const std::vector<CMidiEventInfo> events = sent.Take();

        // Within 100 ms: the last half of the first 100 ms has E5 as strong as later.
        const double e5 = playing.PowerAt(there, kE5);
        const double landed = playing.PowerAt(Tail(landing, 50, playing.Rate()), kE5);
        QVERIFY2(e5 > 1e-5 && landed > e5 / 2,
                 qPrintable(QString("E5 %1, landing %2").arg(e5).arg(landed)));
        QVERIFY2(playing.PowerAt(there, kA4) < e5 / 100,
                 qPrintable(QString::number(playing.PowerAt(there, kA4))));
        const double c5 = playing.PowerAt(there, kC5);
        QVERIFY2(muteChannel4 ? c5 < e5 / 1000 : c5 > e5 / 10,
                 qPrintable(QString("C5 %1, E5 %2").arg(c5).arg(e5)));
        QCOMPARE(std::any_of(events.begin(), events.end(),
                             [](const CMidiEventInfo& e) { return IsNoteOn(e, kChannel4); }),
                 !muteChannel4);
        // Struck as written, after the program of that place.
        const auto note = std::find_if(events.begin(), events.end(), [](const CMidiEventInfo& e) {
            return IsNoteOn(e, 0) && e.param1 == 76;
        });
        QVERIFY(note != events.end());
        QCOMPARE(note->param2, 90);
        QVERIFY(std::any_of(events.begin(), note, [](const CMidiEventInfo& e) {
            return e.type == 0xC0 && e.channel == 0 && e.param1 == 74;
        }));

        playing.Render(700);  // past their note-offs at 7 s
        const std::vector<float> ended = playing.Render(300);
        for (const double pitch : {kE5, kC5}) {
            QVERIFY2(
                playing.PowerAt(ended, pitch) < e5 / 1000,
                qPrintable(QString("%1 Hz: %2").arg(pitch).arg(playing.PowerAt(ended, pitch))));
        }
    }

    // A jump sets each channel's registered parameters as the events before it
    // did, in their order: here a bend range of 12 semitones, so that the note
    // held there, bent all the way up, sounds an octave higher, C5, as it does
    // from the start, and not D4, as under the default range.
    void aJumpKeepsTheParametersSet() {
        CMidiBuilder piece = Ocarinas({0});
        piece.Control(0, 0, 101, 0)
            .Control(0, 0, 100, 0)
            .Control(0, 0, 6, 12)
            .Control(0, 0, 38, 0)
            .Raw(0, {0xE0, 0x7F, 0x7F})
            .Note(0, 0, 60, 100, 16 * kQuarter);
        CPlaying playing(piece.Bytes());
        playing.Render(300);
        const double fromTheStart = playing.PowerAt(playing.Render(300), kC5);

        playing.player.Seek(4000);
        playing.Render(100);
        const std::vector<float> there = playing.Render(300);

        const double c5 = playing.PowerAt(there, kC5);
        QVERIFY2(fromTheStart > 1e-5 && c5 > fromTheStart / 2,
                 qPrintable(QString("C5 %1, from the start %2").arg(c5).arg(fromTheStart)));
        QVERIFY2(playing.PowerAt(there, kD4) < c5 / 100,
                 qPrintable(QString::number(playing.PowerAt(there, kD4))));
    }

    // Play after Stop goes on as it was left: the notes held across the stop
    // are cut by it and not struck again.
    void playAfterStopStrikesNoHeldNote() {
        CPlaying playing(HeldSecondHalf());
        playing.player.Seek(5500);
        playing.Render(500);
        playing.player.Stop();
        CSent sent;
        playing.player.Play();
        const std::vector<float> landing = playing.Render(100);
        const std::vector<float> there = playing.Render(300);

        QVERIFY(Near(playing.player.GetPosition(), 6400));
        // (The first block may still end the sound that Stop cut: FluidSynth
        // fades a voice it kills over one block.)
        const auto afterFirstBlock = Tail(landing, 95, playing.Rate());
        for (const double pitch : {kE5, kC5}) {
            QVERIFY2(
                playing.PowerAt(afterFirstBlock, pitch) < 1e-8 &&
                    playing.PowerAt(there, pitch) < 1e-8,
                qPrintable(QString("%1 Hz: %2").arg(pitch).arg(playing.PowerAt(there, pitch))));
        }
        const std::vector<CMidiEventInfo> events = sent.Take();
        QVERIFY(std::none_of(events.begin(), events.end(),
                             [](const CMidiEventInfo& e) { return e.type == 0x90; }));
    }

    // Stopped, a jump moves the position, and Play starts there.
    void jumpWhileStopped() {
        CPlaying playing(TwoHalves());
        playing.Render(1000);
        playing.player.Stop();

        playing.player.Seek(6000);
        QVERIFY(Near(playing.player.GetPosition(), 6000, 2));
        playing.Render(200);  // nothing plays meanwhile
        QVERIFY(Near(playing.player.GetPosition(), 6000, 2));

        playing.player.Play();
        const std::vector<float> there = playing.Render(300);
        QVERIFY(Near(playing.player.GetPosition(), 6300));
        QVERIFY(playing.PowerAt(there, kD5) > 1e-5);
        QVERIFY(playing.PowerAt(there, kC4) < playing.PowerAt(there, kD5) / 100);
    }

    // Beyond either end, a jump stops at it; past the end, playing ends.
    void jumpsStopAtTheEnds() {
        CPlaying playing(TwoHalves());
        playing.Render(500);
        playing.player.Seek(-300);
        QCOMPARE(playing.player.GetPosition(), 0);
        playing.player.Seek(100000);
        QCOMPARE(playing.player.GetPosition(), playing.player.GetLength());
        playing.Render(50);
        QVERIFY(playing.events.WaitFor(kEventPlaybackEnded));
        QCOMPARE(playing.player.GetPosition(), playing.player.GetLength());
    }
};

QTEST_APPLESS_MAIN(TestPlayerControl)
#include "tst_player_control.moc"
