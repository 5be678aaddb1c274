/*
 * Turns a subtitle choice into filter graph text. Parse has to succeed before TextFilter or
 * PictureOverlay is used, since both write the track number it stored, and IsPicture tells which
 * of the two fits.
 */
#include "converter/subtitle_burn.h"

#include "platform/trim.h"

#include <charconv>
#include <string_view>

bool CSubtitleBurn::Parse(const std::string& value) {
    const std::string_view view(value);
    const bool bText = view.starts_with("text:");
    const bool bPicture = view.starts_with("picture:");
    if (!bText && !bPicture) {
        return false;
    }
    const std::string_view digits = view.substr(view.find(':') + 1);
    int nTrack = -1;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), nTrack);
    // The whole rest must be a number: "text:2x" stops before the x and is refused, as are "text:"
    // and "text:-1".
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        nTrack < 0 || digits.front() == '+') {
        return false;
    }
    // Stored only after every check, so a refused value leaves an earlier choice in place.
    m_nTrack = nTrack;
    m_bPicture = bPicture;
    return true;
}

std::string CSubtitleBurn::TextFilter(const std::string& inputPath, int64_t llSeek) const {
    // The option value is read once as a filter argument and once as an option value.
    const std::string filter =
        "subtitles=filename=" + EscapeForFilter(EscapeForFilter("file:" + inputPath)) +
        ":si=" + std::to_string(m_nTrack);
    if (llSeek == 0) {
        return filter;
    }
    const std::string seconds = CTrim::FormatSeconds(llSeek);
    // After a seek of 90 s a picture stamped 0 is drawn as at 90, then stamped 0 again.
    return "setpts=PTS+" + seconds + "/TB," + filter + ",setpts=PTS-" + seconds + "/TB";
}

std::string CSubtitleBurn::PictureOverlay(const std::string& videoStream) const {
    // With pass, the video goes on unchanged once the subtitle stream ends.
    return "[" + videoStream + "][0:s:" + std::to_string(m_nTrack) + "]overlay=eof_action=pass";
}

std::string CSubtitleBurn::EscapeForFilter(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool bPlain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') || c == '/' || c == '.' || c == '_' ||
                            c == '-' || byte >= 0x80;
        // The second pass escapes the first one's backslashes too: a colon becomes \: and then
        // \\\:.
        if (!bPlain) {
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped;
}
