// Turns a probed source, a destination and a profile's parameters into the converter's command
// line: the argument vector and its text form for the log. The geometry is CFrameGeometry's, the
// output's name COutputNaming's. The conversion start calls it once per run; it keeps no state.
#pragma once

#include "configuration/profile_params.h"
#include "engine/command_line.h"
#include "media/media_info.h"

#include <string>

class CCommandLineBuilder {
public:
    // destination may be replaced by a free name when the profile asks not to overwrite.
    static CCommandLine BuildCommandLine(const CMediaInfo& media, std::string& destination,
                                         const CProfileParams& params);
};
