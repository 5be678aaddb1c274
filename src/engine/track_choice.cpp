#include "engine/track_choice.h"

#include "platform/string_util.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// What a container holds beyond the picture: several audio tracks a player lets the user choose
// from, text subtitles in one codec ("copy": as they are), picture subtitles.
struct CContainerTracks {
    bool m_bSeveralAudio = false;
    const char* m_textCodec = nullptr; // nullptr: no subtitle streams
    bool m_bPictureSubtitles = false;
    bool m_bAttachments = false; // fonts for ASS tracks
};

CContainerTracks TracksOf(const CProfileParams& params) {
    const std::string& name = params.m_format.empty() ? params.m_extension : params.m_format;
    if (CStringUtil::EqualsNoCase(name, "matroska") || CStringUtil::EqualsNoCase(name, "mkv")) {
        return {true, "copy", true, true};
    }
    if (CStringUtil::EqualsNoCase(name, "mp4") || CStringUtil::EqualsNoCase(name, "mov")) {
        return {true, "mov_text", false, false};
    }
    if (CStringUtil::EqualsNoCase(name, "webm")) {
        return {true, "webvtt", false, false};
    }
    if (CStringUtil::EqualsNoCase(name, "ogg") || CStringUtil::EqualsNoCase(name, "ogv")) {
        return {true, nullptr, false, false};
    }
    // AVI, FLV, 3GP, DVD, ASF, GIF and the sound formats: one track, played without a choice.
    return {};
}

// The codec a kept text track is written in: the container's, or the track's own where the
// container takes it as it is (Matroska takes SubRip, ASS and WebVTT, not MP4's mov_text).
std::string TextCodecFor(const CContainerTracks& container, const std::string& sourceCodec) {
    const std::string_view wanted = container.m_textCodec;
    if (wanted == "copy") {
        constexpr std::array MATROSKA_TEXT = {"subrip", "ass", "ssa", "webvtt"};
        return std::find(MATROSKA_TEXT.begin(), MATROSKA_TEXT.end(), sourceCodec) !=
                       MATROSKA_TEXT.end()
                   ? "copy"
                   : "srt";
    }
    return sourceCodec == wanted ? "copy" : std::string(wanted);
}

// ISO 639-1 codes and the 639-2 codes of the same language: the terminology code first, the
// bibliographic one (which Matroska files often carry) second when it differs.
struct CLanguageCodes {
    const char* m_two;
    const char* m_three;
    const char* m_threeOther;
};

constexpr CLanguageCodes LANGUAGES[] = {
    {"ar", "ara", ""},    {"bg", "bul", ""},    {"bn", "ben", ""},    {"ca", "cat", ""},
    {"cs", "ces", "cze"}, {"cy", "cym", "wel"}, {"da", "dan", ""},    {"de", "deu", "ger"},
    {"el", "ell", "gre"}, {"en", "eng", ""},    {"es", "spa", ""},    {"et", "est", ""},
    {"eu", "eus", "baq"}, {"fa", "fas", "per"}, {"fi", "fin", ""},    {"fr", "fra", "fre"},
    {"ga", "gle", ""},    {"gl", "glg", ""},    {"he", "heb", ""},    {"hi", "hin", ""},
    {"hr", "hrv", ""},    {"hu", "hun", ""},    {"hy", "hye", "arm"}, {"id", "ind", ""},
    {"is", "isl", "ice"}, {"it", "ita", ""},    {"ja", "jpn", ""},    {"ka", "kat", "geo"},
    {"ko", "kor", ""},    {"lt", "lit", ""},    {"lv", "lav", ""},    {"mk", "mkd", "mac"},
    {"ms", "msa", "may"}, {"nb", "nob", ""},    {"nl", "nld", "dut"}, {"nn", "nno", ""},
    {"no", "nor", ""},    {"pl", "pol", ""},    {"pt", "por", ""},    {"ro", "ron", "rum"},
    {"ru", "rus", ""},    {"sk", "slk", "slo"}, {"sl", "slv", ""},    {"sq", "sqi", "alb"},
    {"sr", "srp", ""},    {"sv", "swe", ""},    {"ta", "tam", ""},    {"th", "tha", ""},
    {"tr", "tur", ""},    {"uk", "ukr", ""},    {"ur", "urd", ""},    {"vi", "vie", ""},
    {"zh", "zho", "chi"},
};

