#include "engine/command_line_builder.h"

#include "engine/avs_script.h"
#include "media/audio_encoder_rates.h"
#include "media/convert_environment.h"
#include "platform/file_util.h"
#include "platform/string_builder.h"
#include "platform/string_util.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace {

constexpr const char* PAD_COLOUR = "000000";
// The longest file name, in bytes, that Linux file systems take (NAME_MAX).
constexpr size_t MAX_FILE_NAME = 255;
// Audio channels and sample rates written "at most N" follow the source up to N.
constexpr std::string_view AT_MOST = "at most ";

std::string FormatInt(int nValue) {
    return std::to_string(nValue);
}

std::string FormatPair(int a, const char* separator, int b) {
    return FormatInt(a) + separator + FormatInt(b);
}

// Collects the pieces of one command line in both forms. Paths stay whole in the argument
// vector; every other piece is split at spaces, as the converter reads its command line.
class CPieceWriter {
public:
    void AddPath(const std::string& path) {
        AddText("\"" + path + "\"");
        m_args.push_back(path);
    }

    void AddOption(const std::string& piece) {
        AddText(piece);
        CStringUtil::Split(piece, " ", m_args, CStringUtil::SPLIT_SKIP_EMPTY, "");
    }

    void AddOption(const std::string& name, const std::string& value) {
        AddOption(name + " " + value);
    }

    CCommandLine Finish() const { return CCommandLine{m_text.ToCString(), m_args}; }

private:
    void AddText(const std::string& piece) {
        if (!m_bEmpty) {
            m_text.Append(" ");
        }
        m_text.Append(piece);
        m_bEmpty = false;
    }

    CStringBuilder m_text;
    std::vector<std::string> m_args;
    bool m_bEmpty = true;
};

// Width / height in single precision, as the frame's own shape is compared with the aspect.
float FrameRatio(int nWidth, int nHeight) {
    return static_cast<float>(static_cast<double>(nWidth) / nHeight);
}

// The source's shape in output pixels against the frame, shared by padding and cropping.
struct CShape {
    int m_nSourceWidth = 0;
    int m_nSourceHeight = 0;
    int m_nFrameWidth = 0;
    int m_nFrameHeight = 0;
    bool m_bSameShape = false;
    bool m_bFrameWider = false;
};

// False when no padded or cropped group can be formed. Products that leave the int range count
// as unusable instead of wrapping into a nonsense size.
bool MeasureShape(const CMediaInfo& media, const std::string& sizeText,
                  const std::string& aspectText, CShape& shape) {
    int nSourceWidth = media.m_width;
    int nSourceHeight = media.m_height;
    if (media.m_pixelAspectNum > 0 && media.m_pixelAspectDen > 0) {
        if (__builtin_mul_overflow(media.m_width, media.m_pixelAspectNum, &nSourceWidth) ||
            __builtin_mul_overflow(media.m_height, media.m_pixelAspectDen, &nSourceHeight)) {
            return false;
        }
    }
    if (!CCommandLineBuilder::IsAspectClose(sizeText, aspectText)) {
        // Output pixels are not square: stretch the source's width by the frame/aspect ratio.
        int nWidth = 0;
        int nHeight = 0;
        CCommandLineBuilder::ParseFrameSize(sizeText, nWidth, nHeight);
        const double dScale =
            static_cast<double>(FrameRatio(nWidth, nHeight)) /
            static_cast<double>(CCommandLineBuilder::ParseAspectRatio(aspectText));
        const double dWidth = std::trunc(nSourceWidth * dScale);
        const bool bFits = std::isfinite(dWidth) && dWidth <= std::numeric_limits<int>::max() &&
                           dWidth >= std::numeric_limits<int>::min();
        nSourceWidth = bFits ? static_cast<int>(dWidth) : 0;
    }
    int nFrameWidth = 0;
    int nFrameHeight = 0;
    if (!CCommandLineBuilder::ParseFrameSize(sizeText, nFrameWidth, nFrameHeight) ||
        nFrameWidth <= 0 || nFrameHeight <= 0) {
        return false;
    }
    if (nSourceWidth <= 0 || nSourceHeight <= 0) {
        return false;
    }
    const int nSourceDivisor =
        CCommandLineBuilder::GreatestCommonDivisor(nSourceWidth, nSourceHeight);
    const int nFrameDivisor = CCommandLineBuilder::GreatestCommonDivisor(nFrameWidth, nFrameHeight);
    shape.m_nSourceWidth = nSourceWidth;
    shape.m_nSourceHeight = nSourceHeight;
    shape.m_nFrameWidth = nFrameWidth;
    shape.m_nFrameHeight = nFrameHeight;
    shape.m_bSameShape = nSourceWidth / nSourceDivisor == nFrameWidth / nFrameDivisor &&
                         nSourceHeight / nSourceDivisor == nFrameHeight / nFrameDivisor;
    shape.m_bFrameWider = static_cast<double>(nFrameWidth) / nFrameHeight >
                          static_cast<double>(nSourceWidth) / nSourceHeight;
    return true;
}

