/*
 * Wraps SQLite handles in owning, movable types and turns its result codes into `Result` errors
 * carrying a message. A `Connection` is opened from a file, as an empty memory database or from a
 * file's image, and each way ends with the same busy timeout and foreign key setting. It prepares
 * `Statement` objects, which are bound, stepped, read by column and reset for another run. A
 * `Transaction` rolls back on destruction unless its commit succeeded. Error texts belong to the
 * handle's latest call, so they are copied before any cleanup call can replace them.
 */
#include "db/sqlite.hpp"

#include <sqlite3.h>

#include <fstream>
#include <system_error>

#include "util/os_error.hpp"

namespace db {

namespace {

std::string message_of(sqlite3* db, int rc) {
  // Without a handle (out of memory while opening) SQLite can still name the code.
  if (db == nullptr) return sqlite3_errstr(rc);
  return sqlite3_errmsg(db);
}

Result<Connection> configured(Result<Connection> conn) {
  if (!conn) return conn;
  sqlite3_busy_timeout(conn->handle(), busy_timeout_ms);
  if (auto fk = conn->exec("PRAGMA foreign_keys = ON;"); !fk) return util::fail(std::move(fk.error()));
  return conn;
}

}  // namespace

Result<Connection> Connection::open(const std::filesystem::path& path, Access access) {
  std::error_code ec;
  // Made absolute, a relative name such as ":memory:" becomes an ordinary file path and loses its
  // special meaning to SQLite.
  auto absolute = std::filesystem::absolute(path, ec);
  if (ec) absolute = path;
  // NOMUTEX leaves out SQLite's lock per connection, so two threads must not use one connection at
  // the same time.
  int flags = SQLITE_OPEN_NOMUTEX;
  switch (access) {
    case Access::read_write_create: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    case Access::read_write: flags |= SQLITE_OPEN_READWRITE; break;
    case Access::read_only: flags |= SQLITE_OPEN_READONLY; break;
  }
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(absolute.c_str(), &raw, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = message_of(raw, rc);
    // SQLite usually hands back a handle even when opening fails, and it must still be closed;
    // closing null does nothing.
    sqlite3_close_v2(raw);
    return util::fail(std::move(message));
  }
  // Constraint failures and the like now carry a detail in the higher bits, for example 787 for a
  // foreign key. Code comparing with a primary code masks with 0xff first: 787 & 0xff is 19,
  // SQLITE_CONSTRAINT.
  sqlite3_extended_result_codes(raw, 1);
  return configured(Connection(raw));
}

Result<Connection> Connection::open_memory() {
  sqlite3* raw = nullptr;
  // The name alone makes it a memory database. SQLITE_OPEN_MEMORY would make every database
  // attached to it one as well, and so a copy written with VACUUM INTO would vanish unwritten
  // while the statement answered success.
  const int rc = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = message_of(raw, rc);
    sqlite3_close_v2(raw);
    return util::fail(std::move(message));
  }
  return configured(Connection(raw));
}

Result<Connection> Connection::open_image(const std::filesystem::path& path, std::uint64_t max_bytes, Access access) {
  // The first 100 bytes of a database file are its header; bytes 18 and 19 (write and read
  // format) are 2 for a file in write-ahead-log mode.
  constexpr std::uint64_t header_size = 100;
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return util::fail(util::os_error_text(ec));
  // Rejecting short files here also ensures that bytes 18 and 19 exist when they are changed
  // below.
  if (size < header_size) return util::fail(sqlite3_errstr(SQLITE_NOTADB));
  if (size > max_bytes) return util::fail(sqlite3_errstr(SQLITE_TOOBIG));
  auto conn = open_memory();
  if (!conn) return conn;
  // Must come from SQLite's allocator, because the deserialized database frees the buffer with it
  // and, when resizeable, also grows it.
  auto* bytes = static_cast<unsigned char*>(sqlite3_malloc64(size));
  if (bytes == nullptr) return util::fail(sqlite3_errstr(SQLITE_NOMEM));
  std::ifstream in(path, std::ios::binary);
  // A short read counts as failure too. The buffer is still ours at this point and has to be freed
  // by hand.
  if (!in.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(size))) {
    sqlite3_free(bytes);
    return util::fail(sqlite3_errstr(SQLITE_IOERR));
  }
  // A memory database can't use write-ahead logging, so a 2 would make the image unusable. Setting
  // 1 marks the rollback journal format in the buffer; the file on disk keeps its bytes.
  if (bytes[18] == 2) bytes[18] = 1;
  if (bytes[19] == 2) bytes[19] = 1;
  const auto length = static_cast<sqlite3_int64>(size);
  // SQLite owns the buffer from here on, also when it refuses it.
  const unsigned flags = SQLITE_DESERIALIZE_FREEONCLOSE |
                         (access == Access::read_only ? SQLITE_DESERIALIZE_READONLY : SQLITE_DESERIALIZE_RESIZEABLE);
  const int rc = sqlite3_deserialize(conn->handle(), "main", bytes, length, length, flags);
  if (rc != SQLITE_OK) return util::fail(conn->errmsg());
  return conn;
}

