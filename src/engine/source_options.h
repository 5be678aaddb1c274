// The options that say what of the source a run converts and keeps: the part (a seek before the
// input, so ffmpeg skips to it fast and still starts at the exact time, and the part's length
// after it) and the source's title, creation date and chapters. CCommandLineBuilder places them.
#pragma once

#include "configuration/profile_params.h"

#include <string>

class CSourceOptions {
public:
    // Before -i: "-ss 90.5" for a part that does not start at the beginning; empty otherwise.
    static std::string BeforeInput(const CProfileParams& params);
    // After the input: "-t 30" for a part with an end, then the metadata and chapters of the
    // source for every output but a picture; empty when there is neither.
    static std::string AfterInput(const CProfileParams& params);
};
