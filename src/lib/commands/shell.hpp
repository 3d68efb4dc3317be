#pragma once

// The shell's own small commands: how start-up went, the manual, and what the store holds.

#include <optional>
#include <string>

#include "lib/state.hpp"
#include "lib/services.hpp"
#include "util/result.hpp"

namespace lib::commands {

inline constexpr std::string_view manual_mode_unknown = "使い方の画面を選び直してください";
inline constexpr std::string_view manual_missing = "使い方の紙が見つかりませんでした";
inline constexpr std::string_view manual_unopened = "使い方の紙を開けませんでした";

// The start-up trouble code, or none. Takes no lock and never fails.
[[nodiscard]] Result<std::optional<std::string>> startup_trouble(const Startup& startup);

// The sentence for the manager whatever page comes first, or none: start-up's, or the last
// store switch's. Never fails.
[[nodiscard]] Result<std::optional<std::string>> startup_notice(Db& db);

// The manual page for a mode, a file of the resource folder's manual/: the store manual, or with
// "company" the manual of company mode.
[[nodiscard]] Result<std::string_view> manual_page(const std::optional<std::string>& mode);

// Opens a manual page shipped beside the program (manual_page) with the desktop's program for it.
[[nodiscard]] Result<void> open_manual(lib::Services& services, const std::optional<std::string>& mode);

// "v{schema version} / staff {count}".
[[nodiscard]] Result<std::string> storage_info(Db& db);

}  // namespace lib::commands
