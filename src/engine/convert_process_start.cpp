// The start of a run: probe the source, refuse a profile whose stream is missing, fill the task
// record and build the command line, then hand it to the worker.
#include "engine/command_line_builder.h"
#include "engine/convert_process.h"
#include "engine/size_limit_check.h"
#include "engine/start_result.h"
#include "engine/track_choice.h"
#include "media/media_info.h"
#include "media/media_probe.h"
#include "platform/language_pack.h"
#include "platform/string_util.h"
#include "protocol/quality_range.h"

int CConvertProcess::Prepare(const std::string& source, std::string& destination,
                             const CProfileParams& params, CConvertTask* task,
                             CCommandLine& command, const std::atomic<bool>* pStop) {
    if (params.m_quality == QUALITY_AUTO && !SuitsAutoQuality(params)) {
        return START_NO_AUTO_QUALITY;
    }
    if (params.m_llMaxSize > 0 && !CSizeLimitCheck::CanFit(params)) {
        return START_NO_SIZE_LIMIT;
    }
    CMediaInfo media;
    CMediaProbe probe;
    probe.SetStopFlag(pStop);
    const int probed = probe.Probe(source, media);
    if (probed != 0) {
        return StartResultOfProbe(probed);
    }
    if (const int streams = CheckProfileStreams(media, params); streams != START_OK) {
        return streams;
    }
    const CTrackPlan tracks =
        CTrackChoice::Choose(media, params, CLanguagePack::LanguageFromEnvironment());
    switch (tracks.m_nResult) {
    case CTrackChoice::TRACKS_NO_AUDIO_TRACK:
        return START_NO_AUDIO_TRACK;
    case CTrackChoice::TRACKS_NO_SUBTITLE_TRACK:
        return START_NO_SUBTITLE_TRACK;
    default:
        break;
    }
    task->m_dTime = 0.0;
    task->m_bFinished = false;
    task->m_outcome = CRunOutcome();
    if (CRunReason refusal = CheckTrim(params.m_trim, media.m_duration); refusal.IsSet()) {
        task->m_outcome.m_reason = std::move(refusal);
        return START_TRIM_REFUSED;
    }
    if (CRunReason refusal =
            CSizeLimitCheck::Check(media, params, static_cast<int>(tracks.m_audioTracks.size()));
        refusal.IsSet()) {
        task->m_outcome.m_reason = std::move(refusal);
        return START_SIZE_REFUSED;
    }
    // ffmpeg's media time starts at 0 at the part's start.
    task->m_dDuration = params.m_trim.PartSeconds(media.m_duration);
    command = CCommandLineBuilder().BuildCommandLine(media, destination, params);
    // The path the converter writes, after any renaming; the outcome says where it went.
    task->m_strOutputPath = destination;
    return START_OK;
}

bool CConvertProcess::SuitsAutoQuality(const CProfileParams& params) {
    if (params.m_typeCode != PROFILE_TYPE_VIDEO && params.m_typeCode != PROFILE_TYPE_VIDEOONLY) {
        return false;
    }
    // The profile's own words as the builder writes them, without a source to measure.
    std::vector<std::string> args;
    CStringUtil::Split(params.m_additional, " ", args, CStringUtil::SPLIT_SKIP_EMPTY, "");
    args.insert(args.end(), {"-vcodec", params.m_videoCompression});
    if (CStringUtil::EqualsNoCase(params.m_videoBitrate, "sameq")) {
        args.emplace_back("-sameq");
    }
    if (params.m_disableVideo != 0) {
        args.emplace_back("-vn");
    }
    return CQualityRange::FindFor(args) != nullptr;
}

int CConvertProcess::Start(const std::string& source, std::string& destination,
                           const CProfileParams& params, CConvertTask* task,
                           const std::atomic<bool>* pStop) {
    CCommandLine command;
    const int prepared = Prepare(source, destination, params, task, command, pStop);
    if (prepared != 0) {
        return prepared;
    }
    return Launch(task, std::move(command.m_args), std::move(command.m_strText));
}
