// Stored settings: defaults when missing, bad files set aside (never overwritten) with the backup
// standing in, atomic writes that keep the previous good file, failed writes kept in memory and
// tried again, and play going on when nothing can be written.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "app/session.h"
#include "engine/storage/settings.h"
#include "../support/unprivileged.h"

namespace fs = std::filesystem;
using engine::ParsedSettings;
using engine::Settings;
using engine::SettingsValues;
using engine::WriteStep;

namespace {

// A private folder for one test. The process id separates test runs going on at once, and the
// counter separates folders within one run, so tests that loop can make a new one for each case.
struct Dir {
    Dir() {
        static int n = 0;
        path = fs::temp_directory_path() / ("novaline-settings-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Dir() {
        std::error_code ec;
        // Some tests take write permission away from the folder, and its entries could not be
        // removed without it. The error_code overloads keep the destructor from throwing when the
        // cleanup fails.
        fs::permissions(path, fs::perms::owner_all, ec);
        fs::remove_all(path, ec);
    }
    std::string file(const char* n = "settings.json") const { return (path / n).string(); }
    // Counts the entries whose name contains the mark, which is how tests find set-aside and
    // temporary files without knowing their full names.
    size_t count_with(const char* mark) const {
        size_t k = 0;
        for (auto& e : fs::directory_iterator(path)) k += e.path().filename().string().find(mark) != std::string::npos;
        return k;
    }
    size_t count_aside() const { return count_with(".bad-"); }
    fs::path path;
};

// The stream is a temporary that closes at the end of the statement, so the whole text is in the
// file before a Settings object opens it.
void write(const std::string& f, const std::string& text) { std::ofstream(f, std::ios::binary) << text; }
std::string read(const std::string& f) {
    std::ifstream in(f, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
// Uses the same value check as the Settings objects under test, so a clean result here means the
// file would load again with nothing refused.
ParsedSettings parsed(const std::string& f) { return engine::parse_settings(read(f), app::stored_value_ok); }
size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

}  // namespace

TEST(Settings, MissingFileMeansDefaultsAndWritesAreBatchedAndAtomic) {
    Dir d;
    Settings s(d.file(), app::stored_value_ok);
    EXPECT_EQ(s.get("Lock", 7), 7);
    s.set("Lock", 4);
    s.set("Gem", 30);
    EXPECT_FALSE(fs::exists(d.file())) << "nothing is written before the flush";
    ASSERT_TRUE(s.flush());
    // A second object on the same path has to take its values from the disk, which shows that the
    // flush stored them and not just that memory still holds them.
    Settings again(d.file(), app::stored_value_ok);
    EXPECT_EQ(again.get("Lock", 0), 4);
    EXPECT_EQ(again.get("Gem", 0), 30);
    again.set("Gem", 35);
    ASSERT_TRUE(again.flush());
    // The first flush stored Gem 30 and the second stored 35, so the backup must hold the state
    // from one save earlier.
    EXPECT_EQ(parsed(d.file() + ".bak").values.at("Gem"), 30) << "the previous good file is kept";
    EXPECT_EQ(d.count_with(".tmp"), 0u);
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
        // set_aside() gives the path the bad file was moved to, so its bytes can be compared with
        // what was written.
        EXPECT_EQ(read(s.set_aside()), c.text) << c.what << ": the bad file is kept as it was";
    }
}

TEST(Settings, UnusableValuesFallBackToDefaultsAndTheFileIsSetAside) {
    // One ship number below the accepted range and one above it. A single refused value sends the
    // whole file aside, yet the other values in it are still used.
    for (int ship : {0, 9}) {
        Dir d;
        write(d.file(), "{\"Player\": " + std::to_string(ship) + ", \"Lock\": 6, \"Gem\": 40}");
        Settings s(d.file(), app::stored_value_ok);
        EXPECT_EQ(s.get("Player", 1), 1) << ship;
        EXPECT_EQ(s.get("Lock", 1), 6) << "good values are kept";
        EXPECT_EQ(d.count_aside(), 1u);
        // Nothing was set here, but the flush still has to write: after the move no file is left
        // under the real name, and the good values would otherwise exist only in memory and in the
        // file set aside.
        ASSERT_TRUE(s.flush());
        EXPECT_EQ(Settings(d.file(), app::stored_value_ok).get("Gem", 0), 40) << "the good values are saved again";
    }
}

// Whatever sits at the path, the start neither hangs nor grows nor crashes: it is set aside as it
// is, the backup stands in, and the message is one short line.
TEST(Settings, WhatIsNoSettingsFileIsSetAsideIntactAndTheBackupUsed) {
    // Brackets nested this deep would exhaust the stack of a parser that recurses without a limit.
    const std::string deep = "{\"Gem\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
    // The padding is plain spaces inside a valid object, so size alone is what gets this file
    // refused.
    const std::string large = "{\"Lock\": 3" + std::string(100 * 1024, ' ') + "}";
    // Valid JSON whose Lock is good and whose Name is not a number. Lock 4 therefore comes from
    // the file itself, while Gem, which it lacks, comes from the backup as 50.
    const std::string long_text = "{\"Lock\": 4, \"Name\": \"" + std::string(60000, 'x') + "\\n\"}";
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        std::function<bool(const std::string&)> intact;  // is the thing set aside still what it was?
        int lock;                                        // Lock after the start
    };
    // Opening a pipe for reading can block until a writer appears, and /dev/zero never ends, so
    // neither may be read like an ordinary file. The checks use symlink_status and read_symlink to
    // look at the entry itself and not at what it leads to.
    const Case cases[] = {
        {"a pipe", [](auto& p) { ::mkfifo(p.c_str(), 0644); }, [](auto& p) { return fs::is_fifo(fs::symlink_status(p)); }, 6},
        {"a folder", [](auto& p) { fs::create_directory(p); write(p + "/mine", "x"); },
         [](auto& p) { return read(p + "/mine") == "x"; }, 6},
        {"a link to /dev/zero", [](auto& p) { fs::create_symlink("/dev/zero", p); },
         [](auto& p) { return fs::read_symlink(p) == "/dev/zero"; }, 6},
        {"a file too large", [&](auto& p) { write(p, large); }, [&](auto& p) { return read(p) == large; }, 6},
        {"nested 100,000 deep", [&](auto& p) { write(p, deep); }, [&](auto& p) { return read(p) == deep; }, 6},
        {"a 60 kB string value", [&](auto& p) { write(p, long_text); }, [&](auto& p) { return read(p) == long_text; }, 4},
    };
    for (const Case& c : cases) {
        Dir d;
        write(d.file("settings.json.bak"), "{\"Lock\": 6, \"Gem\": 50}");
        c.make(d.file());
        // Only the constructor runs while stderr is captured, so the one line counted below is the
        // message of the start and not of the later flush.
        testing::internal::CaptureStderr();
        Settings s(d.file(), app::stored_value_ok);
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(s.get("Lock", 1), c.lock) << c.what;
        EXPECT_EQ(s.get("Gem", 0), 50) << c.what;
        EXPECT_EQ(count(said, "\n"), 1u) << c.what << ": " << said;
        EXPECT_LT(said.size(), 400u) << c.what << ": " << said;
        ASSERT_FALSE(s.set_aside().empty()) << c.what;
        EXPECT_TRUE(c.intact(s.set_aside())) << c.what;
        ASSERT_TRUE(s.flush()) << c.what;
        EXPECT_TRUE(parsed(d.file()).clean()) << c.what << ": a good file is back under the real name";
        // The thing moved aside was no good file, so this save has nothing fit to become the new
        // backup and the old one must stay byte for byte.
        EXPECT_EQ(read(d.file("settings.json.bak")), "{\"Lock\": 6, \"Gem\": 50}") << c.what;
    }
}

TEST(Settings, ATruncatedFileFallsBackToTheBackupWhichOnlyAGoodFileReplaces) {
    Dir d;
    write(d.file(), "{\"Lock\": 7, \"Gem");
    write(d.file("settings.json.bak"), "{\"Lock\": 6, \"Gem\": 120}");
    testing::internal::CaptureStderr();
    Settings s(d.file(), app::stored_value_ok);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.get("Lock", 1), 6);
    EXPECT_EQ(s.get("Gem", 0), 120);
    EXPECT_EQ(count(said, "using the backup"), 1u) << said;

