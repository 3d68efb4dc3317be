#pragma once

// A thin RAII layer over the SQLite C API. Every failure carries SQLite's own English message
// (sqlite3_errmsg), which the error mapper reads; every value from outside is a bound parameter.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "util/result.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace db {

// The text of a single-row query that found no row; the error mapper keys on it.
inline constexpr std::string_view no_rows = "Query returned no rows";

enum class Access {
  read_write_create,  // the usual store database: made when missing
  read_write,         // an existing file only
  read_only,          // files we only look at (version peek, backup check)
};

// How long a connection waits for another process's brief write before reporting "busy".
inline constexpr int busy_timeout_ms = 5000;

class Statement;

// One open database. Move-only; closes on destruction.
class Connection {
 public:
  // Opens a file. The path is made absolute first, so a name that happens to start with
  // "file:" is never read as a URI. Foreign keys are switched on.
  [[nodiscard]] static Result<Connection> open(const std::filesystem::path& path,
                                               Access access = Access::read_write_create);
  // A private in-memory database, with foreign keys on like every file connection.
  [[nodiscard]] static Result<Connection> open_memory();
  // The file's bytes as a private in-memory database: SQLite never opens the file itself, so
  // nothing beside it is created, replayed or deleted. A write-ahead-log header is turned into a
  // rollback one, which an in-memory database needs and which changes nothing of the content.
  // A file larger than `max_bytes` is refused before anything is read. Read-only unless `access`
  // says otherwise; then changes stay in memory and never reach the file.
  [[nodiscard]] static Result<Connection> open_image(const std::filesystem::path& path, std::uint64_t max_bytes,
                                                     Access access = Access::read_only);

  // From here on every statement that would change the main database is refused before it runs,
  // its error being `reason` (a text the error mapper turns into the sentence the user sees):
  // for a store that can be shown but not saved to, so that no change is ever answered as done
  // and then lost. Reading goes on, and so does copying out (VACUUM INTO).
  void refuse_writes(std::string reason);

  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // SQLite's quick structural check of the main database: true when it finds nothing wrong,
  // false when it reports damage or finds no database at all (a file of other bytes). Other
  // failures (busy, unreadable) are errors: they say nothing about the file's state.
  [[nodiscard]] Result<bool> quick_check();

  // Runs a batch of statements without parameters (schema steps, pragmas).
  [[nodiscard]] Result<void> exec(std::string_view sql);
  [[nodiscard]] Result<Statement> prepare(std::string_view sql);

  // Prepares, binds the arguments to ?1, ?2, … and runs the statement to its end.
  template <class... Args>
  [[nodiscard]] Result<void> run(std::string_view sql, const Args&... args);

  // Prepares and binds; the caller steps through the rows.
  template <class... Args>
  [[nodiscard]] Result<Statement> query(std::string_view sql, const Args&... args);

  // The first column of the first row; fails with "Query returned no rows" when there is none.
  template <class T, class... Args>
  [[nodiscard]] Result<T> one(std::string_view sql, const Args&... args);

  // Like one(), but no row gives an empty optional instead of an error.
  template <class T, class... Args>
  [[nodiscard]] Result<std::optional<T>> maybe_one(std::string_view sql, const Args&... args);

  std::int64_t last_insert_rowid() const;
  // Rows changed by the last INSERT, UPDATE or DELETE.
  std::int64_t changes() const;
  std::string errmsg() const;
  // Whether a transaction is open (SQLite is out of autocommit mode).
  bool in_transaction() const;
  // The main database's file path; empty for an in-memory database.
  std::string filename() const;
  sqlite3* handle() const { return db_; }

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  // SQLite's message for a failure of this connection, or the refusal of a write.
  std::string failure(int rc) const;

  sqlite3* db_ = nullptr;
  // Where it lies does not move with the connection: SQLite's authorizer is not told of a move.
  std::unique_ptr<std::string> refusal_;
};

