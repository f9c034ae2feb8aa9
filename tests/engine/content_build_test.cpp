// Pictures and sounds built after loading, on workers or on the frame thread, come out exactly
// as the loader builds them directly, the boot scene's first.
#include <gtest/gtest.h>
#include "../support/game_fixture.h"
#include "engine/content/build_runner.h"

using namespace engine;
using nlohmann::json;

namespace {

ContentDb load(const std::string& dir, const LoadOptions& lo) {
    std::vector<ContentError> errors;
    ContentDb db = load_content(dir, app::registry(), lo, errors);
    for (auto& e : errors) ADD_FAILURE() << e.what();
    return db;
}

}  // namespace

TEST(ContentBuild, BuildsWhatTheLoaderBuildsWithWorkersOrWithout) {
    LoadOptions direct;
    direct.world_pixels_per_unit = 960 / 18.0f;
    direct.ui_scale = 1;
    direct.synthesize_audio = true;
    const ContentDb expected = load(app::default_content_dir(), direct);
    for (unsigned workers : {0u, 3u}) {
        SCOPED_TRACE(workers);
        ContentDb db = load(app::default_content_dir(), LoadOptions{});
        ContentBuild build(db, 960 / 18.0f, 1);
        BuildRunner runner(build, workers);
        std::vector<size_t> order;
        auto deliver = [&](size_t i) {
            std::string error;
            EXPECT_TRUE(build.take(i, db, error)) << error;
            order.push_back(i);
        };
        if (workers == 0) {
            // A piece per frame (a slice of one, for music): nothing is built until asked, and
            // no frame builds more than one piece.
            EXPECT_EQ(runner.delivered(), 0u);
            runner.collect(deliver);
            EXPECT_EQ(runner.delivered(), 1u);
            // Into the music, and stopped halfway through a loop: finish completes it too.
            size_t frames = 0;
            while (!runner.done() && frames < 40) {
                size_t before = runner.delivered();
                runner.collect(deliver);
                EXPECT_LE(runner.delivered(), before + 1);
                ++frames;
            }
            EXPECT_LT(runner.delivered(), frames + 1) << "a music loop should take several frames";
        }
        runner.finish(deliver);
        ASSERT_TRUE(runner.done());
        EXPECT_EQ(order.size(), build.size());
        ASSERT_EQ(db.art.size(), expected.art.size());
        for (ArtId id = 1; id < db.art.size(); ++id) {
            EXPECT_EQ(db.art.get(id).image.width, expected.art.get(id).image.width) << db.art.get(id).name;
            EXPECT_TRUE(db.art.get(id).image.rgba == expected.art.get(id).image.rgba) << db.art.get(id).name;
        }
        ASSERT_EQ(db.clips.size(), expected.clips.size());
        for (ClipId id = 1; id < db.clips.size(); ++id) EXPECT_TRUE(db.clips[id].samples == expected.clips[id].samples) << db.clips[id].name;
    }
}

TEST(ContentBuild, TheFirstSceneComesFirstAndIsWaitedForAlone) {
    ContentDb db = load(app::default_content_dir(), LoadOptions{});
    ContentBuild build(db, 1, 1);
    const Prefab& boot = *db.scene(db.first_scene);
    ASSERT_EQ(build.first_scene_sounds(), 1u);  // the boot jingle
    EXPECT_EQ(build.piece(0).kind, ContentBuild::Kind::Clip);
    EXPECT_EQ(db.clips[build.piece(0).id].name, "boot");
    // Then every picture the boot scene shows, before anything else.
    size_t boot_art = 0;
    for (const PrefabNode& n : boot.nodes) boot_art += (n.sprite && n.sprite->sprite) + (n.image && n.image->sprite);
    for (size_t i = 1; i <= boot_art && i < build.size(); ++i) EXPECT_EQ(build.piece(i).kind, ContentBuild::Kind::Art) << i;

    BuildRunner runner(build, 0);
    size_t delivered = 0;
    runner.finish_first(build.first_scene_sounds(), [&](size_t i) { std::string e; build.take(i, db, e); ++delivered; });
    EXPECT_EQ(delivered, 1u);
    EXPECT_FALSE(db.clips[build.piece(0).id].samples.empty());
}

