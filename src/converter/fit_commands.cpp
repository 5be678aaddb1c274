#include "converter/fit_commands.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace {

constexpr std::array TWO_PASS_ENCODERS = {"libx264", "libx265", "libvpx-vp9"};
// What the passes under a limit cost against the profile's own encode: x264's full first pass
// and its second about two encodes; libvpx's two at its good deadline, where the profile's own
// encode runs at the realtime one; x265, not measured, taken as two encodes.
constexpr std::array<std::pair<std::string_view, double>, 3> PASSES_TIME_FACTORS = {
    {{"libx264", 1.8}, {"libvpx-vp9", 5.2}, {"libx265", 2.0}}};
// The key frame distance, in frames, of the encoders that space key frames far apart when the
// run does not say (-g): x264's and x265's keyint, libvpx's kf-max-dist.
constexpr std::array<std::pair<std::string_view, int>, 3> DEFAULT_KEYFRAME_DISTANCES = {
    {{"libx264", 250}, {"libx265", 250}, {"libvpx-vp9", 128}}};

// Options that set the picture's quality in some other way than a bit rate; a limit replaces
// them.
constexpr std::array QUALITY_OPTIONS = {"-crf", "-b:v", "-q:v", "-qscale:v", "-qscale", "-cq"};
// A single pass holds its bit rate with the encoder's buffer: one second of the rate.
constexpr std::array CAP_OPTIONS = {"-maxrate", "-bufsize", "-minrate"};
// What the first pass leaves out: it writes into nothing, so there is no file to rearrange.
constexpr std::array FIRST_PASS_LEFT_OUT = {"-movflags"};
// libvpx's fastest speed under a limit, and its keyframe distance there (frames) where the
// profile sets none; its rate tolerance stays its own. These are the passes of HandBrake's VP9
// "veryfast" (speed 5, a keyframe each 10 s, libvpx's tolerance). At speed 6, 128 frames and a
// 5 % tolerance the heavy grain came out at SSIM 0.882 against its 0.913 (360p, 25 MB) and
// 0.697 against 0.714 (720p, 50 MB); with any one of the three left out, or a speed of 3 or 4,
// still 0.005-0.07 below. With all three: equal, in about the same CPU time (docs/fit_size.md,
// "VP9's speed under a limit").
constexpr int VPX_FASTEST_SPEED = 5;
constexpr const char* VPX_KEYFRAME_DISTANCE = "300";

template <size_t N> bool IsOneOf(const std::string& text, const std::array<const char*, N>& set) {
    return std::find(set.begin(), set.end(), std::string_view(text)) != set.end();
}

// The value of the last name among arguments; empty when none.
std::string LastValue(const std::vector<std::string>& arguments, const std::string& name) {
    std::string value;
    for (size_t i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == name) {
            value = arguments[i + 1];
        }
    }
    return value;
}

long long ParseRate(std::string_view text) {
    double dFactor = 1.0;
    if (text.ends_with('k') || text.ends_with('K')) {
        dFactor = 1e3;
        text.remove_suffix(1);
    } else if (text.ends_with('M')) {
        dFactor = 1e6;
        text.remove_suffix(1);
    }
    double dValue = 0.0;
    const auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), dValue, std::chars_format::fixed);
    return ec == std::errc() && end == text.data() + text.size()
               ? static_cast<long long>(std::llround(dValue * dFactor))
               : 0;
}

// arguments without every output option named in set and its value; the inputs' options and
// the output stay.
template <size_t N>
std::vector<std::string> Without(const std::vector<std::string>& arguments,
                                 const std::array<const char*, N>& set) {
    size_t nLastInput = 0;
    for (size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "-i") {
            nLastInput = i + 1;
        }
    }
    std::vector<std::string> kept;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i > nLastInput && i + 1 < arguments.size() && IsOneOf(arguments[i], set)) {
            ++i;
        } else {
            kept.push_back(arguments[i]);
        }
    }
    return kept;
}

void InsertBeforeOutput(std::vector<std::string>& arguments,
                        std::initializer_list<std::string> options) {
    arguments.insert(arguments.end() - 1, options);
}

// libvpx's passes: at the good deadline (libvpx makes no statistics at its realtime one), no
// faster than VPX_FASTEST_SPEED, with keyframes VPX_KEYFRAME_DISTANCE apart unless the profile
// says otherwise, and at libvpx's own rate tolerance.
void ToLibvpxPasses(std::vector<std::string>& arguments) {
    for (size_t i = 1; i + 1 < arguments.size(); ++i) {
        std::string& value = arguments[i + 1];
        int nSpeed = 0;
        if (arguments[i] == "-deadline" && value == "realtime") {
            value = "good";
        } else if (arguments[i] == "-cpu-used" &&
                   std::from_chars(value.data(), value.data() + value.size(), nSpeed).ec ==
                       std::errc() &&
                   nSpeed > VPX_FASTEST_SPEED) {
            value = std::to_string(VPX_FASTEST_SPEED);
        }
    }
    if (LastValue(arguments, "-g").empty()) {
        InsertBeforeOutput(arguments, {"-g", VPX_KEYFRAME_DISTANCE});
    }
}

} // namespace

CFitCommands::CFitCommands(const std::vector<std::string>& arguments)
    : m_arguments(arguments), m_strVideoCodec(LastValue(arguments, "-c:v")) {}

