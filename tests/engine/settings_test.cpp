// Stored settings: defaults when missing, bad files set aside (never overwritten),
// atomic writes that keep the previous good file, and play going on when nothing can be written.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include "app/session.h"
#include "engine/storage/settings.h"

namespace fs = std::filesystem;
using engine::Settings;

namespace {

struct Dir {
    Dir() {
        static int n = 0;
        path = fs::temp_directory_path() / ("novaline-settings-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Dir() { std::error_code ec; fs::permissions(path, fs::perms::owner_all, ec); fs::remove_all(path, ec); }
    std::string file(const char* n = "settings.json") const { return (path / n).string(); }
    size_t count_aside() const {
        size_t k = 0;
        for (auto& e : fs::directory_iterator(path)) k += e.path().filename().string().find(".bad-") != std::string::npos;
        return k;
    }
    fs::path path;
};

void write(const std::string& f, const std::string& text) { std::ofstream(f) << text; }
std::string read(const std::string& f) { std::ifstream in(f); return {std::istreambuf_iterator<char>(in), {}}; }

}  // namespace

TEST(Settings, MissingFileMeansDefaultsAndWritesAreBatchedAndAtomic) {
    Dir d;
    Settings s(d.file(), app::stored_value_ok);
    EXPECT_EQ(s.get("Lock", 7), 7);
    s.set("Lock", 4);
    s.set("Gem", 30);
    EXPECT_FALSE(fs::exists(d.file())) << "nothing is written before the flush";
    ASSERT_TRUE(s.flush());
    Settings again(d.file(), app::stored_value_ok);
    EXPECT_EQ(again.get("Lock", 0), 4);
    EXPECT_EQ(again.get("Gem", 0), 30);
    again.set("Gem", 35);
    ASSERT_TRUE(again.flush());
    EXPECT_NE(read(d.file() + ".bak").find("30"), std::string::npos) << "the previous good file is kept";
    EXPECT_FALSE(fs::exists(d.file() + ".tmp"));
}

TEST(Settings, UnreadableFilesAreSetAsideAndDefaultsUsed) {
    struct Case { const char* what; std::string text; };
    const Case cases[] = {{"empty", ""}, {"truncated", "{\"Lock\": 3, \"Gem"}, {"garbage", "\x01\x02garbage"}, {"not an object", "[1,2]"}};
    for (const Case& c : cases) {
        Dir d;
        write(d.file(), c.text);
        Settings s(d.file(), app::stored_value_ok);
        EXPECT_EQ(s.get("Lock", 1), 1) << c.what;
        EXPECT_EQ(d.count_aside(), 1u) << c.what;
        EXPECT_EQ(read(s.set_aside()), c.text) << c.what << ": the bad file is kept as it was";
    }
}

TEST(Settings, UnusableValuesFallBackToDefaultsAndTheFileIsSetAside) {
    for (int ship : {0, 9}) {
        Dir d;
        write(d.file(), "{\"Player\": " + std::to_string(ship) + ", \"Lock\": 6, \"Gem\": 40}");
        Settings s(d.file(), app::stored_value_ok);
        EXPECT_EQ(s.get("Player", 1), 1) << ship;
        EXPECT_EQ(s.get("Lock", 1), 6) << "good values are kept";
        EXPECT_EQ(d.count_aside(), 1u);
        ASSERT_TRUE(s.flush());
        EXPECT_EQ(Settings(d.file(), app::stored_value_ok).get("Gem", 0), 40) << "the good values are saved again";
    }
}

TEST(Settings, AFolderThatCannotBeWrittenKeepsProgressInMemory) {
    Dir d;
    write(d.file("not-a-folder"), "x");  // a file where the folder should be: nothing can be created there
    Settings s((d.path / "not-a-folder" / "settings.json").string(), app::stored_value_ok);
    s.set("Lock", 9);
    EXPECT_FALSE(s.flush());
    EXPECT_EQ(s.get("Lock", 1), 9);
}

TEST(Settings, AWriteThatFailsLeavesTheOldFileIntact) {
    Dir d;
    write(d.file(), "{\"Lock\": 3}");
    Settings s(d.file(), app::stored_value_ok);
    fs::create_directory(d.file() + ".tmp");  // the temp name is taken: the write must fail cleanly
    s.set("Lock", 5);
    EXPECT_FALSE(s.flush());
    EXPECT_EQ(read(d.file()), "{\"Lock\": 3}");
    EXPECT_EQ(s.get("Lock", 0), 5);
}
