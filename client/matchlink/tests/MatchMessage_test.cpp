/*
 * Checks how text received from other players is parsed and how typed fields are read from it.
 * Parsing accepts a JSON object or gives nothing; after that each typed getter answers with a
 * value or nullopt, so a missing or malformed field never passes for a real value.
 */
#include "matchlink/MatchMessage.h"

#include <gtest/gtest.h>

namespace {

// EXPECT_TRUE records a failure but does not stop, so an empty message is returned in place of a
// missing one and the caller can go on.
MatchMessage parsed(const std::string& text) {
    auto m = MatchMessage::parse(text);
    EXPECT_TRUE(m.has_value()) << text;
    return m.value_or(*MatchMessage::parse("{}"));
}

TEST(MatchMessage, OnlyJsonObjectsAreMessages) {
    for (const char* text : {"", "hello", "[1,2]", "\"TAG\"", "42", "{\"TAG\":", "null"})
        EXPECT_FALSE(MatchMessage::parse(text).has_value()) << text;
    EXPECT_EQ(parsed(R"({"TAG":"TURN","PLAYER":"7"})").tag(), "TURN");
    EXPECT_EQ(parsed(R"({"PLAYER":"7"})").tag(), "");
}

// A number may arrive as JSON or as text, but text has to be an optional minus and digits only.
// 2147483647 still fits an int, while 2147483648 gives nothing instead of wrapping round. A
// fraction is refused even when it is whole, as in 3.0.
TEST(MatchMessage, IntegersReadFromNumbersOrDecimalText) {
    struct Case {
        const char* value;
        std::optional<int> expected;
    } cases[] = {
        {"5", 5},           {"\"5\"", 5},
        {"-1", -1},         {"\"-1\"", -1},
        {"\"0\"", 0},       {"2147483647", 2147483647},
        {"2147483648", {}}, {"\"99999999999\"", {}},
        {"3.0", {}},        {"\"3.0\"", {}},
        {"\"\"", {}},       {"\" 5\"", {}},
        {"\"5x\"", {}},     {"\"-\"", {}},
        {"true", {}},       {"null", {}},
        {"[5]", {}},        {"\"+5\"", {}},
    };
    for (const auto& c : cases) {
        auto m = parsed(std::string(R"({"VALUE":)") + c.value + "}");
        EXPECT_EQ(m.integer("VALUE"), c.expected) << c.value;
    }
    EXPECT_EQ(parsed("{}").integer("VALUE"), std::nullopt);
}

// Text may differ in case, as "False" does, but the number 1 does not count as true.
TEST(MatchMessage, BooleansReadFromJsonOrText) {
    struct Case {
        const char* value;
        std::optional<bool> expected;
    } cases[] = {{"true", true},       {"false", false}, {"\"true\"", true},
                 {"\"False\"", false}, {"\"yes\"", {}},  {"1", {}}};
    for (const auto& c : cases)
        EXPECT_EQ(parsed(std::string(R"({"jump":)") + c.value + "}").boolean("jump"), c.expected)
            << c.value;
}

TEST(MatchMessage, EveryScalarReadsAsText) {
    auto m = parsed(R"({"A":"x","B":12,"C":false,"D":null,"E":{}})");
    EXPECT_EQ(m.text("A"), "x");
    EXPECT_EQ(m.text("B"), "12");
    EXPECT_EQ(m.text("C"), "false");
    EXPECT_EQ(m.text("D"), std::nullopt);
    EXPECT_EQ(m.text("E"), std::nullopt);
    EXPECT_EQ(m.textOr("missing", "-"), "-");
}

// One bad element voids the whole list instead of being skipped: [6,"x"] gives nullopt, not {6}.
// An empty array is a valid empty list.
TEST(MatchMessage, IntegerListsAcceptMixedFormsButNoStrays) {
    EXPECT_EQ(parsed(R"({"STEPS":[6,"1","3"]})").integerList("STEPS"), (std::vector<int>{6, 1, 3}));
    EXPECT_EQ(parsed(R"({"STEPS":[]})").integerList("STEPS"), std::vector<int>{});
    EXPECT_EQ(parsed(R"({"STEPS":[6,"x"]})").integerList("STEPS"), std::nullopt);
    EXPECT_EQ(parsed(R"({"STEPS":"6"})").integerList("STEPS"), std::nullopt);
}

}  // namespace
