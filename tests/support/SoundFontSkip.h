#pragma once

#include <QTest>

#include "synth/SoundFontLocator.h"

// Tests that need sound skip, with the reason, on a machine without a SoundFont.
#define SKIP_WITHOUT_SOUNDFONT()                                                     \
    do {                                                                             \
        if (!vorlane::LocateSoundFont(vorlane::DesktopSoundFontSearch())) {          \
            QSKIP(                                                                   \
                "No General MIDI SoundFont is installed (scripts/setup.sh installs " \
                "timgm6mb-soundfont)");                                              \
        }                                                                            \
    } while (false)
