#include "app/vorlane.h"

#include <QTextStream>
#include <exception>
#include <memory>

#include "app/vorlaneDlg.h"
#include "player/MediaPlayer.h"

CVorlaneApp theApp;

int CVorlaneApp::InitInstance() {
    std::unique_ptr<vorlane::CMediaPlayer> player;
    try {
        player = vorlane::CreateDesktopPlayer();
    } catch (const std::exception& error) {
        QTextStream(stderr) << DefaultCaption() << ": cannot start the MIDI player: "
                            << QString::fromStdString(error.what()) << Qt::endl;
        return 1;
    }
    CVorlaneDlg dialog(std::move(player));
    dialog.exec();
    return 0;
}
