/*
 * Tests the building of web addresses from a template and a user's text, and the percent encoding
 * this relies on. The table gives FillUrlTemplate a template and an argument and names the address
 * expected. PercentEncode is then tested alone, by turning its output back with a small decoder
 * kept here, so the two directions share no code. Encoding goes byte by byte over UTF-8: "ü"
 * becomes "%C3%BC".
 */
#include "configuration/url_template.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct UrlCase {
    const char* urlTemplate;
    const char* argument;
    const char* expected;
};

class UrlTemplateTest : public ::testing::TestWithParam<UrlCase> {};

// The first "%s" is looked for as plain text, so "%%s" is no escape: its second "%" and the "s"
// are replaced and "%mp4" remains. A template without "%s" comes back as it is.
TEST_P(UrlTemplateTest, FillsOnlyTheFirstPlaceholderWithTheEncodedArgument) {
    const UrlCase& c = GetParam();
    EXPECT_EQ(FillUrlTemplate(c.urlTemplate, c.argument), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlTemplateTest,
    ::testing::Values(UrlCase{"https://duckduckgo.com/?q=%s", "convert mkv",
                              "https://duckduckgo.com/?q=convert%20mkv"},
                      UrlCase{"https://x.org/?q=%s", "a&b=c", "https://x.org/?q=a%26b%3Dc"},
                      UrlCase{"https://x.org/?q=%s", "#top", "https://x.org/?q=%23top"},
                      UrlCase{"https://x.org/?q=%s", "c++", "https://x.org/?q=c%2B%2B"},
                      UrlCase{"https://x.org/?q=%s", "100%", "https://x.org/?q=100%25"},
                      UrlCase{"https://x.org/?q=%s", "../a/b?c", "https://x.org/?q=..%2Fa%2Fb%3Fc"},
                      UrlCase{"https://x.org/?q=%s", "Grüße", "https://x.org/?q=Gr%C3%BC%C3%9Fe"},
                      UrlCase{"https://x.org/?q=%s", "AZaz09-._~", "https://x.org/?q=AZaz09-._~"},
                      UrlCase{"https://x.org/?q=%s", "", "https://x.org/?q="},
                      // Nothing but the first %s is a placeholder: no format is ever interpreted.
                      UrlCase{"https://x.org/%n%s%d", "a b", "https://x.org/%na%20b%d"},
                      UrlCase{"https://x.org/?q=%s+%s", "mp4", "https://x.org/?q=mp4+%s"},
                      UrlCase{"https://x.org/%%s", "mp4", "https://x.org/%mp4"},
                      UrlCase{"https://x.org/", "mp4", "https://x.org/"}, UrlCase{"", "mp4", ""}));

// Turns %XX back into bytes; what the browser's side does with our addresses.
std::string PercentDecode(const std::string& text) {
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        // An escape needs two more characters: in "%41" the test is 0 + 2 < 3 and "A" results. A
        // "%" too near the end is copied as it is.
        if (text[i] == '%' && i + 2 < text.size()) {
            bytes += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            // Together with the loop's own step this passes the "%" and both digits.
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

TEST(PercentEncodeTest, EveryByteSurvivesARoundTrip) {
    // The values 1 to 255 in a row are not valid UTF-8, so the encoder may not depend on whole
    // characters.
    std::string allBytes;
    for (int c = 1; c < 256; ++c) {
        allBytes += static_cast<char>(c);
    }
    const std::vector<std::string> texts = {"日本語 テスト", "é/ü?&=#+%", allBytes};
    for (const auto& text : texts) {
        const std::string encoded = PercentEncode(text);
        // The round trip alone would not notice a byte left unencoded, since the decoder copies it
        // through; this check of the allowed characters does. The "%" is among them for the
        // escapes themselves.
        EXPECT_EQ(encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                            "0123456789-._~%"),
                  std::string::npos);
        EXPECT_EQ(PercentDecode(encoded), text);
    }
}

} // namespace
