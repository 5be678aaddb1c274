/*
 * Rewrites a command line of the older option dialect into an ffmpeg argument vector. Translate
 * splits the words into name and value pairs, reads the geometry, volume, subtitle and filter
 * options into members, builds the video and audio chains from those, and last emits the arguments
 * with the temporary output at the end. A step that meets bad input stores a message through Fail
 * and stops the run. The methods that adjust the arguments afterwards, such as WriteTo and SetCrf,
 * edit the finished vector, so they belong after a successful Translate. The option queries answer
 * from the caller's own spelling, not from the rewritten arguments.
 */
#include "converter/option_translator.h"

#include "converter/convert_options.h"
#include "platform/string_util.h"
#include "platform/trim.h"
#include "protocol/free_name.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <string_view>

namespace {

// Bounds -s and each pad or crop amount, so that a width plus two bars (at most 196605) stays far
// inside an int. The error messages for padding and cropping spell this number out and must change
// with it.
constexpr int MAX_DIMENSION = 65535;
constexpr int MAX_VOLUME = 1000000;

// The order here and in CROP_NAMES must match the enum below: the index that IndexOf finds is used
// directly as the index into m_nPad or m_nCrop.
constexpr std::array PAD_NAMES = {"-padtop", "-padbottom", "-padleft", "-padright"};
constexpr std::array CROP_NAMES = {"-croptop", "-cropbottom", "-cropleft", "-cropright"};
enum { TOP = 0, BOTTOM = 1, LEFT = 2, RIGHT = 3 };

// What a crop takes, or bars add, across the picture and down it.
int Across(const int (&sides)[4]) {
    return sides[LEFT] + sides[RIGHT];
}
int Down(const int (&sides)[4]) {
    return sides[TOP] + sides[BOTTOM];
}

// Compares characters, not pointers, through string_view. Gives -1 when the text is not in the
// set, so callers test for >= 0 before indexing.
template <size_t N> int IndexOf(const std::string& text, const std::array<const char*, N>& set) {
    const auto it = std::find(set.begin(), set.end(), std::string_view(text));
    return it == set.end() ? -1 : static_cast<int>(it - set.begin());
}

// "-" alone and negative numbers ("-0.5") are values, not options.
bool IsOption(const std::string& text) {
    if (text.size() < 2 || text[0] != '-') {
        return false;
    }
    // The cast matters because isdigit is undefined for a negative char, which a UTF-8 byte can
    // be.
    return !(std::isdigit(static_cast<unsigned char>(text[1])) || text[1] == '.');
}

// Decimal digits only, 0..nMax.
bool ParseWhole(std::string_view text, int nMax, int& nValue) {
    // The digit test comes first because from_chars would accept a leading minus. Empty text is
    // refused here too.
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    // A number too big for int comes back as an error in ec, while one merely above nMax has
    // already been stored in nValue: 70000 against 65535 returns false but leaves 70000 behind.
    // Callers must not use nValue after a false result.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), nValue);
    return ec == std::errc() && end == text.data() + text.size() && nValue <= nMax;
}

// W*H as the engine writes it, or WxH as older profiles may.
bool ParseSize(const std::string& text, int& nWidth, int& nHeight) {
    // Splits at the first separator only, so "1280*720*2" fails on its second half "720*2". Zero
    // is refused as well, because a width of 0 stands for "no -s" in the geometry.
    const size_t sep = text.find_first_of("*x");
    if (sep == std::string::npos) {
        return false;
    }
    const std::string_view view(text);
    return ParseWhole(view.substr(0, sep), MAX_DIMENSION, nWidth) &&
           ParseWhole(view.substr(sep + 1), MAX_DIMENSION, nHeight) && nWidth > 0 && nHeight > 0;
}

// RRGGBB (or RRGGBBAA, with an optional 0x or #) becomes 0xRRGGBB; a plain colour name stays.
// Anything else is refused, since the value lands inside a filter description.
bool ParseColor(const std::string& text, std::string& color) {
    std::string_view hex(text);
    if (hex.starts_with("0x") || hex.starts_with("0X")) {
        hex.remove_prefix(2);
    } else if (hex.starts_with("#")) {
        hex.remove_prefix(1);
    }
    const auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    // Hex is tried before names, so a word of six hex letters such as "decade" becomes 0xdecade.
    // The name test below looks at the whole text, prefix included, so "#red" is refused.
    if ((hex.size() == 6 || hex.size() == 8) && std::all_of(hex.begin(), hex.end(), isHex)) {
        color = "0x" + std::string(hex);
        return true;
    }
    const auto isAlpha = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
    if (!text.empty() && std::all_of(text.begin(), text.end(), isAlpha)) {
        color = text;
        return true;
    }
    return false;
}

// N/256 written exactly: 256 -> "1", 128 -> "0.5", 100 -> "0.390625".
std::string FormatVolume(int nVolume) {
    std::string text = std::to_string(nVolume / 256);
    // Eight decimals hold any n/256 exactly, and 255 * 390625 = 99609375 still has eight digits,
    // so the padding count below cannot go negative. For 257 the fraction is 390625, padded to
    // "00390625", which gives "1.00390625". nVolume must not be negative.
    const int nFraction = (nVolume % 256) * 390625; // 1/256 = 0.00390625
    if (nFraction != 0) {
        std::string digits = std::to_string(nFraction);
        digits.insert(0, 8 - digits.size(), '0');
        digits.erase(digits.find_last_not_of('0') + 1);
        text += "." + digits;
    }
    return text;
}

// The engine writes "0" when the source states no bit rate: let the encoder choose.
bool IsZeroBitRate(const std::string& value) {
    // One k or M suffix is ignored: "0", "00" and "0k" count as zero, while an empty value or a
    // lone "k" does not.
    std::string_view digits(value);
    if (!digits.empty() && std::string_view("kKmM").find(digits.back()) != std::string_view::npos) {
        digits.remove_suffix(1);
    }
    return !digits.empty() &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return c == '0'; });
}

