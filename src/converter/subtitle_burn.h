// The filter that draws one of the input's subtitle tracks into the picture, from the value of
// -burn_subtitles ("text:N" or "picture:N", N counting the input's subtitle streams from 0).
// Text tracks go through libass (the subtitles filter, which reads the input again by its name);
// picture tracks are laid over the video. COptionTranslator calls it; it keeps no state.
#pragma once

#include <cstdint>
#include <string>

class CSubtitleBurn {
public:
    // False when value is neither form.
    bool Parse(const std::string& value);
    bool IsSet() const { return m_nTrack >= 0; }
    bool IsPicture() const { return m_bPicture; }

    // The subtitles filter for a text track of inputPath. Every character of the name that
    // could end the value or the filter is escaped for both levels of the filter graph's
    // parsing, so no file name can change the graph. The filter times its subtitles from the
    // file's start, so a source read from llSeek microseconds on has its pictures moved back to
    // their place in the file for the drawing and forward again after it.
    std::string TextFilter(const std::string& inputPath, int64_t llSeek) const;
    // The start of a picture track's complex graph, "[<video>][0:s:N]overlay=eof_action=pass";
    // videoStream names the input's video as -map does ("0:0").
    std::string PictureOverlay(const std::string& videoStream) const;

    // text with a backslash before each character that is not a letter, a digit, '/', '.', '_',
    // '-' or part of a UTF-8 sequence: the form both av_get_token levels read back as it was.
    static std::string EscapeForFilter(const std::string& text);

private:
    int m_nTrack = -1;
    bool m_bPicture = false;
};
