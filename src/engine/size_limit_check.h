// Whether a size limit can be met before anything is encoded: the profile must have a bit rate
// to set, and the limit must hold the part's playing time at the lowest quality allowed for the
// picture size (or, for sound alone, the lowest sound bit rate). Called by the start
// (CConvertProcess::Prepare) once the source is probed; convert sets the bit rates itself.
#pragma once

#include "configuration/profile_params.h"
#include "media/media_info.h"
#include "protocol/run_reason.h"
#include "protocol/size_budget.h"

class CSizeLimitCheck {
public:
    // The size request a run of params on media makes, with nAudioTracks sound tracks kept.
    static CSizeRequest MakeRequest(const CMediaInfo& media, const CProfileParams& params,
                                    int nAudioTracks);
    // No reason when params.m_llMaxSize can be met (or none is set) by a profile that CanFit;
    // else why not: REASON_SIZE_LIMIT_TOO_SMALL or REASON_SOUND_LIMIT_TOO_SMALL.
    static CRunReason Check(const CMediaInfo& media, const CProfileParams& params,
                            int nAudioTracks);
    // Whether the profile has a bit rate a limit can set: a video encoder, or a sound encoder
    // with a bit rate to lower.
    static bool CanFit(const CProfileParams& params);
    // "160k", "1.5M" or "128000" in bits per second; 0 when the text is none of these.
    static long long ParseBitRate(const std::string& text);
};