// The separator is left out while the text is still empty, so {"a", "b"} gives "a,b" and an empty
// list gives "".
std::string Join(const std::vector<std::string>& pieces, const std::string& separator) {
    std::string text;
    for (const auto& piece : pieces) {
        text += (text.empty() ? "" : separator) + piece;
    }
    return text;
}

} // namespace

// Starts from a fresh object, so nothing of an earlier call leaks into this one; args must
// therefore not be a vector owned by this same object. On failure m_arguments and m_options stay
// empty and only the error text is of use, though some members may be half filled.
int COptionTranslator::Translate(const std::vector<std::string>& args, const std::string& pidText) {
    *this = COptionTranslator();
    std::vector<COption> options;
    if (SplitOptions(args, options) != TRANSLATE_OK ||
        ReadGeometryAndAudio(options) != TRANSLATE_OK || BuildFilterChains() != TRANSLATE_OK) {
        return TRANSLATE_BAD_ARGUMENTS;
    }
    // Has to be set before EmitOptions, which writes it as the last argument.
    m_strPartialPath = MakePartialPath(m_strOutputPath, pidText);
    EmitOptions(options);
    // Moved only now, since EmitOptions still reads the list; HasOption and the value getters work
    // from here on.
    m_options = std::move(options);
    return TRANSLATE_OK;
}

// Relies on the output being the last argument, so the vector must not be empty. GetPartialPath
// still returns the old name afterwards.
void COptionTranslator::WriteTo(const std::string& path, const std::string& formatName) {
    m_arguments.back() = "file:" + path;
    if (!HasOption("-f") && !formatName.empty()) {
        // Inserted just before the output, because ffmpeg applies an output option to the file
        // that follows it.
        m_arguments.insert(m_arguments.end() - 1, {"-f", formatName});
    }
}

void COptionTranslator::WriteOverTemporary() {
    if (!HasOption("-y")) {
        m_arguments.insert(m_arguments.end() - 1, "-y");
    }
}

void COptionTranslator::ReadInputLiterally(size_t nInput) {
    // The image sequence reader takes "%03d" in a name as a frame number; "none" reads the file.
    size_t nSeen = 0;
    // Inputs count from 0 in command line order, the same order as GetInputPaths. The pair goes
    // right before the matching "-i", where ffmpeg reads it as an option of that input. A number
    // beyond the last input changes nothing.
    for (size_t i = 0; i < m_arguments.size(); ++i) {
        if (m_arguments[i] == "-i" && nSeen++ == nInput) {
            m_arguments.insert(m_arguments.begin() + static_cast<std::ptrdiff_t>(i),
                               {"-pattern_type", "none"});
            return;
        }
    }
}