bool CFitCommands::HasTwoPasses() const {
    return IsOneOf(m_strVideoCodec, TWO_PASS_ENCODERS);
}

int CFitCommands::KeyframeDistance() const {
    const int nDistance = std::atoi(LastValue(m_arguments, "-g").c_str());
    if (nDistance != 0) {
        return std::max(0, nDistance);
    }
    for (const auto& [encoder, nDefault] : DEFAULT_KEYFRAME_DISTANCES) {
        if (m_strVideoCodec == encoder) {
            return nDefault;
        }
    }
    return 0;
}

double CFitCommands::PassesTimeFactor() const {
    for (const auto& [encoder, dFactor] : PASSES_TIME_FACTORS) {
        if (m_strVideoCodec == encoder) {
            return dFactor;
        }
    }
    return 1.0;
}

bool CFitCommands::HasVideo() const {
    return !m_strVideoCodec.empty() &&
           std::find(m_arguments.begin(), m_arguments.end(), "-vn") == m_arguments.end();
}

long long CFitCommands::AudioBitRate(int nAudioTracks) const {
    if (std::find(m_arguments.begin(), m_arguments.end(), "-an") != m_arguments.end()) {
        return 0;
    }
    const long long llFirst = ParseRate(LastValue(m_arguments, "-b:a"));
    long long llTotal = llFirst;
    for (int k = 1; k < nAudioTracks; ++k) {
        const std::string own = LastValue(m_arguments, "-b:a:" + std::to_string(k));
        llTotal += own.empty() ? llFirst : ParseRate(own);
    }
    return llTotal;
}

CSizeRequest CFitCommands::Request(long long llLimit, double dSeconds, int nAudioTracks) const {
    CSizeRequest request;
    request.m_llLimit = llLimit;
    request.m_dSeconds = dSeconds;
    request.m_strMuxer = LastValue(m_arguments, "-f");
    request.m_bVideo = HasVideo();
    request.m_strVideoCodec = m_strVideoCodec;
    request.m_strAudioCodec = LastValue(m_arguments, "-c:a");
    request.m_nAudioTracks = AudioBitRate(nAudioTracks) > 0 ? nAudioTracks : 0;
    request.m_llAudioBitRate = AudioBitRate(nAudioTracks);
    return request;
}

std::vector<std::string> CFitCommands::WithRate(long long llVideoRate, int nPass,
                                                const std::string& logPrefix) const {
    std::vector<std::string> args = Without(m_arguments, QUALITY_OPTIONS);
    const std::string rate = std::to_string(llVideoRate);
    InsertBeforeOutput(args, {"-b:v", rate});
    if (nPass == 0) {
        args = Without(args, CAP_OPTIONS);
        InsertBeforeOutput(args, {"-maxrate", rate, "-bufsize", rate});
        return args;
    }
    const std::string pass = std::to_string(nPass);
    if (m_strVideoCodec == "libx265") {
        // ffmpeg hands x265 no pass of its own: x265 is told in its parameters.
        const std::string own = LastValue(args, "-x265-params");
        args = Without(args, std::array{"-x265-params"});
        InsertBeforeOutput(args, {"-x265-params", (own.empty() ? "" : own + ":") + "pass=" + pass +
                                                      ":stats=" + logPrefix + ".log"});
        return args;
    }
    if (m_strVideoCodec == "libvpx-vp9") {
        ToLibvpxPasses(args);
    }
    InsertBeforeOutput(args, {"-pass", pass, "-passlogfile", logPrefix});
    return args;
}

std::vector<std::string> CFitCommands::FirstPass(long long llVideoRate,
                                                 const std::string& logPrefix) const {
    std::vector<std::string> args =
        Without(WithRate(llVideoRate, 1, logPrefix), FIRST_PASS_LEFT_OUT);
    if (m_strVideoCodec == "libx264") {
        // x264's quick first pass misjudges grain: its second pass then falls up to 8 % short of
        // the rate (bench/fit_size.sh). The full first pass costs little beside the decoding.
        InsertBeforeOutput(args, {"-fastfirstpass", "0"});
    }
    // The run's own container with all its streams: the container's frame-rate rule and the
    // streams' common start decide which frames ffmpeg repeats or drops, and statistics of other
    // frames than the second pass's fail it ("Incomplete MB-tree stats file").
    if (!LastValue(args, "-f").empty()) {
        args.back() = "/dev/null";
        return args;
    }
    args.back() = "-";
    InsertBeforeOutput(args, {"-f", "null"});
    return args;
}

std::vector<std::string> CFitCommands::FinalPass(long long llVideoRate,
                                                 const std::string& logPrefix) const {
    return WithRate(llVideoRate, HasTwoPasses() ? 2 : 0, logPrefix);
}

std::vector<std::string> CFitCommands::SoundPass(long long llAudioRate) const {
    std::vector<std::string> kept;
    for (size_t i = 0; i < m_arguments.size(); ++i) {
        // -b:a and each track's own -b:a:N give way to the one rate.
        if (i > 0 && i + 1 < m_arguments.size() && m_arguments[i].starts_with("-b:a")) {
            ++i;
        } else {
            kept.push_back(m_arguments[i]);
        }
    }
    InsertBeforeOutput(kept, {"-b:a", std::to_string(llAudioRate)});
    return kept;
}