// The source is left with a null handle, so its destructor closes nothing.
Connection::Connection(Connection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), refusal_(std::move(other.refusal_)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    if (db_ != nullptr) sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
    refusal_ = std::move(other.refusal_);
  }
  return *this;
}

namespace {

// Denies what would change the main database; what is written into an attached copy (VACUUM
// INTO) is the copy's business.
int refuse_changes(void*, int action, const char*, const char*, const char* database, const char*) {
  switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_TEMP_VIEW:
    case SQLITE_ALTER_TABLE:
    case SQLITE_REINDEX:
    case SQLITE_ANALYZE:
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_VTABLE:
      // The database name is null for actions that pass it in another argument, as ALTER TABLE
      // does, so null is refused like "main". Any other name is an attached database and is let
      // through.
      return database == nullptr || std::string_view(database) == "main" || std::string_view(database) == "temp"
                 ? SQLITE_DENY
                 : SQLITE_OK;
    default:
      // Reading, attaching and transaction control end up here and stay allowed.
      return SQLITE_OK;
  }
}

}  // namespace

void Connection::refuse_writes(std::string reason) {
  // The reason is stored for `failure` to show in place of SQLite's own text. The callback gets no
  // context pointer, so moving the connection can't leave it pointing at the old object.
  refusal_ = std::make_unique<std::string>(std::move(reason));
  sqlite3_set_authorizer(db_, refuse_changes, nullptr);
}

std::string Connection::failure(int rc) const {
  // SQLite asks the authorizer while compiling a statement, so a refusal normally surfaces in
  // `prepare` or `exec`.
  if (refusal_ && (rc & 0xff) == SQLITE_AUTH) return *refusal_;
  return message_of(db_, rc);
}

Connection::~Connection() {
  // close_v2 defers the close until stray statements are finalised instead of failing.
  if (db_ != nullptr) sqlite3_close_v2(db_);
}

Result<void> Connection::exec(std::string_view sql) {
  // `sqlite3_exec` needs a terminating NUL, which a string_view doesn't promise. Statements run
  // one after another up to the first failure; the earlier ones stay in effect unless a
  // transaction surrounds them.
  std::string text(sql);
  char* message = nullptr;
  const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    const bool refused = refusal_ && (rc & 0xff) == SQLITE_AUTH;
    // The message is SQLite's allocation, so it is copied before being freed; freeing null does
    // nothing.
    std::string out = message != nullptr && !refused ? std::string(message) : failure(rc);
    sqlite3_free(message);
    return util::fail(std::move(out));
  }
  return {};
}

Result<bool> Connection::quick_check() {
  // These codes mean the content itself is bad, which answers the check with false. Others, such
  // as a locked database, say nothing about the content and are returned as errors.
  const auto damage = [this](int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
  };
  sqlite3_stmt* stmt = nullptr;
  // Uses the raw calls because `Statement` passes on only a message, while the result code is
  // needed here to tell damage from other failures.
  int rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    if (damage(rc)) return false;
    return util::fail(message_of(db_, rc));
  }
  // One row "ok" when all is well; otherwise one row per problem found.
  bool sound = true;
  int rows = 0;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const auto* text = sqlite3_column_text(stmt, 0);
    if (++rows > 1 || text == nullptr || std::string_view(reinterpret_cast<const char*>(text)) != "ok") sound = false;
  }
  // Taken before finalising, which may replace the handle's error text.
  const std::string message = rc == SQLITE_DONE ? std::string() : message_of(db_, rc);
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) {
    if (damage(rc)) return false;
    return util::fail(message);
  }
  // Requires exactly one row, so a check that returned none doesn't pass either.
  return sound && rows == 1;
}

Result<Statement> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  // The length is passed along, so the text needs no terminating NUL. Just the first statement is
  // compiled and whatever follows it is ignored; batches belong in `exec`.
  const int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), 0, &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return util::fail(failure(rc));
  }
  // Blank text or a lone comment compiles successfully to no statement at all.
  if (stmt == nullptr) return util::fail("empty statement");
  return Statement(db_, stmt);
}

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }

std::int64_t Connection::changes() const { return sqlite3_changes64(db_); }

std::string Connection::errmsg() const { return sqlite3_errmsg(db_); }

// SQLite switches autocommit off for the length of an explicit transaction.
bool Connection::in_transaction() const { return sqlite3_get_autocommit(db_) == 0; }

