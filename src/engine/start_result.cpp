/*
 * Turns the ways a conversion can be refused into start codes and reasons. CheckSourceFile looks
 * at the file itself, StartResultOfProbe translates the probe's result, CheckProfileStreams
 * compares the probed streams with the profile, and CheckTrim tests the part asked for.
 * DescribeStartResult maps a code to its reason, except for the two codes IsRefusalInTask
 * recognises, whose reason lies in the task's outcome. The functions keep no state between calls.
 */
#include "engine/start_result.h"

#include "engine/frame_geometry.h"
#include "media/media_info.h"
#include "media/media_probe.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CRunReason DescribeStartResult(int nStartResult, const std::string& source,
                               const std::string& profile, const CTrackRequest& tracks) {
    switch (nStartResult) {
    case START_OK:
        return {};
    case START_NO_STREAM_INFO:
        return {REASON_SOURCE_NO_STREAM_INFO, {source}};
    case START_STOPPED:
        return {REASON_STOPPED, {"the user"}};
    case START_NO_AUDIO:
        return {REASON_SOURCE_NO_AUDIO, {source}};
    case START_NO_VIDEO:
        return {REASON_SOURCE_NO_VIDEO, {source}};
    case START_UNKNOWN_PROFILE:
        return {REASON_UNKNOWN_PROFILE, {profile}};
    case START_NO_AUTO_QUALITY:
        return {REASON_NO_AUTO_QUALITY, {profile}};
    case START_NO_SIZE_LIMIT:
        return {REASON_NO_SIZE_LIMIT, {profile}};
    case START_PICTURE_TOO_SMALL:
        return {REASON_PICTURE_TOO_SMALL, {source, profile}};
    case START_NO_AUDIO_TRACK:
        return {REASON_NO_AUDIO_TRACK, {source, tracks.AudioTrackText()}};
    case START_NO_SUBTITLE_TRACK: {
        // "burn:deu" names "deu"; a plain "burn" names no track.
        const std::string words = tracks.SubtitlesText();
        const size_t colon = words.find(':');
        return {REASON_NO_SUBTITLE_TRACK,
                {source, colon == std::string::npos ? "" : words.substr(colon + 1)}};
    }
    // START_TRIM_REFUSED and START_SIZE_REFUSED would land here too and be reported as a source
    // that cannot be opened, so callers test IsRefusalInTask first.
    default:
        return {REASON_SOURCE_CANNOT_OPEN, {source}};
    }
}

bool IsRefusalInTask(int nStartResult) {
    return nStartResult == START_TRIM_REFUSED || nStartResult == START_SIZE_REFUSED;
}

CRunReason CheckSourceFile(const std::string& source) {
    struct stat info {};
    if (source.empty() || stat(source.c_str(), &info) != 0) {
        // The empty name is tested again before errno, because stat was not called for it and
        // errno would be left over from something else. ENOTDIR means that a parent in the path is
        // no folder, so the file cannot exist either.
        if (source.empty() || errno == ENOENT || errno == ENOTDIR) {
            return {REASON_SOURCE_MISSING, {source}};
        }
        return {REASON_SOURCE_UNREADABLE, {source, std::strerror(errno)}};
    }
    if (!S_ISREG(info.st_mode)) {
        return {REASON_SOURCE_NOT_REGULAR, {source}};
    }
    // Opened, not access()ed: what counts is whether this process can read it now. O_NONBLOCK,
    // should the file have become a FIFO meanwhile.
    const int fd = open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return {REASON_SOURCE_UNREADABLE, {source, std::strerror(errno)}};
    }
    // The descriptor only proved that the file can be read; nothing is read through it.
    close(fd);
    return {};
}

int StartResultOfProbe(int nProbeResult) {
    switch (nProbeResult) {
    case 0:
        return START_OK;
    case -2:
        return START_NO_STREAM_INFO;
    case CMediaProbe::PROBE_STOPPED:
        return START_STOPPED;
    default:
        return START_CANNOT_OPEN;
    }
}

int CheckProfileStreams(const CMediaInfo& media, const CProfileParams& params) {
    if (params.m_typeCode == PROFILE_TYPE_AUDIO && media.IsAudioDecodable(0) == 0) {
        return START_NO_AUDIO;
    }
    // Every kind of profile but sound alone makes pictures out of the video.
    const bool bNeedsVideo = params.m_typeCode == PROFILE_TYPE_VIDEO ||
                             params.m_typeCode == PROFILE_TYPE_VIDEOONLY ||
                             params.m_typeCode == PROFILE_TYPE_PICTURE;
    if (bNeedsVideo && media.IsVideoDecodable(0) == 0) {
        return START_NO_VIDEO;
    }
    // Asked only after the video is known to be decodable, so a source without video gets
    // START_NO_VIDEO and not a complaint about its size.
    if (bNeedsVideo && !CFrameGeometry::IsOutputSizeEncodable(media, params)) {
        return START_PICTURE_TOO_SMALL;
    }
    return START_OK;
}

CRunReason CheckTrim(const CTrim& trim, double dSourceSeconds) {
    // An empty part counts as refused: start and end both at 10 s fail here. This test needs no
    // source length, so it works before the probe.
    if (trim.HasEnd() && trim.GetEnd() <= trim.GetStart()) {
        return {REASON_TRIM_END_BEFORE_START,
                {CTrim::FormatClock(trim.GetEnd()), CTrim::FormatClock(trim.GetStart())}};
    }
    const auto llSource = static_cast<int64_t>(dSourceSeconds * CTrim::MICROSECONDS);
    // A length of 0 means not known and skips the test. A start equal to the length is refused: 60
    // s into a 60 s source leaves nothing to convert.
    if (dSourceSeconds > 0.0 && trim.GetStart() >= llSource) {
        return {REASON_TRIM_START_PAST_END,
                {CTrim::FormatClock(trim.GetStart()), CTrim::FormatClock(llSource)}};
    }
    return {};
}