// a * b / c in int arithmetic, made even by rounding up; false when it leaves the int range.
bool ScaleToEven(int a, int b, int c, int& nResult) {
    int nProduct = 0;
    if (__builtin_mul_overflow(a, b, &nProduct)) {
        return false;
    }
    nResult = nProduct / c;
    return nResult % 2 == 0 || !__builtin_add_overflow(nResult, 1, &nResult);
}

// Splits an even amount in two; an odd half moves one pixel from the first side to the second.
void SplitAmount(int nAmount, int& nFirst, int& nSecond) {
    const int nHalf = nAmount / 2;
    nFirst = nHalf % 2 != 0 ? nHalf - 1 : nHalf;
    nSecond = nHalf % 2 != 0 ? nHalf + 1 : nHalf;
}

std::string SizeText(int nWidth, int nHeight) {
    return "-s " + FormatPair(nWidth, "*", nHeight);
}

std::string PaddedText(int nWidth, int nHeight, int nTop, int nBottom, int nLeft, int nRight) {
    return SizeText(nWidth, nHeight) + " -padtop " + FormatInt(nTop) + " -padbottom " +
           FormatInt(nBottom) + " -padleft " + FormatInt(nLeft) + " -padright " +
           FormatInt(nRight) + " -padcolor " + PAD_COLOUR;
}

std::string CroppedText(int nWidth, int nHeight, int nTop, int nBottom, int nLeft, int nRight) {
    return SizeText(nWidth, nHeight) + " -croptop " + FormatInt(nTop) + " -cropbottom " +
           FormatInt(nBottom) + " -cropleft " + FormatInt(nLeft) + " -cropright " +
           FormatInt(nRight);
}

// The profile's value unless it asks for the source's own ("original"), then the source's when
// known. Audio values are compared with letter case.
std::string ValueOrSource(const std::string& value, const std::string& sourceValue) {
    return value.empty() || value == "original" ? sourceValue : value;
}

std::string VideoBitrateOption(const CMediaInfo& media, const std::string& bitrate) {
    if (bitrate.empty() || CStringUtil::EqualsNoCase(bitrate, "default")) {
        return "";
    }
    if (CStringUtil::EqualsNoCase(bitrate, "sameq")) {
        return "-sameq";
    }
    if (CStringUtil::EqualsNoCase(bitrate, "original")) {
        const std::string sourceBitrate = media.GetVideoBitrate(0);
        return sourceBitrate.empty() || sourceBitrate == "0" ? "" : "-b " + sourceBitrate;
    }
    return "-b " + bitrate;
}

std::string InterlaceOption(const CMediaInfo& media, const CProfileParams& params) {
    if (params.m_frameSize.empty() || media.GetFrameSize().empty()) {
        return "";
    }
    if (params.m_interlace == "1") {
        return "-ilme";
    }
    if (params.m_interlace == "2") {
        return "-deinterlace";
    }
    return "";
}

// The whole text as a positive decimal number, read without the locale; 0 when it is not one.
int ParsePositive(std::string_view text) {
    int nValue = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), nValue);
    return error == std::errc() && end == text.data() + text.size() && nValue > 0 ? nValue : 0;
}

// N of an "at most N" value; 0 for a plain value.
int AtMostLimit(const std::string& value) {
    return value.starts_with(AT_MOST)
               ? ParsePositive(std::string_view(value).substr(AT_MOST.size()))
               : 0;
}

// The source's channel count up to the limit; the limit when the source's count is unknown.
int ChooseChannels(const CMediaInfo& media, int nLimit) {
    const int nSource = ParsePositive(media.GetAudioChannels(0));
    return nSource > 0 ? std::min(nSource, nLimit) : nLimit;
}

