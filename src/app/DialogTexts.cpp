/*
 * Puts message box texts together from fixed words and the details of the case, with a newline
 * between the line that names the problem and the one that explains it. The functions share no
 * state and show nothing themselves: each returns a QString, or an SMessage where the caption and
 * icon depend on the case too. The two for Rip Melody take the same SRipOutcome, one reading why
 * it was refused, the other how many notes it silenced.
 */
#include "app/DialogTexts.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "core/files/FileNames.h"

// Needs the application object to exist, as Qt works out the program's path through it. Only the
// last suffix is cut, so "a.b.exe" gives "a.b".
QString DefaultCaption() {
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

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

SMessage RipRefused(const vorlane::SRipOutcome& outcome) {
    switch (outcome.result) {
        case vorlane::ERipResult::TooBig:
            // The first arg() fills %1 with the size and the second fills %2 with the limit, so
            // their order matters.
            return {QStringLiteral("This file is too big to rip!\n") +
                        QStringLiteral("The working copy holds %1 bytes, more than the %2 that Rip "
                                       "Melody takes; vorlane-rip rips songs of any size.")
                            .arg(outcome.size)
                            .arg(vorlane::kRipSizeLimit),
                    QStringLiteral("Error"), QMessageBox::Critical};
        case vorlane::ERipResult::NotMidi:
            return {QStringLiteral("This file is not a midi file!"), QStringLiteral("Error"),
                    QMessageBox::Critical};
        // Every other result ends here; an empty reason leaves the first line alone, without a
        // dangling colon.
        default:
            return {outcome.reason.empty()
                        ? QStringLiteral("Can't open temp file")
                        : QStringLiteral("Can't open temp file\n\"temp_midi.mid\": ") +
                              QString::fromStdString(outcome.reason) + QLatin1Char('.'),
                    {},
                    QMessageBox::NoIcon};
    }
}

QString RipDone(const vorlane::SRipOutcome& outcome, int channel) {
    const QString done = QStringLiteral("This midi file is now ripped!\n");
    if (outcome.silencedNotes == 0) {
        return done + QStringLiteral("Channel %1 plays no notes in this song: nothing was changed.")
                          .arg(channel);
    }
    // The singular text has its 1 written in, so there the channel is %1. Otherwise the count is
    // %1 and the channel %2: 12 notes on channel 4 give "12 notes of channel 4 silenced."
    return done + (outcome.silencedNotes == 1
                       ? QStringLiteral("1 note of channel %1 silenced.").arg(channel)
                       : QStringLiteral("%1 notes of channel %2 silenced.")
                             .arg(outcome.silencedNotes)
                             .arg(channel));
}
