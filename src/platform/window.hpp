#pragma once

// The window face: one GTK window holding a web view that shows the interface from the files
// embedded in the program, and a bridge through which the page sends commands to the core.

#include <filesystem>

namespace platform {

// Opens the window, runs start-up on the data folder, loads the page and serves its commands on
// the GTK main thread until the window is closed. Returns the process's exit status: 0 once the
// window is closed; 1 when there is no display to open a window on, or when start-up fails
// ("Failed to setup app: …" on the standard error stream).
//
// Test hook: with NEMORIKA_SMOKE_TEST=1 in the environment, a probe script is added to the page
// that sends commands through the bridge and hands back what it saw on a separate message
// channel; the program prints that report as one JSON line on standard output and closes.
[[nodiscard]] int run_window(const std::filesystem::path& data_dir);

}  // namespace platform
