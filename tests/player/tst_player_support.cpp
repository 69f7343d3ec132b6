// The pieces around the player: finding a SoundFont, catching what FluidSynth
// and ALSA say (each thread its own), and the errors for a SoundFont that is
// missing or broken.
#include <alsa/asoundlib.h>
#include <fluidsynth.h>

#include <QScopeGuard>
#include <QtTest>

#include <cerrno>
#include <fstream>
#include <thread>
#include <tuple>

#include "PlayerTestSupport.h"
#include "player/DesktopAudio.h"
#include "render/FileRenderer.h"
#include "synth/MessageCapture.h"
#include "synth/SoundFontLocator.h"
#include "synth/SynthError.h"

using namespace vorlane;
namespace fs = std::filesystem;

namespace {

// Sets environment variables ("" unsets) for as long as it lives.
class CEnvironment {
  public:
    CEnvironment(std::initializer_list<std::pair<const char*, QString>> values) {
        for (const auto& [name, value] : values) {
            m_saved.emplace_back(name, qgetenv(name), qEnvironmentVariableIsSet(name));
            if (value.isEmpty()) {
                qunsetenv(name);
            } else {
                qputenv(name, value.toLocal8Bit());
            }
        }
    }
    ~CEnvironment() {
        for (const auto& [name, value, wasSet] : m_saved) {
            if (wasSet) {
                qputenv(name, value);
            } else {
                qunsetenv(name);
            }
        }
    }
    CEnvironment(const CEnvironment&) = delete;
    CEnvironment& operator=(const CEnvironment&) = delete;

  private:
    std::vector<std::tuple<const char*, QByteArray, bool>> m_saved;
};

}  // namespace

class TestPlayerSupport : public QObject {
    Q_OBJECT

  private:
    static inline QStringList s_printed;  // what FluidSynth printed, to the test's log function
    static void Printed(int /*level*/, const char* message, void* /*data*/) {
        s_printed << QString::fromUtf8(message);
    }

