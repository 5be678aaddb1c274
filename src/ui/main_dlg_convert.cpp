// The main window's conversion run: the convert button starts and stops it, the progress timer
// follows the task record, and closing the window while it runs asks first. The start (the probe
// of the source, the end of a run still stopping) happens on a thread of its own, so the window
// never waits for it.
#include "configuration/product_config.h"
#include "engine/start_result.h"
#include "engine/time_left_estimator.h"
#include "platform/file_util.h"
#include "platform/string_util.h"
#include "ui/desktop.h"
#include "ui/main_dlg.h"
#include "ui/text_format.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

void CMainDlg::OnConvert() {
    if (m_bStarting || m_bRunning) {
        // A stop ends the queue's current run and the rest of it.
        CancelQueue();
    }
    if (m_bStarting) {
        // Stop: the start sees the flag, or ends the run it made at once (OnStartFinished).
        // Convert while a stopped start winds down: a new start follows it; Stop takes that back.
        if (!m_bCancelStart) {
            m_bCancelStart = true;
        } else {
            m_bStartAgain = !m_bStartAgain;
        }
        SetRunning(m_bStartAgain);
        SetStatusText(LangText(m_bStartAgain ? IDS_STARTING : IDS_READY));
        return;
    }
    if (m_bRunning) {
        m_controller.StopConversion();
        SetRunning(false);
        m_bWatchingStoppedRun = true;
        SetStatusText(LangText(IDS_READY));
        return;
    }
    if (!ValidateInputs()) {
        SetStatusText(LangText(IDS_REFUSED));
        return;
    }
    StartRun(m_pSourceEdit->text().toStdString(), m_pOutputEdit->text().toStdString());
}

void CMainDlg::StartRun(const std::string& source, const std::string& destination) {
    // Read while the box can still be read: SetRunning turns it off.
    const QualityChoice quality = GetQualityChoice();
    // The controller belongs to the start thread until it reports back.
    KillTimer(TIMER_PROGRESS);
    m_bWatchingStoppedRun = false;
    SetRunning(true);
    m_pProgress->setValue(0);
    SetStatusText(LangText(IDS_STARTING));
    m_bStarting = true;
    m_bCancelStart = false;
    const std::string profile = GetProfileName();
    m_controller.SetQuality(quality);
    m_startThread = std::thread([this, source, destination, profile] {
        std::string written = destination;
        const int nResult =
            m_controller.StartConversion(source, written, profile, 1, &m_bCancelStart);
        QMetaObject::invokeMethod(
            this,
            [this, nResult, source, profile, written] {
                OnStartFinished(nResult, source, profile, written);
            },
            Qt::QueuedConnection);
    });
}

void CMainDlg::OnStartFinished(int nResult, const std::string& source, const std::string& profile,
                               const std::string& destination) {
    JoinStart();
    if (m_bCancelStart) {
        if (nResult == START_OK) {
            m_controller.StopConversion();
            m_bWatchingStoppedRun = true;
            SetTimer(TIMER_PROGRESS, 1000);
        }
        if (m_bStartAgain) {
            m_bStartAgain = false;
            SetRunning(false);
            OnConvert();
        }
        return;
    }
    if (nResult == START_OK) {
        m_pOutputEdit->setText(QString::fromStdString(destination));
        m_strRunOutput = destination;
        m_runStarted = std::chrono::steady_clock::now();
        SetStatusText(IsQueueRunning()
                          ? QueueStatus(0, std::nullopt)
                          : CTextFormat::Fill(LangText(IDS_CONVERTING), 0, std::nullopt));
        SetTimer(TIMER_PROGRESS, 1000);
        return;
    }
    SetRunning(false);
    if (IsQueueRunning()) {
        const int nReasonId = RefusalReasonId(nResult);
        OnQueuedRunEnded(false, "",
                         nReasonId == IDS_UNKNOWN_PROFILE
                             ? CTextFormat::Fill(LangText(nReasonId), std::nullopt, profile)
                             : LangText(nReasonId));
        return;
    }
    ShowStartRefusal(nResult, source, profile);
    SetStatusText(LangText(IDS_REFUSED));
}

void CMainDlg::JoinStart() {
    if (m_startThread.joinable()) {
        m_startThread.join();
    }
    m_bStarting = false;
}

bool CMainDlg::ValidateInputs() {
    const std::string source = m_pSourceEdit->text().toStdString();
    if (source.empty() || !CFileUtil::GetIsFileExist(source)) {
        m_desktop.ShowMessageBox(this, LangText(IDS_CANNOT_CONVERT),
                                 LangText(IDS_NO_SOURCE_CAPTION), MessageIcon::Information);
        return false;
    }
    return !m_pOutputEdit->text().isEmpty();
}

void CMainDlg::SetRunning(bool bRunning) {
    m_bRunning = bRunning;
    m_pConvertButton->setText(QString::fromStdString(LangText(bRunning ? IDS_STOP : IDS_CONVERT)));
    for (QWidget* pInput : std::initializer_list<QWidget*>{
             m_pOutputEdit, m_pSourceEdit, m_pBrowseOutput, m_pBrowseSource, m_pProfileCombo}) {
        pInput->setEnabled(!bRunning);
    }
    UpdateAutoQualityChoice();
}

