#include "core/Json.h"
#include "core/JsonFields.h"

#include <gtest/gtest.h>

namespace vuro {
namespace {

TEST(JsonWrite, EscapesLineBreakCharactersSlashesAndControls) {
  Json j = {{"t", "a\u2028b\u2029c\u0085d/e\x01\"\\\n"}};
  EXPECT_EQ(*json::write(j), R"({"t":"a\u2028b\u2029c\u0085d/e\u0001\"\\\n"})");
  EXPECT_EQ(*json::write(j, {.escapeSlash = true}), R"({"t":"a\u2028b\u2029c\u0085d\/e\u0001\"\\\n"})");
  auto back = json::parse(*json::write(j));
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, j);
}

TEST(JsonWrite, PrettySortedAndOrdered) {
  Json j = {{"b", {1, 2}}, {"a", Json::object()}, {"c", Json::array()}};
  EXPECT_EQ(*json::write(j, {.pretty = true}), "{\n  \"a\": {},\n  \"b\": [\n    1,\n    2\n  ],\n  \"c\": []\n}");
  OrderedJson o;
  o["z"] = 1;
  o["a"] = 2.5;
  EXPECT_EQ(*json::write(o), R"({"z":1,"a":2.5})");
}

TEST(JsonWrite, RefusesWhatCannotBeEncoded) {
  EXPECT_FALSE(json::write(Json{{"x", std::numeric_limits<double>::infinity()}}).ok());
  EXPECT_FALSE(json::write(Json{{"x", std::nan("")}}).ok());
  EXPECT_FALSE(json::write(Json{{"x", std::string("\xff\xfe")}}).ok());
}

TEST(JsonWrite, NumbersRoundTripExactly) {
  for (double d : {0.1, 1.0 / 3.0, 123456.789, -5e-324, 1e300, 1e21, -0.0}) {
    auto back = json::parse(*json::write(Json(d)));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->get<double>(), d);
  }
}

TEST(JsonParse, StrictAndNeverThrows) {
  for (const char* bad : {"", "{", "{\"a\":1} x", "[1,]", "{\"a\":\"\xff\"}", "nul"})
    EXPECT_FALSE(json::parse(bad).ok()) << bad;
  EXPECT_TRUE(json::parse(" {\"a\": [1, 2.5, null]} \n").ok());
  EXPECT_FALSE(json::parse(std::string("{\"a\":1}\0junk", 12)).ok());
}

TEST(JsonDepth, DeepDocumentsAreRefusedBothWays) {
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(json::parse(nested(512)).ok());
  EXPECT_FALSE(json::parse(nested(513)).ok());
  EXPECT_FALSE(json::parse(std::string(200000, '[')).ok());  // refused before any recursion
  EXPECT_TRUE(json::parse("[\"[[[[\\\"[[[\"]").ok());         // brackets inside texts do not count
  Json deep = Json::array();
  for (int i = 0; i < 600; ++i) deep = Json::array({std::move(deep)});
  EXPECT_FALSE(json::write(deep).ok());
}

TEST(JsonDepth, WhatIsReadCanBeWrittenBack) {
  // 512 containers are the most either way, whether the innermost holds a value or is empty.
  for (const std::string inner : {"", "1", "\"x\""}) {
    for (int depth : {511, 512, 513}) {
      const std::string text = std::string(static_cast<std::size_t>(depth), '[') + inner + std::string(static_cast<std::size_t>(depth), ']');
      auto read = json::parse(text);
      ASSERT_EQ(read.ok(), depth <= 512) << depth << " " << inner;
      Json value = Json::array();
      if (!inner.empty()) value = Json::array({Json::parse(inner)});
      for (int i = 1; i < depth; ++i) value = Json::array({std::move(value)});
      auto written = json::write(value, {.pretty = depth % 2 == 0});
      ASSERT_EQ(written.ok(), depth <= 512) << depth << " " << inner;
      if (read.ok()) {
        EXPECT_EQ(*read, value);
        EXPECT_EQ(*json::parse(*written), value);
      }
    }
  }
  Json object = Json::object();
  for (int i = 1; i < 511; ++i) object = Json{{"k", std::move(object)}};  // 511 objects
  EXPECT_TRUE(json::write(Json{{"k", object}}, {.pretty = true}).ok());
  EXPECT_FALSE(json::write(Json{{"k", Json{{"k", object}}}}).ok());
}

TEST(JsonRead, TypedAccessAndRangeChecks) {
  Json o = {{"i", 3}, {"f", 3.0}, {"g", 3.5}, {"big", 1e30}, {"u", 18446744073709551615ull}, {"s", "x"}, {"n", nullptr}};
  EXPECT_EQ(*json::requireInteger(o, "i"), 3);
  EXPECT_EQ(*json::requireInteger(o, "f"), 3);
  EXPECT_FALSE(json::requireInteger(o, "g").ok());
  EXPECT_FALSE(json::requireInteger(o, "big").ok());
  EXPECT_FALSE(json::requireInteger(o, "u").ok());
  EXPECT_FALSE(json::requireString(o, "n").ok());
  EXPECT_FALSE(json::requireString(o, "missing").ok());
  EXPECT_NE(json::requireNumber(o, "s").failure().description().find("\"s\""), std::string::npos);
  EXPECT_EQ(json::toInt64(9.3e18), std::nullopt);
  EXPECT_EQ(json::toInt64(-2.5), -2);
  EXPECT_EQ(json::toInt64(std::nan("")), std::nullopt);
}

}  // namespace
}  // namespace vuro
