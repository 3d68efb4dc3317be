#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "util/result.hpp"

namespace lib {

// The sentences the user sees when something fails. Every database, file and format error
// leaves the core as one of these (or as a Japanese sentence of our own).

// The chosen path cannot be opened or is a folder.
inline constexpr std::string_view SAVE_HERE = "その場所には保存できません。別の場所を選んでください。";
// A record looked up by id is not there.
inline constexpr std::string_view PICK_AGAIN = "見つかりませんでした。一覧から選び直してください。";
// A file or folder does not exist.
inline constexpr std::string_view NOT_FOUND = "ファイルが見つかりませんでした。場所を確かめてください。";
// No permission, or a read-only medium.
inline constexpr std::string_view CANT_WRITE = "その場所には書き込めません。別の場所を選んでください。";
// The device is not ready.
inline constexpr std::string_view PLACE_UNUSABLE = "その場所は、いま使えません。別の場所を選んでください。";
// Another program holds the file.
inline constexpr std::string_view IN_USE =
    "そのファイルは、いま別のソフトで開かれています。閉じてから、もう一度お試しください。";
// Another run of this program has the data folder open, and what was asked would replace or set
// aside a file that it is working on.
inline constexpr std::string_view FOLDER_IN_USE =
    "このデータは、いま別のネモリカで開かれています。そちらを閉じてから、もう一度お試しください。";
// No space left, or the quota is exceeded.
inline constexpr std::string_view DISK_FULL =
    "パソコンの空き容量が足りません。いらないファイルを消してから、もう一度お試しください。";
// A referenced record is missing (a foreign key).
inline constexpr std::string_view PARTNER_GONE =
    "指定された相手が見つかりませんでした。画面を開き直してから、もう一度お試しください。";
// A uniqueness or other constraint failed.
inline constexpr std::string_view DUPLICATE = "同じものがすでに登録されています。";
// The database is locked or busy.
inline constexpr std::string_view BUSY = "いま別の処理をしています。少し待ってから、もう一度お試しください。";
// The file is not a database we can read.
inline constexpr std::string_view NOT_OUR_DATA = "そのファイルは、このソフトのデータではないようです。";
// Start-up found changes in a store's journal that never reached its file (a program that
// ended abruptly, or a journal brought from another copy of the store), folded them in, and kept
// the store as it was before among the automatic backups.
inline constexpr std::string_view JOURNAL_FOLDED =
    "前回の終了時に書き込みの途中だった変更を取り込み、取り込む前のデータを「設定」の「自動で保存したデータ」に残しました。";
// The same when the copy lies with the first store while another store is in use: the settings
// list only the backups of the store in use, so the sentence says which store to switch to. The
// braces stand for the first store's name as the store list shows it.
inline constexpr std::string_view JOURNAL_FOLDED_IN_FIRST =
    "前回の終了時に書き込みの途中だった変更を取り込み、取り込む前のデータを、店舗「{}」に切り替えたときの「設定」の「自動で保存したデータ」に残しました。";
// Both the first store and the store in use had their journals folded in.
inline constexpr std::string_view JOURNAL_FOLDED_IN_BOTH =
    "前回の終了時に書き込みの途中だった変更を取り込み、取り込む前のデータを、いまの店舗と店舗「{}」の、それぞれの「設定」の「自動で保存したデータ」に残しました。";
// The first store's name before the setup has given it one, as the store list shows it.
inline constexpr std::string_view UNNAMED_STORE = "（店舗名なし）";
// Anything else.
inline constexpr std::string_view GENERIC = "うまくいきませんでした。少し待ってから、もう一度お試しください。";

// Maps the display text of any error (database, JSON, number, CSV, decoding, file system, or a
// sentence of our own lower layers) to one of the sentences above. A text that already holds
// Japanese is returned unchanged, byte for byte, unless it carries a path separator, "os error",
// "error code" or "エラー コード" (then it is a system message, not ours). Never fails, keeps no
// state; `text` may be invalid UTF-8.
[[nodiscard]] std::string err(std::string_view text);

// A lower layer's result with its error turned into the sentence the user sees.
template <class T>
[[nodiscard]] Result<T> mapped(Result<T>&& result) {
  if (!result) return util::fail(err(result.error()));
  return std::move(result);
}

// The number after the last "os error " in `text` (exact, case-sensitive match): the ASCII
// digits that follow directly, as a signed 32-bit value. Absent when there is no such fragment,
// no digit follows it, or the value exceeds 2147483647.
[[nodiscard]] std::optional<std::int32_t> os_error_code(std::string_view text);

// Maps a file-system error on a path the user chose: first by its errno value (system or
// generic category) or, for another category, by the errno kind it is equivalent to; any other
// error goes through err() on its rendered text. Never fails.
[[nodiscard]] std::string io_err(const std::error_code& code);

// io_err() on the error's code(); the paths in what() play no part.
[[nodiscard]] std::string io_err(const std::filesystem::filesystem_error& error);

// io_err() on a file-system error that already travelled as text: the lower layers render
// them as "{message} (os error {errno})", so the number is read back from the text; a text
// without one goes through err().
[[nodiscard]] std::string io_err(std::string_view rendered);

}  // namespace lib
