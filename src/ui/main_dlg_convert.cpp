// The main window's conversion run: the convert button starts and stops it, the progress timer
// polls the engine's queue and shows what it says, and closing the window while a run goes asks
// first. The run's start, its converter and its end are the engine's; the window reads them.
#include "configuration/product_config.h"
#include "engine/start_result.h"
#include "engine/time_left_estimator.h"
#include "platform/file_util.h"
#include "platform/simple_logger.h"
#include "ui/desktop.h"
#include "ui/locale_number.h"
#include "ui/main_dlg.h"
#include "ui/stop_signal_notifier.h"
#include "ui/text_format.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <cstring>

namespace {

// The timer polls quickly while a start or a stop is under way, so their end shows at once, and
// once a second while the converter runs.
constexpr int kWatchPeriodMs = 100;
constexpr int kProgressPeriodMs = 1000;
// More dialogs than the window ever opens over each other.
constexpr int kMaxNestedDialogs = 8;

} // namespace

void CMainDlg::OnConvert() {
    if (IsRunning()) {
        // The second click of a double-click on Convert is no Stop.
        const auto sinceStart = std::chrono::steady_clock::now() - m_startClicked;
        if (sinceStart < std::chrono::milliseconds(QApplication::doubleClickInterval())) {
            return;
        }
        // A stop ends the queue's current run and cancels the rest of it.
        m_pQueue->Stop();
        SetRunning(false);
        m_pProgress->setValue(0);
        ShowTitlePercent(std::nullopt);
        SetStatusText(LangText(IDS_STOPPING));
        SetTimer(TIMER_PROGRESS, kWatchPeriodMs);
        return;
    }
    // The box may still have the focus, its text not yet taken.
    GiveOutputTheProfilesExtension();
    if (!ValidateInputs()) {
        return;
    }
    CTrim trim;
    if (const std::string refusal = ReadTrim(trim); !refusal.empty()) {
        m_desktop.ShowMessageBox(this, refusal, LangText(IDS_CANNOT_CONVERT),
                                 MessageIcon::Information);
        SetStatusText(refusal);
        return;
    }
    long long llMaxSize = 0;
    if (!TakeFitSize(llMaxSize)) {
        return;
    }
    m_pQueue->Clear();
    m_pQueue->SetMaxSize(llMaxSize);
    m_startClicked = std::chrono::steady_clock::now();
    QueueJobs(
        {CBatchJob{m_pSourceEdit->text().toStdString(), m_pOutputEdit->text().toStdString(), trim}},
        {});
}

void CMainDlg::QueueJobs(const std::vector<CBatchJob>& jobs,
                         const std::vector<std::string>& skipped) {
    if (!IsRunning()) {
        // Read while the boxes can still be read: SetRunning turns them off.
        m_pQueue->SetProfile(GetProfileName());
        m_pQueue->SetQuality(GetQualityChoice());
        m_pQueue->SetTracks(GetTrackRequest());
        m_nShownItem = SIZE_MAX;
        m_pProgress->setValue(0);
    }
    ShowResultButtons("");
    for (const auto& job : jobs) {
        m_pQueue->Add(job);
    }
    for (const auto& path : skipped) {
        m_pQueue->AddSkipped(path, {REASON_OTHER, {LangText(IDS_QUEUE_SKIPPED)}});
    }
    UpdateProgress();
}

bool CMainDlg::IsStarting() const {
    const CConversionRun* pRun = m_pQueue->FindRun(m_pQueue->FirstRunning());
    return pRun != nullptr && pRun->GetState() == RUN_STARTING;
}

// Says why not, in the status too, so the reason stays after the message is gone.
bool CMainDlg::ValidateInputs() {
    const std::string source = m_pSourceEdit->text().toStdString();
    if (const CRunReason reason = CheckSourceFile(source); reason.IsSet()) {
        m_desktop.ShowMessageBox(this, LangText(IDS_CANNOT_CONVERT),
                                 LangText(IDS_NO_SOURCE_CAPTION), MessageIcon::Information);
        SetStatusText(source.empty() ? LangText(IDS_NO_SOURCE_CAPTION) : ReasonText(reason));
        return false;
    }
    if (m_pOutputEdit->text().isEmpty()) {
        SetStatusText(LangText(IDS_CHOOSE_OUTPUT));
        return false;
    }
    return true;
}

