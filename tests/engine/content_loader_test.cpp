// Content is checked when it is loaded: every problem names the file, the JSON pointer
// and what was expected.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include "../support/game_fixture.h"
#include "engine/content/json_file.h"
#include "game/projectiles/movebullets.h"

using testing_support::TempContent;
using nlohmann::json;

namespace {

struct BadCase {
    const char* what;
    std::string file;       // relative to the content root
    json body;              // written as JSON (or raw text if a string)
    // A problem at the root may be written "/", because the check turns an empty pointer into "/"
    // before comparing.
    std::string pointer;    // expected pointer
    const char* expected;   // a fragment of the message
};

json bullet(json fields) {
    return {{"name", "B"}, {"behaviours", {{"Movebullets", fields}}}};
}

/// An object whose children nest `depth` levels deep, as text (too deep to build as json).
std::string nested_children(int depth) {
    // Each turn opens an array and an object, so the text holds 1 + 2 * depth nested containers.
    // Depth 1 gives {"name": "Deep", "children": [{"name": "C"}]}.
    std::string text = "{\"name\": \"Deep\"";
    for (int i = 0; i < depth; ++i) text += ", \"children\": [{\"name\": \"C\"";
    for (int i = 0; i < depth; ++i) text += "}]";
    return text + "}";
}

/// "[[[...]]]" as text: a value nested `depth` deep (nlohmann could not even dump it).
std::string nested_arrays(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// `raw_value` is pasted in as text, so it can be something too deep to build as json. It must be
// valid JSON itself, with quotes included for a string.
std::string default_config_with(const std::string& key, const std::string& raw_value) {
    return "{\"first_scene\": \"Boot\", \"layers\": [\"default\"], \"" + key + "\": " + raw_value + "}";
}

}  // namespace

// Every case writes one bad file and must give exactly one error, so a problem may not cause
// follow-on reports either.
TEST(ContentLoader, BadFilesNameTheFileThePointerAndWhatWasExpected) {
    // Both depth cases point at the 65th container, the first past the limit of 64. The root
    // object is 1 and each /children/0 adds an array and an object, so 32 of them reach 1 + 2 * 32
    // = 65. In the config the array at /comment is 2 and 63 more /0 steps reach 65. Among the
    // number cases, 4294967297 is 2^32 + 1, which would wrap to 1 in 32 bits, and -2147483649 is
    // one below the smallest 32-bit int.
    const BadCase cases[] = {
        {"malformed JSON", "templates/t/Broken.json", "{\"name\": ", "/", "not valid JSON"},
        {"unknown field", "templates/t/Typo.json", bullet({{"Sped", 3}}), "/behaviours/Movebullets/Sped", "unknown field of Movebullets"},
        {"wrong type", "templates/t/Type.json", bullet({{"Speed", "fast"}}), "/behaviours/Movebullets/Speed", "expected a number, got string"},
        {"dangling template", "templates/t/Dangle.json", bullet({{"Fire", "@effects/Nope"}}), "/behaviours/Movebullets/Fire", "no template \"effects/Nope\""},
        {"unknown behaviour", "templates/t/Who.json", {{"behaviours", {{"Flyer", json::object()}}}}, "/behaviours/Flyer", "unknown behaviour"},
        {"unknown object key", "templates/t/Key.json", {{"nmae", "x"}}, "/nmae", "unknown key"},
        {"missing art", "templates/t/Art.json", {{"sprite", {{"art", "nothing_here"}}}}, "/sprite/art", "no art named"},
        {"dangling object ref", "scenes/Boot.json", {{"objects", {{{"name", "A"}, {"behaviours", {{"Barlife", {{"Scorelevel", "#Nobody"}}}}}}}}},
         "/objects/0/behaviours/Barlife/Scorelevel", "no object named \"Nobody\""},
        {"button without operation", "scenes/Boot.json",
         {{"objects", {{{"name", "B"}, {"button", {{"behaviour", "Buttons"}, {"call", "Fly"}}}, {"behaviours", {{"Buttons", json::object()}}}}}}},
         "/objects/0/button", "operation \"Fly\""},
        // Numbers the field's type cannot hold are refused, not wrapped or made infinite.
        {"whole number past int", "templates/t/Many.json", {{"behaviours", {{"Enemybox", {{"numberofenemies", 10000000000}}}}}},
         "/behaviours/Enemybox/numberofenemies", "whole number from"},
        {"order that would wrap to 1", "templates/t/Order.json", {{"sprite", {{"order", 4294967297}}}}, "/sprite/order", "whole number from"},
        {"negative whole number past int", "templates/t/Low.json", {{"sprite", {{"order", -2147483649}}}}, "/sprite/order", "whole number from"},
        {"float past float", "templates/t/Fast.json", bullet({{"Speed", 1e300}}), "/behaviours/Movebullets/Speed", "ordinary size"},
        {"position past float", "templates/t/Far.json", {{"position", {0, -1e39}}}, "/position/1", "ordinary size"},
        {"negative box", "templates/t/Box.json", {{"collider", {{"box", {0.5, -1}}}}}, "/collider/box/1", "size of 0 or more"},
        {"negative circle", "templates/t/Ring.json", {{"collider", {{"circle", -0.5}}}}, "/collider/circle", "radius of 0 or more"},
        {"slider past full", "templates/t/Slide.json", {{"slider", {{"value", 2}}}}, "/slider/value", "from 0 to 1"},
        // Depth is bounded before anything walks the tree.
        {"children 10,000 deep", "templates/t/Deep.json", nested_children(10000),
         "/children/0/children/0/children/0/children/0/children/0/children/0/children/0/children/0"
         "/children/0/children/0/children/0/children/0/children/0/children/0/children/0/children/0"
         "/children/0/children/0/children/0/children/0/children/0/children/0/children/0/children/0"
         "/children/0/children/0/children/0/children/0/children/0/children/0/children/0/children/0",
         "nested more than 64 levels"},
        {"config value 200,000 deep", "config.json", default_config_with("comment", nested_arrays(200000)),
         [] { std::string p = "/comment"; for (int i = 0; i < 63; ++i) p += "/0"; return p; }(), "nested more than 64 levels"},
    };
    for (const BadCase& c : cases) {
        // Each case gets its own content folder, so an earlier bad file cannot add to the count.
        // Asserting that count first also protects the read of `errors[0]`.
        TempContent content({{c.file, c.body}});
        auto errors = content.load_errors();
        ASSERT_EQ(errors.size(), 1u) << c.what;
        const auto& e = errors[0];
        EXPECT_NE(e.file().find(c.file), std::string::npos) << c.what << ": " << e.what();
        EXPECT_EQ(e.pointer().empty() ? std::string("/") : e.pointer(), c.pointer) << c.what << ": " << e.what();
        EXPECT_NE(e.message().find(c.expected), std::string::npos) << c.what << ": " << e.what();
    }
}

// `json_too_deep` works on the raw text and gives the pointer of the first container past the
// limit, or nothing if the text stays within it. A slash inside a key is written ~1, as JSON
// Pointer requires, so it is not taken for a separator.
TEST(ContentLoader, DepthPointersNameTheKeysOnTheWay) {
    // The fifth container opens at /a/1/x~1y/0.
    EXPECT_EQ(engine::json_too_deep("{\"a\": [1, {\"x/y\": [[2]]}]}", 4), "/a/1/x~1y/0");
    // The same text has exactly five nested containers, so a limit of 5 accepts it: the limit
    // itself is still allowed.
    EXPECT_EQ(engine::json_too_deep("{\"a\": [1, {\"x/y\": [[2]]}]}", 5), std::nullopt);
    // The escaped quote in the key must not end the string, or the brackets after it would be
    // counted wrongly. Only two real containers are open at once here.
    EXPECT_EQ(engine::json_too_deep("{\"k\\\"q\": {\"s\": \"{[{[\"}}", 2), std::nullopt);  // brackets in strings do not count
    // Closing a container gives its level back, so the two empty arrays before do not add up. They
    // do count as elements, which makes the third one index 2 and its inner array /2/0, at level
    // 3.
    EXPECT_EQ(engine::json_too_deep("[[], [], [[]]]", 2), "/2/0");
}

// The same path is turned into a pipe, then a folder, then an oversized file. Each is removed
// before the next is made, since all three share one name.
TEST(ContentLoader, AnythingButASmallRegularFileIsRefusedWithoutReadingIt) {
    TempContent content({});
    std::string cfg = content.dir() + "/config.json";
    std::filesystem::remove(cfg);
    ASSERT_EQ(::mkfifo(cfg.c_str(), 0600), 0);  // would block a plain open for ever
    auto errors = content.load_errors();
    ASSERT_FALSE(errors.empty());
    // Fixes the layout of the full text as well: file, pointer, message, with the root pointer
    // shown as "/".
    EXPECT_NE(std::string(errors[0].what()).find("config.json: /: is not a regular file"), std::string::npos) << errors[0].what();

    std::filesystem::remove(cfg);
    std::filesystem::create_directory(cfg);
    errors = content.load_errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].message().find("is a folder"), std::string::npos) << errors[0].what();

    std::filesystem::remove(cfg);
    // The filler alone is as long as the limit, so the JSON around it takes the file over. The
    // text is otherwise valid and shallow, leaving size as the only reason to refuse it. The
    // unnamed stream closes at the end of this statement, so the file is complete before it is
    // loaded.
    std::ofstream(cfg) << default_config_with("comment", "\"" + std::string(engine::kMaxContentFileBytes, 'x') + "\"");
    errors = content.load_errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].message().find("is too big"), std::string::npos) << errors[0].what();
}

