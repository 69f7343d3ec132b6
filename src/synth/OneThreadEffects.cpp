// FluidSynth 2.3 (Debian's, built with OpenMP) runs the reverb and the chorus
// of every block it renders inside an OpenMP parallel region of one thread:
// libgomp then makes a team and wakes its barrier through the kernel twice a
// block, a sixth of the time of a render (and of the fluidsynth command's). A
// region of one thread is run here directly, as its one thread would run it;
// any other goes to libgomp. The programs that link FluidSynth define this, so
// FluidSynth's calls come here first.
#include <dlfcn.h>

namespace {

using ParallelRegion = void (*)(void (*body)(void*), void* data, unsigned threads, unsigned flags);

}  // namespace

// libgomp's entry for `#pragma omp parallel`: its name and signature.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" void GOMP_parallel(void (*body)(void*), void* data, unsigned threads, unsigned flags) {
    if (threads == 1) {
        // Outside a team, OpenMP's calls in the body see one thread: its loops
        // take every turn and its barriers return at once.
        body(data);
        return;
    }
    static const auto libgomp = reinterpret_cast<ParallelRegion>(dlsym(RTLD_NEXT, "GOMP_parallel"));
    libgomp(body, data, threads, flags);
}