void CMainDlg::SetRunning(bool bRunning) {
    // No estimate runs beside a conversion; the next change of the choice starts one again.
    if (bRunning) {
        CancelEstimate();
    }
    m_pConvertButton->setText(QString::fromStdString(LangText(bRunning ? IDS_STOP : IDS_CONVERT)));
    for (QWidget* pInput : std::initializer_list<QWidget*>{
             m_pOutputEdit, m_pSourceEdit, m_pBrowseOutput, m_pBrowseSource, m_pProfileCombo,
             m_pAudioCombo, m_pSubtitlesCombo, m_pTrimStartEdit, m_pTrimEndEdit, m_pFitSizeCombo}) {
        pInput->setEnabled(!bRunning);
    }
    UpdateAutoQualityChoice();
}

void CMainDlg::UpdateProgress() {
    if (m_pQueue->Poll()) {
        ShowProgress();
        return;
    }
    KillTimer(TIMER_PROGRESS);
    SetRunning(false);
    ShowTitlePercent(std::nullopt);
    const std::vector<CQueueItem>& items = m_pQueue->GetItems();
    if (items.size() > 1) {
        ShowQueueSummary();
    } else if (items.size() == 1) {
        ShowSingleEnd(items.front());
    }
    // Shown once: the next run begins a queue of its own.
    m_pQueue->Clear();
}

void CMainDlg::ShowProgress() {
    const bool bActive = IsRunning();
    SetRunning(bActive);
    const size_t nItem = m_pQueue->FirstRunning();
    const CConversionRun* pRun = m_pQueue->FindRun(nItem);
    const bool bConverting = pRun != nullptr && pRun->GetState() == RUN_RUNNING;
    const int nPeriod = bConverting ? kProgressPeriodMs : kWatchPeriodMs;
    if (!m_progressTimer.isActive() || m_progressTimer.interval() != nPeriod) {
        SetTimer(TIMER_PROGRESS, nPeriod);
    }
    if (!bConverting) {
        ShowTitlePercent(std::nullopt);
    }
    // Stopping: the status has said so since the click.
    if (!bActive || pRun == nullptr) {
        return;
    }
    const bool bQueue = m_pQueue->GetItems().size() > 1;
    if (bQueue && nItem != m_nShownItem) {
        ShowQueuedFile(nItem);
    }
    if (!bConverting) {
        m_pProgress->setValue(0);
        SetStatusText(bQueue ? QueueStatus(nItem, 0, std::nullopt) : LangText(IDS_STARTING));
        return;
    }
    // A name taken since the proposal: the box shows the free one the run writes.
    if (m_pOutputEdit->text().toStdString() == pRun->GetRequest().m_strDestination) {
        m_pOutputEdit->setText(QString::fromStdString(pRun->GetLaunchedPath()));
    }
    const int nPercent = pRun->GetProgressPercent();
    m_pProgress->setValue(nPercent);
    ShowTitlePercent(nPercent);
    const std::optional<int> secondsLeft = pRun->GetSecondsLeft();
    if (bQueue) {
        SetStatusText(QueueStatus(nItem, nPercent, secondsLeft));
    } else if (secondsLeft) {
        SetStatusText(CTextFormat::Fill(LangText(IDS_CONVERTING_TIME_LEFT), nPercent,
                                        CTimeLeftEstimator::FormatClock(*secondsLeft)));
    } else {
        SetStatusText(CTextFormat::Fill(LangText(IDS_CONVERTING), nPercent, std::nullopt));
    }
}