    static void MakeFile(const fs::path& file, std::size_t size = 16) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << std::string(size, 'x');
    }

  private slots:
    void locatorOrder_data() {
        QTest::addColumn<QStringList>("files");  // relative to a temporary root; "->" makes a link
        QTest::addColumn<QString>("expected");   // "" for none

        QTest::newRow("the preferred link first")
            << QStringList{"sf2/default-GM.sf2", "sf2/Another.sf2"} << "sf2/default-GM.sf2";
        QTest::newRow("the .sf2 link before the .sf3 link")
            << QStringList{"sf3/default-GM.sf3", "sf2/default-GM.sf2"} << "sf2/default-GM.sf2";
        QTest::newRow("a dangling link is passed over")
            << QStringList{"sf2/default-GM.sf2->gone.sf2", "sf2/Piano.sf2"} << "sf2/Piano.sf2";
        QTest::newRow("a working link is followed")
            << QStringList{"real/Font.sf2", "sf2/default-GM.sf2->../real/Font.sf2"}
            << "sf2/default-GM.sf2";
        QTest::newRow("in a folder, .sf2 before .sf3, by name")
            << QStringList{"sf2/b.sf3", "sf2/z.sf2", "sf2/m.sf2"} << "sf2/m.sf2";
        QTest::newRow("folders in order")
            << QStringList{"sf3/a.sf2", "soundfonts/0.sf2"} << "sf3/a.sf2";
        QTest::newRow("the last folder")
            << QStringList{"soundfonts/GeneralUser.SF2"} << "soundfonts/GeneralUser.SF2";
        QTest::newRow("other files and empty files do not count")
            << QStringList{"sf2/readme.txt", "sf2/empty.sf2=0", "sf2/sf2"} << "";
        QTest::newRow("nothing anywhere") << QStringList{} << "";
    }

    void locatorOrder() {
        QFETCH(QStringList, files);
        QFETCH(QString, expected);
        QTemporaryDir root;
        const fs::path base = root.path().toStdString();
        for (const QString& entry : files) {
            const QStringList link = entry.split("->");
            const QStringList sized = link.front().split('=');
            const fs::path file = base / sized.front().toStdString();
            if (link.size() == 2) {
                fs::create_directories(file.parent_path());
                fs::create_symlink(link.back().toStdString(), file);
            } else if (sized.front().endsWith("/sf2")) {
                fs::create_directories(file);  // a folder named like a SoundFont
            } else {
                MakeFile(file, sized.size() == 2 ? sized.back().toULong() : 16);
            }
        }
        const CSoundFontSearch search{{{base / "sf2/default-GM.sf2", false},
                                       {base / "sf3/default-GM.sf3", false},
                                       {base / "sf2", true},
                                       {base / "sf3", true},
                                       {base / "soundfonts", true}}};

        const std::optional<fs::path> found = LocateSoundFont(search);

        if (expected.isEmpty()) {
            QVERIFY2(!found, found ? found->c_str() : "");
        } else {
            QVERIFY(found);
            QCOMPARE(QString::fromStdString(found->string()),
                     QString::fromStdString((base / expected.toStdString()).string()));
        }
    }

    // The user's data folder before the system's, each data folder whole
    // before the next: a SoundFont a person puts in their own folder wins.
    void desktopSearchPrefersTheUsersFolder_data() {
        QTest::addColumn<QStringList>("files");  // under a temporary root
        QTest::addColumn<QString>("dataHome");   // XDG_DATA_HOME, "/..." under the root; "" unset
        QTest::addColumn<QString>("expected");

        QTest::newRow("the user's default-GM.sf2 before the system's")
            << QStringList{"sys/sounds/sf2/default-GM.sf2", "user/sounds/sf2/default-GM.sf2"}
            << "/user"
            << "user/sounds/sf2/default-GM.sf2";
        QTest::newRow("any SoundFont of the user's before the system's link")
            << QStringList{"sys/sounds/sf2/default-GM.sf2", "user/sounds/sf2/Better.sf2"} << "/user"
            << "user/sounds/sf2/Better.sf2";
        QTest::newRow("the system's when the user has none")
            << QStringList{"sys/sounds/sf2/default-GM.sf2", "user/sounds/readme.txt"} << "/user"
            << "sys/sounds/sf2/default-GM.sf2";
        QTest::newRow("the first system folder before the next")
            << QStringList{"more/sounds/sf2/default-GM.sf2", "sys/sounds/sf3/default-GM.sf3"}
            << "/user"
            << "sys/sounds/sf3/default-GM.sf3";
        QTest::newRow("~/.local/share when XDG_DATA_HOME is unset")
            << QStringList{"sys/soundfonts/a.sf2", "home/.local/share/sounds/sf3/b.sf3"} << ""
            << "home/.local/share/sounds/sf3/b.sf3";
        QTest::newRow("a relative XDG_DATA_HOME is passed over")
            << QStringList{"user/sounds/sf2/a.sf2", "home/.local/share/soundfonts/b.sf2"} << "user"
            << "home/.local/share/soundfonts/b.sf2";
    }

    void desktopSearchPrefersTheUsersFolder() {
        QFETCH(QStringList, files);
        QFETCH(QString, dataHome);
        QFETCH(QString, expected);
        QTemporaryDir root;
        const fs::path base = root.path().toStdString();
        for (const QString& file : files) {
            MakeFile(base / file.toStdString());
        }
        const CEnvironment environment(
            {{"HOME", QString::fromStdString((base / "home").string())},
             {"XDG_DATA_HOME", dataHome.startsWith('/') ? root.path() + dataHome : dataHome},
             {"XDG_DATA_DIRS",
              QString::fromStdString((base / "sys").string() + ":" + (base / "more").string())}});

        const std::optional<fs::path> found = LocateSoundFont(DesktopSoundFontSearch());

        QVERIFY(found);
        QCOMPARE(QString::fromStdString(found->string()),
                 QString::fromStdString((base / expected.toStdString()).string()));
    }

    void noSoundFontMessageSaysWhereAndWhatToInstall() {
        const CEnvironment environment{{"XDG_DATA_DIRS", QString()}};  // the default system folders
        const std::string message = NoSoundFontMessage(DesktopSoundFontSearch());
        for (const char* part :
             {"/usr/share/sounds/sf2", "/usr/share/sounds/sf3", "/usr/share/soundfonts",
              "timgm6mb-soundfont", "fluid-soundfont-gm"}) {
            QVERIFY2(message.find(part) != std::string::npos, message.c_str());
        }
    }

    // What FluidSynth says on a thread while a capture lives there goes into
    // that capture alone: not into another thread's, and not to the terminal.
    // A thread without one, and every thread once the last capture has gone,
    // finds FluidSynth's output as it was before.
    void fluidSynthMessagesAreCaughtByTheirThread() {
        fluid_set_log_function(FLUID_WARN, &TestPlayerSupport::Printed, nullptr);
        const auto restore = qScopeGuard(
            [] { fluid_set_log_function(FLUID_WARN, fluid_default_log_function, nullptr); });
        std::string theirs;
        {
            const CMessageCapture said;
            fluid_log(FLUID_ERR, "cannot do %d things", 7);
            fluid_log(FLUID_INFO, "chatter that helps nobody");
            std::thread([&] {
                const CMessageCapture capture;
                fluid_log(FLUID_ERR, "another thread's trouble");
                theirs = capture.Text();
            }).join();
            std::thread([] { fluid_log(FLUID_WARN, "said where no one listens"); }).join();
            {
                const CMessageCapture inner;
                fluid_log(FLUID_WARN, "inner");
                QCOMPARE(QString::fromStdString(inner.Text()), QString("inner"));
            }
            fluid_log(FLUID_WARN, "after");

            QCOMPARE(QString::fromStdString(said.Text()), QString("cannot do 7 things; after"));
            QCOMPARE(QString::fromStdString(said.First()), QString("cannot do 7 things"));
        }
        QCOMPARE(QString::fromStdString(theirs), QString("another thread's trouble"));
        fluid_log(FLUID_WARN, "printed again");
        QCOMPARE(s_printed, QStringList({"said where no one listens", "printed again"}));
        QCOMPARE(QString::fromStdString(CMessageCapture().Text("none")), QString("none"));
    }

    void aCaptureKeepsTheNewest() {
        const CMessageCapture said;
        for (int index = 0; index < 100; ++index) {
            CMessageCapture::Add("message " + std::to_string(index));
        }
        const std::string kept = said.Text();
        QVERIFY(kept.starts_with("message 36; "));  // the oldest 36 of 100 made room
        QVERIFY(kept.ends_with("; message 99"));
        bool added = true;
        std::thread([&] { added = CMessageCapture::Add("nowhere"); }).join();
        QVERIFY(!added);  // a thread without a capture
    }

    // ALSA's complaints go into the error text, not to the terminal: the name
    // of what is missing, and the system's reason.
    void alsaSaysWhatIsMissing() {
        try {
            OpenAlsaStream(44100.0, "vorlane_test_no_such_device");
            QFAIL("an ALSA device that does not exist must not open");
        } catch (const CPlayerError& error) {
            QCOMPARE(QString(error.what()),
                     QString("Unknown PCM vorlane_test_no_such_device: No such file or directory"));
        }
        // Once its handler is set, a thread's capture gets ALSA's words too.
        const CMessageCapture said;
        snd_lib_error(__FILE__, __LINE__, __func__, -ENOENT, "cannot open %s", "hw:5");
        QCOMPARE(QString::fromStdString(said.Text()),
                 QString("cannot open hw:5 (No such file or directory)"));
    }

    // vorlane-rip renders several songs at once, one a thread: the error of
    // each names its own file and never the other's, though both fail at the
    // same time and libsndfile keeps one reason for the whole process.
    void rendersSideBySideKeepTheirOwnMessages() {
        SKIP_WITHOUT_SOUNDFONT();
        const std::vector<std::uint8_t> piece = CMidiBuilder().Note(0, 0, 60, 100, 96).Bytes();
        constexpr int kRounds = 1000;
        const auto renderInto = [&](const std::string& folder, std::vector<std::string>& errors) {
            CFileRenderer renderer;
            // Many short renders: each error's words are said within
            // microseconds, and two must fall together to show the fault.
            for (int round = 0; round < kRounds; ++round) {
                try {
                    renderer.Render(piece, std::filesystem::path("/" + folder + "/song.wav"),
                                    EAudioFileType::Wav);
                    errors.emplace_back("no error");
                } catch (const CSynthError& error) {
                    errors.emplace_back(error.what());
                }
            }
        };
        std::vector<std::string> errorsA;
        std::vector<std::string> errorsB;
        std::thread a([&] { renderInto("vorlane-missing-a", errorsA); });
        std::thread b([&] { renderInto("vorlane-missing-b", errorsB); });
        a.join();
        b.join();

        for (const auto& [errors, own, other] :
             {std::tuple(&errorsA, "vorlane-missing-a", "vorlane-missing-b"),
              std::tuple(&errorsB, "vorlane-missing-b", "vorlane-missing-a")}) {
            QCOMPARE(errors->size(), std::size_t{kRounds});
            for (const std::string& error : *errors) {
                // The error names its own file, and libsndfile's reason follows.
                QVERIFY2(error.find(std::string("/") + own + "/song.wav") != std::string::npos,
                         error.c_str());
                QVERIFY2(error.find(other) == std::string::npos, error.c_str());
            }
        }
    }

    void brokenSoundFontIsNamedInPlayError_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("contents");  // null: no file at all
        QTest::newRow("missing") << "missing.sf2" << QByteArray();
        QTest::newRow("not a SoundFont") << "garbage.sf2" << QByteArray("RIFX this is no sfbk");
    }

    void brokenSoundFontIsNamedInPlayError() {
        QFETCH(QString, name);
        QFETCH(QByteArray, contents);
        QTemporaryDir folder;
        const fs::path soundFont = fs::path(folder.path().toStdString()) / name.toStdString();
        if (!contents.isNull()) {
            std::ofstream(soundFont, std::ios::binary) << contents.toStdString();
        }
        test::COfflineAudio audio;
        CFluidPlayerOptions options = OfflineOptions(audio);
        options.soundFont = soundFont;
        CFluidPlayer player(options);
        player.SetFileName(
            WritePiece(folder, "piece.mid", CMidiBuilder().Note(0, 0, 60, 100, 480).Bytes()));

        player.Open();  // needs no SoundFont
        QCOMPARE(player.GetLength(), 500);
        for (int attempt = 0; attempt < 2; ++attempt) {  // the same answer every time
            try {
                player.Play();
                QFAIL("Play without a usable SoundFont must fail");
            } catch (const CPlayerError& error) {
                const std::string text = error.what();
                QVERIFY2(text.find(soundFont.string()) != std::string::npos, text.c_str());
                // FluidSynth's own reason follows the name.
                QVERIFY2(text.find("could not be loaded: ") != std::string::npos, text.c_str());
            }
        }
        QCOMPARE(player.GetPosition(), 0);
    }
};

QTEST_APPLESS_MAIN(TestPlayerSupport)
#include "tst_player_support.moc"
