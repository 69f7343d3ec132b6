// vorlane-rip's own path for each file: the same bytes as the dialog's rip,
// any channels, refusals that leave nothing behind, results that never replace
// a file, and the command line it is given.
#include <sys/stat.h>

#include <QtTest>

#include <thread>

#include "CliSongs.h"
#include "CliTestSupport.h"
#include "MidiBytes.h"
#include "cli/CommandLine.h"
#include "cli/Console.h"
#include "cli/FileTask.h"
#include "cli/RipFile.h"
#include "cli/RunPlan.h"
#include "core/files/WorkingCopy.h"

using namespace vorlane;
using namespace vorlane::cli;
using namespace vorlane::test;
using namespace vorlane::test::midi;

// Each test feeds small MIDI files, built byte by byte, to the command's own functions and
// compares the bytes, messages and folder contents that come back. Parse turns arguments into
// options, PlanRun settles which results can be made, and ProcessFile rips one file, reached here
// through RipInto. Inputs and results live in separate folders of a CScratch local to the test, so
// a listing of the output folder shows just what the command left there. The ripping tests share
// one rule: a success fills the outcome's done line and leaves its errors empty, a refusal does
// the reverse.
Q_DECLARE_METATYPE(std::filesystem::path)

namespace {

// Channels are numbered from 1 as on the command line, while the set counts its bits from 0: {10,
// 1} sets bits 9 and 0. Order and repeats make no difference. The numbers must be at least 1,
// because 0 would become the largest std::size_t.
CChannelSet Channels(const QList<int>& numbers) {
    CChannelSet channels;
    for (const int number : numbers) {
        channels.set(static_cast<std::size_t>(number - 1));
    }
    return channels;
}

// Rips one file without a render, so the third setting is empty and the renderer is there only to
// fill the parameter. With no output folder the result goes beside the file. Melody detection is
// off unless asked for, and then adds to the numbered channels.
SFileOutcome RipInto(const fs::path& file, const std::optional<fs::path>& outputFolder,
                     CChannelSet channels = Channels({kMelodyChannel}), bool melody = false) {
    CWorkerRenderer unused;  // no render asked for
    return ProcessFile(file, {channels, outputFolder, std::nullopt, melody}, unused, {});
}

// The errors of an outcome, for a failure's message.
std::string Said(const SFileOutcome& outcome) {
    std::string said;
    for (const std::string& error : outcome.errors) {
        said += error + "\n";
    }
    return said;
}

// One track of `events` and its end.
QByteArray OneTrack(const QByteArray& events) {
    // The rows of the tables list only the events they are about; the end of track is added here
    // to the input and to the expected bytes alike.
    return Smf({events + EndOfTrack()});
}

// Many notes of channel 9 behind one status byte: longer than the dialog's rip takes.
QByteArray ManyChannel9Notes(int notes, int status) {
    // The first note takes four bytes and each later one three, since it leaves out the status
    // byte: 40000 notes make 4 + 39999 * 3 = 120001 bytes of events. One status byte governs them
    // all, so the files made with 0x98 and 0x88 differ in a single byte.
    QByteArray events = Bytes({0x00, status, 60, 100});
    for (int note = 1; note < notes; ++note) {
        events += Bytes({0x00, 60, 100});
    }
    return OneTrack(events);
}

}  // namespace

// Qt Test runs each private slot as a test. Where a slot of the same name ending in _data exists,
// it runs first to fill a table, and the test then runs once for each row, fetching the columns by
// name; a column's name and type must therefore agree in both.
class TestCliRip : public QObject {
    Q_OBJECT

  private slots:
    void sharedFilesRipAsTheDialogRipsThem_data() {
        QTest::addColumn<QString>("file");
        const QStringList files = SharedMidiFiles();
        // The shared files are not part of every checkout, so their absence skips the test and
        // does not fail it.
        if (files.isEmpty()) {
            QSKIP("The shared MIDI folder is not in this workspace");
        }
        for (const QString& file : files) {
            QTest::newRow(qPrintable(QFileInfo(file).fileName())) << file;
        }
    }

