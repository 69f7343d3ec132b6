#pragma once

#include <filesystem>
#include <optional>

// The application: starts the main dialog, runs it modally, and ends the
// program when it closes.
class CVorlaneApp {
  public:
    // Returns the process's exit code: 0 once the dialog has closed, non-zero
    // when the player could not be created (the reason goes to stderr). A file
    // given (its path's bytes) is loaded as soon as the dialog shows, as Load
    // File would load it.
    int InitInstance(const std::optional<std::filesystem::path>& file = std::nullopt);
};

extern CVorlaneApp theApp;
