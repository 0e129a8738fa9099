#include "kelvora/common/Form.h"

#include <gtest/gtest.h>

using kelvora::common::Form;
using kelvora::common::urlDecode;
using kelvora::common::urlEncode;

TEST(Form, DecodesEscapesAndKeepsMalformedOnesLiterally) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a+b", "a b"},       {"%41%62", "Ab"},  {"100%", "100%"},
        {"%4", "%4"},         {"%zz1", "%zz1"},  {"%E2%82%B9", "\xE2\x82\xB9"},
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
