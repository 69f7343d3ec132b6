#pragma once

#include <QString>
#include <string>

// The words of the dialog's message boxes that are made of more than a fixed
// text: a first line the person knows, and a second one that says why.

// "Can't create Temp file", then the file (shown safely) and why not.
QString CantCreateTempFile(const std::string& fileBytesOrText, const std::string& reason);
// A first line, then that another program has replaced the working copy.
QString WorkingCopyReplaced(const QString& firstLine);
// Why the sound stopped by itself; `reason` is the player's clause.
QString PlaybackStopped(const QString& reason);
