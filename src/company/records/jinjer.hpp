#pragma once

// The monthly attendance template of the HR service jinjer, filled with one store's planned
// duties of a month. The service hands out and takes back Shift_JIS files; Shift_JIS here is
// Windows code page 932, which real templates and names need (①, 髙).

#include <cstdint>
#include <string>
#include <string_view>

#include "company/model/document.hpp"
#include "util/result.hpp"

namespace company::jinjer {

inline constexpr std::string_view not_shift_jis = "テンプレートはジンジャー勤怠から取得したShift_JISのCSVを選んでください";
inline constexpr std::string_view no_store = "出力する店舗を選んでください";
inline constexpr std::string_view unreadable_csv = "CSVテンプレートを読み込めません";
inline constexpr std::string_view no_header = "対象月の日付列と従業員ID列があるジンジャー月次テンプレートを選んでください";
inline constexpr std::string_view id_twice_in_document = "ジンジャー従業員IDが重複しています";
inline constexpr std::string_view worker_without_id = "勤務のある職員にジンジャー従業員IDが未設定です";
inline constexpr std::string_view rows_without_id = "テンプレートの職員行に従業員IDがありません";
inline constexpr std::string_view id_twice_in_template = "テンプレート内に同じ従業員IDが複数あります";
inline constexpr std::string_view worker_missing =
    "勤務のある職員がテンプレートにいません。対象の打刻グループと従業員IDを確認してください";
inline constexpr std::string_view too_many_rows = "ジンジャーCSVの上限5,000件を超えています。打刻グループを分けてください";
inline constexpr std::string_view unusable_character =
    "ジンジャーCSVに使用できない文字があります。氏名やテンプレートを確認してください";

// How many rows may follow the header row.
inline constexpr std::size_t max_data_rows = 5000;

// The template's bytes with every row of a person who works at or belongs to the store filled
// for each day of the month: "9:00,18:00,12:00,13:00" for a duty there (the break only when it
// has one), "" when the person works only at another store that day, "休み" otherwise. Rows
// of others and the rows above the header stay as they were. A template without any person
// row gets one row per member and worker of the store. Reads only; the first refusal is the
// answer, and nothing partial is given back.
[[nodiscard]] Result<std::string> fill(const Company& company, std::int32_t year, std::uint32_t month,
                                       std::int64_t store_id, std::string_view template_bytes);

// Text to code page 932 and back, strictly: a byte sequence or a character the other side
// cannot hold is an error (no replacement, nothing dropped). The error is English, for the
// caller to replace with its own sentence.
[[nodiscard]] Result<std::string> decode_cp932(std::string_view bytes);
[[nodiscard]] Result<std::string> encode_cp932(std::string_view utf8);

}  // namespace company::jinjer
