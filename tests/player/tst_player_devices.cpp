// The desktop's sound device, with the sound libraries stood in for: this
// program is linked with --wrap for libpulse-simple's calls, ALSA's open,
// write and delay, FluidSynth's new_fluid_midi_event and fluid_synth_sfload,
// and the start of a std::thread (see CMakeLists.txt), so that each can fail
// or hang on purpose. Every
// stream opened is freed whatever fails, the queued sound is measured from
// either library, and each way the sound can stop reaches the player's poster
// with its reason.
#include <alsa/asoundlib.h>
#include <fluidsynth.h>
#include <pulse/error.h>
#include <pulse/simple.h>

#include <QtTest>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>

#include "PlayerTestSupport.h"
#include "player/AudioDevice.h"
#include "player/DesktopAudio.h"

using namespace vorlane;

namespace {

// What the stand-ins do; set by each test before it starts a device.
struct SFake {
    bool pulseRefuses = false;
    int pulseWritesBeforeFailure = -1;  // -1: every write passes
    bool pulseHangs = false;            // writes block until released
    double pulseLatency = 0.0;          // seconds
    const char* alsaDevice = nullptr;   // opened instead of ALSA's default
    int alsaWriteError = 0;             // 0: writes pass
    long alsaDelayFrames = -1;          // -1: ALSA's own
    bool piecesFail = false;            // FluidSynth cannot make the event that carries a piece's
    bool loadsHang = false;             // SoundFonts load until released
    int streamsOpened = 0;
    int streamsFreed = 0;
    int pulseWrites = 0;
};

std::mutex g_mutex;
std::condition_variable g_released;
SFake g_fake;
std::atomic<bool> g_failNextThread{false};

constexpr double kRate = 44100.0;

// Writes take as long as the sound they carry, as a device's do.
void WaitAsLongAsPlaying(std::size_t bytes) {
    std::this_thread::sleep_for(
        std::chrono::duration<double>(static_cast<double>(bytes) / (2 * sizeof(float) * kRate)));
}

}  // namespace

// The stand-ins, under the names the linker's --wrap gives them.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {

pa_simple* __wrap_pa_simple_new(const char* /*server*/, const char* /*name*/,
                                pa_stream_direction_t /*direction*/, const char* /*device*/,
                                const char* /*streamName*/, const pa_sample_spec* /*format*/,
                                const pa_channel_map* /*map*/, const pa_buffer_attr* /*buffer*/,
                                int* error) {
    std::lock_guard lock(g_mutex);
    if (g_fake.pulseRefuses) {
        *error = PA_ERR_CONNECTIONREFUSED;
        return nullptr;
    }
    ++g_fake.streamsOpened;
    return reinterpret_cast<pa_simple*>(new char);
}

int __wrap_pa_simple_write(pa_simple* /*stream*/, const void* /*data*/, std::size_t bytes,
                           int* error) {
    {
        std::unique_lock lock(g_mutex);
        g_released.wait(lock, [] { return !g_fake.pulseHangs; });
        if (g_fake.pulseWritesBeforeFailure >= 0 &&
            g_fake.pulseWrites++ >= g_fake.pulseWritesBeforeFailure) {
            *error = PA_ERR_CONNECTIONTERMINATED;
            return -1;
        }
    }
    WaitAsLongAsPlaying(bytes);
    return 0;
}

pa_usec_t __wrap_pa_simple_get_latency(pa_simple* /*stream*/, int* /*error*/) {
    std::lock_guard lock(g_mutex);
    return static_cast<pa_usec_t>(g_fake.pulseLatency * 1e6);
}

int __wrap_pa_simple_flush(pa_simple* /*stream*/, int* /*error*/) {
    return 0;
}

int __wrap_pa_simple_drain(pa_simple* /*stream*/, int* /*error*/) {
    return 0;
}

void __wrap_pa_simple_free(pa_simple* stream) {
    std::lock_guard lock(g_mutex);
    ++g_fake.streamsFreed;
    delete reinterpret_cast<char*>(stream);
}

int __real_snd_pcm_open(snd_pcm_t** pcm, const char* name, snd_pcm_stream_t stream, int mode);
int __wrap_snd_pcm_open(snd_pcm_t** pcm, const char* name, snd_pcm_stream_t stream, int mode) {
    const char* device = nullptr;
    {
        std::lock_guard lock(g_mutex);
        device = g_fake.alsaDevice;
    }
    return __real_snd_pcm_open(pcm, device != nullptr ? device : name, stream, mode);
}

snd_pcm_sframes_t __real_snd_pcm_writei(snd_pcm_t* pcm, const void* buffer,
                                        snd_pcm_uframes_t frames);
