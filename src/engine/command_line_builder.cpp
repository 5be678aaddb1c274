#include "engine/command_line_builder.h"

#include "engine/avs_script.h"
#include "engine/frame_geometry.h"
#include "engine/output_naming.h"
#include "engine/source_options.h"
#include "engine/stream_map.h"
#include "engine/track_choice.h"
#include "media/audio_encoder_rates.h"
#include "media/convert_environment.h"
#include "platform/file_util.h"
#include "platform/language_pack.h"
#include "platform/string_builder.h"
#include "platform/string_util.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace {

// Audio channels and sample rates written "at most N" follow the source up to N.
constexpr std::string_view AT_MOST = "at most ";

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

void AddOptionIfSet(CPieceWriter& writer, const char* name, const std::string& value) {
    if (!value.empty()) {
        writer.AddOption(name, value);
    }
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
int ChooseChannels(const CMediaInfo& media, int nTrack, int nLimit) {
    const int nSource = ParsePositive(media.GetAudioChannels(nTrack));
    return nSource > 0 ? std::min(nSource, nLimit) : nLimit;
}

// The source's rate when the encoder takes it, else the next rate up that it takes, as long as
// that stays within the limit; otherwise the limit itself. An encoder that names no rates takes
// any.
int ChooseSampleRate(const CMediaInfo& media, int nTrack, const std::string& encoder, int nLimit) {
    const int nSource = ParsePositive(media.GetAudioSampleRate(nTrack));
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
std::string AudioBitrate(const CMediaInfo& media, int nTrack, const std::string& bitrate,
                         int nChannels, int nChannelLimit) {
    if (bitrate.empty() || bitrate == "default") {
        return "";
    }
    if (bitrate == "original") {
        return media.GetAudioBitrate(nTrack);
    }
    return nChannels < nChannelLimit ? ScaleBitrate(bitrate, nChannels, nChannelLimit) : bitrate;
}

std::string AudioSampleRate(const CMediaInfo& media, int nTrack, const CProfileParams& params) {
    const int nLimit = AtMostLimit(params.m_audioFrequency);
    return nLimit > 0
               ? std::to_string(ChooseSampleRate(media, nTrack, params.m_audioFormat, nLimit))
               : ValueOrSource(params.m_audioFrequency, media.GetAudioSampleRate(nTrack));
}

// The bit rate, channels and sample rate one audio track is converted with; empty for none.
struct CAudioValues {
    std::string m_bitrate;
    std::string m_channels;
    std::string m_rate;
};

// The profile's audio values as they apply to audio track nTrack: "original" and "at most"
// follow that track's own channels and rate.
CAudioValues AudioValuesFor(const CMediaInfo& media, const CProfileParams& params, int nTrack) {
    // The bit rate depends on the channel count, so that is chosen first.
    const int nChannelLimit = AtMostLimit(params.m_audioChannels);
    const int nChannels = nChannelLimit > 0 ? ChooseChannels(media, nTrack, nChannelLimit) : 0;
    return {AudioBitrate(media, nTrack, params.m_audioBitrate, nChannels, nChannelLimit),
            nChannelLimit > 0
                ? std::to_string(nChannels)
                : ValueOrSource(params.m_audioChannels, media.GetAudioChannels(nTrack)),
            AudioSampleRate(media, nTrack, params)};
}

// tracks: the audio tracks in output order. The plain options follow the first; each later
// track whose own values differ gets them for its output stream, which ffmpeg lets override.
void AddAudioOptions(CPieceWriter& writer, const CMediaInfo& media, const CProfileParams& params,
                     const std::vector<int>& tracks, bool bScriptUsed) {
    if (params.m_disableAudio || (media.m_audioCount <= 0 && !bScriptUsed)) {
        writer.AddOption("-an");
        return;
    }
    const CAudioValues first = AudioValuesFor(media, params, tracks.empty() ? 0 : tracks[0]);
    AddOptionIfSet(writer, "-ab", first.m_bitrate);
    AddOptionIfSet(writer, "-ac", first.m_channels);
    AddOptionIfSet(writer, "-ar", first.m_rate);
    AddOptionIfSet(writer, "-acodec", params.m_audioFormat);
    if (!params.m_audioVolume.empty() && params.m_audioVolume != "original") {
        writer.AddOption("-vol", params.m_audioVolume);
    }
    for (size_t k = 1; k < tracks.size(); ++k) {
        const CAudioValues own = AudioValuesFor(media, params, tracks[k]);
        const std::string to = ":a:" + std::to_string(k);
        // A bit rate of 0 (the source states none) leaves the encoder's default.
        if (own.m_bitrate != first.m_bitrate && !own.m_bitrate.starts_with('0')) {
            AddOptionIfSet(writer, ("-b" + to).c_str(), own.m_bitrate);
        }
        if (own.m_channels != first.m_channels) {
            AddOptionIfSet(writer, ("-ac" + to).c_str(), own.m_channels);
        }
        if (own.m_rate != first.m_rate) {
            AddOptionIfSet(writer, ("-ar" + to).c_str(), own.m_rate);
        }
    }
}

// FLV stores milliseconds and lets two frames share one, so a variable-rate source's frames are
// put on a constant rate there. The other containers either hold any timestamps (MP4, MKV, Ogg)
// or get a constant rate from ffmpeg itself (AVI, ASF) or from the profile (3GP, DVD, GIF).
bool NeedsConstantFrameRate(const CProfileParams& params) {
    return CStringUtil::EqualsNoCase(params.m_format, "flv");
}

void AddVideoOptions(CPieceWriter& writer, const CMediaInfo& media, const CProfileParams& params,
                     const CStreamMap& streams, bool bScriptUsed) {
    if (streams.m_nCover != CStreamMap::NONE) {
        writer.AddOption("-c:v copy -disposition:v:0 attached_pic");
        return;
    }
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
    if (NeedsConstantFrameRate(params)) {
        writer.AddOption("-fps_mode cfr");
    }
    if (const std::string aspect = CFrameGeometry::BuildAspectOption(media, params);
        !aspect.empty()) {
        writer.AddOption(aspect);
    }
    if (const std::string size = CFrameGeometry::BuildSizeOption(media, params); !size.empty()) {
        writer.AddOption(size);
    }
    if (const std::string interlace = InterlaceOption(media, params); !interlace.empty()) {
        writer.AddOption(interlace);
    }
}

void AddOptionIfSet(CPieceWriter& writer, const std::string& options) {
    if (!options.empty()) {
        writer.AddOption(options);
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
    AddOptionIfSet(writer, CSourceOptions::BeforeInput(params));
    writer.AddOption("-i");
    writer.AddPath(inputPath);
    // A script stands in for the whole source with one stream of each kind: ffmpeg's own choice.
    // The picture's map comes first: a picture subtitle drawn into it takes the first map's place.
    const CStreamMap streams = bScriptUsed ? CStreamMap() : CStreamMap::Choose(media, params);
    const CTrackPlan tracks =
        bScriptUsed ? CTrackPlan{}
                    : CTrackChoice::Choose(media, params, CLanguagePack::LanguageFromEnvironment());
    AddOptionIfSet(writer, CSourceOptions::AfterInput(params));
    for (const std::string& option : streams.MapOptions()) {
        writer.AddOption(option);
    }
    for (const std::string& option : tracks.m_options) {
        writer.AddOption(option);
    }
    AddAudioOptions(writer, media, params, tracks.m_audioTracks, bScriptUsed);
    if (!params.m_additional.empty()) {
        writer.AddOption(params.m_additional);
    }
    AddOptionIfSet(writer, "-vtag", params.m_vtag);
    AddOptionIfSet(writer, "-pass", params.m_pass);
    AddVideoOptions(writer, media, params, streams, bScriptUsed);
    // Container and encoder options apply to audio-only output as well.
    AddOptionIfSet(writer, "-f", params.m_format);
    AddOptionIfSet(writer, "-coder", params.m_coder);
    AddOptionIfSet(writer, "-level", params.m_level);
    if (params.m_nThreads > 0) {
        writer.AddOption("-threads", std::to_string(params.m_nThreads));
    }
    if (params.m_quality == QUALITY_AUTO) {
        writer.AddOption("-auto_quality");
    }
    if (params.m_llMaxSize > 0) {
        writer.AddOption("-max_size", std::to_string(params.m_llMaxSize));
    }
    // The converter takes the next free name by the same rule when the name is taken by the
    // time its output is ready.
    if (params.m_renameIfExists && !params.m_renamePostfix.empty()) {
        writer.AddOption("-rename_postfix");
        writer.AddPath(params.m_renamePostfix);
    }
    writer.AddOption("-y");

    destination = COutputNaming::ChooseOutputPath(destination, params);
    writer.AddPath(destination);
    return writer.Finish();
}
