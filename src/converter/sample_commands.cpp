#include "converter/sample_commands.h"

#include "platform/string_util.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <string_view>

namespace {

constexpr std::array QUIET = {"ffmpeg", "-hide_banner", "-nostats", "-loglevel"};

// What shapes the picture itself, which the reference shares with the encoder.
constexpr std::array PICTURE_OPTIONS = {"-vf", "-filter:v", "-r", "-pix_fmt"};
// Sound, subtitles, stream choice and the run's own bookkeeping: no part of a sample encode.
constexpr std::array LEFT_OUT_OPTIONS = {
    "-c:a",         "-codec:a",  "-acodec", "-b:a",      "-ab",         "-ac",        "-ar",
    "-af",          "-filter:a", "-q:a",    "-aq",       "-sample_fmt", "-profile:a", "-c:s",
    "-codec:s",     "-map",      "-y",      "-n",        "-shortest",   "-stats",     "-nostats",
    "-hide_banner", "-an",       "-sn",     "-dn",       "-metadata",   "-ss",        "-t",
    "-to",          "-fs",       "-vn",     "-fps_mode", "-vsync"};
constexpr std::array GLOBAL_FLAGS = {"-hide_banner", "-stats", "-nostats"};
// The pixel formats Ut Video stores: the reference is written with it, several times faster than
// with FFV1 both ways, whenever the run states one of them; FFV1 takes any other.
constexpr std::array UTVIDEO_FORMATS = {"yuv420p", "yuv422p", "yuv444p", "gbrp", "gbrap"};
constexpr std::array INPUT_TIME_OPTIONS = {"-ss", "-t", "-to"};
// The run's share of the machine applies to every ffmpeg it starts.
constexpr std::array THREAD_OPTIONS = {"-threads", "-filter_threads"};
constexpr std::array ENCODER_OPTIONS = {"-c:v", "-codec:v", "-vcodec"};
// x264 and x265 measure their own output's SSIM against the frames they are given, and print its
// luma value at the end ("SSIM Mean Y:"), at ffmpeg's "info" level and x265's own.
constexpr std::string_view X265_OWN_SSIM = "ssim=1:log-level=info";

template <size_t N> bool IsOneOf(const std::string& text, const std::array<const char*, N>& set) {
    return std::find(set.begin(), set.end(), std::string_view(text)) != set.end();
}

// As the translator reads options: a negative number or "-" alone is a value.
bool IsOption(const std::string& text) {
    return text.size() >= 2 && text[0] == '-' &&
           !(std::isdigit(static_cast<unsigned char>(text[1])) || text[1] == '.');
}

// The number at or after spaces from position at; false, and dValue kept, where none is.
bool ReadNumber(const std::string& line, size_t at, double& dValue) {
    at = line.find_first_not_of(' ', at);
    if (at == std::string::npos) {
        return false;
    }
    const char* p = line.data() + at;
    double dRead = 0.0;
    const auto [end, ec] =
        std::from_chars(p, line.data() + line.size(), dRead, std::chars_format::fixed);
    if (ec != std::errc() || end == p) {
        return false;
    }
    dValue = dRead;
    return true;
}

std::vector<std::string> Quiet(const char* level) {
    std::vector<std::string> args(QUIET.begin(), QUIET.end());
    args.emplace_back(level);
    return args;
}

} // namespace

CSampleCommands::CSampleCommands(const std::vector<std::string>& arguments) {
    size_t nLastInput = 0;
    for (size_t i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "-i") {
            nLastInput = i + 1;
        }
    }
    // Everything before the last input reads the input(s), but for our own choice of messages
    // and the run's own part of the source: each window is a part of its own.
    for (size_t i = 1; i <= nLastInput; ++i) {
        if (IsOneOf(arguments[i], INPUT_TIME_OPTIONS)) {
            ++i;
        } else if (!IsOneOf(arguments[i], GLOBAL_FLAGS)) {
            m_inputPart.push_back(arguments[i]);
        }
    }
    for (size_t i = nLastInput + 1; i + 1 < arguments.size(); ++i) {
        COption option{arguments[i], "", false};
        if (IsOption(arguments[i]) && i + 2 < arguments.size() && !IsOption(arguments[i + 1])) {
            option.m_strValue = arguments[++i];
            option.m_bHasValue = true;
        }
        m_bFixedRate = m_bFixedRate || option.m_strName == "-r";
        m_bOwnThreads = m_bOwnThreads || option.m_strName == "-threads";
        if (IsOneOf(option.m_strName, ENCODER_OPTIONS)) {
            m_strEncoder = option.m_strValue;
        }
        m_outputOptions.push_back(option);
    }
}

CSampleShare CSampleShare::For(unsigned nCpus, unsigned nTogether) {
    const unsigned nSome = std::max(1u, nCpus);
    const unsigned nShares = std::max(1u, nTogether);
    return {(nSome + nShares - 1) / nShares, std::max(1u, 3 * nSome / 2 / 6)};
}