    // The dialog's Rip Melody on a working copy of the file, and the command
    // on the file itself: the same bytes, or the same refusal.
    void sharedFilesRipAsTheDialogRipsThem() {
        QFETCH(QString, file);
        const CScratch scratch;
        const fs::path original = file.toStdString();
        // The working copy goes in the input folder, so that the output folder holds nothing but
        // what the command makes. The dialog's rip changes its file in place, which is why it gets
        // a copy and the original is left for the command.
        const fs::path workingCopy = scratch.In() / std::string(kWorkingCopyName);
        fs::copy_file(original, workingCopy);
        // The stamp is taken once the copy is complete, so it describes the very file the rip is
        // handed.
        const ERipResult dialog = RipWorkingCopy(workingCopy, StampOf(workingCopy)).result;

        const SFileOutcome outcome = RipInto(original, scratch.Out());
        const fs::path result = scratch.Out() / ResultName(original.filename().string());
        // When the dialog finds no MIDI in a file, the command has to refuse it too, with one
        // error that begins with the path, and leave the output folder empty.
        if (dialog == ERipResult::NotMidi) {
            QVERIFY(outcome.done.empty());
            QCOMPARE(outcome.errors.size(), std::size_t{1});
            QVERIFY(outcome.errors[0].starts_with(original.string() + ": "));
            QCOMPARE(NamesIn(scratch.Out()), QStringList());
            return;
        }
        // Any other outcome of the dialog fails here; only a finished rip or a file that is not
        // MIDI counts as something to agree with.
        QCOMPARE(dialog, ERipResult::Ripped);
        QVERIFY2(outcome.errors.empty(), Said(outcome).c_str());
        QCOMPARE(NamesIn(scratch.Out()), QStringList{QString::fromStdString(result.filename())});
        // By now the working copy holds the dialog's result, so it serves as the expected bytes.
        QCOMPARE(ReadFile(result), ReadFile(workingCopy));
        // Only the start of the line is compared, because the note count after it differs from
        // file to file.
        QVERIFY(outcome.done.starts_with(original.string() + " -> " + result.string() + ": "));
    }

    // A note is silenced by turning its note-on status 0x9n into the note-off 0x8n, where n is the
    // channel less 1. Delta-times, keys and velocities keep their bytes, so the expected file is
    // as long as the input.
    void silencesTheChannelsAsked_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<QList<int>>("channels");
        QTest::addColumn<QString>("silenced");

