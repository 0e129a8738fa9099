#include "kelvora/common/Form.h"

#include <gtest/gtest.h>

using kelvora::common::Form;
using kelvora::common::urlDecode;
using kelvora::common::urlEncode;
using kelvora::common::validUtf8;

TEST(Form, DecodesEscapesAndKeepsMalformedOnesLiterally) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a+b", "a b"},       {"%41%62", "Ab"}, {"100%", "100%"},
        {"%4", "%4"},         {"%zz1", "%zz1"}, {"%E2%82%B9", "\xE2\x82\xB9"},
        {"%27%3B--", "';--"},
    };
    for (const auto& c : cases) EXPECT_EQ(urlDecode(c.in), c.out) << c.in;
}

TEST(Form, RoundTripsEveryByte) {
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    EXPECT_EQ(urlDecode(urlEncode(all)), all);
    EXPECT_EQ(urlEncode("a b&c=d"), "a%20b%26c%3Dd");
}

TEST(Form, ParsesFieldsInOrderFirstValueWins) {
    Form form = Form::parse("TAG=USER_INFO&token=abc&&flag&token=other&x=");
    ASSERT_EQ(form.fields().size(), 5u);
    EXPECT_EQ(form.get("TAG"), "USER_INFO");
    EXPECT_EQ(form.get("token"), "abc");
    EXPECT_TRUE(form.has("flag"));
    EXPECT_EQ(form.get("flag"), "");
    EXPECT_FALSE(form.has("missing"));
    EXPECT_EQ(form.get("missing"), "");

    Form again = Form::parse(form.encode());
    EXPECT_EQ(again.fields(), form.fields());
}

TEST(Form, ReplacesBrokenUtf8AndKeepsGoodText) {
    const std::string bad = "\xEF\xBF\xBD";
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"\xE2\x82\xB9 100", "\xE2\x82\xB9 100"},  // rupee sign
        {"\xF0\x9F\x8E\xB2", "\xF0\x9F\x8E\xB2"},  // four-byte emoji
        {"a\xFF"
         "b",
         "a" + bad + "b"},
        {"\xC0\xAF", bad + bad},            // overlong '/'
        {"\xED\xA0\x80", bad + bad + bad},  // surrogate half
        {"\xE2\x82", bad + bad},            // cut short
    };
    for (const auto& c : cases) EXPECT_EQ(validUtf8(c.in), c.out) << c.in;
}
