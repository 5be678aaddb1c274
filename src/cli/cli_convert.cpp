// brimvale-cli convert: one conversion, a queue of one job, with a progress bar and Ctrl-C.
#include "cli/cli_app.h"
#include "cli/progress_bar.h"
#include "cli/queue_loop.h"
#include "cli/stop_signals.h"
#include "configuration/app_config.h"
#include "engine/conversion_queue.h"
#include "platform/string_util.h"
#include "platform/terminal_text.h"
#include "protocol/converter_result.h"

#include <cstdio>
#include <string>

// The single job sits at index 0 of the queue, so FindRun(0) during the run and front() after it
// mean the same conversion. Of what is printed here, the output path alone goes to stdout, so a
// script can capture it.
int CCliApp::RunConvert(const std::vector<std::string>& args) {
    Request request;
    if (const int status = ReadRequest(args, "convert", request); status != CLI_OK) {
        return status;
    }
    // Comes before the job is queued, since CQueueLoop::Run learns of a stop by asking
    // CStopSignals.
    CStopSignals::Install();
    CAppConfig appConfig;
    CConversionQueue queue(1);
    queue.SetRegPath(appConfig.GetRegPath());
    queue.SetProfile(request.profile);
    queue.SetQuality(request.quality);
    queue.SetTracks(request.tracks);
    queue.SetMaxSize(request.llMaxSize);
    queue.Add(CBatchJob{request.source, request.output, request.trim});

    CProgressBar bar(stderr);
    // Keeps the last time seen in the running state, for the closing bar; it stays 0 when the run
    // ends before a draw has caught it running.
    double dConvertingSeconds = 0.0;
    CQueueLoop::Run(
        queue, [](size_t) {},
        [&] {
            const CConversionRun* pRun = queue.FindRun(0);
            if (pRun != nullptr && pRun->GetState() == RUN_RUNNING) {
                dConvertingSeconds = pRun->GetConvertingSeconds();
                bar.Show(pRun->GetProgressPercent(), dConvertingSeconds, pRun->GetSecondsLeft());
            }
        });
    const CQueueItem& item = queue.GetItems().front();
    // The bar's line is ended first, or the report would continue on it.
    if (item.m_status != QUEUE_DONE) {
        bar.Finish();
        return ReportNotDone(item.m_outcome.m_reason);
    }
    bar.Complete(dConvertingSeconds);
    const CRunOutcome& outcome = item.m_outcome;
    // 0 means there is nothing to warn of. An end of 61.5 in a source of 120 reads "ended at 61.5
    // s of 120.0 s".
    if (outcome.m_dSourceEnd > 0.0) {
        std::fprintf(stderr,
                     "brimvale-cli: warning: the source ended at %s s of %s s; the output holds "
                     "what could be read\n",
                     CStringUtil::FormatFixed(outcome.m_dSourceEnd, 1).c_str(),
                     CStringUtil::FormatFixed(outcome.m_dSourceLength, 1).c_str());
    }
    // 0 passes prints nothing about the size. 1 pass hands DescribeFit true, 2 passes false: the
    // argument that RunEstimate fills with m_bFitsAtNormalQuality.
    if (outcome.m_nSizePasses != 0) {
        std::fprintf(
            stderr, "brimvale-cli: %s\n",
            CConverterResult::DescribeFit(outcome.m_nSizePasses == 1, request.llMaxSize).c_str());
    }
    if (!outcome.m_strQualityChoice.empty()) {
        std::fprintf(stderr, "brimvale-cli: %s\n", outcome.m_strQualityChoice.c_str());
    }
    std::printf("%s\n", CTerminalText::For(stdout, outcome.m_strOutputPath).c_str());
    return CLI_OK;
}
