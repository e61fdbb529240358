// Names in messages: quoted, and one line whatever their bytes.
#include <gtest/gtest.h>

#include <string>

#include "pictures/quoted.h"

namespace {

TEST(Quoted, OneLineOfTextWhateverTheBytes)
{
    struct Case {
        std::string name;
        std::string quoted;
    };
    const Case cases[] = {
        {"a.png", "'a.png'"},
        {"", "''"},
        {"it's\\x", "'it\\'s\\\\x'"},
        {"a\nb\tc\rd\x1b[2J\x7f", "'a\\nb\\tc\\rd\\x1b[2J\\x7f'"},
        {"gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x98\x80.png",
         "'gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x98\x80.png'"},
        {"\xff\xfe", "'\\xff\\xfe'"},
        {"\xc2\x85\xc2\x9b", "'\\u0085\\u009b'"},
        {"a\xe2\x80\xa8"
         "b",
         "'a\\u2028b'"},
        {"\xc3", "'\\xc3'"},
        {"\xe2\x82", "'\\xe2\\x82'"},
        {"\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80", "'\\xc0\\xaf\\xed\\xa0\\x80\\xf4\\x90\\x80\\x80'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Quoted(c.name), c.quoted) << c.name;
}

} // namespace