snd_pcm_sframes_t __wrap_snd_pcm_writei(snd_pcm_t* pcm, const void* buffer,
                                        snd_pcm_uframes_t frames) {
    {
        std::lock_guard lock(g_mutex);
        if (g_fake.alsaWriteError != 0) {
            return g_fake.alsaWriteError;
        }
    }
    WaitAsLongAsPlaying(frames * 2 * sizeof(float));
    return __real_snd_pcm_writei(pcm, buffer, frames);
}

int __real_snd_pcm_delay(snd_pcm_t* pcm, snd_pcm_sframes_t* delay);
int __wrap_snd_pcm_delay(snd_pcm_t* pcm, snd_pcm_sframes_t* delay) {
    {
        std::lock_guard lock(g_mutex);
        if (g_fake.alsaDelayFrames >= 0) {
            *delay = g_fake.alsaDelayFrames;
            return 0;
        }
    }
    return __real_snd_pcm_delay(pcm, delay);
}

fluid_midi_event_t* __real_new_fluid_midi_event();
fluid_midi_event_t* __wrap_new_fluid_midi_event() {
    {
        std::lock_guard lock(g_mutex);
        if (g_fake.piecesFail) {
            fluid_log(FLUID_ERR, "Out of memory");
            return nullptr;
        }
    }
    return __real_new_fluid_midi_event();
}

int __real_fluid_synth_sfload(fluid_synth_t* synth, const char* file, int reset);
int __wrap_fluid_synth_sfload(fluid_synth_t* synth, const char* file, int reset) {
    {
        std::unique_lock lock(g_mutex);
        g_released.wait(lock, [] { return !g_fake.loadsHang; });
    }
    return __real_fluid_synth_sfload(synth, file, reset);
}

// std::thread::_M_start_thread: the one function every std::thread starts through.
void __real__ZNSt6thread15_M_start_threadESt10unique_ptrINS_6_StateESt14default_deleteIS1_EEPFvvE(
    std::thread* self, std::unique_ptr<std::thread::_State> state, void (*depend)());
void __wrap__ZNSt6thread15_M_start_threadESt10unique_ptrINS_6_StateESt14default_deleteIS1_EEPFvvE(
    std::thread* self, std::unique_ptr<std::thread::_State> state, void (*depend)()) {
    if (g_failNextThread.exchange(false)) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    __real__ZNSt6thread15_M_start_threadESt10unique_ptrINS_6_StateESt14default_deleteIS1_EEPFvvE(
        self, std::move(state), depend);
}

}  // extern "C"
// NOLINTEND(bugprone-reserved-identifier)

namespace {

// Renders silence and keeps what the device says, until told to end.
class CListener final : public CAudioSource {
  public:
    EAfterBlock Render(std::span<float> interleaved, double queuedSeconds) override {
        std::fill(interleaved.begin(), interleaved.end(), 0.0F);
        m_queued = queuedSeconds;
        ++m_blocks;
        return m_ending ? EAfterBlock::DropEnd : EAfterBlock::Write;
    }
    void Fail(const std::string& reason) override {
        std::lock_guard lock(m_mutex);
        m_failure = reason;
    }
    void End() { m_ending = true; }
    int Blocks() const { return m_blocks; }
    double Queued() const { return m_queued; }
    std::string Failure() const {
        std::lock_guard lock(m_mutex);
        return m_failure;
    }

  private:
    std::atomic<int> m_blocks{0};
    std::atomic<double> m_queued{0.0};
    std::atomic<bool> m_ending{false};
    mutable std::mutex m_mutex;
    std::string m_failure;
};

void Fake(const SFake& fake) {
    std::lock_guard lock(g_mutex);
    g_fake = fake;
}

SFake Faked() {
    std::lock_guard lock(g_mutex);
    return g_fake;
}

void ReleasePulse() {
    std::lock_guard lock(g_mutex);
    g_fake.pulseHangs = false;
    g_released.notify_all();
}

void ReleaseLoads() {
    std::lock_guard lock(g_mutex);
    g_fake.loadsHang = false;
    g_released.notify_all();
}

}  // namespace

