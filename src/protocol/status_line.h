// ffmpeg's status line ("frame=  250 fps= 25 ... time=00:00:10.00 bitrate= 838.9kbits/s"), as
// convert passes it on and the runner reads it: which lines are status lines and the media time
// one gives. convert's report of ffmpeg and the engine's task record both read them here.
#pragma once

#include <string>

class CStatusLine {
public:
    // Whether line (lower-cased) is a status line: it begins with "frame=" or "size=".
    static bool IsStatusLine(const std::string& lowered);
    // The media time of a lower-cased status line: the text between the first "time=" and the
    // first "bitrate=", in plain seconds (10.00) or clock form (00:01:30.25). False, with
    // dSeconds untouched, when the line gives none ("time=n/a").
    static bool ReadTime(const std::string& lowered, double& dSeconds);
    // The frames given to the encoder so far ("frame=  250") and the output's size in kB so far
    // ("size=  1024kb", the last line's "lsize="); false, the value untouched, when the line
    // gives none ("size=n/a").
    static bool ReadFrames(const std::string& lowered, long long& llFrames);
    static bool ReadKilobytes(const std::string& lowered, long long& llKilobytes);
};
