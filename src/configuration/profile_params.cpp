/*
 * Turns a profile's loose name/value list into typed fields. NormaliseProfileType settles the type
 * when the catalogue is read; Fill later receives that type with the list, looks each key up
 * without regard to letter case and uses ParseAvsSource for the script source.
 */
#include "configuration/profile_params.h"

#include "platform/string_util.h"

std::pair<std::string, ProfileType> NormaliseProfileType(const std::string& text) {
    const std::string lower = CStringUtil::ToLower(text);
    if (lower == "audio") {
        return {lower, PROFILE_TYPE_AUDIO};
    }
    if (lower == "picture") {
        return {lower, PROFILE_TYPE_PICTURE};
    }
    if (lower == "videoonly") {
        return {lower, PROFILE_TYPE_VIDEOONLY};
    }
    // An empty or unknown type is treated as an ordinary video profile.
    return {"video", PROFILE_TYPE_VIDEO};
}

AvsSourceMode ParseAvsSource(const std::string& text) {
    if (CStringUtil::EqualsNoCase(text, "directshowsource")) {
        return AVS_SOURCE_DIRECTSHOW;
    }
    if (CStringUtil::EqualsNoCase(text, "ffmpegsource")) {
        return AVS_SOURCE_FFMPEG;
    }
    if (CStringUtil::EqualsNoCase(text, "default")) {
        return AVS_SOURCE_DEFAULT;
    }
    // Empty or unknown text ends here; AVS_SOURCE_DEFAULT has to be asked for by the word
    // "default".
    return AVS_SOURCE_NONE;
}

// typeText and typeCode are stored without being compared, so the caller must pass a pair that
// belongs together, as NormaliseProfileType returns it.
void CProfileParams::Fill(const std::string& typeText, ProfileType typeCode,
                          const CParamList& list) {
    // Pairs each plain text field with its key, so one loop can fill them all through member
    // pointers.
    const struct {
        std::string CProfileParams::*field;
        const char* key;
    } texts[] = {
        {&CProfileParams::m_extension, "extension"},
        {&CProfileParams::m_audioFormat, "audioformat"},
        {&CProfileParams::m_audioBitrate, "audiobitrate"},
        {&CProfileParams::m_audioFrequency, "audiofrequency"},
        {&CProfileParams::m_audioChannels, "audiochannels"},
        {&CProfileParams::m_audioVolume, "audiovolume"},
        {&CProfileParams::m_videoCompression, "videocompression"},
        {&CProfileParams::m_videoBitrate, "videobitrate"},
        {&CProfileParams::m_frameRate, "framerate"},
        {&CProfileParams::m_aspect, "aspect"},
        {&CProfileParams::m_frameSize, "framesize"},
        {&CProfileParams::m_resizeMethod, "resizemethod"},
        {&CProfileParams::m_level, "level"},
        {&CProfileParams::m_coder, "coder"},
        {&CProfileParams::m_format, "format"},
        {&CProfileParams::m_interlace, "interlace"},
        {&CProfileParams::m_vtag, "vtag"},
        {&CProfileParams::m_pass, "pass"},
        {&CProfileParams::m_additional, "additional"},
        {&CProfileParams::m_avsFps, "avisynth_fps"},
    };
    for (const auto& text : texts) {
        // A key absent from the list gives empty text, so a reused object keeps none of these
        // values from an earlier profile.
        this->*text.field = FindParamValue(list, text.key);
    }

    m_disableAudio = CStringUtil::ToBOOL(FindParamValue(list, "isdisableaudio"), false);
    // An audio profile never writes video, whatever its list says.
    if (CStringUtil::EqualsNoCase(typeText, "audio")) {
        m_disableVideo = 1;
    } else {
        // Other types follow the list, so a picture or video profile can switch video off with
        // "isdisablevideo".
        m_disableVideo = CStringUtil::ToBOOL(FindParamValue(list, "isdisablevideo"), false) ? 1 : 0;
    }
    m_sameQuality = CStringUtil::ToBOOL(FindParamValue(list, "isameq"), false);
    m_avsConvertFps = CStringUtil::ToBOOL(FindParamValue(list, "avisynth_convertfps"), false);
    // Without "useavisynth" this becomes AVS_SOURCE_NONE, although the field of an object not yet
    // filled holds AVS_SOURCE_DEFAULT.
    m_avsSource = ParseAvsSource(FindParamValue(list, "useavisynth"));
    m_type = typeText;
    m_typeCode = typeCode;
}