// The source's rate when the encoder takes it, else the next rate up that it takes, as long as
// that stays within the limit; otherwise the limit itself. An encoder that names no rates takes
// any.
int ChooseSampleRate(const CMediaInfo& media, const std::string& encoder, int nLimit) {
    const int nSource = ParsePositive(media.GetAudioSampleRate(0));
    if (nSource == 0) {
        return nLimit;
    }
    const std::vector<int> rates = CAudioEncoderRates::GetSupportedRates(encoder);
    if (rates.empty()) {
        return std::min(nSource, nLimit);
    }
    const auto next = std::lower_bound(rates.begin(), rates.end(), nSource);
    return next != rates.end() && *next <= nLimit ? *next : nLimit;
}

// "160k" times nChannels / nLimit in the same unit ("80k"); a text in any other form as it is.
std::string ScaleBitrate(const std::string& bitrate, int nChannels, int nLimit) {
    std::string_view digits = bitrate;
    std::string_view unit;
    if (digits.ends_with('k') || digits.ends_with('K')) {
        unit = digits.substr(digits.size() - 1);
        digits.remove_suffix(1);
    }
    unsigned long long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    unsigned long long scaled = 0;
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        __builtin_mul_overflow(value, static_cast<unsigned>(nChannels), &scaled)) {
        return bitrate;
    }
    return std::to_string(scaled / static_cast<unsigned>(nLimit)) + std::string(unit);
}

// The -ab value, empty for none. A fixed bit rate shrinks with the channels when the source has
// fewer than the "at most" limit, so that mono gets as many bits per channel as stereo does.
std::string AudioBitrate(const CMediaInfo& media, const std::string& bitrate, int nChannels,
                         int nChannelLimit) {
    if (bitrate.empty() || bitrate == "default") {
        return "";
    }
    if (bitrate == "original") {
        return media.GetAudioBitrate(0);
    }
    return nChannels < nChannelLimit ? ScaleBitrate(bitrate, nChannels, nChannelLimit) : bitrate;
}

std::string AudioSampleRate(const CMediaInfo& media, const CProfileParams& params) {
    const int nLimit = AtMostLimit(params.m_audioFrequency);
    return nLimit > 0 ? FormatInt(ChooseSampleRate(media, params.m_audioFormat, nLimit))
                      : ValueOrSource(params.m_audioFrequency, media.GetAudioSampleRate(0));
}

void AddAudioOptions(CPieceWriter& writer, const CMediaInfo& media, const CProfileParams& params,
                     bool bScriptUsed) {
    if (params.m_disableAudio || (media.m_audioCount <= 0 && !bScriptUsed)) {
        writer.AddOption("-an");
        return;
    }
    // The bit rate depends on the channel count, so that is chosen first.
    const int nChannelLimit = AtMostLimit(params.m_audioChannels);
    const int nChannels = nChannelLimit > 0 ? ChooseChannels(media, nChannelLimit) : 0;
    const std::string channels =
        nChannelLimit > 0 ? FormatInt(nChannels)
                          : ValueOrSource(params.m_audioChannels, media.GetAudioChannels(0));
    if (const std::string bitrate =
            AudioBitrate(media, params.m_audioBitrate, nChannels, nChannelLimit);
        !bitrate.empty()) {
        writer.AddOption("-ab", bitrate);
    }
    if (!channels.empty()) {
        writer.AddOption("-ac", channels);
    }
    if (const std::string rate = AudioSampleRate(media, params); !rate.empty()) {
        writer.AddOption("-ar", rate);
    }
    if (!params.m_audioFormat.empty()) {
        writer.AddOption("-acodec", params.m_audioFormat);
    }
    if (!params.m_audioVolume.empty() && params.m_audioVolume != "original") {
        writer.AddOption("-vol", params.m_audioVolume);
    }
}