// A single file's end: done, a refused start (with the offer to search for its format), a
// failed run (its bar stays where it stopped) or a stop (nothing was written, the bar goes back).
void CMainDlg::ShowSingleEnd(const CQueueItem& item) {
    const CRunReason& reason = item.m_outcome.m_reason;
    switch (item.m_status) {
    case QUEUE_DONE:
        ShowFinished(item);
        break;
    case QUEUE_FAILED:
        if (IsStartRefusal(reason)) {
            ShowStartRefusal(reason, item.m_strSource);
            SetStatusText(ReasonText(reason));
        } else {
            SetStatusText(
                CTextFormat::Fill(LangText(IDS_FAILED), std::nullopt, ReasonText(reason)));
        }
        break;
    default:
        m_pProgress->setValue(0);
        SetStatusText(LangText(IDS_STOPPED));
        break;
    }
}

// Says which refusal it was; a source whose format Brimvale cannot read comes with the offer to
// search the web for that format.
void CMainDlg::ShowStartRefusal(const CRunReason& reason, const std::string& source) {
    if (!IsFormatTheProblem(reason, source)) {
        m_desktop.ShowMessageBox(this, ReasonText(reason), LangText(IDS_CANNOT_CONVERT),
                                 MessageIcon::Information);
        return;
    }
    if (AskWithMessageText(LangText(IDS_CANNOT_CONVERT),
                           ReasonText(reason) + "\n\n" + LangText(IDS_START_FAIL_MESSAGE),
                           LangText(IDS_ACCEPT), LangText(IDS_DECLINE)) == 2) {
        m_desktop.OpenAddress(
            m_pProductConfig->GetConvertFailSearchUrl(CFileUtil::GetFileExtension(source)));
    }
}

bool CMainDlg::IsStartRefusal(const CRunReason& reason) {
    switch (reason.m_code) {
    case REASON_SOURCE_MISSING:
    case REASON_SOURCE_NOT_REGULAR:
    case REASON_SOURCE_UNREADABLE:
    case REASON_SOURCE_CANNOT_OPEN:
    case REASON_SOURCE_NO_STREAM_INFO:
    case REASON_SOURCE_NO_AUDIO:
    case REASON_SOURCE_NO_VIDEO:
    case REASON_PICTURE_TOO_SMALL:
    case REASON_UNKNOWN_PROFILE:
    case REASON_NO_AUTO_QUALITY:
    case REASON_NO_AUDIO_TRACK:
    case REASON_NO_SUBTITLE_TRACK:
    case REASON_TRIM_START_PAST_END:
    case REASON_TRIM_END_BEFORE_START:
    case REASON_SIZE_LIMIT_TOO_SMALL:
    case REASON_NO_SIZE_LIMIT:
    case REASON_SOUND_LIMIT_TOO_SMALL:
        return true;
    default:
        return false;
    }
}

