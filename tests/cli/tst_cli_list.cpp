// vorlane-rip --list on its own path: one tab-separated line for each channel
// that plays, file by file, nothing else on standard output, and a file it
// cannot list reported as a rip reports it while the others go on.
#include <QtTest>

#include "CliSongs.h"
#include "CliTestSupport.h"
#include "MidiBytes.h"
#include "cli/CommandLine.h"
#include "cli/FileTask.h"
#include "cli/ListRun.h"

using namespace vorlane;
using namespace vorlane::cli;
using namespace vorlane::test;
using namespace vorlane::test::midi;

namespace {

// What one RunList call returned and printed. The two streams are kept apart so that a test can
// demand that a line of the list never strays into the errors, or an error into the list.
struct SListOutput {
    int status = -1;
    QString out;
    QString err;
};

// Runs the list in this process, with string streams in place of standard output and standard
// error. The text is decoded as UTF-8, so paths and track names compare as QStrings.
SListOutput List(const std::vector<fs::path>& files) {
    std::ostringstream out;
    std::ostringstream err;
    SListOutput listed;
    listed.status = RunList(files, out, err);
    listed.out = QString::fromStdString(out.str());
    listed.err = QString::fromStdString(err.str());
    return listed;
}

// A track name event at delta time 0: FF 03, the length, then the text, so "Song" starts 00 FF 03
// 04. The length is written as one byte, which a MIDI variable-length number allows only up to
// 127; a longer name would need more bytes here.
QByteArray Name(const char* name) {
    return Bytes({0x00, 0xFF, 0x03, int(qstrlen(name))}) + name;
}

// A song as karaoke files often hold one: a conductor track named after the
// song, the melody on channel 4 in a track of its own, drums on channel 10
// and a channel 5 of note-ons of velocity 0 only.
QByteArray KaraokeSong() {
    // The low four bits of a status byte count channels from 0, so C3 and 93 are channel 4. The
    // notes after the first 93 use running status: 60, 62 and 64 sound, and the last 64 with
    // velocity 0 is a release, which leaves three notes to count. The third track has no name,
    // plays two drum notes on channel 10, and gives channel 5 nothing that sounds.
    return Smf({Name("Song") + Tempo(0, 500000) + EndOfTrack(),
                Name("Melody") +
                    Bytes({0x00, 0xC3, 73, 0x00, 0x93, 60, 100, 0x60, 62, 100, 0x60, 64, 100, 0x60,
                           64, 0}) +
                    EndOfTrack(),
                Bytes({0x00, 0x99, 36, 100, 0x60, 38, 100, 0x00, 0x94, 60, 0}) + EndOfTrack()});
}

}  // namespace

class TestCliList : public QObject {
    Q_OBJECT

  private slots:
    void listsEachChannelThatPlaysFileByFile() {
        const CScratch scratch;
        const fs::path song = scratch.Put("song.mid", KaraokeSong());
        // A track with a name but no notes: it must yield neither a line nor an error.
        const fs::path silent = scratch.Put("silent.mid", Smf({Name("Nothing") + EndOfTrack()}));
        // No program change, so the channel keeps program 0, listed as a piano. The space in the
        // file name must pass through unchanged, since tabs alone part the fields.
        const fs::path other =
            scratch.Put("other song.mid", Smf({Bytes({0x00, 0x90, 60, 100}) + EndOfTrack()}));

        const SListOutput listed = List({song, silent, other});

        const QString s = QString::fromStdString(song.string());
        const QString o = QString::fromStdString(other.string());
        // The fields are path, channel counted from 1, notes, instrument, track name and role.
        // "Song" appears nowhere because the conductor track plays nothing, and the drums leave
        // both last fields empty but keep their tabs.
        QCOMPARE(listed.out, s + "\t4\t3\tFlute\tMelody\tmelody\n" +  //
                                 s + "\t10\t2\tDrums\t\t\n" +         //
                                 o + "\t1\t1\tAcoustic Grand Piano\t\tmelody\n");
        QCOMPARE(listed.err, QString());
        QCOMPARE(listed.status, kExitDone);
        // Listing must only read: the song keeps its bytes and no new file appears beside it.
        QCOMPARE(ReadFile(song), KaraokeSong());
        QCOMPARE(NamesIn(scratch.In()), (QStringList{"other song.mid", "silent.mid", "song.mid"}));
    }

