#include "player/DesktopAudio.h"

#include <array>
#include <string>

#include "player/FluidMessageLog.h"
#include "player/MediaPlayer.h"

namespace vorlane {

CDriverPtr StartDesktopAudio(fluid_settings_t* settings, fluid_audio_func_t render, void* data) {
    constexpr std::array kDrivers = {"pulseaudio", "alsa"};
    std::string failures;
    for (const char* name : kDrivers) {
        const CFluidMessageLog::Mark mark = CFluidMessageLog::Instance().Now();
        fluid_settings_setstr(settings, "audio.driver", name);
        CDriverPtr driver(new_fluid_audio_driver2(settings, render, data));
        if (driver) {
            return driver;
        }
        std::string reason = CFluidMessageLog::Instance().Since(mark);
        failures += (failures.empty() ? "" : "; ") + std::string(name) + ": " +
                    (reason.empty() ? "it did not start" : reason);
    }
    throw CPlayerError("No audio output could be started: " + failures + ".");
}

}  // namespace vorlane
