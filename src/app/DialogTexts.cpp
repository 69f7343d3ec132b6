#include "app/DialogTexts.h"

#include <QCoreApplication>

#include "core/files/FileNames.h"

QString CantCreateTempFile(const std::string& fileBytesOrText, const std::string& reason) {
    // Words made by the file layer name files escaped, so they are UTF-8.
    return QStringLiteral("Can't create Temp file\n") +
           QString::fromStdString(vorlane::Quoted(fileBytesOrText)) + QStringLiteral(": ") +
           QString::fromStdString(reason) + QLatin1Char('.');
}

QString WorkingCopyReplaced(const QString& firstLine) {
    return firstLine + QStringLiteral(
                           "\nAnother program has replaced the working copy \"temp_midi.mid\" "
                           "since this window last wrote it: load the song again.");
}

QString PlaybackStopped(const QString& reason) {
    return QCoreApplication::translate("CVorlaneDlg", "Playback stopped: %1")
        .arg(reason.isEmpty()
                 ? QCoreApplication::translate("CVorlaneDlg", "the sound device failed.")
                 : reason);
}
