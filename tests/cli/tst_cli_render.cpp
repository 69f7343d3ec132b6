// The renders of vorlane-rip: each kind of audio file, of the ripped copy and
// nothing else, to the end of its sound; one renderer for many pieces; and
// renders that fail or are stopped leave no result behind.
#include <QtTest>

#include <cstring>

#include "CliTestSupport.h"
#include "FailingWrites.h"
#include "MidiBytes.h"
#include "cli/FileTask.h"
#include "core/files/FileNames.h"
#include "core/midi/MidiFileError.h"
#include "render/FileRenderer.h"
#include "synth/SynthError.h"

using namespace vorlane;
using namespace vorlane::cli;
using namespace vorlane::test;
using namespace vorlane::test::midi;

namespace {

constexpr double kRate = 44100.0;

// A WAV file's format and its samples, read chunk by chunk.
struct SWav {
    int channels = 0;
    int rate = 0;
    int bits = 0;
    QByteArray samples;
};

quint32 Le(const QByteArray& bytes, qsizetype at, int size) {
    quint32 value = 0;
    for (int index = size - 1; index >= 0; --index) {
        value = (value << 8) | quint8(bytes[at + index]);
    }
    return value;
}

SWav ReadWav(const QByteArray& file) {
    SWav wav;
    if (!file.startsWith("RIFF") || file.mid(8, 4) != "WAVE") {
        return wav;
    }
    for (qsizetype at = 12; at + 8 <= file.size();) {
        const QByteArray type = file.mid(at, 4);
        const auto size = qsizetype(Le(file, at + 4, 4));
        if (type == "fmt ") {
            wav.channels = int(Le(file, at + 10, 2));
            wav.rate = int(Le(file, at + 12, 4));
            wav.bits = int(Le(file, at + 22, 2));
        } else if (type == "data") {
            wav.samples = file.mid(at + 8, size);
        }
        at += 8 + size + (size & 1);
    }
    return wav;
}

// The largest 16-bit sample, in steps of the 32768 each way.
int Peak(const QByteArray& samples) {
    int peak = 0;
    for (qsizetype at = 0; at + 1 < samples.size(); at += 2) {
        peak = std::max(peak, std::abs(int(qint16(Le(samples, at, 2)))));
    }
    return peak;
}

// Nothing but the effects' faint residue, a step or two: under -80 dB.
bool Silent(const QByteArray& samples) {
    return Peak(samples) <= 2;
}

// A piano note of one second (96 ticks a quarter at 120 a minute) on each
// channel given, all at once.
QByteArray OneSecondOfNotes(const QList<int>& channels) {
    QByteArray events;
    for (const int channel : channels) {
        events += Bytes({0, 0x90 + channel - 1, 60, 100});
    }
    for (const int channel : channels) {
        const bool first = channel == channels.front();
        events += first ? Bytes({0x81, 0x40, 0x80 + channel - 1, 60, 0})
                        : Bytes({0, 0x80 + channel - 1, 60, 0});
    }
    return Smf({events + EndOfTrack()});
}

std::span<const std::uint8_t> Bytes8(const QByteArray& bytes) {
    return Span(bytes);
}

SFileOutcome RipAndRender(const fs::path& file, const fs::path& outputFolder, CChannelSet channels,
                          const RenderProgress& progress = {},
                          EAudioFileType type = EAudioFileType::Wav) {
    CWorkerRenderer renderer;
    return ProcessFile(file, {channels, outputFolder, type}, renderer, progress);
}

// `count` notes on one key after another, `ticks` apart (96 a quarter).
QByteArray NotesAfterEachOther(int count, int ticks) {
    QByteArray events;
    for (int note = 0; note < count; ++note) {
        events += Bytes({0, 0x90, 60, 100}) + VarLen(quint32(ticks)) + Bytes({0x80, 60, 0});
    }
    return events;
}

CChannelSet Channel(int number) {
    return CChannelSet().set(static_cast<std::size_t>(number - 1));
}

}  // namespace

