#include "lib/state.hpp"

#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>

#include "db/open.hpp"
#include "lib/error_mapper.hpp"

namespace lib {

namespace {

// How long a replacement waits for other processes to let go of the folder: a script's single
// command is over well within it; a window or a browser page open on the folder never is.
constexpr std::chrono::milliseconds owner_patience{2000};

}  // namespace

Db::Db(std::filesystem::path base, db::Connection conn, util::FolderLock folder, std::optional<std::string> notice)
    : base_(std::move(base)), conn_(std::move(conn)), folder_(std::move(folder)), notice_(std::move(notice)) {
  remember_file();
}

void Db::remember_file() {
  file_.reset();
  const std::string file = conn_.filename();
  struct stat st{};
  if (file.empty() || ::stat(file.c_str(), &st) != 0) return;
  file_ = FileId{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

void Db::reopen_if_replaced() {
  if (!file_) return;
  const std::string file = conn_.filename();
  struct stat st{};
  // A file that is gone has nothing to open in its place; the connection stays as it is.
  if (::stat(file.c_str(), &st) != 0) return;
  const FileId now{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
  if (now == *file_) return;
  auto again = db::open(file);
  if (!again) return;
  // The old connection's closing must not delete the journals by their names, which now belong
  // to the new file: what it still holds goes into the old file, which nobody reads any more.
  int persist = 1;
  (void)sqlite3_file_control(conn_.handle(), "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
  conn_ = std::move(*again);
  file_ = now;
}

Result<Db::Lock::Owned> Db::Lock::own_folder() {
  if (!db_->folder_.own(owner_patience)) return util::fail(std::string(FOLDER_IN_USE));
  return Owned(&db_->folder_);
}

}  // namespace lib
