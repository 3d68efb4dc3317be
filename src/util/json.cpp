#include "util/json.hpp"

#include <set>

namespace util::json {

Result<Json> parse(std::string_view text) {
  // One set of seen keys per open object; a repeated key is remembered and reported after
  // the parse, since the callback cannot stop the parser with a message of its own.
  std::vector<std::set<std::string>> open_objects;
  std::optional<std::string> repeated;
  auto callback = [&](int /*depth*/, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
        open_objects.emplace_back();
        break;
      case Json::parse_event_t::object_end:
        if (!open_objects.empty()) open_objects.pop_back();
        break;
      case Json::parse_event_t::key:
        if (!open_objects.empty() && parsed.is_string()) {
          const auto& key = parsed.get_ref<const std::string&>();
          if (!open_objects.back().insert(key).second && !repeated) repeated = key;
        }
        break;
      default:
        break;
    }
    return true;
  };
  Json value;
  try {
    value = Json::parse(text.begin(), text.end(), callback, /*allow_exceptions=*/true, /*ignore_comments=*/false);
  } catch (const Json::exception& e) {
    return util::fail(e.what());
  }
  if (repeated) return util::fail("duplicate field `" + *repeated + "`");
  return value;
}

std::string dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

namespace detail {

std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "boolean `" + dump(value) + "`";
    case Json::value_t::string: return "string " + dump(value);
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer `" + dump(value) + "`";
    case Json::value_t::number_float: return "floating point `" + dump(value) + "`";
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

void prefix_key(Fault& fault, std::string_view key) {
  std::string path(key);
  if (!fault.path.empty()) {
    if (fault.path.front() != '[') path += '.';
    path += fault.path;
  }
  fault.path = std::move(path);
}

void prefix_index(Fault& fault, std::size_t index) {
  std::string path = "[" + std::to_string(index) + "]";
  if (!fault.path.empty()) {
    if (fault.path.front() != '[') path += '.';
    path += fault.path;
  }
  fault.path = std::move(path);
}

std::optional<Fault> read_integer(const Json& value, std::int64_t min, std::uint64_t max, const char* expected,
                                  std::int64_t& signed_out, std::uint64_t& unsigned_out) {
  // Only JSON integers: 1.0, 1e3 and "9" are refused, since a roster field never holds a fraction.
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u > max) return Fault{"invalid value: integer `" + std::to_string(u) + "`, expected " + expected, {}};
    unsigned_out = u;
    signed_out = static_cast<std::int64_t>(u);
    return std::nullopt;
  }
  if (value.is_number_integer()) {
    const auto s = value.get<std::int64_t>();
    if (s < min || (s > 0 && static_cast<std::uint64_t>(s) > max)) {
      return Fault{"invalid value: integer `" + std::to_string(s) + "`, expected " + expected, {}};
    }
    signed_out = s;
    unsigned_out = static_cast<std::uint64_t>(s);
    return std::nullopt;
  }
  return Fault{"invalid type: " + describe(value) + ", expected " + expected, {}};
}

}  // namespace detail

}  // namespace util::json
