// Content read in steps (the first scene's files first, the rest behind it) ends up exactly as
// content read straight through, and a problem in a file read late is still named with its
// file and JSON pointer.
#include <gtest/gtest.h>
#include "../support/game_fixture.h"
#include "engine/content/content_load.h"

using namespace engine;
using nlohmann::json;
using testing_support::TempContent;

namespace {

// nlohmann reads a braced list as an object when each element is a pair that starts with a string,
// which is why the braces are doubled. `fields` goes in unchecked, so a test can pass a misspelt
// name or a wrong type on to the loader.
json bullet(json fields) { return {{"name", "B"}, {"behaviours", {{"Movebullets", fields}}}}; }

/// A boot scene showing `art`, holding a state object whose pause menu is `@menus/Pause` and a
/// shooter that fires `@shots/Start` as it starts.
json boot_scene(const char* art) {
    // The two references are read at different times. `@shots/Start` sits in a field that spawns
    // at start, so it belongs to the first scene's read; `@menus/Pause` is only spawned later and
    // waits for the rest. Moving either to another field changes what the tests below prove.
    return {{"objects", {{{"name", "Manage"}, {"behaviours", {{"Manage", {{"Pausemenu", "@menus/Pause"}}}}}},
                         {{"name", "Back"}, {"sprite", {{"art", art}}}},
                         bullet({{"Fire", "@shots/Start"}})}}};
}

json square() { return {{"size", {1, 1}}, {"shapes", {{{"rect", {0, 0, 1, 1}}, {"fill", "#ffffff"}}}}}; }

}  // namespace

// Loads the game's content twice, once in one go as the reference and once in steps, checking
// after each stage what has been read and what has not. At the end both databases are compared
// entry by entry.
TEST(ContentLoad, FirstSceneFirstThenTheRestGivesTheSameContentAsOneRead) {
    const std::string dir = app::default_content_dir();
    std::vector<ContentError> errors;
    const ContentDb whole = load_content(dir, app::registry(), LoadOptions{}, errors);
    ASSERT_TRUE(errors.empty());

    // `db` is declared before `load`, which fills it, so it outlives it. `errors` is shared with
    // the whole read but was just found empty, so anything in it from here on comes from the
    // stepped read.
    ContentDb db;
    ContentLoad load(db, dir, app::registry(), LoadOptions{}, errors);
    load.first_scene(errors);
    for (auto& e : errors) ADD_FAILURE() << e.what();
    // The boot scene and what it spawns as it starts are read; what it spawns later (its
    // menus) and the level's content are not yet.
    ASSERT_NE(db.scene(db.first_scene), nullptr);
    // This test installs no `finish_reading` callback, so the lookup shows the state as it is: a
    // scene not read yet gives null.
    EXPECT_EQ(db.scene("Menu"), nullptr);
    // Every template looked up here already has an id and an entry; an entry without nodes is how
    // one that has not been read shows itself. References can therefore be resolved before the
    // file behind them is read.
    EXPECT_TRUE(db.get(db.template_id("menus/Pausemenu"))->nodes.empty());
    EXPECT_TRUE(db.get(db.template_id("player/Ship1"))->nodes.empty());
    EXPECT_FALSE(load.sources_read());
    // Its art and sounds come next, before any other file.
    EXPECT_TRUE(db.art_sources[db.art.find("background_menu")].def.is_null());
    // Art and clips follow the same pattern: the name is already known, and a null `def` means the
    // file has not been read.
    EXPECT_TRUE(db.clip_sources[db.clip("boot")].def.is_null());
    // `first_scene` reads the scene and its templates but leaves art and sounds to `next`, so the
    // flag stays false until the loop below has stepped through them.
    EXPECT_FALSE(load.first_scene_read());
    while (!load.first_scene_read()) ASSERT_TRUE(load.next(errors));
    EXPECT_FALSE(db.art_sources[db.art.find("background_menu")].def.is_null());
    EXPECT_FALSE(db.clip_sources[db.clip("boot")].def.is_null());
    // Art and sound that the first scene does not use must still be unread at this point, which
    // shows that the steps so far went to the first scene's own files.
    EXPECT_TRUE(db.art_sources[db.art.find("background")].def.is_null());
    EXPECT_TRUE(db.clip_sources[db.clip("explosion_big")].def.is_null());

    // `next` returns false once nothing is left, which ends the loop. The count would stay small
    // if one call read many files at once, hence the lower bound.
    size_t steps = 0;
    while (load.next(errors)) ++steps;
    for (auto& e : errors) ADD_FAILURE() << e.what();
    EXPECT_GT(steps, 100u) << "a file a step";
    ASSERT_TRUE(load.done());

    // Same ids, same entries.
    ASSERT_EQ(db.art.size(), whole.art.size());
    // Ids are positions in these tables, so the comparison is by position: the same entries in
    // another order would fail. Art and clip ids are compared from 1; templates and scenes below
    // start at 0.
    for (ArtId id = 1; id < db.art.size(); ++id) {
        EXPECT_EQ(db.art.get(id).name, whole.art.get(id).name);
        EXPECT_EQ(db.art.get(id).size.x, whole.art.get(id).size.x) << db.art.get(id).name;
        EXPECT_EQ(db.art_sources[id].def, whole.art_sources[id].def) << db.art.get(id).name;
    }
    ASSERT_EQ(db.clips.size(), whole.clips.size());
    for (ClipId id = 1; id < db.clips.size(); ++id) {
        EXPECT_EQ(db.clips[id].name, whole.clips[id].name);
        EXPECT_EQ(db.clip_sources[id].music, whole.clip_sources[id].music);
    }
    // A template that was never read would show up here, since its entry has no nodes while the
    // one from the whole read does.
    ASSERT_EQ(db.templates.size(), whole.templates.size());
    for (size_t i = 0; i < db.templates.size(); ++i) {
        EXPECT_EQ(db.templates[i]->name, whole.templates[i]->name);
        EXPECT_EQ(db.templates[i]->nodes.size(), whole.templates[i]->nodes.size()) << db.templates[i]->name;
    }
    ASSERT_EQ(db.scenes.size(), whole.scenes.size());
    for (size_t i = 0; i < db.scenes.size(); ++i) EXPECT_EQ(db.scenes[i]->name, whole.scenes[i]->name);
}

