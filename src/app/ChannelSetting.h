#pragma once

// The channel Rip Melody silences, as the person last chose it: kept in the
// user's settings under the program's desktop id, so it holds for the next
// files and the next start. Channel 9 until one is chosen, and while the
// settings file's name holds something that is no regular file (a named pipe,
// a folder), which is then neither read nor written.
int RememberedRipChannel();
void RememberRipChannel(int channel);

// Whether the view of the song's channels was open, for the next start.
bool RememberedChannelsOpen();
void RememberChannelsOpen(bool open);