// Also replaces the 18 that EmitSameQuality wrote. Where the arguments hold no -crf, nothing is
// added.
void COptionTranslator::SetCrf(int nCrf) {
    for (size_t i = 0; i + 1 < m_arguments.size(); ++i) {
        if (m_arguments[i] == "-crf") {
            m_arguments[i + 1] = std::to_string(nCrf);
        }
    }
}

// Matches the exact spelling the caller used: a command line with -vcodec has no "-c:v" here,
// although the arguments do.
bool COptionTranslator::HasOption(const std::string& name) const {
    return std::any_of(m_options.begin(), m_options.end(),
                       [&](const COption& option) { return option.m_strName == name; });
}

// An option given without a value yields an empty string too, so HasOption is needed to tell that
// from an absent one.
std::string COptionTranslator::GetOptionValue(const std::string& name) const {
    std::string value;
    for (const auto& option : m_options) {
        if (option.m_strName == name) {
            value = option.m_strValue;
        }
    }
    return value;
}

// Keeps the extension last, since ffmpeg picks the output format by it, and keeps the directory,
// so that the later rename stays within it. FitTitle is told how many bytes the name needs besides
// the title: the leading dot and the suffix, so ".partial-12.mp4" counts as 16.
std::string COptionTranslator::MakePartialPath(const std::string& outputPath,
                                               const std::string& pidText) {
    const std::filesystem::path path(outputPath);
    // A '%' would make the image muxers read the name as a frame-number pattern.
    std::string title = path.stem().string();
    std::replace(title.begin(), title.end(), '%', '_');
    const std::string suffix = ".partial-" + pidText + path.extension().string();
    return (path.parent_path() / ("." + CFreeName::FitTitle(title, 1 + suffix.size()) + suffix))
        .string();
}

// An option without a value adds an empty string, so the size is the number of times the option
// was given.
std::vector<std::string> COptionTranslator::GetOptionValues(const std::string& name) const {
    std::vector<std::string> values;
    for (const auto& option : m_options) {
        if (option.m_strName == name) {
            values.push_back(option.m_strValue);
        }
    }
    return values;
}

// Returns the failure code so that a caller can store the message and leave in one statement.
int COptionTranslator::Fail(const std::string& message) {
    m_strError = message;
    return TRANSLATE_BAD_ARGUMENTS;
}

int COptionTranslator::SplitOptions(const std::vector<std::string>& args,
                                    std::vector<COption>& options) {
    const size_t count = args.size();
    // No step in the loop header: the body moves on by one word for a flag and by two for an
    // option with its value.
    for (size_t i = 0; i < count;) {
        const std::string& name = args[i];
        const bool bLast = i + 1 == count;
        if (!IsOption(name)) {
            // A word that is no option and was not taken as a value can only be the output, and
            // only in last place.
            if (bLast) {
                m_strOutputPath = name;
                break;
            }
            return Fail("unexpected argument '" + name + "' (only the last argument is an output)");
        }
        COption option{name, "", false};
        const COptionEntry* known = CConvertOptions::Find(name);
        // An option the table lists with a value must have one, even if that uses up the last
        // word: "-i a.avi" alone then fails below for want of an output.
        if (known != nullptr && known->m_bValue) {
            if (bLast || args[i + 1].empty() || IsOption(args[i + 1])) {
                return Fail("option " + name + " needs a value");
            }
            option.m_strValue = args[i + 1];
            // Needs a word beyond the value: in "-foo 5 out.mp4" the 5 is taken, in "-foo out.mp4"
            // the name stays free to be the output. A listed option without a value never takes
            // the next word.
            option.m_bHasValue = true;
        } else if (known == nullptr && i + 2 < count && !IsOption(args[i + 1])) {
            // Any other option takes the plain word after it, unless that word is the output.
            option.m_strValue = args[i + 1];
            option.m_bHasValue = true;
        }
        i += option.m_bHasValue ? 2 : 1;
        if (name == "-i") {
            m_inputPaths.push_back(option.m_strValue);
        }
        options.push_back(option);
    }
    if (m_inputPaths.empty()) {
        return Fail("no input file (-i)");
    }
    if (m_strOutputPath.empty()) {
        return Fail("no output file (the last argument)");
    }
    // A path such as "dir/" is refused because the partial name is built from the file name.
    if (std::filesystem::path(m_strOutputPath).filename().empty()) {
        return Fail("the output '" + m_strOutputPath + "' names no file");
    }
    return TRANSLATE_OK;
}