std::string CMainDlg::ReasonText(const CRunReason& reason) const {
    int nTextId = IDS_REASON_OTHER;
    switch (reason.m_code) {
    case REASON_NONE:
        return "";
    case REASON_SOURCE_MISSING:
        nTextId = IDS_REASON_SOURCE_MISSING;
        break;
    case REASON_SOURCE_NOT_REGULAR:
        nTextId = IDS_REASON_SOURCE_NOT_REGULAR;
        break;
    case REASON_SOURCE_UNREADABLE:
        nTextId = IDS_REASON_SOURCE_UNREADABLE;
        break;
    case REASON_SOURCE_CANNOT_OPEN:
        nTextId = IDS_REFUSED_CANNOT_OPEN;
        break;
    case REASON_SOURCE_NO_STREAM_INFO:
        nTextId = IDS_REFUSED_NO_STREAM_INFO;
        break;
    case REASON_SOURCE_NO_AUDIO:
        nTextId = IDS_REFUSED_NO_AUDIO;
        break;
    case REASON_SOURCE_NO_VIDEO:
        nTextId = IDS_REFUSED_NO_VIDEO;
        break;
    case REASON_PICTURE_TOO_SMALL:
        nTextId = IDS_REASON_PICTURE_TOO_SMALL;
        break;
    case REASON_UNKNOWN_PROFILE:
        nTextId = IDS_UNKNOWN_PROFILE;
        break;
    case REASON_NO_AUTO_QUALITY:
        nTextId = IDS_REFUSED_NO_AUTO_QUALITY;
        break;
    case REASON_NO_AUDIO_TRACK:
        nTextId = IDS_REFUSED_NO_AUDIO_TRACK;
        break;
    case REASON_NO_SUBTITLE_TRACK:
        nTextId = IDS_REFUSED_NO_SUBTITLE_TRACK;
        break;
    case REASON_CONVERTER_NOT_STARTED:
        nTextId = IDS_REASON_CONVERTER_NOT_STARTED;
        break;
    case REASON_TRIM_START_PAST_END:
        nTextId = IDS_REASON_TRIM_START_PAST_END;
        break;
    case REASON_TRIM_END_BEFORE_START:
        nTextId = IDS_REASON_TRIM_END_BEFORE_START;
        break;
    case REASON_STOPPED:
        nTextId = IDS_STOPPED;
        break;
    case REASON_CONVERTER_KILLED:
        nTextId = IDS_REASON_CONVERTER_KILLED;
        break;
    case REASON_FFMPEG_NOT_FOUND:
        nTextId = IDS_REASON_FFMPEG_NOT_FOUND;
        break;
    case REASON_FFMPEG_FAILED:
        nTextId = IDS_REASON_FFMPEG_FAILED;
        break;
    case REASON_FFMPEG_SIGNALLED:
        nTextId = IDS_REASON_FFMPEG_SIGNALLED;
        break;
    case REASON_OUTPUT_FOLDER_MISSING:
        nTextId = IDS_REASON_OUTPUT_FOLDER_MISSING;
        break;
    case REASON_OUTPUT_FOLDER_NOT_WRITABLE:
        nTextId = IDS_REASON_OUTPUT_FOLDER_NOT_WRITABLE;
        break;
    case REASON_OUTPUT_NAME_TOO_LONG:
        nTextId = IDS_REASON_OUTPUT_NAME_TOO_LONG;
        break;
    case REASON_DISK_FULL:
        nTextId = IDS_REASON_DISK_FULL;
        break;
    case REASON_WRITE_FAILED:
        nTextId = IDS_REASON_WRITE_FAILED;
        break;
    case REASON_OUTPUT_INCOMPLETE:
        nTextId = IDS_REASON_OUTPUT_INCOMPLETE;
        break;
    case REASON_OUTPUT_UNUSABLE:
        nTextId = IDS_REASON_OUTPUT_UNUSABLE;
        break;
    case REASON_BAD_ARGUMENTS:
        nTextId = IDS_REASON_BAD_ARGUMENTS;
        break;
    case REASON_OUTPUT_IS_INPUT:
        nTextId = IDS_REASON_OUTPUT_IS_INPUT;
        break;
    case REASON_SOURCE_PLAYLIST:
        nTextId = IDS_REASON_SOURCE_PLAYLIST;
        break;
    case REASON_FFMPEG_NOT_STARTED:
        nTextId = IDS_REASON_FFMPEG_NOT_STARTED;
        break;
    case REASON_FFMPEG_EXIT_STATUS:
        nTextId = IDS_REASON_FFMPEG_EXIT_STATUS;
        break;
    case REASON_FILE_SIZE_LIMIT:
        nTextId = IDS_REASON_FILE_SIZE_LIMIT;
        break;
    case REASON_FILE_TOO_LARGE:
        nTextId = IDS_REASON_FILE_TOO_LARGE;
        break;
    case REASON_OUTPUT_NAME_REFUSED:
        nTextId = IDS_REASON_OUTPUT_NAME_REFUSED;
        break;
    case REASON_DISK_IO_ERROR:
        nTextId = IDS_REASON_DISK_IO_ERROR;
        break;
    case REASON_NO_FREE_NAME:
        nTextId = IDS_REASON_NO_FREE_NAME;
        break;
    case REASON_SAMPLES_FAILED:
        nTextId = IDS_REASON_SAMPLES_FAILED;
        break;
    case REASON_CONVERTER_EXITED:
        nTextId = IDS_REASON_CONVERTER_EXITED;
        break;
    case REASON_OUTPUT_TRACK_MISSING:
        nTextId = IDS_REASON_OUTPUT_TRACK_MISSING;
        break;
    case REASON_SIZE_LIMIT_TOO_SMALL:
        nTextId = IDS_REASON_SIZE_LIMIT_TOO_SMALL;
        break;
    case REASON_NO_SIZE_LIMIT:
        nTextId = IDS_REASON_NO_SIZE_LIMIT;
        break;
    case REASON_SOUND_LIMIT_TOO_SMALL:
        nTextId = IDS_REASON_SOUND_LIMIT_TOO_SMALL;
        break;
    case REASON_OVER_SIZE_LIMIT:
        nTextId = IDS_REASON_OVER_SIZE_LIMIT;
        break;
    case REASON_ESTIMATE_FAILED:
        nTextId = IDS_REASON_ESTIMATE_FAILED;
        break;
    case REASON_OTHER:
        break;
    }
    // Counts of bytes and tracks in the user's way of writing numbers, a track's kind in the
    // user's words; the other values (a folder, a signal, ffmpeg's own line) stay as they are.
    std::vector<std::string> values = reason.m_values;
    switch (reason.m_code) {
    case REASON_OUTPUT_NAME_TOO_LONG:
    case REASON_OUTPUT_INCOMPLETE:
    case REASON_FILE_SIZE_LIMIT:
    case REASON_OUTPUT_TRACK_MISSING:
        for (size_t i = 0; i < values.size() && i < 2; ++i) {
            values[i] = CLocaleNumber::FormatWhole(values[i]);
        }
        break;
    default:
        break;
    }
    if (reason.m_code == REASON_OUTPUT_TRACK_MISSING && values.size() > 2) {
        if (values[2] == "audio") {
            values[2] = LangText(IDS_TRACK_KIND_AUDIO);
        } else if (values[2] == "subtitle") {
            values[2] = LangText(IDS_TRACK_KIND_SUBTITLE);
        }
    }
    return CTextFormat::Fill(LangText(nTextId), std::nullopt, values);
}

