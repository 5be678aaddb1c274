// How the start of a conversion ended: the runner's start, the controller and the run object
// speak of a refused start in these codes, and DescribeStartResult turns one into the reason
// every front end puts into words.
#pragma once

#include "configuration/profile_params.h"
#include "configuration/track_request.h"
#include "platform/trim.h"
#include "protocol/run_reason.h"

#include <string>

class CMediaInfo;

enum StartResult {
    START_OK = 0,
    START_CANNOT_OPEN = -1,      // the source cannot be opened as a media file (or the worker
                                 // could not be started)
    START_NO_STREAM_INFO = -2,   // its streams cannot be read
    START_STOPPED = -3,          // a stop came while the source was being read
    START_NO_AUDIO = -11,        // a sound profile, a source without decodable sound
    START_NO_VIDEO = -12,        // a picture profile, a source without decodable video
    START_UNKNOWN_PROFILE = -13, // the catalogue has no profile of that name
    START_NO_AUTO_QUALITY = -14, // automatic quality asked of a profile without a crf to search
                                 // (its encoder is not x264, x265 or VP9 at constant quality)
    // the profile's encoder cannot write a picture of the size the output would have
    START_PICTURE_TOO_SMALL = -15,
    START_NO_AUDIO_TRACK = -16,    // the source has no audio track of the user's choice
    START_NO_SUBTITLE_TRACK = -17, // nor a subtitle track of that choice to draw into the picture
    START_TRIM_REFUSED = -18,      // the part asked for ends before it begins or lies past the
                                   // source's end; the task's outcome holds the reason (CheckTrim)
    START_SIZE_REFUSED = -19,      // the size limit cannot hold the part at the lowest quality
                                   // allowed; the task's outcome holds the reason
    START_NO_SIZE_LIMIT = -20      // a size limit asked of a profile without a bit rate to set
};

// Whether the task's outcome holds the reason of a refused start, with the values only the
// probe could find (the source's length, the picture's size).
bool IsRefusalInTask(int nStartResult);

// The reason a refused start (or a failed probe) gives; no reason for START_OK. tracks: the
// request a track refusal names.
CRunReason DescribeStartResult(int nStartResult, const std::string& source,
                               const std::string& profile, const CTrackRequest& tracks = {});
// Why source cannot be a conversion's source before it is read at all: it does not exist, it is
// no regular file (a folder, a FIFO, a device), or it may not be read. No reason when it may.
CRunReason CheckSourceFile(const std::string& source);
// The start's result for a probe's (CMediaProbe::Probe): START_OK, START_NO_STREAM_INFO,
// START_STOPPED or START_CANNOT_OPEN.
int StartResultOfProbe(int nProbeResult);
// Whether the profile finds in media the streams it converts: START_NO_AUDIO for a sound
// profile without decodable sound, START_NO_VIDEO for a picture-making one without a decodable
// picture, START_PICTURE_TOO_SMALL when its encoder cannot take the picture; else START_OK.
int CheckProfileStreams(const CMediaInfo& media, const CProfileParams& params);
// Why the part of a source asked for cannot be converted: it ends at or before its start, or
// (once the source's playing time dSourceSeconds is known, above 0) it begins at or after the
// source's end. No reason for a part that can, or for the whole source.
CRunReason CheckTrim(const CTrim& trim, double dSourceSeconds = 0.0);
