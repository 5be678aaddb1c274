#include "engine/convert_controller.h"

#include "configuration/product_config.h"
#include "configuration/profile_params.h"
#include "media/convert_environment.h"
#include "platform/simple_logger.h"

CConvertController::~CConvertController() {
    m_regMarks.SaveOptCode("q");
    // The runner is ended and joined before the task it writes is released.
    m_process.Stop();
    m_pCurrentTask.reset();
    CConvertEnvironment::ReleaseInstance();
    CSimpleLogger::Release();
}

int CConvertController::StartConversion(const std::string& source, std::string& destination,
                                        const std::string& profileName, int renameIfExists,
                                        const std::atomic<bool>* pStop) {
    m_regMarks.SaveOptCode("c");

    // A name typed into the window's profile box may name nothing: no run without its options.
    if (CProductConfig::GetInstance()->GetProfile(profileName) == nullptr) {
        return START_UNKNOWN_PROFILE;
    }
    CProfileParams params;
    FillProfileParams(profileName, renameIfExists, params);
    params.m_nThreads = m_nThreadsPerRun;
    params.m_quality = m_quality;
    params.m_llMaxSize = m_llMaxSize;
    params.m_tracks = m_tracks;
    params.m_trim = m_trim;

    // A run still going is ended first: its worker must never write a released record.
    m_process.Stop();
    m_pCurrentTask = std::make_unique<CConvertTask>();
    return m_process.Start(source, destination, params, m_pCurrentTask.get(), pStop);
}

int CConvertController::StopConversion() {
    m_regMarks.SaveOptCode("q");
    // Returns at once; the run is joined before its task is released (next start, destruction).
    m_process.RequestStop();
    return 0;
}

void CConvertController::FillProfileParams(const std::string& profileName, int renameIfExists,
                                           CProfileParams& params) {
    CProductConfig* config = CProductConfig::GetInstance();
    config->GetProfileParams(profileName, params);
    params.m_renameIfExists = renameIfExists != 0;
    params.m_avsSource = AVS_SOURCE_NONE;
    params.m_renamePostfix = config->GetRenamePostfix();
}