    // Two saves are needed to see the backup move. The first finds no good file under the real
    // name and leaves the backup alone; the second turns the file holding Gem 125 into the backup
    // and stores 130.
    for (int gem : {125, 130}) {
        s.set("Gem", gem);
        ASSERT_TRUE(s.flush());
    }
    EXPECT_EQ(parsed(d.file("settings.json.bak")).values.at("Gem"), 125);

    // Damaged behind the game's back: the next save keeps it aside, and the backup stays good.
    write(d.file(), "garbage");
    // The garbage took the place of the file holding 130, so the backup cannot advance and stays
    // at 125, while the new file gets 135.
    s.set("Gem", 135);
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(parsed(d.file("settings.json.bak")).values.at("Gem"), 125);
    EXPECT_EQ(parsed(d.file()).values.at("Gem"), 135);
    EXPECT_EQ(d.count_aside(), 2u) << "the truncated file and the garbage are both kept";
}

// A bad file set aside, and the game killed before it stored the good values again.
TEST(Settings, NoFileBesideABackupIsTheBackup) {
    Dir d;
    write(d.file("settings.json.bak"), "{\"Lock\": 6, \"Gem\": 120}");
    Settings s(d.file(), app::stored_value_ok);
    EXPECT_EQ(s.get("Lock", 1), 6);
    // No value was set, yet this must write: values taken from the backup count as not yet stored
    // under the real name.
    ASSERT_TRUE(s.flush_if_changed());
    EXPECT_EQ(parsed(d.file()).values, (SettingsValues{{"Gem", 120}, {"Lock", 6}}));
}

