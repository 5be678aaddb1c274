// brimvale-cli convert: one conversion through the controller, with a progress bar and Ctrl-C.
#include "cli/cli_app.h"
#include "cli/progress_bar.h"
#include "configuration/app_config.h"
#include "engine/convert_controller.h"
#include "engine/time_left_estimator.h"
#include "platform/string_util.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

namespace {

std::atomic<bool> g_stopRequested{false};

void OnStopSignal(int) {
    g_stopRequested = true;
}

// The bar is redrawn four times a second; the end of the run is looked for more often, so a
// script waiting on us does not lose up to a quarter of a second per file.
constexpr auto DRAW_PERIOD = std::chrono::milliseconds(250);
constexpr auto FINISH_CHECK_PERIOD = std::chrono::milliseconds(10);

} // namespace

int CCliApp::RunConvert(const std::vector<std::string>& args) {
    Request request;
    if (const int status = ReadRequest(args, "convert", request); status != CLI_OK) {
        return status;
    }
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

    CConvertController controller;
    CAppConfig appConfig;
    controller.GetRegistryMarks().SetRegPath(appConfig.GetRegPath());
    controller.SetQuality(request.quality);
    std::string destination = request.output;
    // Ctrl-C during a slow probe ends it at once.
    const int result = controller.StartConversion(request.source, destination, request.profile, 1,
                                                  &g_stopRequested);
    if (result == START_NO_AUTO_QUALITY) {
        return RefuseAutoQuality(request.profile);
    }
    if (result != 0) {
        return ReportRefusal(result, request.source);
    }

    CProgressBar bar(stderr);
    const auto started = std::chrono::steady_clock::now();
    auto nextDraw = started;
    CConvertTask* task = controller.GetTask();
    bool bStopSent = false;
    while (!task->m_bFinished) {
        // The converter settles whether the stop came before its output was in place, so the
        // run is waited for either way.
        if (g_stopRequested && !bStopSent) {
            controller.StopConversion();
            bStopSent = true;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= nextDraw) {
            const double elapsed = std::chrono::duration<double>(now - started).count();
            const int percent = task->GetProgressPercent();
            bar.Show(percent, elapsed, CTimeLeftEstimator::EstimateSecondsLeft(elapsed, percent));
            nextDraw = now + DRAW_PERIOD;
        }
        std::this_thread::sleep_for(FINISH_CHECK_PERIOD);
    }
    bar.Finish();
    if (bStopSent && !task->IsSucceeded()) {
        std::fprintf(stderr, "brimvale-cli: stopped; no output was written\n");
        return CLI_STOPPED;
    }
    if (!task->IsSucceeded()) {
        std::fprintf(stderr, "brimvale-cli: conversion failed: %s\n",
                     task->GetLastErrorLine().c_str());
        return CLI_CONVERT_FAILED;
    }
    if (task->m_dSourceEnd > 0.0) {
        std::fprintf(stderr,
                     "brimvale-cli: warning: the source ended at %s s of %s s; the output holds "
                     "what could be read\n",
                     CStringUtil::FormatFixed(task->m_dSourceEnd, 1).c_str(),
                     CStringUtil::FormatFixed(task->m_dSourceLength, 1).c_str());
    }
    if (!task->m_strQualityChoice.empty()) {
        std::fprintf(stderr, "brimvale-cli: %s\n", task->m_strQualityChoice.c_str());
    }
    std::printf("%s\n", task->m_strOutputPath.c_str());
    return CLI_OK;
}