// A prepared statement. Binding errors are remembered and reported by the next step, so a
// chain of binds needs no check of its own.
class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Parameters are numbered from 1, as in "?1".
  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
  Statement& bind(int index, unsigned value) { return bind(index, static_cast<std::int64_t>(value)); }
  Statement& bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value ? 1 : 0)); }
  Statement& bind(int index, double value);
  Statement& bind(int index, std::string_view value);
  Statement& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
  Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
  Statement& bind(int index, std::nullopt_t);
  template <class T>
  Statement& bind(int index, const std::optional<T>& value) {
    return value ? bind(index, *value) : bind(index, std::nullopt);
  }
  // Raw bytes, kept byte for byte (a BLOB).
  Statement& bind_blob(int index, std::string_view bytes);

  template <class... Args>
  Statement& bind_all(const Args&... args) {
    int index = 0;
    (bind(++index, args), ...);
    return *this;
  }

  // Advances to the next row: true when a row is there, false when the statement is done.
  [[nodiscard]] Result<bool> step();
  // Steps until done, ignoring rows.
  [[nodiscard]] Result<void> run();

  // Calls `on_row(*this)` for every row; `on_row` returns nothing, or a Result<void> whose
  // error ends the walk. A failing step ends it with SQLite's error.
  template <class F>
  [[nodiscard]] Result<void> each(F&& on_row) {
    for (;;) {
      auto row = step();
      if (!row) return util::fail(std::move(row.error()));
      if (!*row) return {};
      if constexpr (std::is_void_v<std::invoke_result_t<F&, Statement&>>) {
        on_row(*this);
      } else if (auto r = on_row(*this); !r) {
        return r;
      }
    }
  }
  // Makes the statement ready to run again; bindings stay.
  void reset();

  // The storage class of a value of the current row, as SQLite keeps it.
  enum class Kind { null, integer, real, text, blob };

  int column_count() const;
  Kind kind(int column) const;
  bool is_null(int column) const;
  std::int64_t int64(int column) const;
  double real(int column) const;
  std::string text(int column) const;
  std::string column_name(int column) const;

  // Typed reading: int64_t, int, bool, double, std::string, or std::optional of one of them
  // (NULL gives an empty optional).
  template <class T>
  T get(int column) const {
    if constexpr (is_optional<T>::value) {
      if (is_null(column)) return std::nullopt;
      return get<typename T::value_type>(column);
    } else if constexpr (std::is_same_v<T, bool>) {
      return int64(column) != 0;
    } else if constexpr (std::is_integral_v<T>) {
      return static_cast<T>(int64(column));
    } else if constexpr (std::is_floating_point_v<T>) {
      return static_cast<T>(real(column));
    } else {
      static_assert(std::is_same_v<T, std::string>, "unsupported column type");
      return text(column);
    }
  }

 private:
  template <class T>
  struct is_optional : std::false_type {};
  template <class T>
  struct is_optional<std::optional<T>> : std::true_type {};

  friend class Connection;
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  void note_bind(int rc);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  std::optional<std::string> bind_error_;
};

// BEGIN … COMMIT. Rolls back when it leaves scope uncommitted; the rollback's own error is
// ignored there, since the error that caused the early exit is the one worth reporting.
class Transaction {
 public:
  [[nodiscard]] static Result<Transaction> begin(Connection& conn);
  // Takes the write lock at once (waiting for another writer as any write does), so that what
  // the transaction reads cannot change before it writes: a read-then-write that loses a race
  // sees the newer data instead of failing as busy when it comes to write.
  [[nodiscard]] static Result<Transaction> begin_immediate(Connection& conn);

  Transaction(Transaction&& other) noexcept;
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

  // A failed COMMIT leaves the transaction open; the destructor then rolls it back.
  [[nodiscard]] Result<void> commit();

 private:
  explicit Transaction(Connection& conn) : conn_(&conn) {}
  Connection* conn_ = nullptr;
};

template <class... Args>
Result<Statement> Connection::query(std::string_view sql, const Args&... args) {
  auto stmt = prepare(sql);
  if (stmt) stmt->bind_all(args...);
  return stmt;
}

template <class... Args>
Result<void> Connection::run(std::string_view sql, const Args&... args) {
  auto stmt = query(sql, args...);
  if (!stmt) return util::fail(std::move(stmt.error()));
  return stmt->run();
}

template <class T, class... Args>
Result<std::optional<T>> Connection::maybe_one(std::string_view sql, const Args&... args) {
  auto stmt = query(sql, args...);
  if (!stmt) return util::fail(std::move(stmt.error()));
  auto row = stmt->step();
  if (!row) return util::fail(std::move(row.error()));
  if (!*row) return std::optional<T>{};
  return std::optional<T>{stmt->template get<T>(0)};
}

template <class T, class... Args>
Result<T> Connection::one(std::string_view sql, const Args&... args) {
  auto value = maybe_one<T>(sql, args...);
  if (!value) return util::fail(std::move(value.error()));
  if (!*value) return util::fail(std::string(no_rows));
  return std::move(**value);
}

}  // namespace db
