// Where a run writes: the destination, or the first free name beside it when the profile asks
// not to overwrite. The command-line builder and the output proposal call it; the rule of the
// names themselves is CFreeName's, which convert shares.
#pragma once

#include "configuration/profile_params.h"

#include <string>

class COutputNaming {
public:
    // The first name by the free-name rule that no file holds; creates nothing. When every name
    // is taken, the path itself: convert then refuses to replace it.
    static std::string MakeUniqueOutputPath(const std::string& path, const std::string& postfix);
    // destination, or its first free name when the profile renames rather than overwrites and a
    // file is there (pictures too: writing over it would lose the user's file).
    static std::string ChooseOutputPath(const std::string& destination,
                                        const CProfileParams& params);
};