std::vector<std::string> CSampleCommands::Reference(const CSampleWindow& window,
                                                    const std::string& path,
                                                    const CSampleShare& share) const {
    std::vector<std::string> args = ReadWindow(window, "error", share.m_nThreads);
    std::string pixelFormat;
    for (const auto& option : m_outputOptions) {
        if (IsOneOf(option.m_strName, PICTURE_OPTIONS) ||
            IsOneOf(option.m_strName, THREAD_OPTIONS)) {
            args.insert(args.end(), {option.m_strName, option.m_strValue});
        }
        if (option.m_strName == "-pix_fmt") {
            pixelFormat = option.m_strValue;
        }
    }
    AddFrameMode(args);
    if (IsOneOf(pixelFormat, UTVIDEO_FORMATS)) {
        args.insert(args.end(), {"-c:v", "utvideo"});
    } else {
        args.insert(args.end(), {"-c:v", "ffv1", "-level", "3"});
    }
    args.insert(args.end(), {"-f", "nut", "file:" + path});
    return args;
}

bool CSampleCommands::EncoderMeasures() const {
    return m_strEncoder == "libx264" || m_strEncoder == "libx265";
}

std::vector<std::string> CSampleCommands::Encode(const CSampleWindow& window, int nCrf,
                                                 const std::string& path,
                                                 const CSampleShare& share) const {
    std::vector<std::string> args =
        ReadWindow(window, EncoderMeasures() ? "info" : "error", share.m_nThreads);
    // Of a repeated parameter x264 and x265 keep the later one.
    const std::string lookahead = "lookahead-threads=" + std::to_string(share.m_nLookaheadThreads);
    const bool bShareLookahead = m_strEncoder == "libx264" && !m_bOwnThreads;
    bool bX264Parameters = false;
    bool bX265Parameters = false;
    for (const auto& option : m_outputOptions) {
        if (IsOneOf(option.m_strName, LEFT_OUT_OPTIONS)) {
            continue;
        }
        args.push_back(option.m_strName);
        if (option.m_strName == "-x265-params" && m_strEncoder == "libx265") {
            // The run's own log level gives way.
            args.push_back(option.m_strValue + ":" + std::string(X265_OWN_SSIM));
            bX265Parameters = true;
        } else if (option.m_strName == "-x264-params" && bShareLookahead) {
            // The run's own lookahead threads win.
            args.push_back(lookahead + ":" + option.m_strValue);
            bX264Parameters = true;
        } else if (option.m_bHasValue) {
            args.push_back(option.m_strName == "-crf" ? std::to_string(nCrf) : option.m_strValue);
        }
    }
    if (m_strEncoder == "libx264") {
        args.insert(args.end(), {"-ssim", "1"});
        if (bShareLookahead && !bX264Parameters) {
            args.insert(args.end(), {"-x264-params", lookahead});
        }
    } else if (m_strEncoder == "libx265" && !bX265Parameters) {
        args.insert(args.end(), {"-x265-params", std::string(X265_OWN_SSIM)});
    }
    if (!m_bOwnThreads) {
        args.insert(args.end(), {"-threads", std::to_string(share.m_nThreads)});
    }
    AddFrameMode(args);
    // Only the SSIM of a sample whose encoder measures it counts: nothing need be written.
    if (EncoderMeasures()) {
        args.insert(args.end(), {"-f", "null", "-"});
    } else {
        args.push_back("file:" + path);
    }
    return args;
}

std::vector<std::string> CSampleCommands::Measure(const std::string& sample,
                                                  const std::string& reference) {
    // Frames paired by their number: an encoder's delay or an edit list moves the timestamps.
    return {"ffmpeg",
            "-hide_banner",
            "-nostats",
            "-i",
            "file:" + sample,
            "-i",
            "file:" + reference,
            "-lavfi",
            "[0:v]settb=AVTB,setpts=N[a];[1:v]settb=AVTB,setpts=N[b];[a][b]ssim=shortest=1",
            "-f",
            "null",
            "-"};
}

bool CSampleCommands::ParseSsim(const std::string& line, double& dSsim) {
    for (const std::string_view key : {"SSIM Mean Y:", "SSIM Y:"}) {
        if (const size_t at = line.find(key); at != std::string::npos) {
            return ReadNumber(line, at + key.size(), dSsim);
        }
    }
    return false;
}

std::vector<std::string> CSampleCommands::ReadWindow(const CSampleWindow& window, const char* level,
                                                     unsigned nThreads) const {
    std::vector<std::string> args = Quiet(level);
    for (const auto& piece : m_inputPart) {
        if (piece == "-i") {
            if (!m_bOwnThreads) {
                args.insert(args.end(), {"-threads", std::to_string(nThreads)});
            }
            args.insert(args.end(), {"-ss", CStringUtil::FormatFixed(window.m_dStart, 3), "-t",
                                     CStringUtil::FormatFixed(window.m_dLength, 3)});
        }
        args.push_back(piece);
    }
    return args;
}

// The reference and every sample decode the window alike and keep the same frames, so they
// pair frame by frame.
void CSampleCommands::AddFrameMode(std::vector<std::string>& args) const {
    args.insert(args.end(),
                {"-an", "-sn", "-dn", "-fps_mode", m_bFixedRate ? "cfr" : "passthrough"});
}