class TestCliRender : public QObject {
    Q_OBJECT

  private slots:
    void init() { SKIP_WITHOUT_SOUNDFONT(); }

    void rendersEachKindToTheEndOfItsSound_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("magic");
        QTest::newRow("wav") << int(EAudioFileType::Wav) << QByteArray("RIFF");
        QTest::newRow("flac") << int(EAudioFileType::Flac) << QByteArray("fLaC");
        QTest::newRow("ogg") << int(EAudioFileType::Ogg) << QByteArray("OggS");
    }

    void rendersEachKindToTheEndOfItsSound() {
        QFETCH(int, type);
        QFETCH(QByteArray, magic);
        const CScratch scratch;
        const fs::path target = scratch.Out() / "song.audio";
        CFileRenderer renderer;
        double lastReported = -1;
        double pieceReported = 0;

        const SRendered rendered =
            renderer.Render(Bytes8(OneSecondOfNotes({1})), target,
                            static_cast<EAudioFileType>(type), [&](double seconds, double piece) {
                                lastReported = seconds;
                                pieceReported = piece;
                                return true;
                            });

        QVERIFY(rendered.complete);
        QCOMPARE(pieceReported, 1.0);
        QVERIFY(lastReported > 0 && lastReported <= rendered.seconds);
        // The note's release and the reverb ring on past the last event, then
        // FluidSynth's player waits two seconds more.
        QVERIFY2(rendered.seconds > 3.0 && rendered.seconds < 6.0,
                 qPrintable(QString::number(rendered.seconds)));
        const QByteArray file = ReadFile(target);
        QCOMPARE(file.left(4), magic);
        if (type == int(EAudioFileType::Wav)) {
            const SWav wav = ReadWav(file);
            QCOMPARE(wav.channels, 2);
            QCOMPARE(wav.rate, int(kRate));
            QCOMPARE(wav.bits, 16);
            QCOMPARE(double(wav.samples.size()) / 4 / kRate, rendered.seconds);
            QVERIFY(!Silent(wav.samples));
        }
    }

    // What renders is the ripped copy: a song whose only notes are on channel 9
    // renders as silence once ripped, and sounds when another channel is ripped.
    void rendersTheRippedCopy() {
        const CScratch scratch;
        const fs::path song = scratch.Put("song.mid", OneSecondOfNotes({9}));

        const SFileOutcome ripped = RipAndRender(song, scratch.Out(), Channel(9));
        fs::create_directory(scratch.Root() / "other");
        const SFileOutcome other = RipAndRender(song, scratch.Root() / "other", Channel(1));

        QVERIFY(ripped.errors.empty() && other.errors.empty());
        QCOMPARE(NamesIn(scratch.Out()), (QStringList{"song_01.mid", "song_01.wav"}));
        QVERIFY(QString::fromStdString(ripped.done).contains("song_01.wav (0:0"));
        const SWav silenced = ReadWav(ReadFile(scratch.Out() / "song_01.wav"));
        const SWav sounding = ReadWav(ReadFile(scratch.Root() / "other" / "song_01.wav"));
        QVERIFY(!silenced.samples.isEmpty());
        QVERIFY2(Silent(silenced.samples), qPrintable(QString::number(Peak(silenced.samples))));
        QVERIFY2(Peak(sounding.samples) > 100, qPrintable(QString::number(Peak(sounding.samples))));
    }

    // The SoundFont loads once; each piece starts from a fresh synthesizer's
    // state all the same, so a piece renders alike after another.
    void oneRendererRendersEachPieceAlike() {
        const CScratch scratch;
        CFileRenderer renderer;
        const QByteArray piece = OneSecondOfNotes({1});
        const QByteArray organ =
            Smf({Bytes({0, 0xC0, 19, 0, 0xB0, 7, 127, 0, 0x90, 48, 127, 0, 0x90, 55, 127}) +
                 EndOfTrack(0x60)});

        renderer.Render(Bytes8(piece), scratch.Out() / "first.wav", EAudioFileType::Wav);
        renderer.Render(Bytes8(organ), scratch.Out() / "organ.wav", EAudioFileType::Wav);
        renderer.Render(Bytes8(piece), scratch.Out() / "again.wav", EAudioFileType::Wav);

        QCOMPARE(ReadFile(scratch.Out() / "again.wav"), ReadFile(scratch.Out() / "first.wav"));
    }

    // Notes the file never releases would hold the render for ever: they are
    // let go ten seconds after the last event, and the sound rings out.
    void heldNotesEndTheRender() {
        const CScratch scratch;
        const QByteArray organ =
            Smf({Bytes({0, 0xC0, 19, 0, 0x90, 48, 127, 0, 0x90, 55, 127}) + EndOfTrack(0x60)});
        CFileRenderer renderer;

        const SRendered rendered =
            renderer.Render(Bytes8(organ), scratch.Out() / "organ.wav", EAudioFileType::Wav);

        QVERIFY(rendered.complete);
        QVERIFY2(rendered.seconds > 11.5 && rendered.seconds < 16.0,
                 qPrintable(QString::number(rendered.seconds)));
    }

    // A stopped render keeps no result of the file, its ripped copy neither.
    void stoppedRenderLeavesNothing() {
        const CScratch scratch;
        const fs::path song = scratch.Put("song.mid", OneSecondOfNotes({1}));

        const SFileOutcome outcome =
            RipAndRender(song, scratch.Out(), Channel(9), [](double, double) { return false; });

        QVERIFY(outcome.interrupted);
        QVERIFY(outcome.done.empty() && outcome.errors.empty());
        QCOMPARE(NamesIn(scratch.Out()), QStringList());
    }

    // A file the player refuses (no ticks per quarter note, so no time) is
    // ripped all the same; its render fails and leaves nothing.
    void unplayableFileIsRippedNotRendered() {
        const CScratch scratch;
        const fs::path song = scratch.Put(
            "song.mid", Header(0, 1, 0) + Track(Bytes({0, 0x98, 60, 100}) + EndOfTrack()));

        const SFileOutcome outcome = RipAndRender(song, scratch.Out(), Channel(9));

        QCOMPARE(NamesIn(scratch.Out()), QStringList{"song_01.mid"});
        QVERIFY(outcome.done.find("song_01.mid: 1 note silenced") != std::string::npos);
        QCOMPARE(outcome.errors.size(), std::size_t{1});
        QVERIFY2(
            QString::fromStdString(outcome.errors[0]).contains("cannot render song_01.wav: ") &&
                QString::fromStdString(outcome.errors[0]).contains("0 ticks per quarter note"),
            outcome.errors[0].c_str());
    }

    // An audio result already there is kept, unrendered; the ripped copy is
    // still made.
    void existingAudioResultIsKept() {
        const CScratch scratch;
        const fs::path song = scratch.Put("song.mid", OneSecondOfNotes({1}));
        QVERIFY(WriteFile(scratch.Out() / "song_01.wav", "an earlier render"));

        const SFileOutcome outcome = RipAndRender(song, scratch.Out(), Channel(9));

        QCOMPARE(NamesIn(scratch.Out()), (QStringList{"song_01.mid", "song_01.wav"}));
        QCOMPARE(ReadFile(scratch.Out() / "song_01.wav"), QByteArray("an earlier render"));
        QCOMPARE(outcome.errors.size(), std::size_t{1});
        QVERIFY(QString::fromStdString(outcome.errors[0]).contains("song_01.wav already exists"));
    }

    // FluidSynth's player never ends a song at a tempo of 1 microsecond a
    // quarter (its tick count overflows), and the fluidsynth command renders it
    // until the disk is full. The render ends by the song's own length: here
    // a tenth of a millisecond, then the ringing out.
    void aTempoOfOneMicrosecondEnds() {
        const CScratch scratch;
        const QByteArray song = Smf(
            {Bytes({0, 0xFF, 0x51, 3, 0, 0, 1}) + NotesAfterEachOther(1000, 96) + EndOfTrack()});
        CFileRenderer renderer;

        const SRendered rendered =
            renderer.Render(Bytes8(song), scratch.Out() / "fast.wav", EAudioFileType::Wav);

        QVERIFY(rendered.complete);
        QVERIFY2(rendered.seconds < 24.0, qPrintable(QString::number(rendered.seconds)));
        QCOMPARE(double(ReadWav(ReadFile(scratch.Out() / "fast.wav")).samples.size()) / 4 / kRate,
                 rendered.seconds);
    }

    // A burst of notes at one tick is sent within one block: a stop asked in
    // the middle of it is heeded before the next note, not after the burst.
    void aBurstOfNotesStopsAtOnce() {
        const CScratch scratch;
        QByteArray events = Bytes({0, 0x90, 60, 100});
        for (int note = 1; note < 100000; ++note) {
            events += Bytes({0, 60 + note % 20, (note / 20) % 2 == 0 ? 100 : 0});
        }
        CFileRenderer renderer;
        int asked = 0;

        const SRendered rendered =
            renderer.Render(Bytes8(Smf({events + EndOfTrack()})), scratch.Out() / "dense.wav",
                            EAudioFileType::Wav, {}, [&asked] { return ++asked > 1000; });

        QVERIFY(!rendered.complete);
        QCOMPARE(asked, 1001);  // before the first block, then before each note sent
        QVERIFY(rendered.seconds < 0.01);
    }

    // A render that fails names the result the person will look for, not the
    // file it was written in, and gives the system's reason: a full disk says
    // so, for Ogg too, where libsndfile only says "Unspecified internal error".
    void aFullDiskNamesTheResultAndSaysWhy_data() {
        QTest::addColumn<int>("type");
        QTest::newRow("wav") << int(EAudioFileType::Wav);
        QTest::newRow("flac") << int(EAudioFileType::Flac);
        QTest::newRow("ogg") << int(EAudioFileType::Ogg);
    }

    void aFullDiskNamesTheResultAndSaysWhy() {
        QFETCH(int, type);
        const CScratch scratch;
        CSmallDisk disk(scratch.Out(), kSmallDiskBytes);
        std::unique_ptr<CFileSizeLimit> limit;
        if (!disk.IsMounted()) {
            limit = std::make_unique<CFileSizeLimit>(kFileSizeLimitBytes);
        }
        const fs::path song = scratch.Put(
            "song.mid", Smf({Bytes({0, 0xC0, 48}) + NotesAfterEachOther(20, 192) + EndOfTrack()}));
        const auto kind = static_cast<EAudioFileType>(type);
        const std::string audio = "song_01." + std::string(AudioFileExtension(kind));

        const SFileOutcome outcome = RipAndRender(song, scratch.Out(), Channel(9), {}, kind);

        limit.reset();
        QCOMPARE(outcome.errors.size(), std::size_t{1});
        const QString error = QString::fromStdString(outcome.errors[0]);
        const QString reason = disk.IsMounted() ? "No space left on device" : "File too large";
        QVERIFY2(error.contains(QString::fromStdString("cannot render " + audio)) &&
                     error.contains(QString::fromStdString(Quoted(scratch.Out() / audio))) &&
                     error.contains(reason) && !error.contains("/proc/") &&
                     !error.contains(".part"),
                 qPrintable(error));
        QCOMPARE(NamesIn(scratch.Out()), QStringList{"song_01.mid"});
    }

    void unwritableTargetIsNamed() {
        const CScratch scratch;
        const fs::path target = scratch.Root() / "missing" / "song.wav";
        CFileRenderer renderer;
        try {
            renderer.Render(Bytes8(OneSecondOfNotes({1})), target, EAudioFileType::Wav);
            QFAIL("rendered into a folder that does not exist");
        } catch (const CSynthError& error) {
            QVERIFY2(QString(error.what()).contains(QString::fromStdString(target.string())),
                     error.what());
        }
    }
};

QTEST_APPLESS_MAIN(TestCliRender)
#include "tst_cli_render.moc"