TEST(ContentBuild, TheFirstScenePartAndTheRestTogetherAreEveryPieceOnce) {
    ContentDb db = load(app::default_content_dir(), LoadOptions{});
    using Part = ContentBuild::Part;
    ContentBuild all(db, 1, 1), first(db, 1, 1, 0, Part::FirstScene), rest(db, 1, 1, 0, Part::AfterFirstScene);
    auto key = [](const ContentBuild::Piece& p) { return std::pair{int(p.kind), p.id}; };
    std::vector<std::pair<int, uint32_t>> everything, parts;
    for (size_t i = 0; i < all.size(); ++i) everything.push_back(key(all.piece(i)));
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(key(first.piece(i)), everything[i]) << "the first scene's pieces, in the same order";
        parts.push_back(key(first.piece(i)));
    }
    EXPECT_EQ(first.first_scene_sounds(), all.first_scene_sounds());
    EXPECT_EQ(rest.first_scene_sounds(), 0u);
    for (size_t i = 0; i < rest.size(); ++i) parts.push_back(key(rest.piece(i)));
    EXPECT_GT(first.size(), 1u);
    EXPECT_EQ(parts, everything);
}

TEST(ContentBuild, AProblemIsReportedWithItsFileAndTheRestStillBuilds) {
    testing_support::TempContent content({
        {"config.json", {{"first_scene", "S"}, {"layers", {"default"}}}},
        {"scenes/S.json", {{"objects", json::array({{{"name", "A"}, {"sprite", {{"art", "dot"}}}}})}}},
        {"art/dot.json", {{"size", {1, 1}}, {"shapes", json::array({{{"circle", {0, 0, 0.5}}, {"fill", "#ffffff"}}})}}},
        {"sounds/bad.json", {{"voices", json::array({{{"wave", "kazoo"}}})}}},
    });
    ContentDb db = load(content.dir(), LoadOptions{});
    ContentBuild build(db, 8, 1);
    BuildRunner runner(build, 2);
    std::vector<std::string> problems;
    runner.finish([&](size_t i) { std::string e; if (!build.take(i, db, e)) problems.push_back(e); });
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("sounds/bad.json"), std::string::npos) << problems[0];
    EXPECT_FALSE(db.art.get(db.art.find("dot")).image.empty());
}

TEST(ContentBuild, APictureOverThePixelLimitIsBuiltCoarserToFitAndTheRestAsAsked) {
    testing_support::TempContent content({
        {"config.json", {{"first_scene", "S"}, {"layers", {"default"}}}},
        {"scenes/S.json", {{"objects", json::array({{{"name", "A"}, {"sprite", {{"art", "wide"}}}},
                                                     {{"name", "B"}, {"sprite", {{"art", "small"}}}}})}}},
        {"art/wide.json", {{"size", {10, 20}}, {"shapes", json::array({{{"rect", {0, 0, 10, 20}}, {"fill", "#204080"}}})}}},
        {"art/small.json", {{"size", {1, 1}}, {"shapes", json::array({{{"circle", {0, 0, 0.5}}, {"fill", "#ffffff"}}})}}},
    });
    // At 10 pixels a unit the background would be 100x200; a 5000-pixel limit halves it each way.
    for (double limit : {0.0, 5000.0}) {
        SCOPED_TRACE(limit);
        ContentDb db = load(content.dir(), LoadOptions{});
        ContentBuild build(db, 10, 1, limit);
        BuildRunner runner(build, 0);
        runner.finish([&](size_t i) { std::string e; EXPECT_TRUE(build.take(i, db, e)) << e; });
        const Art& wide = db.art.get(db.art.find("wide"));
        const Art& small = db.art.get(db.art.find("small"));
        EXPECT_LE(double(wide.image.width) * wide.image.height, limit > 0 ? limit : 1e9);
        EXPECT_NEAR(wide.image.width, limit > 0 ? 50 : 100, 1);
        EXPECT_NEAR(wide.image.height, limit > 0 ? 100 : 200, 1);
        // Drawn at the same size either way; small pictures keep their density.
        EXPECT_FLOAT_EQ(wide.size.x, 10);
        EXPECT_NEAR(small.image.width, 10, 1);
    }
}