    void printsTrackNamesAsTextEscapingWhatTurnsALine_data() {
        QTest::addColumn<QByteArray>("trackName");
        QTest::addColumn<QByteArray>("printed");
        QTest::newRow("ASCII") << QByteArray("Melody") << QByteArray("Melody");
        QTest::newRow("UTF-8") << QByteArray("Sp\xC3\xA5r 1 \xE6\xAD\x8C")
                               << QByteArray("Sp\xC3\xA5r 1 \xE6\xAD\x8C");
        // E5 followed by "r" is not valid UTF-8, so the name falls back to Windows-1252, where E5
        // is the letter that UTF-8 writes as C3 A5.
        QTest::newRow("Latin-1, read as Windows-1252")
            << QByteArray("Sp\xE5r 1") << QByteArray("Sp\xC3\xA5r 1");
        QTest::newRow("Windows-1252's own letters")
            << QByteArray("\x80 \x9Cuvre") << QByteArray("\xE2\x82\xAC \xC5\x93uvre");
        // The literal is split because a hex escape takes in every hex digit after it, and "def"
        // would be swallowed. The override's bytes E2 80 AE come out in octal as 342 200 256, with
        // the whole name in quotes.
        QTest::newRow("a right-to-left override") << QByteArray(
                                                         "abc\xE2\x80\xAE"
                                                         "def")
                                                  << QByteArray("\"abc\\342\\200\\256def\"");
        QTest::newRow("an isolate, in Windows-1252's bytes it is not")
            << QByteArray(
                   "a\xE2\x81\xA6"
                   "b")
            << QByteArray("\"a\\342\\201\\246b\"");
        // A raw tab would add a field to the line, and a raw escape character could start a
        // terminal sequence.
        QTest::newRow("control characters")
            << QByteArray("a\tb\x1B[31m") << QByteArray("\"a\\tb\\033[31m\"");
        // 81 alone is not UTF-8, so it becomes the control character U+0081. The escape shows that
        // character's UTF-8 bytes, C2 81, not the single byte of the file.
        QTest::newRow("a C1 control Windows-1252 leaves unassigned")
            << QByteArray(
                   "a\x81"
                   "b")
            << QByteArray("\"a\\302\\201b\"");
        QTest::newRow("right-to-left letters stay")
            << QByteArray("\xD7\xA9\xD7\x99\xD7\xA8") << QByteArray("\xD7\xA9\xD7\x99\xD7\xA8");
    }

    // The name column is UTF-8 text on one line that cannot turn around.
    void printsTrackNamesAsTextEscapingWhatTurnsALine() {
        QFETCH(QByteArray, trackName);
        QFETCH(QByteArray, printed);
        SChannelSummary summary;
        summary.channel = 4;
        summary.notes = 3;
        summary.instrument = "Flute";
        summary.trackName = trackName.toStdString();
        // With no role the line still ends in a tab, so the sixth field exists and is empty.
        // ListLine itself adds no newline.
        QCOMPARE(QByteArray::fromStdString(ListLine("song.mid", summary, EMelodyRole::None)),
                 QByteArray("song.mid\t4\t3\tFlute\t") + printed + "\t");
    }

    // The sixth field: "melody" on the line of the channel that carries it,
    // "doubling" on those that double it, empty on the others and in a song
    // without a melody.
    void marksTheMelodyAndItsDoublings() {
        const CScratch scratch;
        // The tune goes on channel 13 and its copy an octave lower on channel 5, so the lower
        // channel number is the doubling and cannot pass for the melody by its place.
        const fs::path doubled = scratch.Put("doubled.mid", SongFile(TuneOverAccompaniment(13, 5)));
        const fs::path backing =
            scratch.Put("backing.mid", SongFile(TuneOverAccompaniment(std::nullopt)));

        const SListOutput listed = List({doubled, backing});

        QStringList parts;
        for (const QString& line : listed.out.split('\n', Qt::SkipEmptyParts)) {
            const QStringList fields = line.split('\t');
            // A failed QCOMPARE returns from the test, so fields[5] is not reached on a short
            // line. Splitting at tabs keeps empty fields, so a line without a role counts six too.
            QCOMPARE(fields.size(), 6);
            parts << QFileInfo(fields[0]).baseName() + ":" + fields[1] + ":" + fields[5];
        }
        // Lines follow the channel numbers, though the song holds its parts in the order 2, 1, 10,
        // 13, 5.
        QCOMPARE(parts, (QStringList{"doubled:1:", "doubled:2:", "doubled:5:doubling",
                                     "doubled:10:", "doubled:13:melody",
                                     "backing:1:", "backing:2:", "backing:10:"}));
        QCOMPARE(listed.status, kExitDone);
    }

