// The part of its source a run converts, read back from convert's own translated arguments: a
// seek before the input (-ss) and a length (-t), as the engine writes them. The verifier's
// expected playing time and automatic quality's sample windows are measured on it.
#pragma once

#include "platform/trim.h"

#include <string>
#include <vector>

class CSourcePart {
public:
    // arguments: the ffmpeg argument vector. False when they cut the source in a way whose
    // length only ffmpeg knows: an end time (-to), a seek after the input (ffmpeg then reads and
    // drops the start), or a time written in a form other than seconds or a clock time.
    static bool Read(const std::vector<std::string>& arguments, CTrim& part);
};