// Covers text from a content file that ends up in a message: names, keys, references and JSON that
// does not parse.
TEST(ContentLoader, BadInputInAMessageIsQuotedOnOneLineAndCutShort) {
    // 1 << 20 is 1,048,576 characters, far above the 1000 allowed for the whole message below.
    const std::string huge(1 << 20, 'n');
    struct Case { const char* what; std::string file; json body; };
    const Case cases[] = {
        {"a megabyte art name", "templates/t/Art.json", {{"sprite", {{"art", huge}}}}},
        {"a megabyte key", "templates/t/Key.json", {{huge, 1}}},
        {"a forged log line in a template name", "templates/t/Ref.json", bullet({{"Fire", "@x\nnovaline: error: forged"}})},
        {"a megabyte of bad JSON", "templates/t/Bad.json", "{\"name\": \"" + huge},
    };
    for (const Case& c : cases) {
        TempContent content({{c.file, c.body}});
        auto errors = content.load_errors();
        ASSERT_EQ(errors.size(), 1u) << c.what;
        std::string text = errors[0].what();
        // The bound is on the full text, so the path and pointer count too. In the key case the
        // huge name is part of the pointer's place in the file, so cutting the message alone may
        // not be enough.
        EXPECT_LT(text.size(), 1000u) << c.what;
        EXPECT_EQ(text.find('\n'), std::string::npos) << c.what << ": " << text;
    }
}