void AddVideoOptions(CPieceWriter& writer, const CMediaInfo& media, const CProfileParams& params,
                     bool bScriptUsed) {
    if (params.m_disableVideo != 0 || (media.m_videoCount <= 0 && !bScriptUsed)) {
        writer.AddOption("-vn");
        return;
    }
    if (const std::string bitrate = VideoBitrateOption(media, params.m_videoBitrate);
        !bitrate.empty()) {
        writer.AddOption(bitrate);
    }
    if (!params.m_videoCompression.empty()) {
        writer.AddOption("-vcodec", params.m_videoCompression);
    }
    if (!params.m_frameRate.empty()) {
        const std::string rate = CStringUtil::EqualsNoCase(params.m_frameRate, "original")
                                     ? media.GetVideoFrameRateText(0)
                                     : params.m_frameRate;
        if (!rate.empty()) {
            writer.AddOption("-r", rate);
        }
    }
    if (const std::string aspect = CCommandLineBuilder::BuildAspectOption(media, params);
        !aspect.empty()) {
        writer.AddOption(aspect);
    }
    if (const std::string size = CCommandLineBuilder::BuildSizeOption(media, params);
        !size.empty()) {
        writer.AddOption(size);
    }
    if (const std::string interlace = InterlaceOption(media, params); !interlace.empty()) {
        writer.AddOption(interlace);
    }
}

void AddOptionIfSet(CPieceWriter& writer, const char* name, const std::string& value) {
    if (!value.empty()) {
        writer.AddOption(name, value);
    }
}

// The Avisynth script that stands in for the source when a subtitle is drawn, the profile names
// a source filter, or the source needs one; empty text when none is due or it was not written.
std::string WriteAvsScriptIfDue(const CMediaInfo& media, const CProfileParams& params,
                                const CConvertEnvironment& environment) {
    const bool bDue = params.m_avsSource != AVS_SOURCE_NONE &&
                      (params.m_subtitleOn || params.m_avsSource == AVS_SOURCE_DIRECTSHOW ||
                       params.m_avsSource == AVS_SOURCE_FFMPEG ||
                       (params.m_avsSource == AVS_SOURCE_DEFAULT &&
                        environment.NeedsAvisynth(media.m_sourcePath)));
    if (!bDue) {
        return "";
    }
    CAvsScript script;
    script.AddSubtitlePlugin();
    script.SetSource(media.m_sourcePath);
    script.SetSubtitleKind(params.m_subtitleKind);
    script.SetSubtitlePath(params.m_subtitlePath);
    script.SetSourceFrameRate(media.GetVideoFrameRate(0));
    if (params.m_avsSource == AVS_SOURCE_DIRECTSHOW) {
        script.SetFps(params.m_avsFps);
        script.SetConvertFps(params.m_avsConvertFps);
    } else {
        script.SetFps("none");
        script.SetConvertFps(true);
    }
    return script.WriteScript(params.m_avsSource);
}

} // namespace

CCommandLine CCommandLineBuilder::BuildCommandLine(const CMediaInfo& media,
                                                   std::string& destination,
                                                   const CProfileParams& params) {
    const CConvertEnvironment* environment = CConvertEnvironment::GetInstance();
    std::string inputPath = media.m_sourcePath;
    bool bScriptUsed = false;
    // This build's environment never enables extended decoding, so no script is written.
    if (environment->IsExtendedDecodingEnabled()) {
        const std::string scriptPath = WriteAvsScriptIfDue(media, params, *environment);
        if (!scriptPath.empty() && CFileUtil::GetIsFileExist(scriptPath)) {
            inputPath = scriptPath;
            bScriptUsed = true;
        }
    }

    CPieceWriter writer;
    writer.AddPath(environment->GetConverterFolder() + "/convert");
    writer.AddOption("-i");
    writer.AddPath(inputPath);
    AddAudioOptions(writer, media, params, bScriptUsed);
    if (!params.m_additional.empty()) {
        writer.AddOption(params.m_additional);
    }
    AddOptionIfSet(writer, "-vtag", params.m_vtag);
    AddOptionIfSet(writer, "-pass", params.m_pass);
    AddVideoOptions(writer, media, params, bScriptUsed);
    // Container and encoder options apply to audio-only output as well.
    AddOptionIfSet(writer, "-f", params.m_format);
    AddOptionIfSet(writer, "-coder", params.m_coder);
    AddOptionIfSet(writer, "-level", params.m_level);
    if (params.m_nThreads > 0) {
        writer.AddOption("-threads", FormatInt(params.m_nThreads));
    }
    if (params.m_quality == QUALITY_AUTO) {
        writer.AddOption("-auto_quality");
    }
    // The converter takes the next free name by the same rule when the name is taken by the
    // time its output is ready.
    if (params.m_renameIfExists && !params.m_renamePostfix.empty()) {
        writer.AddOption("-rename_postfix");
        writer.AddPath(params.m_renamePostfix);
    }
    writer.AddOption("-y");

    // Pictures too: writing over the destination would lose the user's file.
    if (params.m_renameIfExists && CFileUtil::GetIsFileExist(destination)) {
        destination = MakeUniqueOutputPath(destination, params.m_renamePostfix);
    }
    writer.AddPath(destination);
    return writer.Finish();
}

