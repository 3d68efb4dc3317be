#pragma once

// The shared state that every command reaches the data through, published once by start-up.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "db/sqlite.hpp"

namespace lib {

// The base data folder and the current store's connection behind the one application lock.
// The connection is replaced (store switch, restore) only while the lock is held.
class Db {
 public:
  Db(std::filesystem::path base, db::Connection conn) : base_(std::move(base)), conn_(std::move(conn)) {}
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
};

// The base data folder on its own, for commands that need the folder but not the database.
struct DataRoot {
  std::filesystem::path base;
};

// How start-up went: "broken", "readonly", "too_new", "store_unavailable", or none; and a
// sentence to show beside whatever page comes first, or none.
struct Startup {
  std::optional<std::string> trouble;
  std::optional<std::string> notice;
};

}  // namespace lib
