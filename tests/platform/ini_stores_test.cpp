// The settings file (CProConfigUtil) and the registry store (CRegUtil) share their file format and
// their promise: a save changes one value, atomically, and nothing else.
#include "platform/pro_config_util.h"
#include "platform/reg_util.h"
#include "platform/simple_logger.h"

#include "support/scoped_env.h"
#include "support/test_support.h"
#include "support/unreadable_file.h"

#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testsupport::ReadTextFile;
using testsupport::TempDir;
using testsupport::WriteTextFile;

struct StoreKind {
    const char* name;
    std::function<bool(const std::string& path, const std::string& section, const std::string& key,
                       const std::string& value)>
        save;
    std::function<std::string(const std::string& path, const std::string& section,
                              const std::string& key)>
        get;
};

const StoreKind kStores[] = {
    {"settings_file",
     [](const std::string& path, const std::string& section, const std::string& key,
        const std::string& value) {
         CProConfigUtil config;
         config.SetConfigFile(path);
         return config.SavePropertyValue(section, key, value);
     },
     [](const std::string& path, const std::string& section, const std::string& key) {
         CProConfigUtil config;
         config.SetConfigFile(path);
         return config.GetPropertyValue(section, key);
     }},
    {"registry_store",
     [](const std::string& path, const std::string& section, const std::string& key,
        const std::string& value) {
         return CRegUtil(path).SaveCStringRegSZValue(RegRoot::CurrentUser, section, key, value);
     },
     [](const std::string& path, const std::string& section, const std::string& key) {
         return CRegUtil(path).GetCStringRegSZValue(RegRoot::CurrentUser, section, key);
     }},
};

void PrintTo(const StoreKind& kind, std::ostream* os) {
    *os << kind.name;
}

class IniStore : public ::testing::TestWithParam<StoreKind> {
protected:
    bool Save(const std::string& section, const std::string& key, const std::string& value) {
        return GetParam().save(m_path, section, key, value);
    }
    std::string Get(const std::string& section, const std::string& key) {
        return GetParam().get(m_path, section, key);
    }

    TempDir m_dir;
    std::string m_path = m_dir.File("store.ini");
};

INSTANTIATE_TEST_SUITE_P(Both, IniStore, ::testing::ValuesIn(kStores),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(IniStore, AMissingFileReadsEmptyAndASaveCreatesIt) {
    EXPECT_EQ(Get("convert", "LastProfileItem"), "");
    ASSERT_TRUE(Save("convert", "LastProfileItem", "MP4 Video"));
    EXPECT_EQ(Get("convert", "LastProfileItem"), "MP4 Video");
    EXPECT_EQ(Get("convert", "Other"), "");
    EXPECT_EQ(Get("other", "LastProfileItem"), "");
}

TEST_P(IniStore, ValuesAndKeyPathsComeBackExactly) {
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"Software\\Brimvale\\Converter", "OptCode", "c"},
        {"Software\\Brimvale\\Converter\\", "Trailing", "\\\\server\\share"},
        {"convert", "LastSourceDirectory", "/home/u/Vidéos/été 2023"},
        {"convert", "Percent", "%d%% of %s"},
        {"convert", "Quoted", "\"quoted\""},
        {"convert", "Equals", "a=b=c"},
        {"convert", "Marks", "#;[x]"},
        {"", "NoSection", "top"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Save(c.section, c.key, c.value)) << c.key;
    }
    for (const auto& c : cases) {
        EXPECT_EQ(Get(c.section, c.key), c.value) << c.key;
    }
}

TEST_P(IniStore, ASaveChangesOneValueAndKeepsTheRestOfTheFile) {
    WriteTextFile(m_path, "; shipped defaults\n[convert]\nRegPath=Software\\Brimvale\n"
                          "LastProfileItem=AVI\n[other]\nx=1\n");
    ASSERT_TRUE(Save("convert", "LastProfileItem", "MP4"));
    EXPECT_EQ(Get("convert", "LastProfileItem"), "MP4");
    EXPECT_EQ(Get("convert", "RegPath"), "Software\\Brimvale");
    EXPECT_EQ(Get("other", "x"), "1");
    EXPECT_NE(ReadTextFile(m_path).find("; shipped defaults"), std::string::npos);
}

// A line break or an INI delimiter in a name or value would write entries nobody asked for,
// e.g. a folder name smuggling in a new RegPath. Such saves fail and leave the file as it was.
TEST_P(IniStore, RefusesWhatWouldNotReadBackAsItWasSaved) {
    ASSERT_TRUE(Save("convert", "RegPath", "Software\\Brimvale"));
    const std::string before = ReadTextFile(m_path);
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"convert", "LastSourceDirectory", "/x\n[convert]\nRegPath=Software\\Evil"},
        {"convert", "LastSourceDirectory", "/x\rRegPath=evil"},
        {"convert", "RegPath=evil", "x"},
        {"convert]\n[other", "k", "v"},
        {"convert", ";k", "v"},
        {"convert", "", "v"},
        {"convert", "LastProfileItem", " padded "},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Save(c.section, c.key, c.value)) << c.key << " = " << c.value;
    }
    EXPECT_EQ(ReadTextFile(m_path), before);
    EXPECT_EQ(Get("convert", "RegPath"), "Software\\Brimvale");
}

