// Which libavformat demuxers may read a user's file: those that read nothing but the file
// itself. Playlists, manifests, session descriptions and input devices are kept out. The probe
// and the `convert` program both ask here, so the two never disagree.
#pragma once

#include <string>

struct AVInputFormat;

class CDemuxerPolicy {
public:
    // False for a demuxer that opens further files or addresses named inside its input, and for
    // input devices.
    static bool IsSelfContained(const AVInputFormat* format);
    // Every self-contained demuxer's name, comma separated, for libavformat's format_whitelist.
    static const std::string& AllowedDemuxers();
};