// A template that spawns itself at start, directly or through others, would never finish starting.
// Each such cycle must be reported once, with the chain of names that closes it.
TEST(ContentLoader, TemplatesThatSpawnThemselvesAtStartAreReported) {
    auto mover = [](const char* name, json behaviours, json children = json::array()) {
        return json{{"name", name}, {"behaviours", behaviours}, {"children", children}};
    };
    // `t` may be a reference or null; a null field spawns nothing, which is how the chain that
    // ends is built.
    auto fire = [](json t) { return json{{"Movebullets", {{"Fire", t}}}}; };
    struct Case {
        const char* what;
        std::map<std::string, json> files;
        size_t errors;
        const char* file;     // of the first error
        const char* pointer;
        const char* chain;
    };
    // Two templates spawning each other are one cycle and one error, reported at A; two that each
    // spawn themselves are two. In the list case the first element is null, so the pointer ends in
    // /1. The gunner names itself in a field that is not spawned at start, so it is no cycle.
    const Case cases[] = {
        {"two spawning each other", {{"templates/t/A.json", mover("A", fire("@t/B"))}, {"templates/t/B.json", mover("B", fire("@t/A"))}},
         1, "t/A.json", "/behaviours/Movebullets/Fire", "@t/A -> @t/B -> @t/A"},
        {"itself from a child, through a list", {{"templates/t/Lvl.json", mover("L", json::object(), json::array({
             mover("Dir", {{"Managelevel", {{"Enemybox", {nullptr, "@t/Lvl"}}}}})}))}},
         1, "t/Lvl.json", "/children/0/behaviours/Managelevel/Enemybox/1", "@t/Lvl -> @t/Lvl"},
        {"two separate cycles", {{"templates/t/A.json", mover("A", fire("@t/A"))}, {"templates/t/B.json", mover("B", {{"Rocket", {{"firstfire", "@t/B"}}}})}},
         2, "t/A.json", "/behaviours/Movebullets/Fire", "@t/A -> @t/A"},
        // A chain that ends, and spawns that only happen later in play, are fine.
        {"a chain that ends", {{"templates/t/A.json", mover("A", fire("@t/B"))}, {"templates/t/B.json", mover("B", fire(nullptr))}}, 0, "", "", ""},
        {"a gunner firing its own kind", {{"templates/t/G.json", mover("G", {{"Enemy", {{"Bullet", "@t/G"}}}})}}, 0, "", "", ""},
    };
    for (const Case& c : cases) {
        TempContent content(c.files);
        auto errors = content.load_errors();
        ASSERT_EQ(errors.size(), c.errors) << c.what << (errors.empty() ? "" : std::string(": ") + errors[0].what());
        // Cases without errors leave file, pointer and chain empty, and there is no `errors[0]` to
        // look at.
        if (!c.errors) continue;
        EXPECT_NE(errors[0].file().find(c.file), std::string::npos) << c.what << ": " << errors[0].what();
        EXPECT_EQ(errors[0].pointer(), c.pointer) << c.what;
        EXPECT_NE(errors[0].message().find(c.chain), std::string::npos) << c.what << ": " << errors[0].what();
    }
}