// Each case adds or replaces one file of a small good set and states whether the problem must
// appear while the first scene is read or only afterwards.
TEST(ContentLoad, AProblemIsFoundWhenItsFileIsReadAndNamedWithFileAndPointer) {
    struct Case {
        const char* what;
        std::map<std::string, json> files;
        bool in_first_scene;  // found before the first scene plays (its art: before anything else is read)
        const char* file;
        // An empty pointer skips the pointer check, and an empty message matches anything, because
        // finding "" succeeds at position 0. The broken art case uses both.
        const char* pointer;
        const char* message;
    };
    const std::map<std::string, json> good = {{"scenes/Boot.json", boot_scene("back")},
                                              {"art/back.json", square()},
                                              {"templates/menus/Pause.json", bullet({{"Speed", 1}})},
                                              {"templates/shots/Start.json", bullet({{"Speed", 2}})}};
    // Works on a copy of `good`, so cases do not affect each other. A new path adds a file and a
    // path already in the set replaces that file.
    auto with = [&](const std::string& file, json body) {
        auto files = good;
        files[file] = std::move(body);
        return files;
    };
    const Case cases[] = {
        {"a template only the level uses", with("templates/t/Late.json", bullet({{"Sped", 3}})), false, "t/Late.json",
         "/behaviours/Movebullets/Sped", "unknown field"},
        {"another scene", with("scenes/Menu.json", {{"objects", {{{"sprite", {{"art", "nothing"}}}}}}}), false, "Menu.json",
         "/objects/0/sprite/art", "no art named"},
        {"a template the boot scene can spawn later", with("templates/menus/Pause.json", bullet({{"Speed", "fast"}})), false,
         "menus/Pause.json", "/behaviours/Movebullets/Speed", "expected a number"},
        {"a template the boot scene spawns as it starts", with("templates/shots/Start.json", bullet({{"Speed", "fast"}})), true,
         "shots/Start.json", "/behaviours/Movebullets/Speed", "expected a number"},
        {"the boot scene's art", with("art/back.json", {{"size", {1, 1}}, {"shapes", "round"}}), true, "art/back.json", "", ""},
        {"a template the boot scene spawns as it starts, naming one that is not there",
         with("templates/shots/Start.json", bullet({{"Fire", "@effects/Nope"}})), true, "shots/Start.json",
         "/behaviours/Movebullets/Fire", "no template"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempContent content(c.files);
        ContentDb db;
        std::vector<ContentError> errors;
        ContentLoad load(db, content.dir(), app::registry(), LoadOptions{}, errors);
        // The loop after this call stops at the first problem, so a failing file cannot keep it
        // running. For cases marked `in_first_scene` the rest is then never read, and the single
        // error expected below is the one met first.
        load.first_scene(errors);
        while (errors.empty() && !load.first_scene_read()) load.next(errors);
        EXPECT_EQ(!errors.empty(), c.in_first_scene);
        // Late problems must be absent until here; only reading the remaining files may bring them
        // out.
        if (!c.in_first_scene) load.rest(errors);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].file().find(c.file), std::string::npos) << errors[0].what();
        if (*c.pointer) {
            EXPECT_EQ(errors[0].pointer(), c.pointer) << errors[0].what();
        }
        EXPECT_NE(errors[0].message().find(c.message), std::string::npos) << errors[0].what();
        EXPECT_TRUE(load.failed());
        // Read straight through, the same problem comes out first (then, for broken art, the
        // scene that shows it).
        auto whole = content.load_errors();
        ASSERT_FALSE(whole.empty());
        // The whole text is compared, so file, pointer and message must agree whichever way the
        // content was read.
        EXPECT_STREQ(whole[0].what(), errors[0].what());
    }
}