class TestPlayerDevices : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        Fake({});
        g_failNextThread = false;
    }
    void cleanup() {
        ReleasePulse();
        ReleaseLoads();
    }

    void everyStreamOpenedIsFreed_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("closed after playing") << "close";
        QTest::newRow("the writing thread cannot start") << "thread";
        QTest::newRow("a write fails") << "write";
    }

    void everyStreamOpenedIsFreed() {
        QFETCH(QString, what);
        SFake fake;
        fake.pulseWritesBeforeFailure = what == "write" ? 2 : -1;
        Fake(fake);
        auto listener = std::make_shared<CListener>();

        if (what == "thread") {
            g_failNextThread = true;
            QVERIFY_THROWS_EXCEPTION(CPlayerError, PlayThroughDesktop(listener, kRate));
        } else {
            PlayThroughDesktop(listener, kRate);
            QVERIFY(WaitUntil([&] { return listener->Blocks() > 2; }));
        }
        if (what == "write") {
            QVERIFY(WaitUntil([&] { return !listener->Failure().empty(); }));
            QCOMPARE(QString::fromStdString(listener->Failure()),
                     QString("the sound server closed the connection (PulseAudio: Connection "
                             "terminated)."));
        }
        listener->End();

        // The stream is opened on the device's own thread, which ends with it.
        const int opened = what == "thread" ? 0 : 1;
        QVERIFY(WaitUntil([&] { return Faked().streamsFreed == opened; }));
        QCOMPARE(Faked().streamsOpened, opened);
        QVERIFY(WaitUntil([&] { return listener.use_count() == 1; }));  // the thread has let go
    }

    // What the sound server or the ALSA device still holds is what the device
    // says it holds, for the player's position and resume point.
    void queuedSoundIsMeasured_data() {
        QTest::addColumn<bool>("alsa");
        QTest::newRow("PulseAudio") << false;
        QTest::newRow("ALSA") << true;
    }

    void queuedSoundIsMeasured() {
        QFETCH(bool, alsa);
        SFake fake;
        fake.pulseRefuses = alsa;
        fake.pulseLatency = 0.5;
        fake.alsaDevice = "null";
        fake.alsaDelayFrames = 22050;
        Fake(fake);
        auto listener = std::make_shared<CListener>();
        PlayThroughDesktop(listener, kRate);
        QVERIFY(WaitUntil([&] { return listener->Blocks() > 3; }));
        QCOMPARE(listener->Queued(), 0.5);
        QCOMPARE(Faked().streamsOpened, alsa ? 0 : 1);
        listener->End();
        QVERIFY(WaitUntil([&] { return listener.use_count() == 1; }));
    }

    // Each reason the sound can stop for reaches the poster with event 30.
    void eachReasonReachesThePoster_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("reason");
        QTest::newRow("the sound server goes away")
            << "pulse write"
            << "the sound server closed the connection (PulseAudio: Connection terminated).";
        QTest::newRow("no sound server and no sound card")
            << "nothing"
            << "no sound device could be opened (PulseAudio: Connection refused; ALSA: Unknown "
               "PCM vorlane_test_no_device: No such file or directory).";
        QTest::newRow("the ALSA device goes away")
            << "alsa write"
            << "the sound device stopped working (ALSA: No such device).";
        QTest::newRow("the sound server hangs")
            << "hang"
            << "the sound server has taken no sound for 0.3 s: it has stopped or hangs.";
        QTest::newRow("FluidSynth cannot start the piece")
            << "player"
            << "FluidSynth could not start playing (Out of memory).";
    }

    void eachReasonReachesThePoster() {
        SKIP_WITHOUT_SOUNDFONT();
        QFETCH(QString, what);
        QFETCH(QString, reason);
        SFake fake;
        fake.pulseWritesBeforeFailure = what == "pulse write" ? 3 : -1;
        fake.pulseRefuses = what == "nothing" || what == "alsa write";
        fake.alsaDevice = what == "nothing" ? "vorlane_test_no_device" : "null";
        fake.alsaWriteError = what == "alsa write" ? -ENODEV : 0;
        fake.pulseHangs = what == "hang";
        fake.piecesFail = what == "player";
        Fake(fake);
        QTemporaryDir folder;
        CEventRecorder events;
        CFluidPlayerOptions options;  // the desktop's device
        options.audioStallLimit = std::chrono::milliseconds(300);
        CFluidPlayer player(options);
        player.SetEventPoster(events.Poster());
        player.SetNotify(true);
        player.SetFileName(WritePiece(folder, "piece.mid", LoudReverberantPiece(480 * 60)));
        player.Open();
        player.Play();

        QVERIFY(events.WaitFor(kEventAudioFailed));
        QCOMPARE(QString::fromStdString(events.LastReason()), reason);
        QCOMPARE(events.Events(), std::vector<EPlayerEvent>{kEventAudioFailed});
        ReleasePulse();
    }

    // A SoundFont that takes its time to load holds up neither the player's
    // making, its Open and position, nor its end: the load goes on on its own
    // thread, which keeps what it loads and lets it go when done.
    void aSoundFontStillLoadingHoldsUpNothing() {
        SKIP_WITHOUT_SOUNDFONT();
        SFake fake;
        fake.loadsHang = true;
        Fake(fake);
        QTemporaryDir folder;
        const auto piece =
            WritePiece(folder, "piece.mid", CMidiBuilder().Note(0, 0, 60, 100, 480).Bytes());

        std::future<void> gone = std::async(std::launch::async, [&piece] {
            CFluidPlayer player;
            player.SetFileName(piece);
            player.Open();
            player.GetPosition();
        });
        const bool soon = gone.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        ReleaseLoads();  // whatever happened, the load then ends
        gone.wait();

        QVERIFY(soon);
    }
};

QTEST_APPLESS_MAIN(TestPlayerDevices)
#include "tst_player_devices.moc"
