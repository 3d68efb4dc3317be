#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/schema.hpp"
#include "db/sqlite.hpp"

namespace test_support {

// A store database of an earlier schema version, made the way an old program made it: by
// running steps 1..version. Version 0 has an empty `schema_version` table.
inline void make_store_at_version(db::Connection& conn, std::int64_t version) {
  ASSERT_TRUE(conn.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL);").has_value());
  const auto batches = db::step_batches();
  for (std::int64_t v = 1; v <= version; ++v) {
    auto r = db::step(conn, v, batches[static_cast<std::size_t>(v - 1)]);
    ASSERT_TRUE(r.has_value()) << "step " << v << ": " << r.error();
  }
}

inline void make_store_file_at_version(const std::filesystem::path& path, std::int64_t version) {
  std::filesystem::create_directories(path.parent_path());
  auto conn = db::Connection::open(path);
  ASSERT_TRUE(conn.has_value()) << conn.error();
  make_store_at_version(*conn, version);
}

inline std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Every entry below a folder (relative path) with its bytes, "<folder>" for folders: shows
// that an operation left the disk exactly as it was.
inline std::map<std::string, std::string> snapshot(const std::filesystem::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string rel = std::filesystem::relative(entry.path(), folder).string();
    out[rel] = entry.is_regular_file() ? read_bytes(entry.path()) : "<folder>";
  }
  return out;
}

// Every row of a query, one "a|b|c" text per row with NULL as "-", so that two states of a table
// compare in one expectation.
inline std::vector<std::string> query_rows(db::Connection& conn, const char* sql) {
  std::vector<std::string> out;
  auto stmt = conn.query(sql);
  EXPECT_TRUE(stmt.has_value()) << stmt.error();
  if (!stmt) return out;
  while (stmt->step().value_or(false)) {
    std::string line;
    for (int c = 0; c < stmt->column_count(); ++c) {
      if (c > 0) line += '|';
      line += stmt->is_null(c) ? "-" : stmt->text(c);
    }
    out.push_back(line);
  }
  return out;
}

// A fresh in-memory store at the current version, seed rows included.
inline db::Connection memory_store() {
  auto conn = db::Connection::open_memory();
  if (!conn) {
    ADD_FAILURE() << conn.error();
    std::abort();
  }
  auto migrated = db::migrate(*conn);
  EXPECT_TRUE(migrated.has_value()) << migrated.error();
  return std::move(*conn);
}

inline std::int64_t version_of(db::Connection& conn) {
  auto v = conn.one<std::int64_t>("SELECT COALESCE(MAX(version), 0) FROM schema_version");
  EXPECT_TRUE(v.has_value());
  return v.value_or(-1);
}

}  // namespace test_support
