/*
 * Turns a stored month into something to look at or keep. Each command checks the month, takes the
 * lock and reads plan, roster and store name into one `Printed`; the page text built from it is
 * the answer itself for the print view and the renderer's input for PNG and PDF, while the
 * workbook is built from the same data without a page. The lock is held to the end of each
 * command, rendering and file writing included.
 */
#include "lib/commands/output.hpp"

#include <sodium.h>

#include <string_view>
#include <utility>
#include <vector>

#include "db/plan.hpp"
#include "db/shift.hpp"
#include "db/store.hpp"
#include "lib/error_mapper.hpp"
#include "lib/guards.hpp"
#include "lib/store_files.hpp"
#include "output/excel.hpp"
#include "output/layout.hpp"
#include "output/render.hpp"
#include "util/files.hpp"

namespace lib::commands {

namespace {

constexpr std::string_view no_roster = "まだシフトを作っていません";
constexpr std::string_view unknown_format = "その形では保存できません";
constexpr float preview_scale = 0.8F;
constexpr float export_scale = 2.0F;

// What every output starts from: the month, its roster and the store's name.
struct Printed {
  db::plan::PlanInput plan;
  std::vector<db::Assignment> rows;
  std::string store_name;
};

Result<Printed> read_printed(db::Connection& conn, std::int32_t year, std::uint32_t month) {
  auto plan = db::plan::build(conn, year, month);
  if (!plan) return util::fail(err(plan.error()));
  auto rows = db::shift::list_assignments(conn, year, month);
  if (!rows) return util::fail(err(rows.error()));
  // A roster made of rests alone still passes, since a rest is a row too; the refusal is for a
  // month with nothing written.
  if (rows->empty()) return util::fail(std::string(no_roster));
  auto store = db::conditions::get_store(conn);
  if (!store) return util::fail(err(store.error()));
  return Printed{.plan = std::move(*plan), .rows = std::move(*rows), .store_name = std::move(store->name)};
}

std::string page(const Printed& m, bool natural_height) {
  return output::layout::build(m.plan, m.rows, m.store_name, natural_height);
}

// The renderer draws only with the fonts shipped beside the program.
output::render::Renderer renderer(const lib::Services& services) {
  // With no resource directory known, the renderer is given an empty path.
  return output::render::Renderer::in(services.resource_dir().value_or(std::filesystem::path()));
}

std::string base64(std::string_view bytes) {
  // libsodium's length includes the terminating NUL, and the encoder needs that room: 3 bytes ask
  // for 5 characters, of which 4 remain after the cut below. Empty input asks for 1 and ends as an
  // empty text.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

}  // namespace

Result<std::string> shift_svg(Db& db, std::int32_t year, std::uint32_t month) {
  if (auto ok = month_guard(year, month); !ok) return util::fail(std::move(ok.error()));
  auto lock = db.lock();
  auto m = read_printed(lock.conn(), year, month);
  if (!m) return util::fail(std::move(m.error()));
  return page(*m, false);
}

Result<std::string> preview_shift(Db& db, lib::Services& services, std::int32_t year, std::uint32_t month) {
  if (auto ok = month_guard(year, month); !ok) return util::fail(std::move(ok.error()));
  auto lock = db.lock();
  auto m = read_printed(lock.conn(), year, month);
  if (!m) return util::fail(std::move(m.error()));
  auto png = output::render::to_png(renderer(services), page(*m, false), preview_scale);
  if (!png) return util::fail(err(png.error()));
  return "data:image/png;base64," + base64(*png);
}

Result<std::uint64_t> export_shift(Db& db, lib::Services& services, std::int32_t year, std::uint32_t month, const std::string& kind,
                                   const std::string& path) {
  if (auto ok = month_guard(year, month); !ok) return util::fail(std::move(ok.error()));
  auto lock = db.lock();
  // A roster written over a store's database would destroy it.
  if (is_store_file(lock.conn(), lock.base(), path)) return util::fail(std::string(SAVE_HERE));
  auto m = read_printed(lock.conn(), year, month);
  if (!m) return util::fail(std::move(m.error()));

  // Starts as the refusal and is overwritten for a known kind. The comparison is exact, so a text
  // such as "PNG" in capitals keeps the refusal and nothing is written.
  Result<std::string> bytes = util::fail(std::string(unknown_format));
  if (kind == "excel") {
    bytes = output::excel::build_with(m->plan, m->rows, m->store_name);
  } else if (kind == "png") {
    bytes = output::render::to_png(renderer(services), page(*m, true), export_scale);
  } else if (kind == "pdf") {
    bytes = output::render::to_pdf(renderer(services), page(*m, false));
  }
  // The renderer's sentences pass the mapper as they are; the workbook writer describes its
  // refusals in its own English words, which the user must not be shown.
  if (!bytes) return util::fail(err(bytes.error()));

  // Reached only with the complete bytes in hand, so a failed render does not touch `path`.
  if (auto written = util::write_file_atomically(path, *bytes); !written) return util::fail(io_err(written.error()));
  return static_cast<std::uint64_t>(bytes->size());
}

}  // namespace lib::commands
