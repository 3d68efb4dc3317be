#include "util/json.hpp"

#include <set>

namespace util::json {

namespace {

// How deep arrays and objects may nest in text we parse. A value is copied, compared and
// written out by recursion, a stack frame a level, so text nested a few ten thousand levels
// deep would end the program; ours never go beyond ten (the company document's deepest).
// Every face parses its requests here, so a deeper request is refused as text that is not a
// request, before any value is built.
constexpr std::size_t max_depth = 512;

// Walks the text once, before any value is built: stops at the first array or object nested
// deeper than `max_depth`, and notes the first key given twice in one object. nlohmann's parser
// keeps the last of two equal keys silently, and its callback form rescans each array it
// grows, which is quadratic in the array's length; a SAX pass beside the plain parse is linear.
class Screen final : public nlohmann::json_sax<Json> {
 public:
  std::optional<std::string> repeated;
  bool too_deep = false;

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override {
    if (!enter()) return false;
    open_.emplace_back();
    return true;
  }
  bool key(string_t& key) override {
    if (!open_.back().insert(key).second && !repeated) repeated = key;
    return true;
  }
  bool end_object() override {
    open_.pop_back();
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override { return enter(); }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  bool enter() {
    if (++depth_ > max_depth) too_deep = true;
    return !too_deep;
  }

  std::size_t depth_ = 0;
  std::vector<std::set<std::string>> open_;
};

}  // namespace

Result<Json> parse(std::string_view text) {
  Screen screen;
  (void)Json::sax_parse(text.begin(), text.end(), &screen);
  if (screen.too_deep) return util::fail("JSON nested deeper than " + std::to_string(max_depth) + " levels");
  Json value;
  try {
    value = Json::parse(text.begin(), text.end());
  } catch (const Json::parse_error& e) {
    // The parser's own text quotes the input, which may be Japanese; the error mapper would
    // then pass it through to the user as if it were a sentence of ours.
    return util::fail("JSON parse error at byte " + std::to_string(e.byte));
  } catch (const Json::exception& e) {
    return util::fail("JSON parse error");
  }
  if (screen.repeated) return util::fail("duplicate field `" + *screen.repeated + "`");
  return value;
}

std::string dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

namespace {

// "outer" then the inner path, with a dot before a key (never before an index).
void nest(std::string& path, std::string outer) {
  if (!path.empty()) {
    if (path.front() != '[') outer += '.';
    outer += path;
  }
  path = std::move(outer);
}

}  // namespace

void Fault::under_key(std::string_view key) { nest(path, std::string(key)); }

// Built by appending: GCC 12 reads `"[" + std::string&&` (an insert at the front) as a copy that
// may overlap itself and warns in optimised builds.
void Fault::under_index(std::size_t index) { nest(path, std::string("[").append(std::to_string(index)).append("]")); }

namespace detail {

std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "boolean `" + dump(value) + "`";
    // Never the text itself: a quoted Japanese value would make the message pass the error
    // mapper as if it were one of our sentences.
    case Json::value_t::string: return "string";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer `" + dump(value) + "`";
    case Json::value_t::number_float: return "floating point `" + dump(value) + "`";
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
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
