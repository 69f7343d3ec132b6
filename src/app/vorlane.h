#pragma once

// The application: starts the main dialog, runs it modally, and ends the
// program when it closes.
class CVorlaneApp {
  public:
    // Returns the process's exit code: 0 once the dialog has closed, non-zero
    // when the player could not be created (the reason goes to stderr).
    int InitInstance();
};

extern CVorlaneApp theApp;
