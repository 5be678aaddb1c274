// The main window's estimate of the chosen conversion: under the details line, where no warning
// stands, the size the output is expected to have and the time the run is expected to take, and
// under a size limit whether the profile's own quality fits in it. The converter makes it from
// samples of the source with the run's own command line, off the window's thread; the window
// waits for the choice to settle first and stops it at the next change, so the line only ever
// shows the estimate of what the boxes say now.
#include "configuration/product_config.h"
#include "engine/convert_controller.h"
#include "engine/time_left_estimator.h"
#include "platform/language_pack.h"
#include "ui/main_dlg.h"
#include "ui/source_details.h"
#include "ui/text_format.h"

#include <QLabel>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

// Typing in a box passes through many choices on its way; only the one it settles on counts.
constexpr int kEstimateDelayMs = 500;
constexpr int kEstimatePollMs = 100;

} // namespace

void CMainDlg::ScheduleEstimate(bool bWanted) {
    CancelEstimate();
    if (bWanted && !IsRunning()) {
        m_estimateDelayTimer.start(kEstimateDelayMs);
    }
}

void CMainDlg::CancelEstimate() {
    m_estimateDelayTimer.stop();
    m_estimatePollTimer.stop();
    if (m_pEstimateProbe->IsRunning()) {
        m_pEstimateProbe->Cancel();
        SetLabelText(m_pSourceWarning, "");
    }
}

void CMainDlg::StartEstimate() {
    std::string profile;
    CProfileParams params;
    if (IsRunning() || !ReadEstimateChoice(profile, params)) {
        return;
    }
    if (m_pEstimateProbe->Start(m_sourceReading.m_strSource, profile, params)) {
        SetLabelText(m_pSourceWarning, LangText(IDS_ESTIMATING));
        m_estimatePollTimer.start(kEstimatePollMs);
    }
}

bool CMainDlg::ReadEstimateChoice(std::string& profile, CProfileParams& params) const {
    profile = GetProfileName();
    CTrim trim;
    long long llMaxSize = 0;
    if (m_sourceReading.m_strSource.empty() || m_sourceReading.m_reason.IsSet() ||
        m_pProductConfig->GetProfile(profile) == nullptr || !ReadTrim(trim).empty() ||
        !ReadFitSize(llMaxSize).empty()) {
        return false;
    }
    CConvertController::FillProfileParams(profile, 1, params);
    params.m_quality = GetQualityChoice();
    params.m_tracks = GetTrackRequest();
    params.m_trim = trim;
    params.m_llMaxSize = llMaxSize;
    return true;
}

void CMainDlg::OnEstimateTimer() {
    CSizeEstimate estimate;
    if (!m_pEstimateProbe->TakeResult(estimate)) {
        return;
    }
    m_estimatePollTimer.stop();
    ShowEstimate(estimate);
}

// A failed estimate is no fault of the choice: the line stays quiet, its tooltip says why.
void CMainDlg::ShowEstimate(const CSizeEstimate& estimate) {
    if (!estimate.m_bOk) {
        SetLabelText(m_pSourceWarning, "");
        m_pSourceWarning->setToolTip(QString::fromStdString(CTextFormat::Fill(
            LangText(IDS_REASON_ESTIMATE_FAILED), std::nullopt, ReasonText(estimate.m_reason))));
        return;
    }
    const QLocale locale;
    const auto size = [&](long long llBytes) {
        return CSourceDetails::FileSize(static_cast<uintmax_t>(std::max(0LL, llBytes)),
                                        *m_pLangPack, locale);
    };
    const int nSeconds = static_cast<int>(std::lround(std::max(1.0, estimate.m_dSeconds)));
    std::vector<std::string> values = {size(estimate.m_llBytes),
                                       CTimeLeftEstimator::FormatClock(nSeconds)};
    int nTextId = IDS_ESTIMATE;
    if (estimate.m_bHasLimit) {
        nTextId = estimate.m_bFitsAtNormalQuality ? IDS_ESTIMATE_FITS : IDS_ESTIMATE_TWO_PASSES;
        long long llLimit = 0;
        ReadFitSize(llLimit);
        values.push_back(size(llLimit));
    }
    SetLabelText(m_pSourceWarning, CTextFormat::Fill(LangText(nTextId), std::nullopt, values));
}
