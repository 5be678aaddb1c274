/*
 * Turns the words for audio tracks and subtitles into a CTrackRequest and back again. Each parser
 * changes a copy and assigns it only on success, so the audio and the subtitle half can be parsed
 * onto one request in either order. The text methods reverse this from the mode and the field that
 * belongs to it.
 */
#include "configuration/track_request.h"

#include <algorithm>
#include <charconv>

namespace {

// A track number as the probe lists it: decimal digits, no sign.
bool ParseTrackNumber(const std::string& text, int& nTrack) {
    // At most four digits keep the value within 9999, so from_chars below cannot overflow and its
    // result needs no check.
    if (text.empty() || text.size() > 4 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    std::from_chars(text.data(), text.data() + text.size(), nTrack);
    return true;
}

// An ISO 639 code: two letters ("de") or three ("deu", "ger"), in small letters.
bool ParseLanguage(const std::string& text, std::string& language) {
    if ((text.size() != 2 && text.size() != 3) ||
        !std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); })) {
        return false;
    }
    language.clear();
    for (const char c : text) {
        // Setting bit 0x20 makes an ASCII capital small and leaves a small letter as it is: 'D'
        // (0x44) becomes 'd' (0x64). This holds only because the test above lets nothing but
        // letters through.
        language += static_cast<char>(c | 0x20);
    }
    return true;
}

} // namespace

bool CTrackRequest::ParseAudioTrack(const std::string& text, CTrackRequest& request) {
    CTrackRequest parsed = request;
    parsed.m_nAudioTrack = 0;
    parsed.m_audioLanguage.clear();
    // Has to be tested before the language, which would accept "all" as a three-letter code.
    if (text == "all") {
        parsed.m_audio = AUDIO_TRACKS_ALL;
    } else if (ParseTrackNumber(text, parsed.m_nAudioTrack)) {
        parsed.m_audio = AUDIO_TRACK_NUMBER;
    } else if (ParseLanguage(text, parsed.m_audioLanguage)) {
        parsed.m_audio = AUDIO_TRACK_LANGUAGE;
    } else {
        return false;
    }
    request = parsed;
    return true;
}

bool CTrackRequest::ParseSubtitles(const std::string& text, CTrackRequest& request) {
    CTrackRequest parsed = request;
    // Clears both choices of an earlier parse, so that a plain "burn" means the default track
    // again.
    parsed.m_nBurnTrack = -1;
    parsed.m_burnLanguage.clear();
    if (text == "keep" || text == "none" || text == "burn") {
        parsed.m_subtitles = text == "keep"   ? SUBTITLES_KEEP
                             : text == "none" ? SUBTITLES_NONE
                                              : SUBTITLES_BURN;
    } else if (text.starts_with("burn:")) {
        const std::string track = text.substr(5);
        // A refused number leaves m_nBurnTrack at -1, so "burn:ENG" ends as -1 with "eng". The
        // empty rest of "burn:" is refused by both.
        if (!ParseTrackNumber(track, parsed.m_nBurnTrack) &&
            !ParseLanguage(track, parsed.m_burnLanguage)) {
            return false;
        }
        parsed.m_subtitles = SUBTITLES_BURN;
    } else {
        return false;
    }
    request = parsed;
    return true;
}

std::string CTrackRequest::AudioTrackText() const {
    switch (m_audio) {
    case AUDIO_TRACKS_DEFAULT:
        break;
    case AUDIO_TRACKS_ALL:
        return "all";
    case AUDIO_TRACK_NUMBER:
        return std::to_string(m_nAudioTrack);
    case AUDIO_TRACK_LANGUAGE:
        return m_audioLanguage;
    }
    return "";
}

std::string CTrackRequest::SubtitlesText() const {
    switch (m_subtitles) {
    case SUBTITLES_KEEP:
        break;
    case SUBTITLES_NONE:
        return "none";
    case SUBTITLES_BURN:
        // The language wins over the number. Track 0 is a real track, hence >= 0: 0 gives
        // "burn:0", -1 gives "burn".
        return !m_burnLanguage.empty() ? "burn:" + m_burnLanguage
               : m_nBurnTrack >= 0     ? "burn:" + std::to_string(m_nBurnTrack)
                                       : "burn";
    }
    return "keep";
}
