/*
 * Checks how size limit text is read, shown and offered under a US and a German locale. Each table
 * row pairs typed text with the expected verdict, byte count and settings form, and rows that
 * yield a settings form are sent back through Show and Read to prove that the two agree. The
 * locale comes from LC_ALL, set through a ScopedEnv before CSizeLimitText is called.
 */
#include "support/scoped_env.h"
#include "ui/size_limit_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ReadCase {
    const char* locale;
    const char* shown;
    bool bOk;
    // Rejected text and blank text both expect 0 here, so only bOk tells them apart.
    long long llBytes;
    const char* plain; // what the settings file keeps
};

class SizeLimitTextTest : public testing::TestWithParam<ReadCase> {};

// A size as the user writes it: the list's forms, typed units, the locale's decimal mark and
// nothing guessed at where digit grouping could be meant.
TEST_P(SizeLimitTextTest, ReadsTheBoxWithTheUsersDecimalMark) {
    ScopedEnv env;
    env.Set("LC_ALL", GetParam().locale);
    // Neither start value is expected by a row, so a Read that leaves its outputs untouched fails,
    // even for text it rejects.
    long long llBytes = -1;
    std::string plain = "stale";
    EXPECT_EQ(CSizeLimitText::Read(GetParam().shown, llBytes, plain), GetParam().bOk)
        << GetParam().locale << " " << GetParam().shown;
    EXPECT_EQ(llBytes, GetParam().llBytes) << GetParam().shown;
    EXPECT_EQ(plain, GetParam().plain) << GetParam().shown;
    // Blank text is accepted with nothing to keep, so it has no settings form to read back.
    if (GetParam().bOk && *GetParam().plain != '\0') {
        // What the settings file keeps reads back as the same size.
        long long llAgain = 0;
        std::string again;
        // Show must come first: under de_DE it turns "1.5 GB" into "1,5 GB", which reads as
        // 1500000000, while the settings form itself would be rejected there.
        EXPECT_TRUE(CSizeLimitText::Read(CSizeLimitText::Show(plain), llAgain, again));
        EXPECT_EQ(llAgain, GetParam().llBytes);
    }
}

// MB and GB count in thousands, MiB in 1024s: 64 * 1024 * 1024 = 67108864. Outer spaces are
// dropped from the kept text but inner spacing stays as typed, so "700kB" gains no space. A typed
// zero is refused; only blank text gives 0.
INSTANTIATE_TEST_SUITE_P(
    Sizes, SizeLimitTextTest,
    testing::Values(ReadCase{"en_US.UTF-8", "", true, 0, ""},
                    ReadCase{"en_US.UTF-8", "   ", true, 0, ""},
                    ReadCase{"en_US.UTF-8", "25 MB", true, 25000000, "25 MB"},
                    ReadCase{"en_US.UTF-8", " 8 MB ", true, 8000000, "8 MB"},
                    ReadCase{"en_US.UTF-8", "1.5 GB", true, 1500000000, "1.5 GB"},
                    ReadCase{"en_US.UTF-8", "700kB", true, 700000, "700kB"},
                    ReadCase{"en_US.UTF-8", "64 MiB", true, 67108864, "64 MiB"},
                    ReadCase{"en_US.UTF-8", "123456", true, 123456, "123456"},
                    ReadCase{"en_US.UTF-8", "1,5 GB", false, 0, ""},
                    ReadCase{"en_US.UTF-8", "1,500 MB", false, 0, ""},
                    ReadCase{"en_US.UTF-8", "25 apples", false, 0, ""},
                    ReadCase{"en_US.UTF-8", "MB", false, 0, ""},
                    ReadCase{"en_US.UTF-8", "-5 MB", false, 0, ""},
                    ReadCase{"en_US.UTF-8", "0 MB", false, 0, ""},
                    ReadCase{"de_DE.UTF-8", "1,5 GB", true, 1500000000, "1.5 GB"},
                    ReadCase{"de_DE.UTF-8", "25 MB", true, 25000000, "25 MB"},
                    ReadCase{"de_DE.UTF-8", "1.5 GB", false, 0, ""},
                    ReadCase{"de_DE.UTF-8", "1.500 MB", false, 0, ""},
                    ReadCase{"de_DE.UTF-8", "1. GB", false, 0, ""},
                    ReadCase{"en_US.UTF-8", "1,GB", false, 0, ""}));

TEST(SizeLimitTextListTest, TheListOffersNoLimitFirstThenTheCommonLimits) {
    for (const char* locale : {"en_US.UTF-8", "de_DE.UTF-8"}) {
        ScopedEnv env;
        env.Set("LC_ALL", locale);
        // The entries are whole numbers, so both locales expect the same texts, in this order.
        EXPECT_EQ(CSizeLimitText::Entries(),
                  (std::vector<std::string>{"", "8 MB", "10 MB", "25 MB", "50 MB", "100 MB"}))
            << locale;
    }
}

TEST(SizeLimitTextShowTest, TheSettingsFormIsShownWithTheUsersDecimalMark) {
    ScopedEnv env;
    env.Set("LC_ALL", "de_DE.UTF-8");
    EXPECT_EQ(CSizeLimitText::Show("1.5 GB"), "1,5 GB");
    EXPECT_EQ(CSizeLimitText::Show("1500 MB"), "1500 MB");
    EXPECT_EQ(CSizeLimitText::Show(""), "");
    // Text without a number passes through unchanged.
    EXPECT_EQ(CSizeLimitText::Show("MB"), "MB");
}

} // namespace