// Options this method does not name pass unchecked. A repeated size, side, colour or volume
// replaces the earlier one, while user filters add up in order.
int COptionTranslator::ReadGeometryAndAudio(const std::vector<COption>& options) {
    bool bInputSeen = false;
    for (const auto& option : options) {
        const std::string& name = option.m_strName;
        const std::string& value = option.m_strValue;
        if (name == "-i") {
            // From here on a -ss is no longer an option of the first input, so it does not count
            // as the input seek.
            bInputSeen = true;
        } else if (name == "-ss" && !bInputSeen) {
            m_strInputSeek = value;
        } else if (name == "-s") {
            if (!ParseSize(value, m_geometry.m_nWidth, m_geometry.m_nHeight)) {
                return Fail("malformed frame size '" + value + "' for -s (expected WIDTH*HEIGHT)");
            }
        } else if (const int pad = IndexOf(name, PAD_NAMES); pad >= 0) {
            if (!ParseWhole(value, MAX_DIMENSION, m_geometry.m_nPad[pad])) {
                return Fail("malformed padding amount '" + value + "' for " + name +
                            " (expected a whole number from 0 to 65535)");
            }
            // One side is enough, the others stay 0: "-padtop 60" gives {60, 0, 0, 0}.
            m_geometry.m_bPad = true;
        } else if (const int crop = IndexOf(name, CROP_NAMES); crop >= 0) {
            if (!ParseWhole(value, MAX_DIMENSION, m_geometry.m_nCrop[crop])) {
                return Fail("malformed cropping amount '" + value + "' for " + name +
                            " (expected a whole number from 0 to 65535)");
            }
            m_geometry.m_bCrop = true;
        } else if (name == "-padcolor") {
            if (!ParseColor(value, m_geometry.m_strPadColor)) {
                return Fail("malformed padding colour '" + value +
                            "' for -padcolor (expected RRGGBB)");
            }
        } else if (name == "-deinterlace") {
            m_geometry.m_bDeinterlace = true;
        } else if (name == "-vol") {
            int nVolume = 0;
            if (!ParseWhole(value, MAX_VOLUME, nVolume)) {
                return Fail("malformed volume '" + value +
                            "' for -vol (expected a whole number, 256 = unchanged)");
            }
            // An amount of 0 gives "0", not an empty string, so muting still produces a volume
            // filter.
            m_strVolume = FormatVolume(nVolume);
        } else if (name == "-vf" || name == "-filter:v") {
            m_userVideoFilters.push_back(value);
        } else if (name == "-af" || name == "-filter:a") {
            m_userAudioFilters.push_back(value);
        } else if (name == "-burn_subtitles") {
            if (!m_burn.Parse(value)) {
                return Fail("malformed subtitle track '" + value +
                            "' for -burn_subtitles (expected text:N or picture:N)");
            }
        } else if (name == "-rename_postfix") {
            m_strRenamePostfix = value;
        }
    }
    return TRANSLATE_OK;
}