// As an ordinary user who owns the folder: root would read the file anyway.
TEST_P(IniStore, AnUnreadableFileIsNotOverwritten) {
    WriteTextFile(m_path, "[convert]\nRegPath=kept\n");
    chmod(m_path.c_str(), 0200);
    EXPECT_EQ(testsupport::AsUnprivilegedUser(
                  [this] { return Save("convert", "LastProfileItem", "MP4"); }, {m_dir.Path()}),
              false);
    chmod(m_path.c_str(), 0600);
    EXPECT_EQ(Get("convert", "RegPath"), "kept");
}

// A FIFO, /dev/zero, a folder or a huge file in the store's place reads as no values and is
// never replaced by a save: reading neither blocks nor grows without end.
TEST_P(IniStore, ANonRegularFileReadsEmptyAndIsLeftAsItIs) {
    for (const auto& c : testsupport::kUnreadableCases) {
        ASSERT_TRUE(testsupport::MakeUnreadable(m_path, c.kind)) << c.name;
        const auto before = std::filesystem::symlink_status(m_path).type();
        EXPECT_EQ(Get("convert", "LastProfileItem"), "") << c.name;
        EXPECT_FALSE(Save("convert", "LastProfileItem", "MP4")) << c.name;
        EXPECT_EQ(std::filesystem::symlink_status(m_path).type(), before) << c.name;
    }
}

// A header without its ']' made SimpleIni read a section name with a line break in it, and every
// save wrote one line more. Such a file is rewritten cleanly on the next save, with the values
// that could be read.
TEST_P(IniStore, ADamagedFileIsRewrittenCleanlyAndKeepsWhatCouldBeRead) {
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"a header without its bracket before a key",
         "[Software\\Brimvale\nLastUpdateDate=2024-01-01\n[keep]\nk=v\n"},
        {"a header without its bracket at the end", "[keep]\nk=v\n[Software\\Brim"},
        {"two of them, one after the other", "[keep]\nk=v\n[a\n[b\nx=1\ny=2\n"},
        {"carriage returns alone", "[keep]\rk=v\r[broken\rx=1\r"},
        {"stray bytes", "\x01\xff[\x80\n[z\n[keep]\nk=v\n"},
        {"bytes that are no INI at all", std::string("\x89PNG\r\n\x1a\n[\x00\x00\x0dIHDR", 17)},
    };
    for (const auto& c : cases) {
        WriteTextFile(m_path, c.content);
        ASSERT_TRUE(Save("Software\\Brimvale", "LastUpdateDate", "2025-02-03")) << c.name;
        const std::string first = ReadTextFile(m_path);
        for (int again = 0; again < 3; ++again) {
            ASSERT_TRUE(Save("Software\\Brimvale", "LastUpdateDate", "2025-02-03")) << c.name;
            EXPECT_EQ(ReadTextFile(m_path), first) << c.name << ", save " << again + 2;
        }
        EXPECT_EQ(Get("Software\\Brimvale", "LastUpdateDate"), "2025-02-03") << c.name;
        if (c.content.find("k=v") != std::string::npos) {
            EXPECT_EQ(Get("keep", "k"), "v") << c.name;
        }
        EXPECT_EQ(first.find("[Software\\Brimvale]"), first.rfind("[Software\\Brimvale]"))
            << c.name << ":\n"
            << first;
    }
}

// Saves fail silently for the user but not for the log. As an ordinary user, since root may
// write into any folder.
TEST_P(IniStore, AFailedSaveIsLoggedWithItsReason) {
    const std::string folder = m_dir.File("read-only");
    const std::string store = folder + "/store.ini";
    std::filesystem::create_directories(folder);
    WriteTextFile(store, "[convert]\nRegPath=kept\n");
    chmod(folder.c_str(), 0555);
    const std::string state = m_dir.File("state");
    CSimpleLogger::Release();
    const auto log = testsupport::AsUnprivilegedUser(
        [&] {
            ScopedEnv env;
            env.Set("XDG_STATE_HOME", state.c_str());
            CSimpleLogger::Release();
            const bool bSaved = GetParam().save(store, "convert", "LastProfileItem", "MP4");
            const bool bRefused = GetParam().save(store, "convert", "Bad=Name", "x");
            CSimpleLogger::Release();
            return std::string(bSaved || bRefused ? "saved" : "") +
                   ReadTextFile(state + "/brimvale/brimvale.log");
        },
        {m_dir.Path()});
    chmod(folder.c_str(), 0755);
    ASSERT_TRUE(log.has_value());
    EXPECT_FALSE(log->starts_with("saved")) << *log;
    EXPECT_NE(log->find("[info] Cannot save [convert] LastProfileItem to " + store + ": "),
              std::string::npos)
        << *log;
    EXPECT_NE(log->find("Permission denied"), std::string::npos) << *log;
    EXPECT_NE(log->find("Cannot save [convert] Bad=Name to " + store + ": "), std::string::npos)
        << *log;
    EXPECT_EQ(ReadTextFile(store), "[convert]\nRegPath=kept\n");
}