// "Permission denied" is not "missing": the file is kept, whether or not it can be moved aside.
TEST(Settings, AFileThatCannotBeReadIsNeverWrittenOver) {
    // Moving a file aside needs write permission on its folder, not on the file. With it, the
    // unreadable file can be renamed and saves go on; without it, neither is possible.
    for (bool folder_writable : {true, false}) {
        Dir d;
        const std::string mine = "{\"Lock\": 12, \"Gem\": 300}";
        write(d.file(), mine);
        fs::permissions(d.file(), fs::perms::none);
        fs::permissions(d.path, folder_writable ? fs::perms::all : fs::perms::owner_read | fs::perms::owner_exec |
                                                                      fs::perms::others_read | fs::perms::others_exec);
        // Root would ignore these permissions, so the work runs without privileges. The three
        // results are packed into one number: 1 for the first save, 2 for the second and 4 when
        // memory holds the last Lock. All three give 7, and memory alone gives 4.
        int got = testing_support::run_unprivileged([&] {
            Settings s(d.file(), app::stored_value_ok);
            s.set("Lock", 9);
            bool first = s.flush();
            s.set("Lock", 10);
            bool second = s.flush();
            return (first ? 1 : 0) | (second ? 2 : 0) | (s.get("Lock", 0) == 10 ? 4 : 0);
        });
        ASSERT_NE(got, testing_support::kCouldNotDropPrivileges);
        // The folder has to be opened up again before its entries can be listed and made readable
        // for the comparison.
        fs::permissions(d.path, fs::perms::owner_all);
        bool kept = false;
        for (auto& e : fs::directory_iterator(d.path)) {
            fs::permissions(e.path(), fs::perms::owner_read, fs::perm_options::add);
            // The file may be under its own name or a set-aside name, so any entry with the
            // original bytes counts as kept.
            kept |= read(e.path().string()) == mine;
        }
        EXPECT_TRUE(kept) << "folder writable: " << folder_writable;
        EXPECT_EQ(got, folder_writable ? 7 : 4) << "saves go on beside the kept file, or stay in memory";
    }
}