        // The second note, 62 after 10 ticks, has no status byte of its own and takes the one
        // before it. Changing the first 0x98 to 0x88 silences both, so the count is 2 although one
        // byte changed.
        QTest::newRow("channel 9, and the notes behind its status by running status")
            << OneTrack(Bytes({0, 0x98, 60, 100, 10, 62, 100, 10, 0x88, 60, 0}))
            << OneTrack(Bytes({0, 0x88, 60, 100, 10, 62, 100, 10, 0x88, 60, 0})) << QList{9}
            << "2 notes silenced on channel 9";
        QTest::newRow("channel 1 leaves channel 9 sounding")
            << OneTrack(Bytes({0, 0x90, 60, 100, 0, 0x98, 62, 100}))
            << OneTrack(Bytes({0, 0x80, 60, 100, 0, 0x98, 62, 100})) << QList{1}
            << "1 note silenced on channel 1";
        // The highest channel has the low digit F. The 0x9E beside it is channel 15 and must stay,
        // which would show a channel number that is off by one.
        QTest::newRow("channel 16") << OneTrack(Bytes({0, 0x9F, 60, 100, 0, 0x9E, 62, 100}))
                                    << OneTrack(Bytes({0, 0x8F, 60, 100, 0, 0x9E, 62, 100}))
                                    << QList{16} << "1 note silenced on channel 16";
        // The channels are asked for as 10, 1 but reported in rising order. Key 38 follows 36 by
        // running status, so channel 10 counts 2 notes and the total is 3.
        QTest::newRow("channels 1 and 10, counted each, channel 9 untouched")
            << OneTrack(Bytes({0, 0x90, 60, 100, 0, 0x99, 36, 100, 0, 38, 100, 0, 0x98, 1, 1}))
            << OneTrack(Bytes({0, 0x80, 60, 100, 0, 0x89, 36, 100, 0, 38, 100, 0, 0x98, 1, 1}))
            << QList{10, 1} << "3 notes silenced: 1 on channel 1, 2 on channel 10";
        // A note-on of velocity 0 means note-off in MIDI. Its status is rewritten like the others,
        // but no sounding note is lost, so the count stays 0.
        QTest::newRow("a note-on of velocity 0 changes but silences nothing")
            << OneTrack(Bytes({0, 0x98, 60, 0})) << OneTrack(Bytes({0, 0x88, 60, 0})) << QList{9}
            << "0 notes silenced on channel 9";
        // The rip has to follow the structure of the track, not search for the byte. Here 0x98 is
        // twice the text of a meta event of length 2, once the data of a sysex of length 2, and
        // once the first byte of the delta-time 0x98 0x00, which is 24 * 128 = 3072 ticks. Only
        // the last 0x98 is a status, and only it becomes 0x88.
        QTest::newRow("0x98 in text, sysex and a delta-time stays")
            << OneTrack(Bytes({0, 0xFF, 0x01, 2, 0x98, 0x98, 0, 0xF0, 2, 0x98, 0xF7, 0x98, 0x00,
                               0x98, 60, 100}))
            << OneTrack(Bytes({0, 0xFF, 0x01, 2, 0x98, 0x98, 0, 0xF0, 2, 0x98, 0xF7, 0x98, 0x00,
                               0x88, 60, 100}))
            << QList{9} << "1 note silenced on channel 9";
        QTest::newRow("larger than the dialog takes: no limit here")
            << ManyChannel9Notes(40000, 0x98) << ManyChannel9Notes(40000, 0x88) << QList{9}
            << "40000 notes silenced on channel 9";
    }

    void silencesTheChannelsAsked() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, expected);
        QFETCH(QList<int>, channels);
        QFETCH(QString, silenced);
        const CScratch scratch;
        const fs::path song = scratch.Put("song.mid", file);

        const SFileOutcome outcome = RipInto(song, scratch.Out(), Channels(channels));

        QVERIFY2(outcome.errors.empty(), Said(outcome).c_str());
        QCOMPARE(ReadFile(scratch.Out() / "song_01.mid"), expected);
        // The whole line is compared: source, result, and the count with its singular or plural.
        QCOMPARE(QString::fromStdString(outcome.done),
                 QString::fromStdString(song.string() + " -> " +
                                        (scratch.Out() / "song_01.mid").string() + ": ") +
                     silenced);
        // Unlike the dialog's rip, the command must leave the file it reads as it was.
        QCOMPARE(ReadFile(song), file);
    }

    // --channel melody silences each file's own melody and the channels that
    // double it, wherever the file keeps them, and the numbered channels
    // besides; the line says which channel was which.
    void silencesEachFilesMelody_data() {
        QTest::addColumn<int>("melody");
        QTest::addColumn<int>("doubling");  // 0: none
        QTest::addColumn<QList<int>>("numbered");
        QTest::addColumn<QString>("silenced");  // %1 the melody's notes, %2 the drums'
        QTest::newRow("on channel 13, doubled on channel 5")
            << 13 << 5 << QList<int>{}
            << "%1 notes silenced on channel 13 (melody), %1 on channel 5 (doubling)";
        QTest::newRow("on channel 3, and channel 10 asked for besides")
            << 3 << 0 << QList<int>{10}
            << "%1 notes silenced on channel 3 (melody), %2 on channel 10";
        // Channel 11 is both asked for by number and found as the doubling. It is named once, as
        // the doubling, and its notes are not counted a second time.
        QTest::newRow("a numbered channel that is the doubling is said once")
            << 16 << 11 << QList<int>{11}
            << "%1 notes silenced on channel 16 (melody), %1 on channel 11 (doubling)";
    }

    void silencesEachFilesMelody() {
        QFETCH(int, melody);
        QFETCH(int, doubling);
        QFETCH(QList<int>, numbered);
        QFETCH(QString, silenced);
        const CScratch scratch;
        // The table uses 0 for no doubling, which the song builder takes as an empty optional.
        const QByteArray file = SongFile(
            TuneOverAccompaniment(melody, doubling == 0 ? std::nullopt : std::optional(doubling)));
        const fs::path song = scratch.Put("song.mid", file);

        const SFileOutcome outcome = RipInto(song, scratch.Out(), Channels(numbered), true);

        QVERIFY2(outcome.errors.empty(), Said(outcome).c_str());
        // The union of what was asked for and what should be found. In the row where channel 11
        // comes in twice, both entries set the same bit.
        QList<int> all = numbered;
        all << melody;
        if (doubling != 0) {
            all << doubling;
        }
        QByteArray expected = file;
        // The same channels are ripped by number on a copy in memory, which gives both the
        // expected bytes and the note counts. This test therefore checks which channels were
        // chosen; the bytes a rip writes are pinned by the literal tables of
        // silencesTheChannelsAsked.
        const CRipResult rip = RipChannels(MutableSpan(expected), Channels(all));
        QCOMPARE(ReadFile(scratch.Out() / "song_01.mid"), expected);
        // The first arg fills every %1, so a doubling channel is expected to have as many notes as
        // the melody. The second fills %2 with the count at index 9, which is channel 10.
        QCOMPARE(
            QString::fromStdString(outcome.done),
            QString::fromStdString(song.string() + " -> " +
                                   (scratch.Out() / "song_01.mid").string() + ": ") +
                silenced.arg(rip.silencedNotes[std::size_t(melody - 1)]).arg(rip.silencedNotes[9]));
    }

    // Drums and accompaniment alone: said, and nothing made, numbered channels or not.
    void aFileWithoutAMelodyGetsNoResult() {
        const CScratch scratch;
        const fs::path song =
            scratch.Put("backing.mid", SongFile(TuneOverAccompaniment(std::nullopt)));

        // Channel 10 is asked for as well, so there would be something to silence; the missing
        // melody still refuses the file as a whole.
        const SFileOutcome outcome = RipInto(song, scratch.Out(), Channels({10}), true);

        QVERIFY(outcome.done.empty());
        QCOMPARE(outcome.errors, std::vector<std::string>{
                                     song.string() + ": no channel carries a melody; skipped"});
        QCOMPARE(NamesIn(scratch.Out()), QStringList());
    }

    void readsTheMelodyOnTheCommandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QList<int>>("channels");
        // Without any --channel the default is channel 9. Asking for the melody counts as a choice
        // and replaces that default, so the numbered set is empty.
        QTest::newRow("--channel melody alone: no channel 9")
            << QStringList{"--channel", "melody", "a"} << 0 << QList<int>{};
        QTest::newRow("with channel 10")
            << QStringList{"--channel", "melody", "--channel", "10", "a"} << 0 << QList<int>{10};
        QTest::newRow("after channel 4")
            << QStringList{"--channel", "4", "--channel", "melody", "a"} << 0 << QList<int>{4};
        // The word is matched whole and in lower case, numbers are still limited to 16, and --list
        // does not go together with --channel melody. The joined arguments name each row, so a
        // failure shows the command line that caused it.
        for (const QStringList& wrong :
             {QStringList{"--channel", "Melody", "a"}, QStringList{"--channel", "melodies", "a"},
              QStringList{"--channel", "17", "a"},
              QStringList{"--list", "--channel", "melody", "a"}}) {
            QTest::newRow(qPrintable("wrong: " + wrong.join(' '))) << wrong << 2 << QList<int>{};
        }
    }

    void readsTheMelodyOnTheCommandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QList<int>, channels);
        std::string out;
        std::string err;

        const SCommandLine parsed = Parse(arguments, out, err);

        QCOMPARE(parsed.exitStatus, status);
        QCOMPARE(err.empty(), status == 0);
        // The wrong rows yield no options, so there is nothing more to compare for them.
        if (parsed.options) {
            QVERIFY(parsed.options->melody);
            QCOMPARE(parsed.options->channels, Channels(channels));
        }
    }

    void helpTellsOfTheMelody() {
        std::string out;
        std::string err;
        Parse({"--help"}, out, err);
        const QString help = QString::fromStdString(out);
        QVERIFY2(help.contains("[--channel N|melody]..."), out.c_str());
        // The text looked for crosses a line break of the help, so wrapping that paragraph
        // differently means changing this string too.
        QVERIFY2(help.contains("no\nchannel carries a melody"), out.c_str());
        QVERIFY2(help.contains("--channel melody --channel 10"), out.c_str());
    }

    void resultGoesBesideTheFileWithoutAFolder() {
        const CScratch scratch;
        const QByteArray file = OneTrack(Bytes({0, 0x98, 60, 100}));
        const fs::path song = scratch.Put("song.mid", file);

        const SFileOutcome outcome = RipInto(song, std::nullopt);
        QVERIFY(outcome.errors.empty());
        // The extra parentheses are needed because the preprocessor does not treat braces as
        // grouping and would split the macro's arguments at the comma. Lists of one name do
        // without them.
        QCOMPARE(NamesIn(scratch.In()), (QStringList{"song.mid", "song_01.mid"}));
        QCOMPARE(ReadFile(song), file);
    }

    void refusalsLeaveNothingBehind_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty") << "file" << QByteArray() << "the file is empty; skipped";
        QTest::newRow("text") << "file" << QByteArray("Not a MIDI file") << "not a MIDI file";
        QTest::newRow("missing") << "missing" << QByteArray() << "No such file or directory";
        QTest::newRow("a folder") << "folder" << QByteArray() << "a folder or a special file";
    }

    void refusalsLeaveNothingBehind() {
        QFETCH(QString, kind);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const CScratch scratch;
        const fs::path song = scratch.In() / "song.mid";
        // For the kind "missing" nothing is created, so the path leads nowhere. The bytes column
        // matters only for the kind "file".
        if (kind == "file") {
            QVERIFY(WriteFile(song, bytes));
        } else if (kind == "folder") {
            fs::create_directory(song);
        }

        const SFileOutcome outcome = RipInto(song, scratch.Out());

        QVERIFY(outcome.done.empty());
        QCOMPARE(outcome.errors.size(), std::size_t{1});
        QVERIFY(outcome.errors[0].starts_with(song.string() + ": "));
        QVERIFY2(QString::fromStdString(outcome.errors[0]).contains(reason),
                 outcome.errors[0].c_str());
        QCOMPARE(NamesIn(scratch.Out()), QStringList());
    }

    // A file at the result name stays as it was, and the hidden file written
    // meanwhile goes.
    void neverReplacesAResult() {
        const CScratch scratch;
        const fs::path song = scratch.Put("song.mid", OneTrack(Bytes({0, 0x98, 60, 100})));
        // The earlier result is plain text, so even a rip that wrote a correct file over it would
        // show in the comparison below.
        QVERIFY(WriteFile(scratch.Out() / "song_01.mid", "an earlier result"));

        const SFileOutcome outcome = RipInto(song, scratch.Out());

        QVERIFY(outcome.done.empty());
        QCOMPARE(outcome.errors.size(), std::size_t{1});
        QVERIFY2(QString::fromStdString(outcome.errors[0]).contains("song_01.mid already exists"),
                 outcome.errors[0].c_str());
        QCOMPARE(NamesIn(scratch.Out()), QStringList{"song_01.mid"});
        QCOMPARE(ReadFile(scratch.Out() / "song_01.mid"), QByteArray("an earlier result"));
    }

    // A name can hold a newline or an escape sequence: every line shows it
    // escaped, so that it neither splits a line nor colours the terminal.
    void namesAreShownSafely() {
        const CScratch scratch;
        // The name holds a newline, the sequence that turns a terminal red, and a byte 0xE9 that
        // is not valid UTF-8 where it stands.
        const std::string name = "a\nb\x1b[31m\xe9.mid";
        const fs::path song = scratch.Put(name, OneTrack(Bytes({0, 0x98, 60, 100})));
        const fs::path notMidi = scratch.Put("x\ny.mid", "not MIDI");

        const SFileOutcome ripped = RipInto(song, scratch.Out());
        const SFileOutcome refused = RipInto(notMidi, scratch.Out());

        // A path that needs escaping is put in double quotes as a whole, folder included. A
        // newline becomes \n and other bytes three octal digits: 0x1B is 033, and 0xE9 is 351,
        // since 3 * 64 + 5 * 8 + 1 = 233.
        QCOMPARE(
            QString::fromStdString(ripped.done),
            QString::fromStdString("\"" + scratch.In().native() +
                                   "/a\\nb\\033[31m\\351.mid\" -> \"" + scratch.Out().native() +
                                   "/a\\nb\\033[31m\\351_01.mid\": 1 note silenced on channel 9"));
        QCOMPARE(refused.errors.size(), std::size_t{1});
        QVERIFY2(refused.errors[0].starts_with("\"" + scratch.In().native() + "/x\\ny.mid\": "),
                 refused.errors[0].c_str());
        // Only the messages are escaped; the result on disk keeps the raw bytes of the song's
        // name.
        QCOMPARE(ReadFile(scratch.Out() / ResultName(name)), OneTrack(Bytes({0, 0x88, 60, 100})));
    }

    // The longest names a folder takes rip too: nothing is named after the
    // result but the result.
    void aSongOfALongNameRips() {
        const CScratch scratch;
        // Common file systems allow 255 bytes for a name. Adding "_01" to these 250 leaves 2 bytes
        // spare, so a temporary name made by lengthening the result's name by more than that could
        // not be created.
        const std::string name = std::string(246, 'n') + ".mid";  // 250 bytes; the result 253
        const fs::path song = scratch.Put(name, OneTrack(Bytes({0, 0x98, 60, 100})));

        const SFileOutcome outcome = RipInto(song, std::nullopt);

        QVERIFY2(outcome.errors.empty(), Said(outcome).c_str());
        QCOMPARE(ReadFile(scratch.In() / ResultName(name)), OneTrack(Bytes({0, 0x88, 60, 100})));
    }

    // What a run cannot make is known, and said, before any work starts.
    void resultsAreCheckedBeforeAnyWork_data() {
        QTest::addColumn<QStringList>("files");  // in the "in" folder
        QTest::addColumn<bool>("outputFolder");  // else beside each file
        QTest::addColumn<QString>("refusal");    // a part of each refusal
        QTest::addColumn<int>("refusals");
        QTest::addColumn<QList<bool>>("work");  // the last file's: the rip, the render
        // The MIDI result keeps the song's extension, so song.wav gives song_01.wav for the rip
        // and again for the render. Neither is made, and one refusal covers both.
        QTest::newRow("a song named song.wav rendered to WAV")
            << QStringList{"song.wav"} << false << "would both be named song_01.wav" << 1
            << QList<bool>{false, false};
        // Beside their files the two results would lie in different folders; one output folder
        // brings them together. Each song gets a refusal, so the order of the arguments does not
        // decide which one wins.
        QTest::newRow("two songs of one name into one folder")
            << QStringList{"song.mid", "sub/song.mid"} << true << "would also be that of" << 2
            << QList<bool>{false, false};
        // Only the render's name is taken, so the plan drops the render and keeps the rip.
        QTest::newRow("a render that exists: the rip is still made")
            << QStringList{"exists.mid"} << false << "exists_01.wav already exists in" << 1
            << QList<bool>{true, false};
        QTest::newRow("a named pipe, with nothing beside it")
            << QStringList{"pipe.mid"} << false << "needs --output-dir" << 1
            << QList<bool>{false, false};
        QTest::newRow("a named pipe into a folder")
            << QStringList{"pipe.mid"} << true << "" << 0 << QList<bool>{true, true};
        QTest::newRow("/dev/stdin, with nothing beside it")
            << QStringList{"/dev/stdin"} << false << "needs --output-dir" << 1
            << QList<bool>{false, false};
    }

    void resultsAreCheckedBeforeAnyWork() {
        QFETCH(QStringList, files);
        QFETCH(bool, outputFolder);
        QFETCH(QString, refusal);
        QFETCH(int, refusals);
        QFETCH(QList<bool>, work);
        const CScratch scratch;
        // Apart from the pipe, the songs under the scratch folder are never written: the plan has
        // to give these answers from the names and from what already stands in the folders.
        fs::create_directory(scratch.In() / "sub");
        QVERIFY(WriteFile(scratch.In() / "exists_01.wav", "an earlier render"));
        // Nothing ever writes to this pipe. An ordinary open for reading waits for a writer, so a
        // plan that tried to read the song would hang here.
        QCOMPARE(::mkfifo((scratch.In() / "pipe.mid").c_str(), 0600), 0);
        std::vector<fs::path> paths;
        for (const QString& file : files) {
            paths.push_back(file.startsWith('/') ? fs::path(file.toStdString())
                                                 : scratch.In() / file.toStdString());
        }
        // A WAV render is asked for in every row, so each song has two results to plan. The melody
        // setting is left out.
        const SRipSettings settings{Channels({9}),
                                    outputFolder ? std::optional(scratch.Out()) : std::nullopt,
                                    EAudioFileType::Wav};

        const std::vector<SFilePlan> plans = PlanRun(paths, settings);

        QCOMPARE(plans.size(), paths.size());
        const SFilePlan& last = plans.back();
        // Only the last plan's work is compared; what befell the files before it shows in the
        // refusals, which are gathered from all plans.
        QCOMPARE((QList<bool>{last.makeMidi, last.makeAudio}), work);
        std::vector<std::string> said;
        for (const SFilePlan& plan : plans) {
            said.insert(said.end(), plan.refusals.begin(), plan.refusals.end());
        }
        QCOMPARE(int(said.size()), refusals);
        for (const std::string& line : said) {
            QVERIFY2(QString::fromStdString(line).contains(refusal), line.c_str());
        }
        QCOMPARE(NamesIn(scratch.Out()), QStringList());  // nothing made yet
    }

    // With an output folder, a song comes through a named pipe as well.
    void aSongThroughANamedPipe() {
        const CScratch scratch;
        const fs::path pipe = scratch.In() / "song.mid";
        QCOMPARE(::mkfifo(pipe.c_str(), 0600), 0);
        const QByteArray song = OneTrack(Bytes({0, 0x98, 60, 100}));
        // Opening a named pipe for writing waits until someone opens it for reading, so the writer
        // needs a thread of its own while this one rips.
        std::thread writer([&] { WriteFile(pipe, song); });

        const SFileOutcome outcome = RipInto(pipe, scratch.Out());

        // The join must come before the first check. A failed check returns from the test at once,
        // and destroying a thread that is still joinable ends the whole program; the thread also
        // refers to local variables.
        writer.join();
        QVERIFY2(outcome.errors.empty(), Said(outcome).c_str());
        QCOMPARE(ReadFile(scratch.Out() / "song_01.mid"), OneTrack(Bytes({0, 0x88, 60, 100})));
    }

    void namesTheResults_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("outputFolder");
        QTest::addColumn<int>("render");  // -1: none, else an EAudioFileType
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("midi");
        QTest::addColumn<QString>("audio");
        QTest::newRow("beside, no render") << "song.mid"
                                           << "" << -1 << ""
                                           << "song_01.mid"
                                           << "";
        // Only the last extension counts: a.b.mid splits into a.b and .mid. The audio name takes
        // the format's extension in its place.
        QTest::newRow("beside, in a folder, dots in the name")
            << "dir/a.b.mid"
            << "" << int(EAudioFileType::Wav) << "dir"
            << "a.b_01.mid"
            << "a.b_01.wav";
        // The MIDI result keeps .MID as the song has it, while the extension of the render is in
        // lower case.
        QTest::newRow("upper case keeps its case; flac") << "SONG.MID"
                                                         << "" << int(EAudioFileType::Flac) << ""
                                                         << "SONG_01.MID"
                                                         << "SONG_01.flac";
        // The output folder replaces the song's own folder, dir. With no extension to put it
        // before, _01 ends the MIDI name.
        QTest::newRow("no extension, into a folder, ogg")
            << "dir/readme"
            << "out" << int(EAudioFileType::Ogg) << "out"
            << "readme_01"
            << "readme_01.ogg";
    }

    void namesTheResults() {
        QFETCH(QString, file);
        QFETCH(QString, outputFolder);
        QFETCH(int, render);
        QFETCH(QString, folder);
        QFETCH(QString, midi);
        QFETCH(QString, audio);
        // An empty folder and a negative render stand for "not given" in the table and are turned
        // into empty optionals here, so -1 is never cast to a format.
        const SResultNames names = ResultNamesFor(
            file.toStdString(),
            outputFolder.isEmpty() ? std::nullopt
                                   : std::optional<fs::path>(outputFolder.toStdString()),
            render < 0 ? std::nullopt : std::optional(static_cast<EAudioFileType>(render)));
        QCOMPARE(QString::fromStdString(names.folder.string()), folder);
        QCOMPARE(QString::fromStdString(names.midi), midi);
        QCOMPARE(QString::fromStdString(names.audio), audio);
    }

    // A progress bar never wraps on the terminal: the file's name gives way.
    void progressLineFitsTheTerminal_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<double>("rendered");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");
        // The length is 120 seconds in every row and the bar has 24 places: 60 of 120 fills 12 of
        // them.
        QTest::newRow("half way") << "song.mid" << 60.0 << 79
                                  << "song.mid  [############............] 50%  1:00 / 2:00";
        // A render can run past the last event. At 125 of 120 seconds the bar, the percentage and
        // the time all stop at the full length.
        QTest::newRow("ringing out past the last event")
            << "song.mid" << 125.0 << 79
            << "song.mid  [########################] 100%  2:00 / 2:00";
        // The bar and the figures with their spaces take 44 of the 60 places. The 16 left go to
        // three dots and the last 13 characters of the path, which keep the end of the name
        // readable.
        QTest::newRow("a long name, cut from the front")
            << "folder/with/a/long/name/song.mid" << 0.0 << 60
            << "...name/song.mid  [........................] 0%  0:00 / 2:00";
        // At 20 places even the bar does not fit. The name goes entirely, and the rest is cut at
        // the end: two spaces, the bracket, 6 filled places for 25% and 11 empty ones.
        QTest::newRow("no room for the name") << "song.mid" << 30.0 << 20 << "  [######...........";
    }

    void progressLineFitsTheTerminal() {
        QFETCH(QString, file);
        QFETCH(double, rendered);
        QFETCH(int, width);
        QFETCH(QString, expected);
        const std::string line =
            ProgressLine(file.toStdString(), rendered, 120.0, static_cast<std::size_t>(width));
        QCOMPARE(QString::fromStdString(line), expected);
        QVERIFY(line.size() <= static_cast<std::size_t>(width));
    }

    void readsTheCommandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QList<int>>("channels");
        QTest::addColumn<int>("render");  // -1: none
        QTest::addColumn<int>("jobs");    // 0: the number of cores
        QTest::addColumn<QStringList>("files");

        const QList<int> nine{9};
        QTest::newRow("the defaults")
            << QStringList{"a.mid"} << 0 << nine << -1 << 0 << QStringList{"a.mid"};
        QTest::newRow("each --channel takes one number, files after")
            << QStringList{"--channel", "16", "--channel", "1", "a", "b"} << 0 << QList{1, 16} << -1
            << 0 << QStringList{"a", "b"};
        // A format is taken only after an equals sign. A word that follows --render is a file, and
        // the format is then WAV.
        QTest::newRow("--render takes no file for its format")
            << QStringList{"--render", "a.mid"} << 0 << nine << int(EAudioFileType::Wav) << 0
            << QStringList{"a.mid"};
        QTest::newRow("--render=flac, --jobs 3, --quiet")
            << QStringList{"--render=flac", "--jobs", "3", "--quiet", "a"} << 0 << nine
            << int(EAudioFileType::Flac) << 3 << QStringList{"a"};
        QTest::newRow("--render=ogg") << QStringList{"--render=ogg", "a"} << 0 << nine
                                      << int(EAudioFileType::Ogg) << 0 << QStringList{"a"};
        QTest::newRow("--channel 10, in decimal")
            << QStringList{"--channel", "10", "a"} << 0 << QList{10} << -1 << 0 << QStringList{"a"};
        QTest::newRow("--help") << QStringList{"--help"} << 0 << QList<int>() << -1 << 0
                                << QStringList();
        QTest::newRow("--version")
            << QStringList{"--version"} << 0 << QList<int>() << -1 << 0 << QStringList();
        // Each of these must end with status 2 and no options. An empty command line is among
        // them, as is an output folder that does not exist.
        for (const QStringList& wrong : {
                 QStringList{},
                 QStringList{"--channel", "0", "a"},
                 QStringList{"--channel", "17", "a"},
                 QStringList{"--channel", "nine", "a"},
                 // Decimal only: C would read these as 8 and 10.
                 QStringList{"--channel", "010", "a"},
                 QStringList{"--channel", "0x0A", "a"},
                 QStringList{"--channel", "+9", "a"},
                 QStringList{"--jobs", "010", "a"},
                 QStringList{"--render=mp3", "a"},
                 QStringList{"--jobs", "0", "a"},
                 QStringList{"--output-dir", "/no/such/folder", "a"},
                 QStringList{"--frobnicate", "a"},
             }) {
            QTest::newRow(qPrintable("wrong: " + wrong.join(' ')))
                << wrong << 2 << QList<int>() << -1 << 0 << QStringList();
        }
    }

    void readsTheCommandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QList<int>, channels);
        QFETCH(int, render);
        QFETCH(int, jobs);
        QFETCH(QStringList, files);
        std::string out;
        std::string err;

        const SCommandLine parsed = Parse(arguments, out, err);

        QCOMPARE(parsed.exitStatus, status);
        // The rows that expect no files are those for help, version and the wrong command lines,
        // and these are exactly the ones that yield no options.
        QCOMPARE(parsed.options.has_value(), !files.isEmpty());
        // A wrong command line says why on standard error, and nothing else.
        QCOMPARE(status == 2, !err.empty());
        if (!parsed.options) {
            // Help and version end with status 0 and have to print their text on standard output;
            // a wrong command line has been checked by its message already.
            QVERIFY(status == 2 || out.starts_with("vorlane-rip ") ||
                    out.find("Usage: vorlane-rip") != std::string::npos);
            return;
        }
        const SRipOptions& options = *parsed.options;
        QCOMPARE(options.channels, Channels(channels));
        QCOMPARE(options.render.has_value(), render >= 0);
        if (options.render) {
            QCOMPARE(int(*options.render), render);
        }
        // The number of cores depends on the machine, so the default can only be held to at least
        // 1.
        QVERIFY(jobs == 0 ? options.jobs >= 1 : options.jobs == unsigned(jobs));
        QStringList parsedFiles;
        for (const fs::path& file : options.files) {
            parsedFiles << QString::fromStdString(file.string());
        }
        // The files must come back in the order they were given.
        QCOMPARE(parsedFiles, files);
    }
};

// No application object is made, as none of these tests needs an event loop. The moc output is
// included after it because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_APPLESS_MAIN(TestCliRip)
#include "tst_cli_rip.moc"