// Burnt-in subtitles first, then deinterlace, scale, crop the scaled picture, pad the result;
// the profile's own filters come after ours. Without -s the amounts apply to the source's size (iw,
// ih).
int COptionTranslator::BuildFilterChains() {
    const CGeometry& g = m_geometry;
    // Subtitles belong to the source's picture: drawn before it is deinterlaced or sized.
    if (m_burn.IsSet() && !m_burn.IsPicture()) {
        int64_t llSeek = 0;
        // The start is parsed only for text subtitles; in other runs its form is not checked here.
        // front() is valid because SplitOptions refuses a command line without an input.
        if (!m_strInputSeek.empty() && !CTrim::ParseTime(m_strInputSeek, llSeek)) {
            return Fail("malformed start '" + m_strInputSeek +
                        "' for -ss (expected seconds or [h:]mm:ss[.ms]) with -burn_subtitles");
        }
        m_videoFilters.push_back(m_burn.TextFilter(m_inputPaths.front(), llSeek));
    }
    if (g.m_bDeinterlace) {
        m_videoFilters.push_back("yadif");
    }
    const bool bSized = g.m_nWidth > 0;
    // The running size after each filter. With -s 1280*720, 10 cropped and 70 padded at both top
    // and bottom, the chain is scale=1280:720, crop=1280:700:0:10, pad=1280:840:0:70:0x000000.
    int nWidth = g.m_nWidth;
    int nHeight = g.m_nHeight;
    if (bSized) {
        m_videoFilters.push_back("scale=" + std::to_string(nWidth) + ":" + std::to_string(nHeight));
    }
    if (g.m_bCrop) {
        const int nLeftRight = Across(g.m_nCrop);
        const int nTopBottom = Down(g.m_nCrop);
        std::string size = "iw-" + std::to_string(nLeftRight) + ":ih-" + std::to_string(nTopBottom);
        if (bSized) {
            // Equal counts as too much, since it leaves a side of 0. Without -s the source's size
            // is not known here, so this check cannot be made.
            if (nWidth <= nLeftRight || nHeight <= nTopBottom) {
                return Fail("cropping leaves no picture of the " + std::to_string(nWidth) + "*" +
                            std::to_string(nHeight) + " frame");
            }
            nWidth -= nLeftRight;
            nHeight -= nTopBottom;
            size = std::to_string(nWidth) + ":" + std::to_string(nHeight);
        }
        // The filter takes width, height, x and y: left and top give the offset, right and bottom
        // act only through the size.
        m_videoFilters.push_back("crop=" + size + ":" + std::to_string(g.m_nCrop[LEFT]) + ":" +
                                 std::to_string(g.m_nCrop[TOP]));
    }
    if (g.m_bPad) {
        const int nLeftRight = Across(g.m_nPad);
        const int nTopBottom = Down(g.m_nPad);
        // In the unsized form iw and ih mean the input of the pad filter itself, so a crop before
        // it is already counted.
        const std::string size =
            bSized
                ? std::to_string(nWidth + nLeftRight) + ":" + std::to_string(nHeight + nTopBottom)
                : "iw+" + std::to_string(nLeftRight) + ":ih+" + std::to_string(nTopBottom);
        m_videoFilters.push_back("pad=" + size + ":" + std::to_string(g.m_nPad[LEFT]) + ":" +
                                 std::to_string(g.m_nPad[TOP]) + ":" + g.m_strPadColor);
    }
    m_videoFilters.insert(m_videoFilters.end(), m_userVideoFilters.begin(),
                          m_userVideoFilters.end());
    if (!m_strVolume.empty()) {
        m_audioFilters.push_back("volume=" + m_strVolume);
    }
    m_audioFilters.insert(m_audioFilters.end(), m_userAudioFilters.begin(),
                          m_userAudioFilters.end());
    return TRANSLATE_OK;
}

// Must follow the same order and sums as BuildFilterChains. A 1280*720 picture with 120 above and
// below gives 1280*720 / (1280*960) = 0.75. The user's own filters are not taken into account.
double COptionTranslator::PictureShare() const {
    const CGeometry& g = m_geometry;
    if (!g.m_bPad || g.m_nWidth <= 0) {
        return 1.0;
    }
    // As the filters go: a crop takes from the sized picture, which the translation made sure it
    // leaves, and the bars go round what is left.
    const int nWidth = g.m_nWidth - (g.m_bCrop ? Across(g.m_nCrop) : 0);
    const int nHeight = g.m_nHeight - (g.m_bCrop ? Down(g.m_nCrop) : 0);
    // The products are formed in double because 65535 * 65535 overflows an int.
    return static_cast<double>(nWidth) * nHeight /
           (static_cast<double>(nWidth + Across(g.m_nPad)) * (nHeight + Down(g.m_nPad)));
}

