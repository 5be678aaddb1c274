#include "ui/text_format.h"

#include <gtest/gtest.h>

namespace {

TEST(TextFormatTest, FillsOnlyTheFirstPlaceholdersAndNeverReadsMissingValues) {
    const struct {
        const char* format;
        std::optional<int> number;
        std::optional<std::string> text;
        const char* filled;
    } cases[] = {
        {"Converting... %d%%", 42, std::nullopt, "Converting... 42%"},
        {"Converting... %d%%, about %s left", 7, "1:15", "Converting... 7%, about 1:15 left"},
        // A translation may put the time first: each value goes to its own kind of placeholder.
        {"%s left (%d%%)", 7, "1:15", "1:15 left (7%)"},
        {"Conversion failed: %s", std::nullopt, "Invalid argument",
         "Conversion failed: Invalid argument"},
        // The value is not a format either.
        {"failed: %s", std::nullopt, "100%d %s %n", "failed: 100%d %s %n"},
        // Stray conversions in a translated text stay as written, and so do extra ones.
        {"%s%n%x %d%%", 3, std::nullopt, "%s%n%x 3%"},
        {"%d %d %s %s", 1, "a", "1 %d a %s"},
        {"100%", 5, std::nullopt, "100%"},
        {"%%d", 5, std::nullopt, "%d"},
        {"", 5, "x", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CTextFormat::Fill(c.format, c.number, c.text), c.filled) << c.format;
    }
}

TEST(TextFormatTest, ACaptionLosesItsMnemonicMarkerForATitle) {
    const struct {
        const char* caption;
        const char* plain;
    } cases[] = {
        {"&Source file:", "Source file:"},
        {"Output &file:", "Output file:"},
        {"Tom && Jerry", "Tom & Jerry"},
        {"&&&Play", "&Play"},
        {"No marker", "No marker"},
        {"Ends with &", "Ends with &"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CTextFormat::WithoutMnemonic(c.caption), c.plain) << c.caption;
    }
}

} // namespace
