#pragma once

// The shared state that every command reaches the data through, published once by start-up.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "db/sqlite.hpp"
#include "util/folder_lock.hpp"
#include "util/result.hpp"

namespace lib {

// The base data folder and the current store's connection behind the one application lock.
// The connection is replaced (store switch, restore) only while the lock is held. `Db` also
// holds the data folder's lock among processes (shared, for its whole life) and notices when
// another program put a new file in place of the open store's: taking the lock then opens the
// file again, so that no write goes to the file that was replaced. Beside it, the sentence to
// show beside whatever page comes first, or none: what start-up found, until a switch of store
// puts what it found in its place.
class Db {
 public:
  Db(std::filesystem::path base, db::Connection conn, util::FolderLock folder = {},
     std::optional<std::string> notice = std::nullopt);
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  const std::filesystem::path& base() const { return base_; }

  // Holds the application lock for as long as it lives. A command that failed while holding
  // it releases it on the way out, so nobody is locked out afterwards.
  class Lock {
   public:
    db::Connection& conn() { return db_->conn_; }
    const std::filesystem::path& base() const { return db_->base_; }
    // Puts another connection in place of the current one, which is closed.
    void replace(db::Connection next) {
      db_->conn_ = std::move(next);
      db_->remember_file();
    }
    const std::optional<std::string>& notice() const { return db_->notice_; }
    void set_notice(std::optional<std::string> notice) { db_->notice_ = std::move(notice); }

    // The data folder held alone until the answer is dropped, for a command that is about to
    // replace or set aside a store's file (or, like company start, to leave behind what other
    // processes are writing to); the error mapper's refusal while another process has the
    // folder open.
    class Owned {
     public:
      Owned(Owned&& other) noexcept : folder_(std::exchange(other.folder_, nullptr)) {}
      Owned& operator=(Owned&&) = delete;
      ~Owned() {
        if (folder_ != nullptr) folder_->share();
      }

     private:
      friend class Lock;
      explicit Owned(util::FolderLock* folder) : folder_(folder) {}
      util::FolderLock* folder_;
    };
    [[nodiscard]] Result<Owned> own_folder();

   private:
    friend class Db;
    explicit Lock(Db& db) : guard_(db.mutex_), db_(&db) { db.reopen_if_replaced(); }
    std::unique_lock<std::mutex> guard_;
    Db* db_;
  };

  [[nodiscard]] Lock lock() { return Lock(*this); }

 private:
  // The identity (device and inode) of the open store's file, when it is one.
  struct FileId {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    bool operator==(const FileId&) const = default;
  };
  void remember_file();
  void reopen_if_replaced();

  std::filesystem::path base_;
  std::mutex mutex_;
  db::Connection conn_;
  util::FolderLock folder_;
  std::optional<FileId> file_;
  std::optional<std::string> notice_;
};

// The base data folder on its own, for commands that need the folder but not the database.
struct DataRoot {
  std::filesystem::path base;
};

// How start-up went: "broken", "readonly", "disk_full", "too_new", "store_unavailable", or none.
struct Startup {
  std::optional<std::string> trouble;
};

}  // namespace lib