bool CCommandLineBuilder::ParseFrameSize(const std::string& text, int& nWidth, int& nHeight) {
    const size_t star = text.find('*');
    if (star == std::string::npos || star == 0) {
        return false;
    }
    nWidth = CStringUtil::ToInt(text.substr(0, star), 0);
    nHeight = CStringUtil::ToInt(text.substr(star + 1), 0);
    return true;
}

float CCommandLineBuilder::ParseAspectRatio(const std::string& text) {
    const size_t colon = text.find(':');
    if (colon != std::string::npos && colon != 0) {
        const int a = CStringUtil::ToInt(text.substr(0, colon), 0);
        const int b = CStringUtil::ToInt(text.substr(colon + 1), 0);
        return static_cast<float>(static_cast<double>(a) / b);
    }
    return static_cast<float>(CStringUtil::ToDouble(text, 0.0));
}

int CCommandLineBuilder::GreatestCommonDivisor(int a, int b) {
    while (a != 0) {
        // Any number modulo -1 is 0; asking the processor would trap on INT_MIN % -1.
        const int nRemainder = a == -1 ? 0 : b % a;
        b = a;
        a = nRemainder;
    }
    return b;
}

bool CCommandLineBuilder::IsAspectClose(const std::string& sizeText,
                                        const std::string& aspectText) {
    int nWidth = 0;
    int nHeight = 0;
    if (sizeText.empty() || aspectText.empty() || !ParseFrameSize(sizeText, nWidth, nHeight)) {
        return true;
    }
    const float r1 = FrameRatio(nWidth, nHeight);
    const float r2 = ParseAspectRatio(aspectText);
    // Not-a-number fails the comparison and so counts as not close.
    return std::fabs(r2 - r1) < 0.05;
}

std::string CCommandLineBuilder::BuildAspectOption(const CMediaInfo& media,
                                                   const CProfileParams& params) {
    if (params.m_aspect.empty()) {
        return "";
    }
    if (!CStringUtil::EqualsNoCase(params.m_aspect, "default")) {
        return "-aspect " + params.m_aspect;
    }
    int nWidth = media.m_width;
    int nHeight = media.m_height;
    if (params.m_frameSize != "original" && !ParseFrameSize(params.m_frameSize, nWidth, nHeight)) {
        return "";
    }
    if (nWidth <= 0 || nHeight <= 0) {
        return "";
    }
    return "-aspect " + FormatPair(nWidth, ":", nHeight);
}

std::string CCommandLineBuilder::BuildSizeOption(const CMediaInfo& media,
                                                 const CProfileParams& params) {
    if (params.m_frameSize.empty()) {
        return "";
    }
    const bool bOriginal = CStringUtil::EqualsNoCase(params.m_frameSize, "original");
    const std::string sourceSize = media.GetFrameSize();
    if (sourceSize.empty()) {
        return bOriginal ? "" : BuildPlainSize(params.m_frameSize);
    }
    const std::string sizeText = bOriginal ? sourceSize : params.m_frameSize;
    std::string aspectText = params.m_aspect;
    if (CStringUtil::EqualsNoCase(params.m_aspect, "default")) {
        int nWidth = 0;
        int nHeight = 0;
        aspectText =
            ParseFrameSize(sizeText, nWidth, nHeight) ? FormatPair(nWidth, ":", nHeight) : "";
    }
    const std::string& method = params.m_resizeMethod;
    if (method.empty() || method == "2") {
        return BuildPaddedSize(media, sizeText, aspectText);
    }
    if (method == "3") {
        return BuildCroppedSize(media, sizeText, aspectText);
    }
    if (method == "1") {
        return BuildPlainSize(sizeText);
    }
    return "";
}

std::string CCommandLineBuilder::BuildPlainSize(const std::string& sizeText) {
    int nWidth = 0;
    int nHeight = 0;
    return ParseFrameSize(sizeText, nWidth, nHeight) ? SizeText(nWidth, nHeight) : "";
}