// The window may be ended by a signal; a failed save's line must be on disk before that.
TEST_P(IniStore, AFailedSaveIsLoggedBeforeTheProgramCouldBeKilled) {
    const std::string state = m_dir.File("state");
    CSimpleLogger::Release();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("XDG_STATE_HOME", state.c_str(), 1);
        GetParam().save(m_dir.File("no-such-folder/x/store.ini"), "convert", "Bad=Name", "x");
        _exit(0); // as a kill would: nothing buffered is written
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_NE(ReadTextFile(state + "/brimvale/brimvale.log").find("Cannot save [convert] Bad=Name"),
              std::string::npos);
}

// A child saves large values in a loop while this process reads the store, and is then killed
// at some point of a save. Every read, during the saves and after the kill, must find a whole
// file with either the old or a new value.
TEST_P(IniStore, ReadersAndAKillInTheMiddleOfASaveSeeWholeFiles) {
    constexpr size_t kSize = 100000;
    ASSERT_TRUE(Save("keep", "other", "untouched"));
    ASSERT_TRUE(Save("s", "big", std::string(kSize, '0')));
    auto isWhole = [this] {
        const std::string big = Get("s", "big");
        return Get("keep", "other") == "untouched" && big.size() == kSize &&
               big.find_first_not_of(big[0]) == std::string::npos;
    };
    for (int round = 0; round < 4; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            for (unsigned i = 1;; ++i) {
                Save("s", "big", std::string(kSize, static_cast<char>('1' + i % 9)));
                if (i == 1 && write(ready[1], "x", 1) != 1) {
                    _exit(1);
                }
            }
        }
        close(ready[1]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the child saved once";
        close(ready[0]);
        int brokenReads = 0;
        for (int look = 0; look < 10 + 10 * round; ++look) { // vary where the save is cut
            brokenReads += !isWhole();
        }
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        EXPECT_EQ(brokenReads, 0) << "round " << round;
        EXPECT_TRUE(isWhole()) << "after the kill in round " << round;
    }
    EXPECT_TRUE(Save("s", "big", "after")) << "no lock or file is left stuck";
    EXPECT_EQ(Get("s", "big"), "after");
}

TEST(ProConfigUtil, ASaveNeedsAnExistingFolderAndABoundFile) {
    TempDir dir;
    CProConfigUtil config;
    EXPECT_FALSE(config.SavePropertyValue("convert", "k", "v"));
    config.SetConfigFile(dir.File("missing/config.ini"));
    EXPECT_FALSE(config.SavePropertyValue("convert", "k", "v"));
    EXPECT_EQ(config.GetPropertyValue("convert", "k"), "");
}

TEST(RegUtil, TheUserStoreLivesInTheConfigFolderWhichASaveCreates) {
    TempDir dir;
    ScopedEnv env;
    env.Set("XDG_CONFIG_HOME", dir.File("cfg").c_str());
    const CRegUtil reg;
    EXPECT_EQ(reg.GetStorePath(), dir.File("cfg/brimvale/registry.ini"));
    EXPECT_EQ(reg.GetCStringRegSZValue(RegRoot::CurrentUser, "Software\\Brimvale", "FirstRun"), "");
    ASSERT_TRUE(
        reg.SaveCStringRegSZValue(RegRoot::CurrentUser, "Software\\Brimvale", "FirstRun", "false"));
    EXPECT_EQ(ReadTextFile(reg.GetStorePath()), "[Software\\Brimvale]\nFirstRun=false\n");
    // Key paths and value names compare without letter case, as in a registry.
    EXPECT_EQ(reg.GetCStringRegSZValue(RegRoot::CurrentUser, "software\\BRIMVALE", "firstrun"),
              "false");
}

TEST(RegUtil, TwoProcessesSavingAtOnceLoseNoValue) {
    TempDir dir;
    const std::string store = dir.File("registry.ini");
    const std::string key = "Software\\Brimvale\\Converter";
    constexpr int kPerChild = 50;
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            close(start[1]);
            char byte = 0;
            (void)!read(start[0], &byte, 1); // returns once the parent closes its end
            const CRegUtil reg(store);
            for (int i = 0; i < kPerChild; ++i) {
                const std::string name = "p" + std::to_string(c) + "-" + std::to_string(i);
                if (!reg.SaveCStringRegSZValue(RegRoot::CurrentUser, key, name, name + "-v")) {
                    _exit(1);
                }
            }
            _exit(0);
        }
    }
    close(start[0]);
    close(start[1]);
    for (const pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const CRegUtil reg(store);
    int present = 0;
    for (int c = 0; c < 2; ++c) {
        for (int i = 0; i < kPerChild; ++i) {
            const std::string name = "p" + std::to_string(c) + "-" + std::to_string(i);
            present += reg.GetCStringRegSZValue(RegRoot::CurrentUser, key, name) == name + "-v";
        }
    }
    EXPECT_EQ(present, 2 * kPerChild);
}

} // namespace
