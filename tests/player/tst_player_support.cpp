// The pieces around the player: finding a SoundFont, catching what FluidSynth
// and ALSA say, and the errors for a SoundFont that is missing or broken.
#include <alsa/asoundlib.h>
#include <fluidsynth.h>

#include <QtTest>

#include <cerrno>
#include <fstream>

#include "PlayerTestSupport.h"
#include "player/FluidMessageLog.h"
#include "player/SoundFontLocator.h"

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

    void fluidSynthAndAlsaMessagesAreCaught() {
        CFluidMessageLog& log = CFluidMessageLog::Instance();
        {
            const CMessageCapture capture;
            const CFluidMessageLog::Mark mark = log.Now();
            fluid_log(FLUID_ERR, "cannot do %d things", 7);
            fluid_log(FLUID_INFO, "chatter that helps nobody");
            snd_lib_error(__FILE__, __LINE__, __func__, -ENOENT, "cannot open %s", "hw:5");

            QCOMPARE(QString::fromStdString(log.Since(mark)),
                     QString("cannot do 7 things; ALSA: cannot open hw:5 (No such file or "
                             "directory)"));
        }
        // Once the last capture is gone, the libraries print for themselves again.
        const CFluidMessageLog::Mark mark = log.Now();
        fluid_log(FLUID_DBG, "not caught");
        QVERIFY(log.Since(mark).empty());
    }

    void messageLogKeepsTheNewest() {
        CFluidMessageLog& log = CFluidMessageLog::Instance();
        const CFluidMessageLog::Mark mark = log.Now();
        for (int index = 0; index < 100; ++index) {
            log.Add("message " + std::to_string(index));
        }
        const std::string kept = log.Since(mark);
        QVERIFY(kept.starts_with("message 36; "));  // the oldest 36 of 100 made room
        QVERIFY(kept.ends_with("; message 99"));
        QVERIFY(log.Since(log.Now()).empty());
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
        CFluidPlayerOptions options = OfflineOptions();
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
        QVERIFY_THROWS_EXCEPTION(CPlayerError, player.RenderOffline(64));
        QCOMPARE(player.GetPosition(), 0);
    }
};

QTEST_APPLESS_MAIN(TestPlayerSupport)
#include "tst_player_support.moc"