std::string CCommandLineBuilder::BuildPaddedSize(const CMediaInfo& media,
                                                 const std::string& sizeText,
                                                 const std::string& aspectText) {
    CShape shape;
    if (!MeasureShape(media, sizeText, aspectText, shape)) {
        return "";
    }
    if (shape.m_bSameShape) {
        return SizeText(shape.m_nFrameWidth, shape.m_nFrameHeight);
    }
    int nFirst = 0;
    int nSecond = 0;
    if (shape.m_bFrameWider) {
        // Pillarbox. The padding is measured before the width is made even, so an odd scaled
        // width loses that pixel from the padding's share.
        int nWidth = 0;
        if (__builtin_mul_overflow(shape.m_nFrameHeight, shape.m_nSourceWidth, &nWidth)) {
            return "";
        }
        nWidth /= shape.m_nSourceHeight;
        const int nPadding = shape.m_nFrameWidth - nWidth;
        if (nWidth % 2 != 0 && __builtin_add_overflow(nWidth, 1, &nWidth)) {
            return "";
        }
        SplitAmount(nPadding, nFirst, nSecond);
        return PaddedText(nWidth, shape.m_nFrameHeight, 0, 0, nFirst, nSecond);
    }
    int nHeight = 0;
    if (!ScaleToEven(shape.m_nFrameWidth, shape.m_nSourceHeight, shape.m_nSourceWidth, nHeight)) {
        return "";
    }
    SplitAmount(shape.m_nFrameHeight - nHeight, nFirst, nSecond);
    return PaddedText(shape.m_nFrameWidth, nHeight, nFirst, nSecond, 0, 0);
}

std::string CCommandLineBuilder::BuildCroppedSize(const CMediaInfo& media,
                                                  const std::string& sizeText,
                                                  const std::string& aspectText) {
    CShape shape;
    if (!MeasureShape(media, sizeText, aspectText, shape)) {
        return "";
    }
    if (shape.m_bSameShape) {
        return SizeText(shape.m_nFrameWidth, shape.m_nFrameHeight);
    }
    int nFirst = 0;
    int nSecond = 0;
    if (shape.m_bFrameWider) {
        int nHeight = 0;
        if (!ScaleToEven(shape.m_nFrameWidth, shape.m_nSourceHeight, shape.m_nSourceWidth,
                         nHeight)) {
            return "";
        }
        SplitAmount(nHeight - shape.m_nFrameHeight, nFirst, nSecond);
        return CroppedText(shape.m_nFrameWidth, nHeight, nFirst, nSecond, 0, 0);
    }
    int nWidth = 0;
    if (!ScaleToEven(shape.m_nFrameHeight, shape.m_nSourceWidth, shape.m_nSourceHeight, nWidth)) {
        return "";
    }
    // Here the larger share of an odd half goes to the left.
    SplitAmount(nWidth - shape.m_nFrameWidth, nSecond, nFirst);
    return CroppedText(nWidth, shape.m_nFrameHeight, 0, 0, nFirst, nSecond);
}

std::string CCommandLineBuilder::MakeUniqueOutputPath(const std::string& path,
                                                      const std::string& postfix) {
    for (int nAttempt = 0;; ++nAttempt) {
        const std::string candidate = MakeCandidatePath(path, postfix, nAttempt);
        if (!CFileUtil::GetIsFileExist(candidate)) {
            return candidate;
        }
    }
}

std::string CCommandLineBuilder::MakeCandidatePath(const std::string& path,
                                                   const std::string& postfix, int nAttempt) {
    const std::string folder = CFileUtil::GetFileDirectory(path);
    const std::string title = CFileUtil::GetFileTitle(path);
    const std::string extension = CFileUtil::GetFileExtension(path);
    // A bare file name stays in the current folder rather than moving to the root.
    const std::string prefix = !folder.empty() ? folder + "/" : path.starts_with('/') ? "/" : "";
    // Each name comes from the title, never from the previous attempt.
    const std::string tail = nAttempt == 0   ? ""
                             : nAttempt == 1 ? postfix
                                             : postfix + "(" + FormatInt(nAttempt - 1) + ")";
    const std::string ending = tail + "." + extension;
    // An over-long title is shortened so that the postfix, the counter and the extension stay.
    const size_t nRoom = ending.size() < MAX_FILE_NAME ? MAX_FILE_NAME - ending.size() : 0;
    return prefix + CStringUtil::CutUtf8(title, nRoom) + ending;
}
