#pragma once

// Identifiers of the dialog, its controls and its resources.
enum EResourceId : int {
    IDC_STATIC = -1,
    IDCANCEL = 2,
    IDD_VORLANE_DIALOG = 102,
    IDR_MAINFRAME = 128,
    IDB_BITMAP1 = 131,
    IDC_LOAD = 1000,
    IDC_MMCONTROL1 = 1001,
    IDC_PLAY = 1002,
    IDC_STOP = 1003,
    IDC_PROGRESS1 = 1004,
    IDC_FILENAME = 1005,
    IDC_RIPMELODY = 1006,
    IDC_SAVE = 1007,
    IDC_CHANNEL = 1008,
    IDC_MUTE = 1009,
    IDC_CHANNELS = 1010,
    IDC_TIME = 1011,
    IDC_CHANNELVIEW = 1012,
};

// The dialog's one timer, which moves the progress bar while a piece plays.
inline constexpr unsigned kProgressTimerId = 1;
inline constexpr int kProgressTimerMs = 500;

// Resource paths of the icon and the background tile.
inline constexpr char kIconResource[] = ":/res/vorlane.ico";
inline constexpr char kTileResource[] = ":/res/blue.bmp";