void CMainDlg::ShowTitlePercent(std::optional<int> percent) {
    const std::string title = LangText(IDS_TITLE);
    setWindowTitle(QString::fromStdString(
        percent ? CTextFormat::Fill(LangText(IDS_TITLE_PERCENT), *percent, title) : title));
}

void CMainDlg::reject() {
    if (IsRunning() && !ConfirmStopAndQuit()) {
        return;
    }
    QDialog::reject();
}

void CMainDlg::StopOnSignals() {
    m_pStopSignals = std::make_unique<CStopSignalNotifier>();
    connect(m_pStopSignals.get(), &CStopSignalNotifier::Requested, this,
            [this](int nSignal) { OnStopSignal(nSignal); });
}

void CMainDlg::OnStopSignal(int nSignal) {
    const char* name = sigabbrev_np(nSignal);
    CSimpleLogger::GetInstance()->Logger(std::string("Window: SIG") +
                                             (name != nullptr ? name : "?") + " received, closing",
                                         LOG_LEVEL_INFO, false, false);
    // Returns at once; the window's destruction waits for the run to end and its file to go.
    m_pQueue->Stop();
    KillTimer(TIMER_PROGRESS);
    SetRunning(false);
    // A question still open would keep its own event loop, and the window with it, running.
    for (int nOpen = 0; nOpen < kMaxNestedDialogs; ++nOpen) {
        QWidget* pModal = QApplication::activeModalWidget();
        if (pModal == nullptr || pModal == this) {
            break;
        }
        pModal->close();
    }
    QDialog::reject();
}

bool CMainDlg::ConfirmStopAndQuit() {
    // A run that has just ended, unseen by the timer yet, needs no question.
    m_pQueue->Poll();
    if (!IsRunning()) {
        return true;
    }
    if (AskWithMessageDlg(IDS_QUIT_TITLE, IDS_QUIT_MESSAGE, IDS_STOP_AND_QUIT,
                          IDS_KEEP_CONVERTING) != 2) {
        return false;
    }
    // Returns at once: a start still under way has its probe stopped, a converter is asked to
    // end; the window's destruction waits for both.
    m_pQueue->Stop();
    KillTimer(TIMER_PROGRESS);
    SetRunning(false);
    return true;
}
