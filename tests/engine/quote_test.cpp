// Values from files and users go into messages quoted, on one line and cut short.
#include <gtest/gtest.h>
#include "engine/core/quote.h"

TEST(Quote, EscapesAndCutsWhatBadInputPutsIntoAMessage) {
    struct Case { std::string in; size_t limit; std::string want; };
    const Case cases[] = {
        {"plain", 64, "\"plain\""},
        {"two\nlines\r\tand \"quotes\" \\", 64, "\"two\\nlines\\r\\tand \\\"quotes\\\" \\\\\""},
        {std::string("nul\0bell\x07", 9), 64, "\"nul\\x00bell\\x07\""},
        {std::string(100, 'x'), 4, "\"xxxx\"... (100 bytes)"},
        {"ab\xc3\xa9" "cd", 3, "\"ab\"... (6 bytes)"},  // never half a UTF-8 character
        {"", 64, "\"\""},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::quote(c.in, c.limit), c.want) << c.in;
    EXPECT_EQ(engine::printable("/a\nb", 64), "/a\\nb");
}