void CMainDlg::UpdateProgress() {
    // While a start is under way the controller is the start thread's.
    if (m_bStarting) {
        return;
    }
    const CConvertTask* pTask = m_controller.GetTask();
    if (pTask == nullptr) {
        return;
    }
    if (!m_bRunning) {
        // A stopped run that ended without an output is no result to show.
        if (m_bWatchingStoppedRun && pTask->m_bFinished) {
            KillTimer(TIMER_PROGRESS);
            m_bWatchingStoppedRun = false;
            if (pTask->IsSucceeded()) {
                ShowFinished(*pTask);
            }
        }
        return;
    }
    if (pTask->m_bFinished) {
        KillTimer(TIMER_PROGRESS);
        SetRunning(false);
        if (IsQueueRunning()) {
            OnQueuedRunEnded(pTask->IsSucceeded(), pTask->m_strOutputPath,
                             pTask->GetLastErrorLine());
            return;
        }
        // A failed run keeps its bar where it stopped and says why.
        if (pTask->IsSucceeded()) {
            ShowFinished(*pTask);
        } else {
            SetStatusText(
                CTextFormat::Fill(LangText(IDS_FAILED), std::nullopt, pTask->GetLastErrorLine()));
        }
        return;
    }
    const int nPercent = pTask->GetProgressPercent();
    m_pProgress->setValue(nPercent);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - m_runStarted).count();
    const std::optional<int> secondsLeft =
        CTimeLeftEstimator::EstimateSecondsLeft(elapsed, nPercent);
    if (IsQueueRunning()) {
        SetStatusText(QueueStatus(nPercent, secondsLeft));
    } else if (secondsLeft) {
        SetStatusText(CTextFormat::Fill(LangText(IDS_CONVERTING_TIME_LEFT), nPercent,
                                        CTimeLeftEstimator::FormatClock(*secondsLeft)));
    } else {
        SetStatusText(CTextFormat::Fill(LangText(IDS_CONVERTING), nPercent, std::nullopt));
    }
}

// The output may have taken a free name at the last moment: the box shows where it went, unless
// the user has chosen another output since.
void CMainDlg::ShowFinished(const CConvertTask& task) {
    m_pProgress->setValue(100);
    if (m_pOutputEdit->text().toStdString() == m_strRunOutput) {
        m_pOutputEdit->setText(QString::fromStdString(task.m_strOutputPath));
    }
    if (task.m_dSourceEnd > 0.0) {
        SetStatusText(CTextFormat::Fill(LangText(IDS_FINISHED_SHORT_SOURCE), std::nullopt,
                                        {CStringUtil::FormatFixed(task.m_dSourceEnd, 1),
                                         CStringUtil::FormatFixed(task.m_dSourceLength, 1)}));
    } else if (task.m_nChosenCrf >= 0) {
        SetStatusText(CTextFormat::Fill(LangText(IDS_FINISHED_AUTO_QUALITY), std::nullopt,
                                        std::to_string(task.m_nChosenCrf)));
    } else {
        SetStatusText(LangText(IDS_FINISHED));
    }
}

// Says which refusal it was; a source the profile cannot use comes with the offer to search the
// web for its format.
void CMainDlg::ShowStartRefusal(int nResult, const std::string& source,
                                const std::string& profile) {
    if (nResult == START_UNKNOWN_PROFILE) {
        m_desktop.ShowMessageBox(
            this, CTextFormat::Fill(LangText(IDS_UNKNOWN_PROFILE), std::nullopt, profile),
            LangText(IDS_CANNOT_CONVERT), MessageIcon::Information);
        return;
    }
    // The profile, not the source, is the matter: no search for the source's format.
    if (nResult == START_NO_AUTO_QUALITY) {
        m_desktop.ShowMessageBox(this, LangText(IDS_REFUSED_NO_AUTO_QUALITY),
                                 LangText(IDS_CANNOT_CONVERT), MessageIcon::Information);
        return;
    }
    if (AskWithMessageDlg(IDS_CANNOT_CONVERT, IDS_START_FAIL_MESSAGE, IDS_ACCEPT, IDS_DECLINE,
                          RefusalReasonId(nResult)) == 2) {
        m_desktop.OpenAddress(
            m_pProductConfig->GetConvertFailSearchUrl(CFileUtil::GetFileExtension(source)));
    }
}

void CMainDlg::reject() {
    if (m_bRunning && !ConfirmStopAndQuit()) {
        return;
    }
    QDialog::reject();
}

int CMainDlg::RefusalReasonId(int nStartResult) {
    switch (nStartResult) {
    case START_NO_STREAM_INFO:
        return IDS_REFUSED_NO_STREAM_INFO;
    case START_NO_AUDIO:
        return IDS_REFUSED_NO_AUDIO;
    case START_NO_VIDEO:
        return IDS_REFUSED_NO_VIDEO;
    case START_UNKNOWN_PROFILE:
        return IDS_UNKNOWN_PROFILE;
    case START_NO_AUTO_QUALITY:
        return IDS_REFUSED_NO_AUTO_QUALITY;
    default:
        return IDS_REFUSED_CANNOT_OPEN;
    }
}

bool CMainDlg::ConfirmStopAndQuit() {
    const CConvertTask* pTask = m_bStarting ? nullptr : m_controller.GetTask();
    // A run that has just ended, unseen by the timer yet, needs no question.
    if (pTask != nullptr && pTask->m_bFinished) {
        return true;
    }
    if (AskWithMessageDlg(IDS_QUIT_TITLE, IDS_QUIT_MESSAGE, IDS_STOP_AND_QUIT,
                          IDS_KEEP_CONVERTING) != 2) {
        return false;
    }
    // A start still under way ends at once, its probe stopped; the run it may have made goes too.
    CancelQueue();
    m_bCancelStart = true;
    JoinStart();
    m_controller.StopConversion();
    KillTimer(TIMER_PROGRESS);
    SetRunning(false);
    return true;
}
