#pragma once

// The window face: one GTK window holding a web view that shows the interface from the files
// embedded in the program, and a bridge through which the page sends commands to the core.
//
// GTK and WebKit (and the ~150 libraries behind them) cost every process that links them about
// 200 ms to load, so the window lives in a module of its own, "modules/window.so" in the resource
// folder, loaded only when a window is opened: the script and browser faces never load it. The
// module reaches the core through the symbols the program exports.

#include <filesystem>
#include <string_view>

namespace platform {

// Loads the window module and runs the window until it is closed. Returns the process's exit
// status: that of run_window(), or 101 when the module is missing or cannot be loaded.
[[nodiscard]] int open_window(const std::filesystem::path& data_dir);

// Reports that the window cannot be made at all ("アプリの起動に失敗しました: " and the reason
// on the standard error stream) and returns the exit status for it, 101.
[[nodiscard]] int window_failed(std::string_view reason);

// Whether the machine offers the web view no graphics device to draw with: no render node
// ("renderD…") in `dri`, the folder where the kernel lists them. The engine's compositing then runs
// on a GL that the CPU emulates, which costs more than drawing the page on the CPU directly, and
// the window draws without it. A folder that cannot be read counts as having none.
[[nodiscard]] bool no_render_device(const std::filesystem::path& dri = "/dev/dri");

// In the module: opens the window, runs start-up on the data folder, loads the page and serves
// its commands on the GTK main thread until the window is closed. Returns the process's exit
// status: 0 once the window is closed; 101 when there is no display to open a window on or GTK
// cannot start (window_failed()); 1 when start-up fails ("Failed to setup app: …" on the
// standard error stream).
//
// Test hook: with NEMORIKA_SMOKE_TEST=1 in the environment, a probe script is added to the page
// that sends commands through the bridge and hands back what it saw on a separate message
// channel; the program prints that report as one JSON line on standard output and closes.
[[nodiscard]] int run_window(const std::filesystem::path& data_dir);

// The module's one entry point, looked up by this name once the module is loaded: run_window()
// on a data folder given as a file-system path.
inline constexpr const char* window_entry = "nemorika_run_window";
using WindowEntry = int (*)(const char* data_dir);

}  // namespace platform
