// Content is checked when it is loaded: every problem names the file, the JSON pointer
// and what was expected.
#include <gtest/gtest.h>
#include "../support/game_fixture.h"

using testing_support::TempContent;
using nlohmann::json;

namespace {

struct BadCase {
    const char* what;
    std::string file;       // relative to the content root
    json body;              // written as JSON (or raw text if a string)
    const char* pointer;    // expected pointer
    const char* expected;   // a fragment of the message
};

json bullet(json fields) {
    return {{"name", "B"}, {"behaviours", {{"Movebullets", fields}}}};
}

}  // namespace

TEST(ContentLoader, BadFilesNameTheFileThePointerAndWhatWasExpected) {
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
    };
    for (const BadCase& c : cases) {
        TempContent content({{c.file, c.body}});
        auto errors = content.load_errors();
        ASSERT_EQ(errors.size(), 1u) << c.what;
        const auto& e = errors[0];
        EXPECT_NE(e.file().find(c.file), std::string::npos) << c.what << ": " << e.what();
        EXPECT_EQ(e.pointer().empty() ? std::string("/") : e.pointer(), c.pointer) << c.what << ": " << e.what();
        EXPECT_NE(e.message().find(c.expected), std::string::npos) << c.what << ": " << e.what();
    }
}

TEST(ContentLoader, EveryBrokenFileIsReportedNotJustTheFirst) {
    TempContent content({{"templates/t/A.json", bullet({{"Speed", true}})}, {"templates/t/B.json", "[1, 2"}});
    EXPECT_EQ(content.load_errors().size(), 2u);
}

TEST(ContentLoader, TheRealContentLoadsCleanly) {
    std::vector<engine::ContentError> errors;
    engine::load_content(app::default_content_dir(), app::registry(), engine::LoadOptions{}, errors);
    for (auto& e : errors) ADD_FAILURE() << e.what();
}
