/*
 * Builds a web address by putting a percent-encoded argument into a template.
 */
#include "configuration/url_template.h"

namespace {

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

} // namespace

std::string PercentEncode(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size() * 3);
    for (const char ch : text) {
        // A plain char may be negative above 0x7F, and the shift below would then give a negative
        // index into kHex.
        const auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c)) {
            encoded += ch;
        } else {
            encoded += '%';
            // The high four bits come first: a blank, 0x20, becomes "%20".
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0x0F];
        }
    }
    return encoded;
}

std::string FillUrlTemplate(const std::string& urlTemplate, const std::string& argument) {
    const std::string::size_type pos = urlTemplate.find("%s");
    if (pos == std::string::npos) {
        return urlTemplate;
    }
    std::string url = urlTemplate;
    // The address is not searched again, so a "%" brought in by the argument's encoding is not
    // taken for a placeholder.
    url.replace(pos, 2, PercentEncode(argument));
    return url;
}
