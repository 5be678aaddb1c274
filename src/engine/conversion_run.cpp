#include "engine/conversion_run.h"

#include "configuration/product_config.h"
#include "engine/start_result.h"
#include "engine/time_left_estimator.h"
#include "media/convert_environment.h"

#include <system_error>

CConversionRun::~CConversionRun() {
    Close();
}

void CConversionRun::SetRegPath(const std::string& regPath) {
    // Before any start: the registry marks are the start thread's while one is under way.
    m_controller.GetRegistryMarks().SetRegPath(regPath);
}

void CConversionRun::Start(const CRunRequest& request) {
    m_bStopAsked = false;
    if (m_startThread.joinable()) {
        // The start under way is cancelled; Poll begins this one once it has ended.
        m_pending = request;
        m_bCancelStart = true;
        m_state = RUN_STARTING;
        return;
    }
    if (m_bConverting) {
        // Asked to end now; the new start waits for it to be gone, off the owner's thread.
        m_controller.StopConversion();
        m_bConverting = false;
    }
    m_request = request;
    BeginStart();
}

void CConversionRun::BeginStart() {
    m_outcome = CRunOutcome();
    m_strLaunchedPath = m_request.m_strDestination;
    m_dDuration = 0.0;
    m_startedAt = Clock::now();
    m_bCancelStart = false;
    m_bStartEnded = false;
    m_controller.SetQuality(m_quality);
    m_controller.SetMaxSize(m_llMaxSize);
    m_controller.SetTracks(m_tracks);
    m_controller.SetThreadsPerRun(m_nThreads);
    m_controller.SetTrim(m_request.m_trim);
    // Made here, on the owner's thread, should they not exist yet: starts side by side only
    // read the catalogue and the environment.
    CProductConfig::GetInstance();
    CConvertEnvironment::GetInstance();
    m_state = RUN_STARTING;
    try {
        m_startThread = std::thread([this, request = m_request, tracks = m_tracks] {
            m_startRefusal = CheckSourceFile(request.m_strSource);
            if (!m_startRefusal.IsSet()) {
                m_startRefusal = CheckTrim(request.m_trim);
            }
            m_strStartedPath = request.m_strDestination;
            if (!m_startRefusal.IsSet()) {
                const int nResult =
                    m_controller.StartConversion(request.m_strSource, m_strStartedPath,
                                                 request.m_strProfile, 1, &m_bCancelStart);
                // A part past the source's end is told with the length the probe found.
                m_startRefusal = IsRefusalInTask(nResult)
                                     ? Task().m_outcome.m_reason
                                     : DescribeStartResult(nResult, request.m_strSource,
                                                           request.m_strProfile, tracks);
            }
            m_bStartEnded.store(true, std::memory_order_release);
        });
    } catch (const std::system_error& error) {
        CRunOutcome outcome;
        outcome.m_reason = {REASON_CONVERTER_NOT_STARTED, {error.what()}};
        End(RUN_NOT_DONE, std::move(outcome));
    }
}

void CConversionRun::Stop() {
    m_pending.reset();
    if (m_state == RUN_STARTING) {
        m_bCancelStart = true;
    } else if (m_state == RUN_RUNNING) {
        m_controller.StopConversion();
    } else {
        return;
    }
    m_bStopAsked = true;
    m_state = RUN_STOPPING;
}

void CConversionRun::Close() {
    Stop();
    if (m_startThread.joinable()) {
        m_startThread.join();
        OnStartEnded();
    }
    // What Start would leave to the next start is ended here.
    m_pending.reset();
    m_controller.GetProcess().Stop();
    if (m_bConverting) {
        OnConverterEnded();
    }
}

// One step a call: a run that is launched shows as running at least once, however soon its
// converter ends.
RunState CConversionRun::Poll() {
    if (m_startThread.joinable()) {
        if (m_bStartEnded.load(std::memory_order_acquire)) {
            m_startThread.join();
            OnStartEnded();
        }
    } else if (m_bConverting && Task().m_bFinished.load(std::memory_order_acquire)) {
        OnConverterEnded();
    }
    return m_state;
}

void CConversionRun::OnStartEnded() {
    if (m_pending) {
        // A run the cancelled start made is asked to end now, whatever becomes of the new
        // start; the new start's StartConversion waits for it to be gone.
        if (!m_startRefusal.IsSet()) {
            m_controller.StopConversion();
        }
        m_request = *m_pending;
        m_pending.reset();
        BeginStart();
        return;
    }
    if (m_startRefusal.IsSet()) {
        CRunOutcome outcome;
        outcome.m_reason = m_bStopAsked ? CRunReason{REASON_STOPPED, {"the user"}} : m_startRefusal;
        End(m_bStopAsked ? RUN_STOPPED : RUN_NOT_DONE, std::move(outcome));
        return;
    }
    m_bConverting = true;
    m_strLaunchedPath = m_strStartedPath;
    m_dDuration = Task().m_dDuration;
    m_convertingSince = Clock::now();
    if (m_bStopAsked) {
        // The stop came while the converter was being launched.
        m_controller.StopConversion();
        m_state = RUN_STOPPING;
    } else {
        m_state = RUN_RUNNING;
    }
}

void CConversionRun::OnConverterEnded() {
    m_bConverting = false;
    CRunOutcome outcome = Task().m_outcome;
    if (outcome.IsDone()) {
        End(RUN_DONE, std::move(outcome));
        return;
    }
    // The converter settles a stop that came after its output was in place as done; any other
    // end after a stop is the stop's.
    if (m_bStopAsked || outcome.m_end == RUN_END_STOPPED) {
        if (outcome.m_reason.m_code != REASON_STOPPED) {
            outcome.m_reason = {REASON_STOPPED, {"the user"}};
        }
        End(RUN_STOPPED, std::move(outcome));
        return;
    }
    End(RUN_NOT_DONE, std::move(outcome));
}

void CConversionRun::End(RunState state, CRunOutcome outcome) {
    outcome.m_end = state == RUN_DONE      ? RUN_END_DONE
                    : state == RUN_STOPPED ? RUN_END_STOPPED
                                           : RUN_END_NOT_DONE;
    m_outcome = std::move(outcome);
    m_endedAt = Clock::now();
    m_state = state;
}

double CConversionRun::GetMediaTime() const {
    if (m_state == RUN_DONE) {
        return m_dDuration;
    }
    return m_bConverting ? Task().m_dTime.load() : 0.0;
}

int CConversionRun::GetProgressPercent() const {
    if (m_state == RUN_DONE) {
        return 100;
    }
    return m_bConverting ? Task().GetProgressPercent() : 0;
}

double CConversionRun::GetConvertingSeconds() const {
    if (!m_bConverting) {
        return 0.0;
    }
    return std::chrono::duration<double>(Clock::now() - m_convertingSince).count();
}

std::optional<int> CConversionRun::GetSecondsLeft() const {
    if (m_state != RUN_RUNNING) {
        return std::nullopt;
    }
    return CTimeLeftEstimator::EstimateSecondsLeft(GetConvertingSeconds(), GetProgressPercent());
}

double CConversionRun::GetSecondsTaken() const {
    if (m_state == RUN_IDLE) {
        return 0.0;
    }
    const Clock::time_point end = IsEnd(m_state) ? m_endedAt : Clock::now();
    return std::chrono::duration<double>(end - m_startedAt).count();
}
