// Playback cost: CPU seconds per second of sound while playing a MIDI file
// through the desktop's sound (PULSE_SERVER decides where), our player against
// the fluidsynth command with the same SoundFont into the same output. Each
// plays in a child process of its own; its CPU time (all threads, from
// /proc/PID/stat) is read after a warm-up and again `seconds` later, so that
// start-up, SoundFont load and teardown count for neither. Three rounds,
// alternately; the medians are compared.
// Usage: bench_play SECONDS SOUNDFONT MIDI_FILE [FLUIDSYNTH_COMMAND]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include <vector>

#include "BenchTiming.h"
#include "player/FluidPlayer.h"

namespace {

constexpr double kWarmUpSeconds = 2.0;

// User and system time of a process so far, all its threads; negative once it is gone.
double ProcessCpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return -1.0;
    }
    // After the command name in parentheses: field 3 on; utime and stime are 14 and 15.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 3 && field == "Z") {
            return -1.0;
        }
        if (number >= 14) {
            ticks += std::stod(field);
        }
    }
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Our player, in this (child) process: plays for `seconds` from the start.
int PlayOurs(double seconds, const char* soundFont, const char* file) try {
    vorlane::CFluidPlayerOptions options;
    options.soundFont = soundFont;
    vorlane::CFluidPlayer player(options);
    player.SetFileName(file);
    player.Open();
    player.Play();
    // Plays on until the benchmark ends this process.
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds + 2 * kWarmUpSeconds));
    std::fprintf(stderr, "bench_play: our player was not stopped\n");
    return 1;
} catch (const std::exception& error) {
    std::fprintf(stderr, "bench_play: %s\n", error.what());
    return 1;
}

// CPU seconds a playing child spent in `seconds` after the warm-up; negative
// when it failed or ended early. The child is ended afterwards.
double ChildCpu(double seconds, const std::function<void()>& child) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        child();
        ::_exit(127);
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(kWarmUpSeconds));
    const double before = ProcessCpuSeconds(pid);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double after = ProcessCpuSeconds(pid);
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return before < 0 || after < 0 ? -1.0 : after - before;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s SECONDS SOUNDFONT MIDI_FILE [FLUIDSYNTH_COMMAND]\n",
                     argv[0]);
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    const char* soundFont = argv[2];
    const char* file = argv[3];
    const char* command = argc > 4 ? argv[4] : "fluidsynth";

    constexpr int kRounds = 3;
    std::vector<double> ours;
    std::vector<double> theirs;
    for (int round = 0; round < kRounds; ++round) {
        ours.push_back(ChildCpu(seconds, [&] { ::_exit(PlayOurs(seconds, soundFont, file)); }));
        // -n: no MIDI input, -i: no shell: it plays the file into PulseAudio.
        theirs.push_back(ChildCpu(seconds, [&] {
            ::execlp(command, command, "-ni", "-q", "-a", "pulseaudio", soundFont, file,
                     static_cast<char*>(nullptr));
            std::perror(command);
        }));
        if (ours.back() < 0 || theirs.back() < 0) {
            std::fprintf(stderr, "bench_play: a player failed (ours %.2f, fluidsynth %.2f)\n",
                         ours.back(), theirs.back());
            return 1;
        }
        std::printf("round %d: ours %.3f CPU s, fluidsynth %.3f CPU s\n", round + 1, ours.back(),
                    theirs.back());
    }
    const double our = vorlane::bench::Median(ours);
    const double their = vorlane::bench::Median(theirs);
    std::printf(
        "%.0f s of %s, medians: ours %.3f CPU s per s of sound, fluidsynth %.3f"
        "   ratio %.2f\n",
        seconds, file, our / seconds, their / seconds, our / their);
    return 0;
}
