#pragma once

// The JSON record layer. A record is a plain struct plus one descriptor, found by
// argument-dependent lookup next to the record:
//
//   inline constexpr auto json_fields(std::type_identity<TimeRange>) {
//     return std::tuple{util::json::field("startMin", &TimeRange::start_min),
//                       util::json::field("endMin", &TimeRange::end_min)};
//   }
//
// The descriptor drives both directions, so the wire order is the field order and no record
// has a hand-written parser. A field of type std::optional<X> may be missing or null; every
// other field is required (or, declared with field_or_empty, empty when missing). Records are read from an object (unknown keys ignored) or from an
// array of their values in field order; integers must be JSON integers within the field's range.

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.hpp"

namespace util::json {

using Json = nlohmann::ordered_json;

template <class Record, class Member>
struct Field {
  std::string_view key;
  Member Record::*member;
  bool empty_when_missing = false;
};

template <class Record, class Member>
constexpr Field<Record, Member> field(std::string_view key, Member Record::*member) {
  return {key, member};
}

// A field of a document that older writers left out: a missing key reads as the member's
// empty value (an empty list, false, 0). Null is still refused, and the array form still
// needs every value.
template <class Record, class Member>
constexpr Field<Record, Member> field_or_empty(std::string_view key, Member Record::*member) {
  return {key, member, true};
}

// Parses JSON text strictly: a key given twice in one object is refused (nlohmann's parser
// would keep the last one silently), as is trailing text.
[[nodiscard]] Result<Json> parse(std::string_view text);

// Serialises compactly; invalid UTF-8 (text read from a damaged database) is replaced, not thrown.
std::string dump(const Json& value);

// Where a reading failed, built from the innermost value outwards.
struct Fault {
  std::string what;
  std::string path;  // "weeklyHours[0][1].startMin"

  std::string text() const { return path.empty() ? what : what + " at `" + path + "`"; }

  // Puts the fault inside the field `key`, or inside element `index` of a list, of an outer value.
  void under_key(std::string_view key);
  void under_index(std::size_t index);
};

namespace detail {

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

template <class T>
struct is_vector : std::false_type {};
template <class T, class A>
struct is_vector<std::vector<T, A>> : std::true_type {};

template <class T>
concept described = requires { json_fields(std::type_identity<T>{}); };

std::string describe(const Json& value);
std::optional<Fault> read_integer(const Json& value, std::int64_t min, std::uint64_t max, const char* expected,
                                  std::int64_t& signed_out, std::uint64_t& unsigned_out);

template <class T>
std::optional<Fault> read_value(const Json& value, T& out);
template <class T>
Json write_value(const T& value);

template <class R, class M>
std::optional<Fault> read_member(const Json* value, bool present, const Field<R, M>& f, R& out) {
  if (!present && f.empty_when_missing) {
    out.*(f.member) = M{};
    return std::nullopt;
  }
  if (!present || value->is_null()) {
    if constexpr (is_optional<M>::value) {
      out.*(f.member) = std::nullopt;
      return std::nullopt;
    } else if (!present) {
      return Fault{"missing field `" + std::string(f.key) + "`", {}};
    }
  }
  auto fault = read_value(*value, out.*(f.member));
  if (fault) fault->under_key(f.key);
  return fault;
}

template <class R>
std::optional<Fault> read_record(const Json& value, R& out) {
  constexpr auto fields = json_fields(std::type_identity<R>{});
  constexpr std::size_t count = std::tuple_size_v<std::remove_const_t<decltype(fields)>>;
  std::optional<Fault> fault;
  if (value.is_object()) {
    std::apply(
        [&](const auto&... f) {
          ((fault ? void() : [&] {
             auto it = value.find(f.key);
             const bool present = it != value.end();
             fault = read_member(present ? &*it : nullptr, present, f, out);
           }()),
           ...);
        },
        fields);
    return fault;
  }
  if (value.is_array()) {
    if (value.size() != count) {
      return Fault{"invalid length " + std::to_string(value.size()) + ", expected " + std::to_string(count) +
                       " elements",
                   {}};
    }
    std::size_t index = 0;
    std::apply(
        [&](const auto&... f) {
          ((fault ? void() : [&] {
             const Json& element = value[index];
             fault = read_member(&element, true, f, out);
             ++index;
           }()),
           ...);
        },
        fields);
    return fault;
  }
  return Fault{"invalid type: " + describe(value) + ", expected an object or an array", {}};
}

template <class T>
std::optional<Fault> read_value(const Json& value, T& out) {
  if constexpr (is_optional<T>::value) {
    if (value.is_null()) {
      out = std::nullopt;
      return std::nullopt;
    }
    typename T::value_type inner{};
    auto fault = read_value(value, inner);
    if (!fault) out = std::move(inner);
    return fault;
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!value.is_boolean()) return Fault{"invalid type: " + describe(value) + ", expected a boolean", {}};
    out = value.template get<bool>();
    return std::nullopt;
  } else if constexpr (std::is_integral_v<T>) {
    std::int64_t s = 0;
    std::uint64_t u = 0;
    constexpr bool is_signed = std::is_signed_v<T>;
    const char* expected = is_signed ? (sizeof(T) == 8 ? "i64" : "i32") : (sizeof(T) == 8 ? "u64" : "u32");
    auto fault = read_integer(value, static_cast<std::int64_t>(std::numeric_limits<T>::min()),
                              static_cast<std::uint64_t>(std::numeric_limits<T>::max()), expected, s, u);
    if (fault) return fault;
    out = is_signed ? static_cast<T>(s) : static_cast<T>(u);
    return std::nullopt;
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!value.is_number()) return Fault{"invalid type: " + describe(value) + ", expected a number", {}};
    out = value.template get<T>();
    return std::nullopt;
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!value.is_string()) return Fault{"invalid type: " + describe(value) + ", expected a string", {}};
    out = value.template get_ref<const std::string&>();
    return std::nullopt;
  } else if constexpr (std::is_same_v<T, Json>) {
    out = value;
    return std::nullopt;
  } else if constexpr (is_vector<T>::value) {
    if (!value.is_array()) return Fault{"invalid type: " + describe(value) + ", expected an array", {}};
    T items;
    items.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
      typename T::value_type item{};
      if (auto fault = read_value(value[i], item)) {
        fault->under_index(i);
        return fault;
      }
      items.push_back(std::move(item));
    }
    out = std::move(items);
    return std::nullopt;
  } else {
    static_assert(described<T>, "a record needs a json_fields descriptor");
    return read_record(value, out);
  }
}