// "Speed" exists but holds a number, and "Fires" is not a field at all; both are refused when the
// behaviour is registered, before any content is read. The last line shows that a correct name
// passes on the same registry.
TEST(ContentLoader, AStartSpawnMustNameATemplateField) {
    engine::BehaviourRegistry r;
    EXPECT_THROW(r.add<game::Movebullets>("Movebullets").spawns_at_start({"Speed"}), std::logic_error);
    EXPECT_THROW(r.add<game::Movebullets>("Movebullets").spawns_at_start({"Fires"}), std::logic_error);
    EXPECT_NO_THROW(r.add<game::Movebullets>("Movebullets").spawns_at_start({"Fire"}));
}

// One file parses but has a wrong type and the other does not parse, so neither kind of failure
// may stop the other file from being checked.
TEST(ContentLoader, EveryBrokenFileIsReportedNotJustTheFirst) {
    TempContent content({{"templates/t/A.json", bullet({{"Speed", true}})}, {"templates/t/B.json", "[1, 2"}});
    EXPECT_EQ(content.load_errors().size(), 2u);
}

// Adds a failure for each error instead of asserting on the count, so one run lists every problem
// in the game's content.
TEST(ContentLoader, TheRealContentLoadsCleanly) {
    std::vector<engine::ContentError> errors;
    engine::load_content(app::default_content_dir(), app::registry(), engine::LoadOptions{}, errors);
    for (auto& e : errors) ADD_FAILURE() << e.what();
}
