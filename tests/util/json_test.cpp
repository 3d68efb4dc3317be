#include "util/json.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sample {

// Shaped like the store's records: nested lists, optionals inside lists, every integer width.
struct Band {
  std::int64_t start_min = 0;
  std::int64_t end_min = 0;
  bool operator==(const Band&) const = default;
};

inline constexpr auto json_fields(std::type_identity<Band>) {
  return std::tuple{util::json::field("startMin", &Band::start_min), util::json::field("endMin", &Band::end_min)};
}

struct Person {
  std::optional<std::int64_t> id;
  std::string name;
  std::optional<std::string> birthday;
  std::optional<std::vector<std::optional<std::vector<Band>>>> weekly_hours;
  std::int32_t small = 0;
  std::uint32_t mask = 0;
  std::uint64_t big = 0;
  bool active = false;
  std::vector<std::int64_t> role_ids;
  bool operator==(const Person&) const = default;
};

inline constexpr auto json_fields(std::type_identity<Person>) {
  using util::json::field;
  return std::tuple{field("id", &Person::id),           field("name", &Person::name),
                    field("birthday", &Person::birthday), field("weeklyHours", &Person::weekly_hours),
                    field("small", &Person::small),     field("mask", &Person::mask),
                    field("big", &Person::big),         field("active", &Person::active),
                    field("roleIds", &Person::role_ids)};
}

// A document whose older writers left some keys out.
struct Doc {
  std::vector<Band> bands;
  bool archived = false;
  std::string name;
};

inline constexpr auto json_fields(std::type_identity<Doc>) {
  using util::json::field;
  using util::json::field_or_empty;
  return std::tuple{field_or_empty("bands", &Doc::bands), field_or_empty("archived", &Doc::archived),
                    field("name", &Doc::name)};
}

}  // namespace sample

namespace util_json_test {

using sample::Band;
using sample::Person;
using util::json::read_text;

Person full_person() {
  Person p;
  p.id = 7;
  p.name = "山田　花子";
  p.birthday = "2001-04-01";
  p.weekly_hours = std::vector<std::optional<std::vector<Band>>>{
      std::nullopt, std::vector<Band>{}, std::vector<Band>{{540, 720}, {780, 1020}}};
  p.small = -2147483648;
  p.mask = 4294967295u;
  p.big = 18446744073709551615ull;
  p.active = true;
  p.role_ids = {3, 1};
  return p;
}

TEST(JsonRecord, WritesEveryFieldInOrderAndReadsBackTheSame) {
  const Person p = full_person();
  const std::string text = util::json::write_text(p);
  EXPECT_EQ(text,
            "{\"id\":7,\"name\":\"山田　花子\",\"birthday\":\"2001-04-01\",\"weeklyHours\":[null,[],"
            "[{\"startMin\":540,\"endMin\":720},{\"startMin\":780,\"endMin\":1020}]],\"small\":-2147483648,"
            "\"mask\":4294967295,\"big\":18446744073709551615,\"active\":true,\"roleIds\":[3,1]}");
  auto back = read_text<Person>(text);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, p);
}

TEST(JsonRecord, AbsentOptionalsAreWrittenAsNullAndKeepTheirPlace) {
  Person p;
  p.name = "a";
  EXPECT_EQ(util::json::write_text(p),
            "{\"id\":null,\"name\":\"a\",\"birthday\":null,\"weeklyHours\":null,\"small\":0,\"mask\":0,"
            "\"big\":0,\"active\":false,\"roleIds\":[]}");
}

TEST(JsonRecord, ObjectFormIgnoresUnknownKeysAndTakesMissingOrNullOptionalsAsNone) {
  auto p = read_text<Person>(
      R"({"extra":{"deep":[1,2]},"id":null,"name":"b","small":1,"mask":2,"big":3,"active":false,"roleIds":[]})");
  ASSERT_TRUE(p.has_value()) << p.error();
  EXPECT_FALSE(p->id.has_value());
  EXPECT_FALSE(p->birthday.has_value());
  EXPECT_FALSE(p->weekly_hours.has_value());
  EXPECT_EQ(p->small, 1);
}

