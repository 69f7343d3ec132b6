#pragma once

#include <QMessageBox>
#include <QString>
#include <string>

#include "core/files/WorkingCopy.h"

// The words of the dialog's message boxes that are made of more than a fixed
// text: a first line the person knows, and a second one that says why.

// The name of the program file without folder and extension: the caption of
// every message box that names none.
QString DefaultCaption();

// "Can't create Temp file", then the file (shown safely) and why not.
QString CantCreateTempFile(const std::string& fileBytesOrText, const std::string& reason);
// A first line, then that another program has replaced the working copy.
QString WorkingCopyReplaced(const QString& firstLine);
// Why the sound stopped by itself; `reason` is the player's clause.
QString PlaybackStopped(const QString& reason);

// A message box's text, caption (empty: the program's) and icon.
struct SMessage {
    QString text;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};
// Why Rip Melody changed nothing: the working copy cannot be opened (and
// why), is too big (its size against the limit), or is no MIDI file.
SMessage RipRefused(const vorlane::SRipOutcome& outcome);
// What Rip Melody did to `channel`: "This midi file is now ripped!", then the
// notes it silenced, or that the channel plays none and nothing was changed.
QString RipDone(const vorlane::SRipOutcome& outcome, int channel);