// One spelling per language: the 639-2 terminology code where the table knows the language,
// else the tag itself in small letters.
std::string CanonicalLanguage(const std::string& tag) {
    std::string lower;
    for (const char c : tag) {
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c);
    }
    for (const auto& codes : LANGUAGES) {
        if (lower == codes.m_two || lower == codes.m_three || lower == codes.m_threeOther) {
            return codes.m_three;
        }
    }
    return lower;
}

// A tag fit to be written back as the output track's language: letters only, so that it stays
// one word of the command line.
bool IsPlainTag(const std::string& tag) {
    return !tag.empty() && tag.size() <= 8 && std::all_of(tag.begin(), tag.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

// The track a player starts with: the one the source marks default, else the first in the
// user's language, else the first. -1 when there is none.
template <class Streams> int DefaultTrack(const Streams& streams, const std::string& language) {
    for (const auto& [nTrack, stream] : streams) {
        if (stream->m_default) {
            return nTrack;
        }
    }
    for (const auto& [nTrack, stream] : streams) {
        if (!language.empty() && CTrackChoice::IsLanguage(stream->m_language, language)) {
            return nTrack;
        }
    }
    return streams.empty() ? -1 : streams.begin()->first;
}

// The first track in language, -1 when none is.
template <class Streams> int TrackInLanguage(const Streams& streams, const std::string& language) {
    for (const auto& [nTrack, stream] : streams) {
        if (CTrackChoice::IsLanguage(stream->m_language, language)) {
            return nTrack;
        }
    }
    return -1;
}

// The default track first, then every other that can be decoded, in the source's order.
template <class Streams> std::vector<int> AllTracks(const Streams& streams, int nFirst) {
    std::vector<int> tracks = {nFirst};
    for (const auto& [nTrack, stream] : streams) {
        if (nTrack != nFirst && stream->m_decodable != 0) {
            tracks.push_back(nTrack);
        }
    }
    return tracks;
}

int ChooseAudio(const CMediaInfo& media, const CProfileParams& params,
                const std::string& userLanguage, bool bOutput, std::vector<int>& tracks) {
    const CTrackRequest& request = params.m_tracks;
    int nChosen = -1;
    if (request.m_audio == AUDIO_TRACK_NUMBER) {
        nChosen = media.m_audioStreams.contains(request.m_nAudioTrack) ? request.m_nAudioTrack : -1;
    } else if (request.m_audio == AUDIO_TRACK_LANGUAGE) {
        nChosen = TrackInLanguage(media.m_audioStreams, request.m_audioLanguage);
    }
    const bool bNamed =
        request.m_audio == AUDIO_TRACK_NUMBER || request.m_audio == AUDIO_TRACK_LANGUAGE;
    if (bNamed && nChosen < 0) {
        return CTrackChoice::TRACKS_NO_AUDIO_TRACK;
    }
    if (!bOutput || media.m_audioStreams.empty()) {
        return CTrackChoice::TRACKS_OK;
    }
    if (bNamed) {
        tracks = {nChosen};
        return CTrackChoice::TRACKS_OK;
    }
    const int nDefault = DefaultTrack(media.m_audioStreams, userLanguage);
    const bool bAll = request.m_audio == AUDIO_TRACKS_ALL ||
                      (params.m_typeCode == PROFILE_TYPE_VIDEO && TracksOf(params).m_bSeveralAudio);
    tracks = bAll ? AllTracks(media.m_audioStreams, nDefault) : std::vector<int>{nDefault};
    return CTrackChoice::TRACKS_OK;
}

// The track to burn: the one named, else the default; -1 when the source has none to burn.
int ChooseBurnTrack(const CMediaInfo& media, const CTrackRequest& request,
                    const std::string& userLanguage) {
    const int nTrack = request.m_nBurnTrack >= 0 ? request.m_nBurnTrack
                       : !request.m_burnLanguage.empty()
                           ? TrackInLanguage(media.m_subtitleStreams, request.m_burnLanguage)
                           : DefaultTrack(media.m_subtitleStreams, userLanguage);
    const auto found = media.m_subtitleStreams.find(nTrack);
    return found != media.m_subtitleStreams.end() && found->second->m_kind != SUBTITLE_KIND_OTHER
               ? nTrack
               : -1;
}

void AddTrackOptions(const std::vector<int>& tracks, const CMediaInfo& media,
                     const CContainerTracks& container, CTrackPlan& plan) {
    std::vector<std::string>& options = plan.m_options;
    for (size_t k = 0; k < tracks.size(); ++k) {
        const CAudioStreamInfo& audio = *media.m_audioStreams.at(tracks[k]);
        const std::string to = ":a:" + std::to_string(k);
        options.insert(options.end(), {"-map", "0:" + std::to_string(audio.m_streamIndex),
                                       "-disposition" + to, k == 0 ? "default" : "0"});
        if (IsPlainTag(audio.m_language)) {
            options.insert(options.end(), {"-metadata:s" + to, "language=" + audio.m_language});
        }
    }
    for (size_t k = 0; k < plan.m_subtitleTracks.size(); ++k) {
        const CSubtitleStreamInfo& subtitle = *media.m_subtitleStreams.at(plan.m_subtitleTracks[k]);
        const std::string to = ":s:" + std::to_string(k);
        options.insert(options.end(),
                       {"-map", "0:" + std::to_string(subtitle.m_streamIndex), "-c" + to,
                        subtitle.m_kind == SUBTITLE_KIND_TEXT
                            ? TextCodecFor(container, subtitle.m_codec)
                            : "copy"});
        if (IsPlainTag(subtitle.m_language)) {
            options.insert(options.end(), {"-metadata:s" + to, "language=" + subtitle.m_language});
        }
    }
    // The fonts an ASS track names travel with it.
    if (!plan.m_subtitleTracks.empty() && container.m_bAttachments) {
        options.insert(options.end(), {"-map", "0:t?"});
    }
    if (plan.m_nBurnTrack >= 0) {
        const bool bText =
            media.m_subtitleStreams.at(plan.m_nBurnTrack)->m_kind == SUBTITLE_KIND_TEXT;
        options.insert(options.end(),
                       {"-burn_subtitles", std::string(bText ? "text:" : "picture:") +
                                               std::to_string(plan.m_nBurnTrack)});
    }
}

} // namespace

CTrackPlan CTrackChoice::Choose(const CMediaInfo& media, const CProfileParams& params,
                                const std::string& userLanguage) {
    CTrackPlan plan;
    const bool bPicture = params.m_typeCode != PROFILE_TYPE_AUDIO && params.m_disableVideo == 0 &&
                          media.m_videoCount > 0;
    const bool bSound = params.m_typeCode != PROFILE_TYPE_PICTURE && !params.m_disableAudio;
    plan.m_nResult = ChooseAudio(media, params, userLanguage, bSound, plan.m_audioTracks);
    if (plan.m_nResult != TRACKS_OK) {
        return plan;
    }
    const CTrackRequest& request = params.m_tracks;
    const CContainerTracks container = TracksOf(params);
    if (request.m_subtitles == SUBTITLES_BURN) {
        plan.m_nBurnTrack = ChooseBurnTrack(media, request, userLanguage);
        const bool bNamed = request.m_nBurnTrack >= 0 || !request.m_burnLanguage.empty();
        if (plan.m_nBurnTrack < 0 && (bNamed || !media.m_subtitleStreams.empty())) {
            plan.m_nResult = TRACKS_NO_SUBTITLE_TRACK;
            return plan;
        }
        if (!bPicture) {
            plan.m_nBurnTrack = -1;
        }
    } else if (request.m_subtitles == SUBTITLES_KEEP && bPicture &&
               params.m_typeCode != PROFILE_TYPE_PICTURE && container.m_textCodec != nullptr) {
        for (const auto& [nTrack, subtitle] : media.m_subtitleStreams) {
            if (subtitle->m_kind == SUBTITLE_KIND_TEXT ||
                (subtitle->m_kind == SUBTITLE_KIND_PICTURE && container.m_bPictureSubtitles)) {
                plan.m_subtitleTracks.push_back(nTrack);
            }
        }
    }
    AddTrackOptions(plan.m_audioTracks, media, container, plan);
    return plan;
}

bool CTrackChoice::IsLanguage(const std::string& trackLanguage, const std::string& wanted) {
    return !trackLanguage.empty() && !wanted.empty() &&
           CanonicalLanguage(trackLanguage) == CanonicalLanguage(wanted);
}
