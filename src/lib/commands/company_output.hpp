#pragma once

// Company mode's output: the month's pages for the print view, the same pages as one PDF
// file, and the jinjer attendance CSV of one store. They work only on the first store's
// database, which holds the company document.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/services.hpp"
#include "lib/state.hpp"
#include "util/result.hpp"

namespace lib::commands {

inline constexpr std::string_view company_off = "複数店舗の管理を開始してください";
inline constexpr std::string_view jinjer_same_file = "元のテンプレートとは別のCSV保存先を選んでください";
inline constexpr std::string_view jinjer_no_template = "ジンジャーのCSVテンプレートを選んでください";
inline constexpr std::string_view jinjer_template_too_large =
    "CSVテンプレートが大きすぎます。ジンジャー勤怠から取得したCSVを選んでください";

// The largest template read. A month's template holds at most 5,000 people of 31 days, a few
// megabytes even filled; a file far beyond that is no template, and reading it whole under the
// lock would stall every other command and take its size in memory several times over.
inline constexpr std::uint64_t jinjer_template_max_bytes = std::uint64_t{32} << 20;

// The pages as SVG texts, made under the lock from the stored document.
[[nodiscard]] Result<std::vector<std::string>> company_print(Db& db, std::int32_t year, std::uint32_t month,
                                                             const std::string& kind,
                                                             const std::vector<std::int64_t>& store_ids,
                                                             std::optional<std::int64_t> person_id);

// The same pages as one PDF at `path`, made and written after the lock is released (the PDF
// takes far longer than the pages). The file appears whole or not at all.
[[nodiscard]] Result<void> company_export(Db& db, lib::Services& services, std::int32_t year, std::uint32_t month,
                                          const std::string& kind, const std::vector<std::int64_t>& store_ids,
                                          std::optional<std::int64_t> person_id, const std::string& path);

// Fills the jinjer template at `template_path` with the store's month and writes it to `path`
// (a ".csv" file other than the template), all under the lock. The template is never
// overwritten, whatever spelling of it `path` is.
[[nodiscard]] Result<void> company_jinjer_csv(Db& db, std::int32_t year, std::uint32_t month, std::int64_t store_id,
                                              const std::string& template_path, const std::string& path);

}  // namespace lib::commands
