/*
 * Turns the two track options into a CTrackRequest and back. A caller tests a name with
 * IsTrackOption and hands its value to Read, while ToArguments rebuilds the options from the
 * request's text forms.
 */
#include "cli/track_options.h"

#include "platform/terminal_text.h"

#include <cstdio>

namespace {

constexpr const char* AUDIO_TRACK = "--audio-track";
constexpr const char* SUBTITLES = "--subtitles";

} // namespace

bool CTrackOptions::IsTrackOption(const std::string& name) {
    return name == AUDIO_TRACK || name == SUBTITLES;
}

std::string CTrackOptions::Read(const std::string& name, const std::string& value,
                                CTrackRequest& tracks) {
    // The parser gets the raw value; this copy, prepared for stderr, goes into the messages only.
    const std::string shown = CTerminalText::For(stderr, value);
    if (name == AUDIO_TRACK) {
        return CTrackRequest::ParseAudioTrack(value, tracks)
                   ? ""
                   : "--audio-track takes a track number (as 'brimvale-cli probe' lists them), a "
                     "language (deu, de) or all, not '" +
                         shown + "'";
    }
    // Any other name is taken as --subtitles, so callers check it with IsTrackOption first.
    return CTrackRequest::ParseSubtitles(value, tracks)
               ? ""
               : "--subtitles takes keep, none, burn, burn:N or burn:LANGUAGE, not '" + shown + "'";
}

std::vector<std::string> CTrackOptions::ToArguments(const CTrackRequest& tracks) {
    std::vector<std::string> args;
    if (const std::string audio = tracks.AudioTrackText(); !audio.empty()) {
        args.insert(args.end(), {AUDIO_TRACK, audio});
    }
    // "keep" is the default for subtitles, as empty text is for audio, so neither is written out.
    if (const std::string subtitles = tracks.SubtitlesText(); subtitles != "keep") {
        args.insert(args.end(), {SUBTITLES, subtitles});
    }
    return args;
}