TEST(JsonRecord, ArrayFormReadsByPositionWithExactLength) {
  auto p = read_text<Person>(R"([5,"c",null,[[{"startMin":0,"endMin":15}]],1,2,3,true,[9]])");
  ASSERT_TRUE(p.has_value()) << p.error();
  EXPECT_EQ(p->id, 5);
  EXPECT_EQ(p->weekly_hours->at(0)->at(0), (Band{0, 15}));
  // Records nested in the array form may themselves be arrays.
  auto b = read_text<Band>("[60,120]");
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(*b, (Band{60, 120}));

  EXPECT_FALSE(read_text<Person>(R"([5,"c",null,null,1,2,3,true])").has_value());
  EXPECT_FALSE(read_text<Person>(R"([5,"c",null,null,1,2,3,true,[],0])").has_value());
}

TEST(JsonRecord, RefusesWhatIsNotExactlyTheRecord) {
  struct Case {
    const char* text;
    const char* error_part;  // a piece of the reader's own message
  };
  const Case cases[] = {
      // A key given twice would otherwise silently keep the last value.
      {R"({"name":"a","name":"b","small":1,"mask":2,"big":3,"active":true,"roleIds":[]})", "duplicate field `name`"},
      // ... at any depth.
      {R"({"name":"a","small":1,"mask":2,"big":3,"active":true,"roleIds":[],"weeklyHours":[[{"startMin":1,"startMin":2,"endMin":3}]]})",
       "duplicate field `startMin`"},
      {R"({"name":"a","mask":2,"big":3,"active":true,"roleIds":[]})", "missing field `small`"},
      // Null is not a value for a required field.
      {R"({"name":null,"small":1,"mask":2,"big":3,"active":true,"roleIds":[]})", "invalid type: null"},
      // Integers only: no fractions, no exponents, no numbers in strings.
      {R"({"name":"a","small":1.0,"mask":2,"big":3,"active":true,"roleIds":[]})", "floating point"},
      {R"({"name":"a","small":1e3,"mask":2,"big":3,"active":true,"roleIds":[]})", "floating point"},
      {R"({"name":"a","small":"9","mask":2,"big":3,"active":true,"roleIds":[]})", "string"},
      // Each width keeps its own range.
      {R"({"name":"a","small":2147483648,"mask":2,"big":3,"active":true,"roleIds":[]})", "expected i32"},
      {R"({"name":"a","small":-2147483649,"mask":2,"big":3,"active":true,"roleIds":[]})", "expected i32"},
      {R"({"name":"a","small":1,"mask":-1,"big":3,"active":true,"roleIds":[]})", "expected u32"},
      {R"({"name":"a","small":1,"mask":4294967296,"big":3,"active":true,"roleIds":[]})", "expected u32"},
      {R"({"name":"a","small":1,"mask":2,"big":-3,"active":true,"roleIds":[]})", "expected u64"},
      {R"({"id":9223372036854775808,"name":"a","small":1,"mask":2,"big":3,"active":true,"roleIds":[]})",
       "expected i64"},
      // Larger than any 64-bit integer: the parser makes it a float, still refused.
      {R"({"name":"a","small":1,"mask":2,"big":18446744073709551616,"active":true,"roleIds":[]})", "expected u64"},
      {R"({"name":"a","small":1,"mask":2,"big":3,"active":1,"roleIds":[]})", "expected a boolean"},
      {R"({"name":"a","small":1,"mask":2,"big":3,"active":true,"roleIds":[1.5]})", "roleIds[0]"},
      {R"({"name":"a","small":1,"mask":2,"big":3,"active":true,"roleIds":[],"weeklyHours":[null,[{"startMin":1}]]})",
       "missing field `endMin` at `weeklyHours[1][0]`"},
      {R"("just text")", "expected an object or an array"},
      {R"(42)", "expected an object or an array"},
      {R"({"name":"a"} trailing)", "parse error"},
      // Neither a refused value nor the parser's view of the text is quoted back: Japanese
      // in an error text would pass the error mapper as if it were a sentence for the user.
      {R"({"name":"a","small":"九","mask":2,"big":3,"active":true,"roleIds":[]})", "invalid type: string, expected i32"},
      {R"({"name":"名前)", "JSON parse error at byte"},
  };
  for (const auto& c : cases) {
    auto p = read_text<Person>(c.text);
    ASSERT_FALSE(p.has_value()) << c.text;
    EXPECT_NE(p.error().find(c.error_part), std::string::npos) << c.text << " gave: " << p.error();
  }
}