// Two files are cut off in mid JSON and two templates refer to them by name, which gives four
// errors. The references come after the broken files, with Plays.json before Uses.json, so the
// sound message is at index 2 and the art message at index 3.
TEST(ContentLoad, ReferencesToArtOrSoundsThatFailedTheirOwnChecksAreRefused) {
    // As if the broken file were not there at all, so every file that leans on it is listed too.
    TempContent content({{"art/bad.json", "{\"size\": "},
                         {"sounds/bad.json", "[1"},
                         {"templates/t/Uses.json", {{"sprite", {{"art", "bad"}}}}},
                         {"templates/t/Plays.json", {{"audio", {{"clip", "bad"}}}}}});
    auto errors = content.load_errors();
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_NE(errors[2].message().find("no sound or music named \"bad\""), std::string::npos) << errors[2].what();
    EXPECT_NE(errors[3].message().find("no art named \"bad\""), std::string::npos) << errors[3].what();
}

// Uses a bare database with a counting callback. Asking for the first scene must not trigger it;
// the first request for another scene runs it and clears it, so the second such request finds
// nothing to call.
TEST(ContentLoad, LookingUpAnotherSceneFinishesReadingFirst) {
    ContentDb db;
    db.first_scene = "Boot";
    int finished = 0;
    db.finish_reading = [&] { ++finished; };
    db.scene("Boot");
    EXPECT_EQ(finished, 0) << "the first scene is read already";
    db.scene("Menu");
    db.scene("Play");
    EXPECT_EQ(finished, 1) << "once";
    EXPECT_FALSE(db.finish_reading);
}

TEST(ContentLoad, ATemplateNotReadYetIsReadWhenAskedFor) {
    TempContent content({{"scenes/Boot.json", boot_scene("back")},
                         {"art/back.json", square()},
                         {"templates/menus/Pause.json", bullet({{"Speed", 1}})},
                         {"templates/shots/Start.json", bullet({{"Speed", 2}})}});
    ContentDb db;
    std::vector<ContentError> errors;
    ContentLoad load(db, content.dir(), app::registry(), LoadOptions{}, errors);
    load.first_scene(errors);
    ASSERT_TRUE(errors.empty()) << errors[0].what();
    int finished = 0;
    // Stands in for the game's own hookup: a lookup that meets unread content calls this, and
    // `rest` fills the same `db` before the lookup returns.
    db.finish_reading = [&] {
        load.rest(errors);
        ++finished;
    };
    // Getting an id does not start a read: both ids are taken here and the counter is still 0
    // afterwards. Only `get` on the unread template raises it to 1.
    const uint32_t start = db.template_id("shots/Start"), pause = db.template_id("menus/Pause");
    EXPECT_FALSE(db.get(start)->nodes.empty());
    EXPECT_EQ(finished, 0);  // read already: nothing more to read
    EXPECT_FALSE(db.get(pause)->nodes.empty());
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(db.finish_reading);
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(load.done());
}
