/*
 * Sorts libavformat's demuxers into kept and refused ones, by name against a fixed set and by the
 * category of their private class, and joins the kept names once, on first use.
 */
#include "media/demuxer_policy.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <set>

namespace {

// Demuxers that read other files or the network on behalf of the one we were given.
const std::set<std::string> REFERENCING_DEMUXERS{"concat", "dash", "hls", "imf", "lavfi",
                                                 "rtp",    "rtsp", "sap", "sdp"};

bool IsInputDevice(const AVInputFormat* format) {
    // A demuxer without a private class has no category to read and counts as no device.
    return format->priv_class != nullptr && AV_IS_INPUT_DEVICE(format->priv_class->category);
}

// A demuxer's name may list several names ("mov,mp4,m4a,...").
bool IsReferencing(const AVInputFormat* format) {
    const std::string names = format->name;
    size_t start = 0;
    while (start <= names.size()) {
        // After the last comma find returns npos, which min cuts to the length, so the last name
        // is taken too. With "mov,mp4", start and end run 0 and 3, then 4 and 7; start then
        // becomes 8, past the length of 7, and the loop ends.
        const size_t end = std::min(names.find(',', start), names.size());
        if (REFERENCING_DEMUXERS.count(names.substr(start, end - start)) != 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

} // namespace

bool CDemuxerPolicy::IsSelfContained(const AVInputFormat* format) {
    return !IsReferencing(format) && !IsInputDevice(format);
}

const std::string& CDemuxerPolicy::AllowedDemuxers() {
    static const std::string list = [] {
        std::string names;
        void* iterator = nullptr;
        while (const AVInputFormat* format = av_demuxer_iterate(&iterator)) {
            if (IsSelfContained(format)) {
                names += names.empty() ? "" : ",";
                names += format->name;
            }
        }
        return names;
    }();
    return list;
}