TEST(JsonRecord, KeysThatMayBeLeftOutReadAsEmptyButNullIsStillRefused) {
  auto doc = read_text<sample::Doc>(R"({"name":"x"})");
  ASSERT_TRUE(doc.has_value()) << doc.error();
  EXPECT_TRUE(doc->bands.empty());
  EXPECT_FALSE(doc->archived);
  EXPECT_FALSE(read_text<sample::Doc>(R"({"name":"x","bands":null})").has_value());
  EXPECT_FALSE(read_text<sample::Doc>(R"({"bands":[]})").has_value());
  EXPECT_FALSE(read_text<sample::Doc>(R"(["x"])").has_value());
  EXPECT_EQ(util::json::write_text(*doc), R"({"bands":[],"archived":false,"name":"x"})");
}

TEST(JsonRecord, InvalidUtf8IsReplacedOnOutputInsteadOfThrowing) {
  Band b{1, 2};
  util::json::Json j = util::json::write(b);
  j["note"] = std::string("\xff\xfe");
  EXPECT_EQ(util::json::dump(j), "{\"startMin\":1,\"endMin\":2,\"note\":\"\xEF\xBF\xBD\xEF\xBF\xBD\"}");
}

}  // namespace util_json_test

namespace util_json_test {

TEST(JsonRecord, ErrorsNeverQuoteTheTextTheyRefuse) {
  for (const char* text : {R"({"name":"名前)", R"({"name":"a","small":"九","mask":2,"big":3,"active":true,"roleIds":[]})"}) {
    auto p = util::json::read_text<sample::Person>(text);
    ASSERT_FALSE(p.has_value());
    EXPECT_EQ(p.error().find("名"), std::string::npos) << p.error();
    EXPECT_EQ(p.error().find("九"), std::string::npos) << p.error();
  }
}

}  // namespace util_json_test

namespace util_json_test {

std::string nested(std::size_t depth, char open, char close, std::string_view inner = "1") {
  return std::string(depth, open) + std::string(inner) + std::string(depth, close);
}

TEST(JsonParse, NestingIsRefusedBeyondTheBoundBeforeAnyValueIsBuilt) {
  constexpr std::size_t max_depth = 512;
  // At the bound is fine; one level past it, or a million (which would end the program when
  // the value is copied or written out), is refused whatever the brackets.
  EXPECT_TRUE(util::json::parse(nested(max_depth, '[', ']')).has_value());
  std::string objects;
  for (std::size_t i = 0; i < max_depth; ++i) objects += R"({"a":)";
  EXPECT_TRUE(util::json::parse(objects + "1" + std::string(max_depth, '}')).has_value());
  for (const std::string& text : {nested(max_depth + 1, '[', ']'), R"({"a":)" + objects + "1" + std::string(max_depth + 1, '}'),
                                  R"({"op":"duty","payload":)" + nested(1'000'000, '[', ']') + "}",
                                  // Unclosed, as a truncated upload would be.
                                  std::string(1'000'000, '[')}) {
    auto parsed = util::json::parse(text);
    ASSERT_FALSE(parsed.has_value()) << text.substr(0, 40);
    EXPECT_EQ(parsed.error(), "JSON nested deeper than 512 levels");
  }
  // A syntax error before the bound is reached is still reported as one.
  EXPECT_EQ(util::json::parse("[[[x" + nested(600, '[', ']')).error(), "JSON parse error at byte 4");
}

}  // namespace util_json_test

