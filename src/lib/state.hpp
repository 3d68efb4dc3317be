#pragma once

// The shared state that every command reaches the data through, published once by start-up.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "db/sqlite.hpp"

namespace lib {

// The base data folder and the current store's connection behind the one application lock.
// The connection is replaced (store switch, restore) only while the lock is held. Beside it, the
// sentence to show beside whatever page comes first, or none: what start-up found, until a
// switch of store puts what it found in its place.
class Db {
 public:
  Db(std::filesystem::path base, db::Connection conn, std::optional<std::string> notice = std::nullopt)
      : base_(std::move(base)), conn_(std::move(conn)), notice_(std::move(notice)) {}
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
    void replace(db::Connection next) { db_->conn_ = std::move(next); }
    const std::optional<std::string>& notice() const { return db_->notice_; }
    void set_notice(std::optional<std::string> notice) { db_->notice_ = std::move(notice); }

   private:
    friend class Db;
    explicit Lock(Db& db) : guard_(db.mutex_), db_(&db) {}
    std::unique_lock<std::mutex> guard_;
    Db* db_;
  };

  [[nodiscard]] Lock lock() { return Lock(*this); }

 private:
  std::filesystem::path base_;
  std::mutex mutex_;
  db::Connection conn_;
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
