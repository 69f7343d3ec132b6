/*
 * Creates the player first, because the dialog takes ownership of it: when that fails, one line
 * goes to stderr and no window is ever built.
 */
#include "app/vorlane.h"

#include <QTextStream>
#include <exception>
#include <memory>

#include "app/DialogTexts.h"
#include "app/vorlaneDlg.h"
#include "player/MediaPlayer.h"

CVorlaneApp theApp;

int CVorlaneApp::InitInstance(const std::optional<std::filesystem::path>& file) {
    std::unique_ptr<vorlane::CMediaPlayer> player;
    try {
        player = vorlane::CreateDesktopPlayer();
    } catch (const std::exception& error) {
        QTextStream(stderr) << DefaultCaption() << ": cannot start the MIDI player: "
                            << QString::fromStdString(error.what()) << Qt::endl;
        return 1;
    }
    CVorlaneDlg dialog(std::move(player));
    if (file) {
        // Loaded once the dialog is up, so that a message shows over it.
        dialog.LoadFileSoon(*file);
    }
    // Blocks until the dialog closes; the load queued above runs inside this event loop.
    dialog.exec();
    return 0;
}