void COptionTranslator::EmitOptions(const std::vector<COption>& options) {
    // The caller's order is kept below, since ffmpeg ties an option to the next input or output
    // after it.
    m_arguments = {"ffmpeg", "-hide_banner", "-stats"};
    // A picture track is laid over the video in a graph of its own, which then stands for the
    // video: the first -map, by the engine's order.
    std::string overlaidVideo;
    for (const auto& option : options) {
        const std::string& name = option.m_strName;
        const std::string& value = option.m_strValue;
        // The first -map names the video to draw on; its value is kept for the graph, and the
        // graph's output label takes its place. Later -map options are not replaced.
        if (name == "-map" && m_burn.IsPicture() && overlaidVideo.empty()) {
            overlaidVideo = value;
            m_arguments.insert(m_arguments.end(), {"-map", "[burnt]"});
        } else if (name == "-i") {
            // Only plain files, and the name read as a file whatever it looks like.
            m_arguments.insert(m_arguments.end(),
                               {"-protocol_whitelist", "file", "-i", "file:" + value});
        } else if (name == "-ab" || name == "-b") {
            // A zero rate drops the option entirely instead of passing on a rate of 0.
            if (!IsZeroBitRate(value)) {
                m_arguments.insert(m_arguments.end(), {name == "-ab" ? "-b:a" : "-b:v", value});
            }
        } else if (name == "-acodec" || name == "-vcodec" || name == "-vtag") {
            const char* modern = name == "-acodec" ? "-c:a" : name == "-vcodec" ? "-c:v" : "-tag:v";
            m_arguments.insert(m_arguments.end(), {modern, value});
        } else if (name == "-threads") {
            // A share of the machine: the encoders' threads and the filters' alike.
            m_arguments.insert(m_arguments.end(), {"-threads", value, "-filter_threads", value});
        } else if (name == "-ilme") {
            m_arguments.insert(m_arguments.end(), {"-flags:v", "+ilme"});
        } else if (name == "-sameq") {
            // Gets the whole list, because the encoder may be named after this switch.
            EmitSameQuality(options);
        } else if (const COptionEntry* known = CConvertOptions::Find(name);
                   known != nullptr && known->m_bConsumed) {
            continue; // carried by the filter chains below, or ours alone
        } else {
            m_arguments.push_back(name);
            if (option.m_bHasValue) {
                m_arguments.push_back(value);
            }
        }
    }
    if (!overlaidVideo.empty()) {
        // ffmpeg does not accept -vf on a stream that comes out of a complex graph, so the rest of
        // the video chain is joined on behind the overlay. The closing label must match the one
        // given to -map above.
        std::vector<std::string> graph = {m_burn.PictureOverlay(overlaidVideo)};
        graph.insert(graph.end(), m_videoFilters.begin(), m_videoFilters.end());
        m_arguments.insert(m_arguments.end(), {"-filter_complex", Join(graph, ",") + "[burnt]"});
    } else if (!m_videoFilters.empty()) {
        m_arguments.insert(m_arguments.end(), {"-vf", Join(m_videoFilters, ",")});
    }
    if (!m_audioFilters.empty()) {
        m_arguments.insert(m_arguments.end(), {"-af", Join(m_audioFilters, ",")});
    }
    // Must stay last: WriteTo replaces the last argument, and WriteTo and WriteOverTemporary
    // insert just before it.
    m_arguments.push_back("file:" + m_strPartialPath);
}

// The old "same quality" switch, as the nearest constant-quality setting of the chosen encoder.
void COptionTranslator::EmitSameQuality(const std::vector<COption>& options) {
    // The last encoder given wins, under any of three spellings; with none the text stays empty
    // and the final branch applies.
    std::string encoder;
    for (const auto& option : options) {
        if (option.m_strName == "-vcodec" || option.m_strName == "-c:v" ||
            option.m_strName == "-codec:v") {
            encoder = option.m_strValue;
        }
    }
    if (encoder == "libx264" || encoder == "libx264rgb" || encoder == "libx265" ||
        encoder == "h264" || encoder == "hevc") {
        m_arguments.insert(m_arguments.end(), {"-crf", "18"});
    } else if (encoder == "libvpx-vp9" || encoder == "vp9") {
        // For VP9, -crf means constant quality only together with a bit rate of 0; otherwise the
        // rate acts as a cap.
        m_arguments.insert(m_arguments.end(), {"-crf", "18", "-b:v", "0"});
    } else if (encoder == "libtheora" || encoder == "theora") {
        // Theora's scale runs the other way from the quantisers below: 10 is its best, whereas a
        // lower -q:v is finer for mjpeg and the MPEG family.
        m_arguments.insert(m_arguments.end(), {"-q:v", "10"});
    } else if (encoder == "mjpeg") {
        m_arguments.insert(m_arguments.end(), {"-q:v", "2"});
    } else {
        // The MPEG family (mpeg4, msmpeg4*, h263, flv, wmv*, ...) and anything without a
        // quality scale of its own: the finest fixed quantiser.
        m_arguments.insert(m_arguments.end(), {"-q:v", "1"});
    }
}