TEST(Settings, AFailureAtAnyStepOfASaveKeepsAGoodFileAndIsMadeGoodLater) {
    // Each step fails once for the settings file and once for the backup, twelve runs in all, each
    // in a new folder so that no run inherits files from another.
    const WriteStep steps[] = {WriteStep::CreateTemp, WriteStep::Write,  WriteStep::Sync,
                               WriteStep::ReadBack,   WriteStep::Rename, WriteStep::SyncFolder};
    for (bool backup : {false, true}) {
        for (WriteStep step : steps) {
            std::string which = std::string(backup ? "backup" : "file") + " step " + std::to_string(int(step));
            Dir d;
            Settings s(d.file(), app::stored_value_ok);
            s.set("Lock", 3);
            ASSERT_TRUE(s.flush());
            s.set("Gem", 15);
            ASSERT_TRUE(s.flush());  // now: file {Gem 15, Lock 3}, backup {Lock 3}
            const std::string target = backup ? d.file("settings.json.bak") : d.file();
            // The hook returns 0 to let a step go on, or an error number to make it fail.
            // Comparing the path keeps the fault to one of the two files, since a save can write
            // both with the same steps.
            s.set_write_fault([&](WriteStep at, const std::string& path) { return at == step && path == target ? ENOSPC : 0; });
            s.set("Lock", 4);
            testing::internal::CaptureStderr();
            bool saved = s.flush_if_changed();
            testing::internal::GetCapturedStderr();
            // A backup that cannot be made keeps the old one and does not stop the save; only a
            // failed folder sync leaves the new file in place (written, but maybe not yet durable).
            bool new_file_in_place = backup || step == WriteStep::SyncFolder;
            // Only a fault on the settings file makes the save report failure. That includes the
            // folder sync, where the new content is already visible but the save must still count
            // as unfinished.
            EXPECT_EQ(saved, backup) << which;
            ASSERT_TRUE(parsed(d.file()).clean()) << which;
            ASSERT_TRUE(parsed(d.file("settings.json.bak")).clean()) << which;
            EXPECT_EQ(parsed(d.file()).values.at("Lock"), new_file_in_place ? 4 : 3) << which;
            EXPECT_EQ(d.count_with(".tmp"), 0u) << which;

            s.set_write_fault({});
            // With the fault gone and no further set, flush must still know that something is
            // owed, and end with the same values whichever step failed.
            ASSERT_TRUE(s.flush()) << which << ": the exit's save";
            EXPECT_EQ(parsed(d.file()).values, (SettingsValues{{"Gem", 15}, {"Lock", 4}})) << which;
        }
    }
}

// Five wins in a run, the last one's save meeting an I/O error: the run's progress still lands.
TEST(Settings, AFailedSaveIsTriedAgainAtTheNextChangeAndAtExitAndSaidOnce) {
    Dir d;
    Settings s(d.file(), app::stored_value_ok);
    // Four good saves leave Lock 5 and Gem 100 on disk, the state that must survive the failures
    // below.
    for (int lock = 2; lock <= 5; ++lock) {
        s.set("Lock", lock);
        s.set("Gem", 25 * (lock - 1));
        ASSERT_TRUE(s.flush_if_changed());
    }
    int tries = 0;
    // The counter goes up only after the step and path have matched, so it counts attempts to sync
    // the settings file. The increment gives at least 1 and so always leads on to EIO.
    s.set_write_fault([&](WriteStep at, const std::string& path) { return at == WriteStep::Sync && path == d.file() && ++tries ? EIO : 0; });
    testing::internal::CaptureStderr();
    s.set("Lock", 6);
    s.set("Gem", 125);
    EXPECT_FALSE(s.flush_if_changed());
    // flush_if_changed is called here as a frame loop would call it. Without a new set since the
    // failure it must not touch the disk, or a full or broken disk would be tried at every frame.
    for (int frame = 0; frame < 3; ++frame) s.flush_if_changed();
    EXPECT_EQ(tries, 1) << "not tried again every frame";
    s.set("Gem", 120);  // a purchase
    EXPECT_FALSE(s.flush_if_changed());
    EXPECT_EQ(tries, 2) << "tried again at the next change";
    // Both failed saves stopped before the rename, so the last good save is still what the file
    // holds.
    EXPECT_EQ(parsed(d.file()).values.at("Lock"), 5);

    s.set_write_fault({});
    // flush, unlike flush_if_changed, tries again even though nothing was set since the last
    // failure.
    EXPECT_TRUE(s.flush()) << "and at exit";
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(parsed(d.file()).values, (SettingsValues{{"Gem", 120}, {"Lock", 6}}));
    // Two attempts failed but only one complaint is printed, and one more line tells that saving
    // works again.
    EXPECT_EQ(count(said, "cannot save settings"), 1u) << said;
    EXPECT_EQ(count(said, "saved to"), 1u) << said;
}