std::string Connection::filename() const {
  const char* name = sqlite3_db_filename(db_, "main");
  return name != nullptr ? name : "";
}

// The statement keeps the raw handle and not the `Connection`, so it stays usable when that object
// is moved.
Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)), bind_error_(std::move(other.bind_error_)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    db_ = other.db_;
    stmt_ = std::exchange(other.stmt_, nullptr);
    bind_error_ = std::move(other.bind_error_);
  }
  return *this;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

void Statement::note_bind(int rc) {
  // Keeps the first failure, so calls can be chained without checks and `step` reports it. Neither
  // `reset` nor a later good bind clears it.
  if (rc != SQLITE_OK && !bind_error_) bind_error_ = message_of(db_, rc);
}

Statement& Statement::bind(int index, std::int64_t value) {
  note_bind(sqlite3_bind_int64(stmt_, index, value));
  return *this;
}

Statement& Statement::bind(int index, double value) {
  note_bind(sqlite3_bind_double(stmt_, index, value));
  return *this;
}

Statement& Statement::bind(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's text may go away before the
  // statement runs.
  note_bind(sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}

Statement& Statement::bind(int index, std::nullopt_t) {
  note_bind(sqlite3_bind_null(stmt_, index));
  return *this;
}

Statement& Statement::bind_blob(int index, std::string_view bytes) {
  note_bind(sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
  return *this;
}

Result<bool> Statement::step() {
  // A failed bind stops the statement before it runs, so it can't write NULL where a value was
  // meant.
  if (bind_error_) return util::fail(*bind_error_);
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  std::string message = message_of(db_, rc);
  // Leave the statement reusable; reset repeats the step's error code, which we already have.
  sqlite3_reset(stmt_);
  return util::fail(std::move(message));
}

// Steps to the end and discards any rows, since a statement that returns rows isn't finished after
// its first step.
Result<void> Statement::run() {
  for (;;) {
    auto row = step();
    if (!row) return util::fail(std::move(row.error()));
    if (!*row) return {};
  }
}

// Bound values survive a reset; a parameter not bound again keeps its previous value.
void Statement::reset() { sqlite3_reset(stmt_); }

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

Statement::Kind Statement::kind(int column) const {
  switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER: return Kind::integer;
    case SQLITE_FLOAT: return Kind::real;
    case SQLITE_TEXT: return Kind::text;
    case SQLITE_BLOB: return Kind::blob;
    default: return Kind::null;
  }
}

bool Statement::is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

std::int64_t Statement::int64(int column) const { return sqlite3_column_int64(stmt_, column); }

double Statement::real(int column) const { return sqlite3_column_double(stmt_, column); }

std::string Statement::text(int column) const {
  // The text call comes first because it may convert the value to UTF-8, and the byte count must
  // be that of the converted form. Using the count keeps embedded NUL characters; SQL NULL becomes
  // an empty string, so `is_null` is needed to tell them apart.
  const auto* data = sqlite3_column_text(stmt_, column);
  const int size = sqlite3_column_bytes(stmt_, column);
  if (data == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size));
}

std::string Statement::column_name(int column) const {
  const char* name = sqlite3_column_name(stmt_, column);
  return name != nullptr ? name : "";
}

Result<Transaction> Transaction::begin(Connection& conn) {
  // A plain BEGIN takes no lock until the first read or write, so a busy database shows up later.
  // It fails when a transaction is already open, as SQLite doesn't nest them.
  if (auto r = conn.exec("BEGIN"); !r) return util::fail(std::move(r.error()));
  return Transaction(conn);
}

Result<Transaction> Transaction::begin_immediate(Connection& conn) {
  // Takes the write lock at once, so waiting for another writer, or giving up on it, happens here
  // and not midway through the work.
  if (auto r = conn.exec("BEGIN IMMEDIATE"); !r) return util::fail(std::move(r.error()));
  return Transaction(conn);
}

// Clearing the source leaves a single object to roll back. It points at the `Connection`, which
// must stay in place until the transaction ends.
Transaction::Transaction(Transaction&& other) noexcept : conn_(std::exchange(other.conn_, nullptr)) {}

Transaction::~Transaction() {
  // A destructor has no way to report an error, so the rollback's result is dropped.
  if (conn_ != nullptr) (void)conn_->exec("ROLLBACK");
}

Result<void> Transaction::commit() {
  if (conn_ == nullptr) return util::fail("transaction already finished");
  auto r = conn_->exec("COMMIT");
  // Let go only on success: after a failed COMMIT, for instance on a busy database, the caller may
  // try again, and otherwise the destructor rolls back.
  if (r) conn_ = nullptr;
  return r;
}

}  // namespace db
