#pragma once

// The two checks that many commands share, in the order they run: the month guard before the
// lock, the company-mode guard right after taking it.

#include <cstdint>
#include <string>
#include <string_view>

#include "db/sqlite.hpp"
#include "util/result.hpp"

namespace lib {

// A refusal: one sentence for the user, as it stands.
[[nodiscard]] inline Result<void> refuse(std::string_view sentence) { return util::fail(std::string(sentence)); }

inline constexpr std::string_view month_refused = "その年月は開けません。「前の月」「次の月」で移動してください。";
inline constexpr std::string_view company_refused = "この操作は複数店舗の管理画面から行ってください";
// A memo holding a control character other than a line break or a tab, which pasted text can
// bring along unseen.
inline constexpr std::string_view note_refused = "メモに使えない文字が入っています。入れ直してください";

// Years 2000 to 2100, months 1 to 12.
[[nodiscard]] Result<void> month_guard(std::int32_t year, std::uint32_t month);

// Refuses while company mode is on; a failing query is returned mapped.
[[nodiscard]] Result<void> company_guard(db::Connection& conn);

}  // namespace lib
