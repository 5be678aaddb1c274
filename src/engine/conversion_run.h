// One conversion's whole life: the start (the source read on a thread of its own, so a slow
// source never blocks the caller), the converter's run, a stop, a new start over a run still
// going, and the end. The queue, and through it the window and brimvale-cli, drive a run from one
// thread, its owner, and poll it; they keep no run state of their own.
#pragma once

#include "configuration/profile_params.h"
#include "engine/convert_controller.h"
#include "protocol/run_outcome.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

// IDLE -> STARTING -> RUNNING -> DONE or NOT_DONE; a refused start goes from STARTING to
// NOT_DONE. Stop: STARTING or RUNNING -> STOPPING -> STOPPED (or DONE, when the output was in
// place before the stop reached the converter). Start in any state begins anew: a run still
// going is stopped first, and its end is not reported.
enum RunState {
    RUN_IDLE,
    RUN_STARTING,
    RUN_RUNNING,
    RUN_STOPPING,
    RUN_DONE,
    RUN_NOT_DONE,
    RUN_STOPPED
};

struct CRunRequest {
    std::string m_strSource;
    std::string m_strDestination; // a name already taken is replaced by a free one
    std::string m_strProfile;
    CTrim m_trim{}; // the part of the source to convert; the whole by default
};

class CConversionRun {
public:
    CConversionRun() = default;
    // Ends whatever is under way and waits for it (Close).
    ~CConversionRun();
    CConversionRun(const CConversionRun&) = delete;
    CConversionRun& operator=(const CConversionRun&) = delete;

    // Where the attempts are marked in the registry store; the quality and the converter's
    // threads of each later start.
    void SetRegPath(const std::string& regPath);
    void SetQuality(QualityChoice quality) { m_quality = quality; }
    void SetMaxSize(long long llBytes) { m_llMaxSize = llBytes; }
    void SetTracks(const CTrackRequest& tracks) { m_tracks = tracks; }
    void SetThreadsPerRun(int nThreads) { m_nThreads = nThreads; }

    // Returns at once; the run is STARTING. Over a run still starting, running or stopping, that
    // one is stopped and the new start follows once it is gone.
    void Start(const CRunRequest& request);
    // Returns at once: a start is cancelled (its probe ends), a converter is asked to end; the
    // run is STOPPING until Poll sees it gone. Takes back a start still waiting for the previous
    // run to go. Does nothing in the other states.
    void Stop();
    // Stop, then waits for the start thread and the converter to be gone.
    void Close();
    // Moves the state on from what the start thread and the converter have done since the last
    // call, and returns it. Owner thread only; never blocks.
    RunState Poll();

    RunState GetState() const { return m_state; }
    // Starting or running: the user may stop it.
    bool IsActive() const { return m_state == RUN_STARTING || m_state == RUN_RUNNING; }
    static bool IsEnd(RunState state) {
        return state == RUN_DONE || state == RUN_NOT_DONE || state == RUN_STOPPED;
    }

    const CRunRequest& GetRequest() const { return m_request; }
    // The end's record, in the three end states: the converter's own, or the refusal's.
    const CRunOutcome& GetOutcome() const { return m_outcome; }
    // The path the converter was started to write (after any renaming at the start); the
    // request's destination before that.
    const std::string& GetLaunchedPath() const { return m_strLaunchedPath; }
    // The playing time of the part converted (the whole source's by default) and the media time
    // reached in it, in seconds; 0 before the converter runs.
    double GetDuration() const { return m_dDuration; }
    double GetMediaTime() const;
    // 0..100; 100 once done.
    int GetProgressPercent() const;
    // Seconds since the converter started (0 before), and the estimate of those left.
    double GetConvertingSeconds() const;
    std::optional<int> GetSecondsLeft() const;
    // Seconds from the start to the end (or to now).
    double GetSecondsTaken() const;

private:
    void BeginStart();
    void OnStartEnded();
    void OnConverterEnded();
    void End(RunState state, CRunOutcome outcome);
    const CConvertTask& Task() const { return *m_controller.GetTask(); }

    using Clock = std::chrono::steady_clock;

    // Owner thread. m_state is atomic so that any thread may read it.
    std::atomic<RunState> m_state{RUN_IDLE};
    CRunRequest m_request;                // the run under way, or the one that ended last
    std::optional<CRunRequest> m_pending; // a start waiting for a cancelled start to end
    bool m_bStopAsked = false;            // Stop was called for m_request
    bool m_bConverting = false;           // the controller's task is this run's
    CRunOutcome m_outcome;
    std::string m_strLaunchedPath;
    double m_dDuration = 0.0;
    Clock::time_point m_startedAt;
    Clock::time_point m_convertingSince;
    Clock::time_point m_endedAt;
    QualityChoice m_quality = QUALITY_PROFILE;
    long long m_llMaxSize = 0;
    CTrackRequest m_tracks;
    int m_nThreads = 0;
    std::thread m_startThread;

    // The start thread's from BeginStart until Poll (or Close) joins it, the owner's otherwise;
    // the converter's worker writes its task's progress and end (atomics, the finished flag last).
    CConvertController m_controller;
    // Set by the owner, read by the start thread's probe: a cancelled start ends at once.
    std::atomic<bool> m_bCancelStart{false};
    // Written by the start thread before it sets m_bStartEnded; read by the owner after.
    CRunReason m_startRefusal;
    std::string m_strStartedPath;
    std::atomic<bool> m_bStartEnded{false};
};