    void reportsWhatItCannotListAndGoesOn_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << "file" << QByteArray();
        QTest::newRow("text") << "file" << QByteArray("Not a MIDI file");
        QTest::newRow("missing") << "missing" << QByteArray();
        QTest::newRow("a folder") << "folder" << QByteArray();
    }

    // The error line is the very line a rip of the file prints, and the files
    // before and after it are listed all the same.
    void reportsWhatItCannotListAndGoesOn() {
        QFETCH(QString, kind);
        QFETCH(QByteArray, bytes);
        const CScratch scratch;
        const fs::path song = scratch.Put("song.mid", KaraokeSong());
        const fs::path bad = scratch.In() / "bad.mid";
        if (kind == "file") {
            WriteFile(bad, bytes);
        } else if (kind == "folder") {
            fs::create_directory(bad);
        }
        CWorkerRenderer unused;
        // The rip runs first to supply the expected error text, so the two wordings cannot drift
        // apart unnoticed. Bit 8 is channel 9, and without an audio type no render is asked for.
        const SFileOutcome rip =
            ProcessFile(bad, {CChannelSet().set(8), scratch.Out(), std::nullopt}, unused, {});
        QCOMPARE(rip.errors.size(), std::size_t{1});

        // The good song stands on both sides of the bad file, so the output must be its own list
        // twice: a repeated file is listed again, not merged.
        const SListOutput listed = List({song, bad, song});

        const SListOutput alone = List({song});
        QCOMPARE(listed.out, alone.out + alone.out);
        QCOMPARE(listed.err, QString::fromStdString("vorlane-rip: " + rip.errors[0] + "\n"));
        QCOMPARE(listed.status, kExitSomeFailed);
        QCOMPARE(NamesIn(scratch.Out()), QStringList());
    }

    void readsTheListCommandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("list");

        QTest::newRow("--list and files") << QStringList{"--list", "a.mid", "b"} << 0 << true;
        QTest::newRow("files before --list") << QStringList{"a.mid", "--list"} << 0 << true;
        QTest::newRow("a rip lists nothing") << QStringList{"a.mid"} << 0 << false;
        // Each row fails by one cause: no file at all, or a single rip option beside --list. The
        // false in the last column is not compared, as a failed parse yields no options.
        for (const QStringList& wrong : {
                 QStringList{"--list"},
                 QStringList{"--list", "--channel", "4", "a"},
                 QStringList{"--list", "--render", "a"},
                 QStringList{"--list", "--output-dir", ".", "a"},
                 QStringList{"--list", "--jobs", "2", "a"},
                 QStringList{"--list", "--quiet", "a"},
             }) {
            QTest::newRow(qPrintable("wrong: " + wrong.join(' '))) << wrong << 2 << false;
        }
    }

    // --list rips nothing, so the options of a rip make no sense with it.
    void readsTheListCommandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(bool, list);
        std::string out;
        std::string err;

        const SCommandLine parsed = Parse(arguments, out, err);

        QCOMPARE(parsed.exitStatus, status);
        QCOMPARE(parsed.options.has_value(), status == 0);
        QCOMPARE(out.empty(), true);
        QCOMPARE(err.empty(), status == 0);
        if (parsed.options) {
            QCOMPARE(parsed.options->list, list);
            // The last file must be the last name given, and --list must not be taken for one when
            // it comes after the files. contains() matches whole arguments, so "b" is found only
            // in the first row.
            QCOMPARE(parsed.options->files.back(),
                     fs::path(arguments.contains("b") ? "b" : "a.mid"));
        }
    }

    void helpTellsOfTheList() {
        std::string out;
        std::string err;
        const SCommandLine parsed = Parse({"--help"}, out, err);
        QCOMPARE(parsed.exitStatus, kExitDone);
        const QString help = QString::fromStdString(out);
        QVERIFY2(help.contains("\n  or:  vorlane-rip --list FILE...\n"), out.c_str());
        QVERIFY2(help.contains("separated by tabs"), out.c_str());
        QVERIFY2(help.contains("\"melody\" on the line of the channel"), out.c_str());
    }
};

QTEST_APPLESS_MAIN(TestCliList)
#include "tst_cli_list.moc"
