// Launch to window shown: starts each program in turn, `runs` times,
// alternately, and times from just before exec until the X server maps the
// program's first top-level window (a MapNotify on the root window, so no
// polling). Each program is then ended with SIGTERM before the next starts.
// Usage: bench_launch RUNS PROGRAM... (on the display in DISPLAY)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchTiming.h"

namespace {

using Clock = std::chrono::steady_clock;

// Seconds from fork to the first mapped top-level window; negative on failure.
double TimeOneLaunch(xcb_connection_t* connection, const char* program) {
    // Whatever an earlier run left in the queue is not this run's.
    while (std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> stale{
        xcb_poll_for_event(connection), &std::free}) {
    }
    const Clock::time_point start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::execlp(program, program, static_cast<char*>(nullptr));
        std::perror(program);
        ::_exit(127);
    }
    double took = -1.0;
    while (true) {
        std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event{
            xcb_wait_for_event(connection), &std::free};
        if (!event) {
            break;  // the connection is gone
        }
        if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY) {
            const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
            if (!map->override_redirect) {
                const std::chrono::duration<double> since = Clock::now() - start;
                took = since.count();
                break;
            }
        }
    }
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
    return took;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RUNS PROGRAM...\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "bench_launch: cannot connect to the X display\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);

    const int programs = argc - 2;
    std::vector<std::vector<double>> times(static_cast<std::size_t>(programs));
    for (int run = 0; run < runs; ++run) {
        for (int p = 0; p < programs; ++p) {
            const double took = TimeOneLaunch(connection, argv[2 + p]);
            if (took < 0) {
                std::fprintf(stderr, "bench_launch: %s showed no window\n", argv[2 + p]);
                return 1;
            }
            times[static_cast<std::size_t>(p)].push_back(took);
        }
    }
    const double reference = vorlane::bench::Median(times.back());
    for (int p = 0; p < programs; ++p) {
        const auto& all = times[static_cast<std::size_t>(p)];
        const double median = vorlane::bench::Median(all);
        std::printf("%-40s median %7.1f ms  (min %7.1f, max %7.1f, %d runs)  ratio %5.2f\n",
                    argv[2 + p], median * 1e3, *std::min_element(all.begin(), all.end()) * 1e3,
                    *std::max_element(all.begin(), all.end()) * 1e3, runs, median / reference);
    }
    xcb_disconnect(connection);
    return 0;
}
