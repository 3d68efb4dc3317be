#include "lib/commands/company_output.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "company/model/storage.hpp"
#include "company/records/jinjer.hpp"
#include "company/records/print.hpp"
#include "lib/error_mapper.hpp"
#include "lib/store_files.hpp"
#include "output/render.hpp"
#include "util/files.hpp"

namespace lib::commands {

namespace fs = std::filesystem;

namespace {

// The stored company document; company mode off is the user's to mend.
Result<company::Company> load_company(db::Connection& conn) {
  auto doc = company::storage::load(conn);
  if (!doc) return util::fail(err(doc.error()));
  if (!*doc) return util::fail(std::string(company_off));
  return std::move(**doc);
}

Result<std::vector<std::string>> print_pages(Db::Lock& lock, std::int32_t year, std::uint32_t month,
                                             const std::string& kind, const std::vector<std::int64_t>& store_ids,
                                             std::optional<std::int64_t> person_id) {
  auto doc = load_company(lock.conn());
  if (!doc) return util::fail(std::move(doc.error()));
  auto pages = company::print::pages(*doc, year, month, kind, store_ids, person_id);
  if (!pages) return util::fail(err(pages.error()));
  return pages;
}

// Whether the output would land on the template itself: the same text, or another spelling
// of the same existing file (a relative path, "..", a link).
bool same_file(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::error_code ec;
  return fs::equivalent(a, b, ec) && !ec;
}

bool ends_in_csv(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  for (char& c : tail) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return tail == ".csv";
}

// The whole file; a failure is the system's, mapped for the user.
// The file's bytes, or none when it holds more than `limit`: the size is asked first, and the
// reading stops past the limit all the same, for a file that grows while it is read.
Result<std::optional<std::string>> read_at_most(const fs::path& path, std::uint64_t limit) {
  struct Close {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::error_code ec;
  if (const auto size = fs::file_size(path, ec); !ec && size > limit) return std::optional<std::string>();
  errno = 0;
  std::unique_ptr<std::FILE, Close> file(std::fopen(path.c_str(), "rb"));
  if (!file) return util::fail(io_err(std::error_code(errno != 0 ? errno : EIO, std::generic_category())));
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
    bytes.append(buffer, got);
    if (bytes.size() > limit) return std::optional<std::string>();
    if (got < sizeof buffer) break;
  }
  if (std::ferror(file.get())) return util::fail(io_err(std::error_code(errno != 0 ? errno : EIO, std::generic_category())));
  return std::optional<std::string>(std::move(bytes));
}

}  // namespace

Result<std::vector<std::string>> company_print(Db& db, std::int32_t year, std::uint32_t month, const std::string& kind,
                                               const std::vector<std::int64_t>& store_ids,
                                               std::optional<std::int64_t> person_id) {
  auto lock = db.lock();
  return print_pages(lock, year, month, kind, store_ids, person_id);
}

Result<void> company_export(Db& db, lib::Services& services, std::int32_t year, std::uint32_t month,
                            const std::string& kind, const std::vector<std::int64_t>& store_ids,
                            std::optional<std::int64_t> person_id, const std::string& path) {
  std::vector<std::string> pages;
  {
    auto lock = db.lock();
    // A PDF written over a store's database would destroy it.
    if (is_store_file(lock.conn(), lock.base(), path)) return util::fail(std::string(SAVE_HERE));
    auto made = print_pages(lock, year, month, kind, store_ids, person_id);
    if (!made) return util::fail(std::move(made.error()));
    pages = std::move(*made);
  }
  const auto renderer = output::render::Renderer::in(services.resource_dir().value_or(fs::path()));
  auto pdf = output::render::pages_to_pdf(renderer, pages);
  if (!pdf) return util::fail(err(pdf.error()));
  if (auto written = util::write_file_atomically(path, *pdf); !written) return util::fail(io_err(written.error()));
  return {};
}

Result<void> company_jinjer_csv(Db& db, std::int32_t year, std::uint32_t month, std::int64_t store_id,
                                const std::string& template_path, const std::string& path) {
  if (same_file(path, template_path) || !ends_in_csv(path)) return util::fail(std::string(jinjer_same_file));
  // The lock is held to the end, so that the document cannot change between reading and writing.
  auto lock = db.lock();
  if (is_store_file(lock.conn(), lock.base(), path)) return util::fail(std::string(SAVE_HERE));
  auto doc = load_company(lock.conn());
  if (!doc) return util::fail(std::move(doc.error()));
  std::error_code ec;
  if (template_path.empty() || util::holds_nul(template_path) || !fs::is_regular_file(template_path, ec)) {
    return util::fail(std::string(jinjer_no_template));
  }
  auto bytes = read_at_most(template_path, jinjer_template_max_bytes);
  if (!bytes) return util::fail(std::move(bytes.error()));
  if (!*bytes) return util::fail(std::string(jinjer_template_too_large));
  auto filled = company::jinjer::fill(*doc, year, month, store_id, **bytes);
  if (!filled) return util::fail(err(filled.error()));
  if (auto written = util::write_file_atomically(path, *filled); !written) return util::fail(io_err(written.error()));
  return {};
}

}  // namespace lib::commands