template <class T>
Json write_value(const T& value) {
  if constexpr (is_optional<T>::value) {
    return value ? write_value(*value) : Json(nullptr);
  } else if constexpr (std::is_floating_point_v<T>) {
    // JSON has no infinity or not-a-number; such a value is "not set" and travels as null.
    return std::isfinite(value) ? Json(value) : Json(nullptr);
  } else if constexpr (std::is_same_v<T, bool> || std::is_arithmetic_v<T> || std::is_same_v<T, std::string> ||
                       std::is_same_v<T, Json>) {
    return Json(value);
  } else if constexpr (is_vector<T>::value) {
    Json out = Json::array();
    for (const auto& item : value) out.push_back(write_value(item));
    return out;
  } else {
    static_assert(described<T>, "a record needs a json_fields descriptor");
    Json out = Json::object();
    std::apply([&](const auto&... f) { (out.emplace(std::string(f.key), write_value(value.*(f.member))), ...); },
               json_fields(std::type_identity<T>{}));
    return out;
  }
}

}  // namespace detail

// Walks a value of this layer's types (records, lists and optionals within them, to any depth)
// and asks `check(record, field)` about every field of every record on the way, where `field`
// is the record's descriptor entry; a field passes when `check` returns none. The first fault
// found comes back with its path, named by the descriptors' keys as a reading fault would be.
template <class T, class Check>
[[nodiscard]] std::optional<Fault> inspect(const T& value, const Check& check) {
  if constexpr (detail::is_optional<T>::value) {
    return value ? inspect(*value, check) : std::nullopt;
  } else if constexpr (detail::is_vector<T>::value) {
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (auto fault = inspect(value[i], check)) {
        fault->under_index(i);
        return fault;
      }
    }
    return std::nullopt;
  } else if constexpr (detail::described<T>) {
    std::optional<Fault> fault;
    std::apply(
        [&](const auto&... f) {
          ((fault ? void() : [&] {
             fault = check(value, f);
             if (!fault) fault = inspect(value.*(f.member), check);
             if (fault) fault->under_key(f.key);
           }()),
           ...);
        },
        json_fields(std::type_identity<T>{}));
    return fault;
  } else {
    return std::nullopt;
  }
}

// Reads a value (a record, a list, an integer, …) from parsed JSON.
template <class T>
[[nodiscard]] Result<T> read(const Json& value) {
  T out{};
  if (auto fault = detail::read_value(value, out)) return util::fail(fault->text());
  return out;
}

// Parses strictly, then reads.
template <class T>
[[nodiscard]] Result<T> read_text(std::string_view text) {
  auto parsed = parse(text);
  if (!parsed) return util::fail(std::move(parsed.error()));
  return read<T>(*parsed);
}

// Writes every field in order; an absent optional as null.
template <class T>
Json write(const T& value) {
  return detail::write_value(value);
}

// The compact text form, as stored in text columns.
template <class T>
std::string write_text(const T& value) {
  return dump(write(value));
}

}  // namespace util::json
