/*
 * Turns each version text into a list of numbers and lets the leftmost difference decide;
 * malformed pieces become zeros, so callers get no error.
 */
#include "lib/update/version_compare.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

namespace lib::update {

namespace {

std::uint64_t piece_value(std::string_view piece) {
  // from_chars itself refuses a plus sign; only one is dropped, so "++5" still counts 0.
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  if (piece.empty()) return 0;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  // from_chars stops early at a letter; only a piece made wholly of digits is a number.
  if (ec != std::errc() || end != piece.data() + piece.size()) return 0;
  return value;
}

std::vector<std::uint64_t> pieces(std::string_view version) {
  version = version.substr(0, version.find('-'));
  std::vector<std::uint64_t> out;
  for (;;) {
    const std::size_t dot = version.find('.');
    // Without a dot this takes the whole rest, so even an empty text yields one piece, 0.
    out.push_back(piece_value(version.substr(0, dot)));
    if (dot == std::string_view::npos) break;
    version.remove_prefix(dot + 1);
  }
  return out;
}

}  // namespace

bool newer(std::string_view a, std::string_view b) {
  const auto x = pieces(a);
  const auto y = pieces(b);
  for (std::size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
    const std::uint64_t p = i < x.size() ? x[i] : 0;
    const std::uint64_t q = i < y.size() ? y[i] : 0;
    // Later pieces no longer matter: 2.0 against 1.9 stops at 2 > 1.
    if (p != q) return p > q;
  }
  return false;
}

}  // namespace lib::update