TEST(Settings, ALinkPlantedAtATemporaryNameIsNeverWrittenThrough) {
    Dir d;
    write(d.file("victim"), "precious");
    fs::create_symlink(d.file("victim"), d.file("settings.json.tmp"));
    // Links are planted at the names a temporary file could be given, built from this process's id
    // and the numbers 0 to 63, for both the file and its backup. A writer that opened one of them
    // and followed it would overwrite the victim.
    for (int n = 0; n < 64; ++n)
        for (const char* f : {"settings.json", "settings.json.bak"})
            fs::create_symlink(d.file("victim"), d.file(f) + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n));
    Settings s(d.file(), app::stored_value_ok);
    // The second save also makes a backup, so temporary names for both files come into use.
    for (int lock : {2, 3}) {
        s.set("Lock", lock);
        ASSERT_TRUE(s.flush());
    }
    EXPECT_EQ(read(d.file("victim")), "precious");
    EXPECT_EQ(parsed(d.file()).values.at("Lock"), 3);
    // symlink_status does not follow links, so this also shows that no planted link was renamed
    // into the place of the settings file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(d.file())));
}

// Each process has its own Settings object on the same path, so their temporary files, renames and
// backups overlap. Only whole files and successful saves are asked for; which copy's values end up
// stored is left open.
TEST(Settings, TwoCopiesOfTheGameSavingAtOnceNeverFail) {
    Dir d;
    pid_t copies[2];
    for (int c = 0; c < 2; ++c) {
        copies[c] = ::fork();
        if (copies[c] == 0) {
            Settings s(d.file(), app::stored_value_ok);
            int failed = 0;
            for (int i = 1; i <= 300; ++i) {
                s.set(c ? "Gem" : "Lock", i);
                failed += !s.flush();
            }
            ::_exit(failed > 100 ? 100 : failed);
        }
    }
    for (pid_t pid : copies) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "failed saves: " << WEXITSTATUS(status);
    }
    EXPECT_TRUE(parsed(d.file()).clean());
    EXPECT_TRUE(parsed(d.file("settings.json.bak")).clean());
    // A file set aside would mean that one copy had found the other's file missing its end or
    // otherwise unusable.
    EXPECT_EQ(d.count_aside(), 0u);
}

TEST(Settings, AValueTheLoaderWouldRefuseIsNeverWritten) {
    Dir d;
    Settings s(d.file(), app::stored_value_ok);
    s.set("Gem", 40);
    ASSERT_TRUE(s.flush());
    // The refused Gem must not block the save of Lock. The file keeps the last Gem that was good,
    // 40, and the flush still counts as a success.
    s.set("Gem", -5);
    s.set("Lock", 3);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(s.flush());
    EXPECT_EQ(count(testing::internal::GetCapturedStderr(), "would not load again"), 1u);
    EXPECT_EQ(s.get("Gem", 0), -5) << "in memory it is what the game set";
    EXPECT_EQ(parsed(d.file()).values, (SettingsValues{{"Gem", 40}, {"Lock", 3}}));
}

TEST(Settings, AFolderThatCannotBeWrittenKeepsProgressInMemory) {
    Dir d;
    // A path through a regular file fails for every user, root included, so this needs no change
    // of permissions.
    write(d.file("not-a-folder"), "x");  // a file where the folder should be: nothing can be created there
    Settings s((d.path / "not-a-folder" / "settings.json").string(), app::stored_value_ok);
    s.set("Lock", 9);
    EXPECT_FALSE(s.flush());
    EXPECT_EQ(s.get("Lock", 1), 9);
}
