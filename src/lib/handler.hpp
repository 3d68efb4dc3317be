#pragma once

// The machinery that turns a plain command function into a handler: each parameter is
// declared once (a shared state, the application handle, or a JSON argument with its key and
// type), taken in order, and the first refused one answers for the whole request.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "lib/arguments.hpp"
#include "lib/dispatch.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace lib::handler {

// Shared-state and platform parameters.
struct UseDb {};
struct UseRoot {};
struct UseStartup {};
struct UseApp {};

// A required JSON argument under its camelCase key, with what its value must be beyond its
// type (the rules of the records in it always apply; see lib/arguments.hpp).
template <class T, class Rule = arguments::Any>
struct Arg {
  std::string_view key;
  Rule rule{};
};

// An optional JSON argument: absent or null both give none.
template <class T, class Rule = arguments::Any>
struct Opt {
  std::string_view key;
  Rule rule{};
};

template <class T, class Rule = arguments::Any>
inline constexpr Arg<T, Rule> arg(std::string_view key, Rule rule = {}) {
  return {key, rule};
}
template <class T, class Rule = arguments::Any>
inline constexpr Opt<T, Rule> opt(std::string_view key, Rule rule = {}) {
  return {key, rule};
}

using Handler = std::function<Answer(App&, const util::json::Json&)>;

namespace detail {

template <class P>
struct param;
template <>
struct param<UseDb> {
  using type = std::reference_wrapper<Db>;
};
template <>
struct param<UseRoot> {
  using type = std::reference_wrapper<const DataRoot>;
};
template <>
struct param<UseStartup> {
  using type = std::reference_wrapper<const Startup>;
};
template <>
struct param<UseApp> {
  using type = std::reference_wrapper<lib::Services>;
};
template <class T, class Rule>
struct param<Arg<T, Rule>> {
  using type = T;
};
template <class T, class Rule>
struct param<Opt<T, Rule>> {
  using type = std::optional<T>;
};

// The refusal of one argument, in the words the interface expects.
std::string refused(std::string_view key, std::string_view command, std::string_view message);
std::string missing(std::string_view command, std::string_view key);

inline std::optional<std::string> take(App& app, UseDb, std::string_view, const util::json::Json&,
                                       std::optional<std::reference_wrapper<Db>>& out) {
  out = std::ref(app.db);
  return std::nullopt;
}
inline std::optional<std::string> take(App& app, UseRoot, std::string_view, const util::json::Json&,
                                       std::optional<std::reference_wrapper<const DataRoot>>& out) {
  out = std::cref(app.root);
  return std::nullopt;
}
inline std::optional<std::string> take(App& app, UseStartup, std::string_view, const util::json::Json&,
                                       std::optional<std::reference_wrapper<const Startup>>& out) {
  out = std::cref(app.startup);
  return std::nullopt;
}
inline std::optional<std::string> take(App& app, UseApp, std::string_view, const util::json::Json&,
                                       std::optional<std::reference_wrapper<lib::Services>>& out) {
  out = std::ref(app.services);
  return std::nullopt;
}

// A record whose wire form is looser than the strict reading (older array forms, say) names
// its own reader next to it: `Result<T> read_argument(std::type_identity<T>, const Json&)`;
// one that only commands read loosely has its reader among the argument rules.
template <class T>
Result<T> read_argument_value(const util::json::Json& value) {
  if constexpr (requires { read_argument(std::type_identity<T>{}, value); }) {
    return read_argument(std::type_identity<T>{}, value);
  } else if constexpr (requires { arguments::read_loose(std::type_identity<T>{}, value); }) {
    return arguments::read_loose(std::type_identity<T>{}, value);
  } else {
    return util::json::read<T>(value);
  }
}

// Reads the value and holds it to its rules; the refusal names the argument and the field.
template <class T, class Rule>
std::optional<std::string> take_value(std::string_view key, const Rule& rule, std::string_view command,
                                      const util::json::Json& json, std::optional<T>& out) {
  auto value = read_argument_value<T>(json);
  if (!value) return refused(key, command, value.error());
  if (auto fault = arguments::check_argument(*value, rule)) return refused(key, command, fault->text());
  out = std::move(*value);
  return std::nullopt;
}

template <class T, class Rule>
std::optional<std::string> take(App&, Arg<T, Rule> spec, std::string_view command, const util::json::Json& args,
                                std::optional<T>& out) {
  auto it = args.find(spec.key);
  if (it == args.end()) return refused(spec.key, command, missing(command, spec.key));
  return take_value(spec.key, spec.rule, command, *it, out);
}

template <class T, class Rule>
std::optional<std::string> take(App&, Opt<T, Rule> spec, std::string_view command, const util::json::Json& args,
                                std::optional<std::optional<T>>& out) {
  auto it = args.find(spec.key);
  if (it == args.end() || it->is_null()) {
    out = std::optional<T>{};
    return std::nullopt;
  }
  std::optional<T> value;
  if (auto refusal = take_value(spec.key, spec.rule, command, *it, value)) return refusal;
  out.emplace(std::move(value));
  return std::nullopt;
}

template <class R>
Answer answer(Result<R>&& result) {
  if (!result) return Answer::failure(std::move(result.error()));
  if constexpr (std::is_void_v<R>) {
    return Answer::success(nullptr);
  } else {
    return Answer::success(util::json::write(*result));
  }
}

}  // namespace detail

// Builds the handler of one command from its function and its parameters in order.
template <class F, class... P>
Handler make(std::string_view command, F fn, P... params) {
  return [command, fn, params...](App& app, const util::json::Json& args) -> Answer {
    std::tuple<std::optional<typename detail::param<P>::type>...> values;
    std::optional<std::string> refusal;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((refusal ? void() : void(refusal = detail::take(app, params, command, args, std::get<I>(values)))), ...);
    }(std::index_sequence_for<P...>{});
    if (refusal) return Answer::failure(std::move(*refusal));
    return detail::answer(std::apply([&](auto&... v) { return fn(std::move(*v)...); }, values));
  };
}

}  // namespace lib::handler
