// Reading settings from bytes: what counts as a value, what makes a text no settings at all,
// the bounds, and messages that stay short whatever the input.
#include <gtest/gtest.h>
#include "engine/storage/settings_format.h"

using engine::parse_settings;
using Values = engine::SettingsValues;

// Each text is itself a usable settings object, so the cases differ only in which values are kept
// and how many are refused. Both ends of the 32-bit int range are accepted and the next number
// beyond each is refused. A nested object is refused as one value, so the inner Lock 9 never
// reaches the result. For a repeated key the last occurrence decides, even when it is refused: 3
// followed by "x" leaves no Lock at all.
TEST(SettingsFormat, WholeNumbersInTheIntRangeAreValuesAndEverythingElseIsRefused) {
    struct Case { std::string text; Values values; size_t refused; };
    const Case cases[] = {
        {R"({"Lock": 3, "Gem": 40})", {{"Gem", 40}, {"Lock", 3}}, 0},
        {R"({"Lock": -2147483648, "Gem": 2147483647})", {{"Gem", 2147483647}, {"Lock", -2147483648}}, 0},
        {R"({"Lock": 2147483648, "Gem": -2147483649})", {}, 2},
        {R"({"Lock": 3.5, "Gem": 1e300})", {}, 2},
        {R"({"Lock": "3", "Gem": [3], "Player": {"a": 1}, "UnlockPlayer2": null, "UnlockPlayer3": true})", {}, 5},
        {R"({"Lock": 3, "Gem": [1, {"Lock": 9}], "Player": 2})", {{"Lock", 3}, {"Player", 2}}, 1},
        {R"({"Lock": 3, "Lock": 4})", {{"Lock", 4}}, 0},
        {R"({"Lock": 3, "Lock": "x"})", {}, 1},
        {R"({})", {}, 0},
    };
    for (const Case& c : cases) {
        auto p = parse_settings(c.text);
        EXPECT_TRUE(p.usable()) << c.text << ": " << p.problem;
        EXPECT_EQ(p.values, c.values) << c.text;
        EXPECT_EQ(p.refused.size(), c.refused) << c.text;
    }
    // The optional check sees the key and the number and can refuse what would otherwise be a
    // value: Player 9 fails the limit of 5, while Lock passes because the check looks only at
    // Player.
    auto checked = parse_settings(R"({"Player": 9, "Lock": 2})", [](const std::string& k, int v) { return k != "Player" || v <= 5; });
    EXPECT_EQ(checked.values, (Values{{"Lock", 2}}));
    ASSERT_EQ(checked.refused.size(), 1u);
    EXPECT_EQ(checked.refused[0], "\"Player\": 9");
}

TEST(SettingsFormat, TextsThatAreNoSettingsAtAllSayWhy) {
    // The object itself is the first level, so the bound minus one brackets reaches exactly the
    // deepest nesting allowed, and one more bracket on each side crosses it.
    const std::string at_the_bound = "{\"Gem\": " + std::string(engine::kSettingsMaxDepth - 1, '[') +
                                     std::string(engine::kSettingsMaxDepth - 1, ']') + "}";
    const std::string one_deeper = "{\"Gem\": " + std::string(engine::kSettingsMaxDepth, '[') +
                                   std::string(engine::kSettingsMaxDepth, ']') + "}";
    struct Case { std::string text; const char* problem; };
    const Case cases[] = {
        {"", "is empty"},
        {" \n\t", "is empty"},
        {R"({"Lock": 3, "Gem)", "is not valid JSON"},
        {R"({"Lock": 3} trailing)", "is not valid JSON"},
        {"\xff\xfe{}", "is not valid JSON"},
        {"[1, 2]", "does not hold an object"},
        {"3", "does not hold an object"},
        {"\"Lock\"", "does not hold an object"},
        {one_deeper, "nests deeper than"},
        {std::string(engine::kSettingsMaxBytes + 1, ' '), "is larger than"},
    };
    // Only a part of the problem text is compared, which leaves its wording and numbers free to
    // change. The failing text is cut to 60 characters because one case is larger than the byte
    // limit.
    for (const Case& c : cases) {
        auto p = parse_settings(c.text);
        EXPECT_NE(p.problem.find(c.problem), std::string::npos) << c.text.substr(0, 60) << ": " << p.problem;
        EXPECT_TRUE(p.values.empty());
    }
    EXPECT_TRUE(parse_settings(at_the_bound).usable()) << "nesting up to the bound is a refused value, not a bad file";
}

TEST(SettingsFormat, WhatBadInputPutsIntoAMessageIsQuotedAndShort) {
    // The key holds JSON escapes, so parsing turns them into a real line break and a real escape
    // byte. The message has to escape both again, or a key from a file could break the line or
    // control the terminal.
    auto p = parse_settings("{\"" + std::string("evil\\nkey\\u001b[2J") + std::string(30000, 'k') + "\": \"" + std::string(30000, 'v') + "\"}");
    ASSERT_EQ(p.refused.size(), 1u);
    EXPECT_LT(p.refused[0].size(), 200u) << p.refused[0];
    EXPECT_EQ(p.refused[0].find('\n'), std::string::npos);
    EXPECT_EQ(p.refused[0].find('\x1b'), std::string::npos);
    EXPECT_EQ(p.refused[0].rfind("\"evil\\nkey\\x1b[2J", 0), 0u) << p.refused[0];

    std::string many = "{";
    for (int i = 0; i < 1000; ++i) many += (i ? ", \"k" : "\"k") + std::to_string(i) + "\": \"x\"";
    EXPECT_LT(parse_settings(many + "}").refused.size(), 10u) << "a message lists a few refused values, not a thousand";
}

TEST(SettingsFormat, WhatIsWrittenReadsBackAsTheSameValues) {
    // Covers both int limits, an empty key, and keys with quotes, backslashes, control bytes and
    // UTF-8, since the writer must escape keys just as the parser decodes them.
    const Values values{{"", 0}, {"Lock", -2147483648}, {"Gem", 2147483647}, {"quote\"back\\slash", 1}, {"ctl\x01\n", 2}, {"\xc3\xbc", 3}};
    auto p = parse_settings(engine::format_settings(values));
    EXPECT_TRUE(p.clean()) << p.problem;
    EXPECT_EQ(p.values, values);
}
