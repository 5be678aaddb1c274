// A sample folder left by a killed converter goes when the next one is made; one still held,
// or just made, stays.
#include "converter/sample_folder.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

TEST(SampleFolderTest, AnAbandonedFolderGoesWhenTheNextIsMade) {
    testsupport::TempDir tmp;
    const char* previous = getenv("TMPDIR");
    const std::string saved = previous != nullptr ? previous : "";
    setenv("TMPDIR", tmp.Path().c_str(), 1);
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5);
    const std::string abandoned = tmp.File("brimvale-quality-killed");
    const std::string young = tmp.File("brimvale-quality-young");
    std::filesystem::create_directory(abandoned);
    std::filesystem::create_directory(young);
    testsupport::WriteTextFile(abandoned + "/estimate.mp4", "part of a sample\n");
    std::filesystem::last_write_time(abandoned, old);
    {
        CSampleFolder held;
        ASSERT_TRUE(held.Create());
        EXPECT_FALSE(std::filesystem::exists(abandoned));
        EXPECT_TRUE(std::filesystem::exists(young));
        for (const auto& entry : std::filesystem::directory_iterator(tmp.Path())) {
            std::filesystem::last_write_time(entry.path(), old);
        }
        CSampleFolder next;
        ASSERT_TRUE(next.Create());
        // The held one is old now, but locked; the young one is old and unlocked.
        EXPECT_EQ(testsupport::FileNamesIn(tmp.Path()).size(), 2U);
        EXPECT_FALSE(std::filesystem::exists(young));
    }
    EXPECT_TRUE(testsupport::FileNamesIn(tmp.Path()).empty());
    if (previous != nullptr) {
        setenv("TMPDIR", saved.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
}

} // namespace
