// The one object through which the window and the command-line tool start and stop conversions:
// marks the attempt in the registry, fills the profile's parameters, keeps the task record of the
// latest start and hands the run to the runner.
#pragma once

#include "configuration/profile_params.h"
#include "configuration/registry_marks.h"
#include "engine/convert_process.h"
#include "engine/convert_task.h"
#include "engine/start_result.h"

#include <atomic>
#include <memory>
#include <string>

class CConvertController {
public:
    CConvertController() = default;
    // Records "q", ends and joins any run still going, then releases the environment and the log.
    ~CConvertController();
    CConvertController(const CConvertController&) = delete;
    CConvertController& operator=(const CConvertController&) = delete;

    // START_OK when the converter runs, otherwise why the start was refused (START_STOPPED once
    // *pStop was set during the probe). On START_OK destination holds the path the converter
    // writes (a free name when renamed).
    int StartConversion(const std::string& source, std::string& destination,
                        const std::string& profileName, int renameIfExists,
                        const std::atomic<bool>* pStop = nullptr);
    // Records "q" and asks the converter to end, without waiting for it; a new start works at
    // once afterwards (it waits for the old run to be gone first).
    int StopConversion();
    // The parameters a start uses: the profile's, with the renaming rule and no script.
    static void FillProfileParams(const std::string& profileName, int renameIfExists,
                                  CProfileParams& params);
    // The threads each later run's converter may use (several runs at once share the cores);
    // 0, the default, lets ffmpeg choose.
    void SetThreadsPerRun(int nThreads) { m_nThreadsPerRun = nThreads; }
    // Where each later run's video quality comes from; the profile's own by default.
    void SetQuality(QualityChoice quality) { m_quality = quality; }
    QualityChoice GetQuality() const { return m_quality; }
    // The size each later run's output may take at most, in bytes; 0, the default, for none.
    void SetMaxSize(long long llBytes) { m_llMaxSize = llBytes; }
    // The audio and subtitle tracks each later run keeps.
    void SetTracks(const CTrackRequest& tracks) { m_tracks = tracks; }
    // The part of the source the next start converts; the whole by default.
    void SetTrim(const CTrim& trim) { m_trim = trim; }
    CConvertTask* GetTask() const { return m_pCurrentTask.get(); }
    CRegistryMarks& GetRegistryMarks() { return m_regMarks; }
    CConvertProcess& GetProcess() { return m_process; }

private:
    CConvertProcess m_process;
    CRegistryMarks m_regMarks;
    std::unique_ptr<CConvertTask> m_pCurrentTask;
    int m_nThreadsPerRun = 0;
    QualityChoice m_quality = QUALITY_PROFILE;
    long long m_llMaxSize = 0;
    CTrackRequest m_tracks;
    CTrim m_trim;
};
