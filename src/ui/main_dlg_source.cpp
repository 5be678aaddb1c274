// What CMainDlg read of the chosen source: it is read off the window's thread as soon as it is
// chosen, and then the details line says what it holds (or why it cannot be a source), the
// warning line whether the profile in the box can convert it, and the track lists offer its
// tracks. A Convert is then refused for the same reasons as the warning says.
#include "configuration/product_config.h"
#include "engine/start_result.h"
#include "ui/main_dlg.h"
#include "ui/source_details.h"

#include <QLabel>
#include <QLocale>

namespace {

constexpr int kSourceProbePollMs = 100;

} // namespace

void CMainDlg::StartSourceProbe(const std::string& source, bool bFillTracks) {
    m_bProbeFillsTracks = bFillTracks;
    if (bFillTracks) {
        FillTrackLists(CMediaInfo());
    }
    m_sourceReading = CSourceReading();
    CancelEstimate();
    SetLabelText(m_pSourceWarning, "");
    if (m_sourceProbe.Start(source)) {
        SetLabelText(m_pSourceDetails, LangText(IDS_READING_SOURCE));
        m_sourceProbeTimer.start(kSourceProbePollMs);
    } else {
        SetLabelText(m_pSourceDetails, "");
    }
}

void CMainDlg::OnSourceProbeTimer() {
    CSourceReading reading;
    if (!m_sourceProbe.TakeResult(reading)) {
        return;
    }
    m_sourceProbeTimer.stop();
    m_sourceReading = std::move(reading);
    if (m_bProbeFillsTracks) {
        FillTrackLists(m_sourceReading.m_media);
    }
    ShowSourceDetails();
    UpdateSourceWarning();
}

void CMainDlg::ShowUnusableSource(const std::string& source, const CRunReason& reason) {
    // A reading still under way is of a source no longer in the box.
    m_sourceProbe.Cancel();
    m_sourceProbeTimer.stop();
    m_sourceReading = CSourceReading{source, reason, {}, 0};
    ShowSourceDetails();
    UpdateSourceWarning();
}

void CMainDlg::ShowSourceDetails() {
    const CSourceReading& reading = m_sourceReading;
    SetLabelText(m_pSourceDetails, reading.m_reason.IsSet()
                                       ? ReasonText(reading.m_reason)
                                       : CSourceDetails::Describe(reading.m_media, reading.m_nBytes,
                                                                  *m_pLangPack, QLocale()));
}

void CMainDlg::UpdateSourceWarning() {
    const std::string warning = SourceWarning();
    SetLabelText(m_pSourceWarning, warning);
    ScheduleEstimate(warning.empty());
}

// The start's own test of the streams, on what was read already. A file that lacks the stream
// altogether gets the advice to choose another kind of profile.
std::string CMainDlg::SourceWarning() const {
    const CSourceReading& reading = m_sourceReading;
    const std::string profile = GetProfileName();
    if (reading.m_strSource.empty() || reading.m_reason.IsSet() ||
        m_pProductConfig->GetProfile(profile) == nullptr) {
        return "";
    }
    CProfileParams params;
    CConvertController::FillProfileParams(profile, 1, params);
    const int nResult = CheckProfileStreams(reading.m_media, params);
    if (nResult == START_NO_AUDIO && reading.m_media.m_audioCount == 0) {
        return LangText(IDS_WARN_NO_SOUND);
    }
    if (nResult == START_NO_VIDEO && reading.m_media.m_videoCount == 0) {
        return LangText(IDS_WARN_NO_PICTURE);
    }
    return ReasonText(DescribeStartResult(nResult, reading.m_strSource, profile));
}

// A file that cannot be opened, or whose stream is there but has no decoder, is a format
// Brimvale cannot read; a missing file, a missing stream or the profile are not.
bool CMainDlg::IsFormatTheProblem(const CRunReason& reason, const std::string& source) const {
    const bool bRead = m_sourceReading.m_strSource == source && !m_sourceReading.m_reason.IsSet();
    switch (reason.m_code) {
    case REASON_SOURCE_CANNOT_OPEN:
    case REASON_SOURCE_NO_STREAM_INFO:
        return true;
    case REASON_SOURCE_NO_AUDIO:
        return bRead && m_sourceReading.m_media.m_audioCount > 0;
    case REASON_SOURCE_NO_VIDEO:
        return bRead && m_sourceReading.m_media.m_videoCount > 0;
    default:
        return false;
    }
}
