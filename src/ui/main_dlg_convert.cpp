// The main window's conversion run: the convert button starts and stops it, the progress timer
// follows the task record, and closing the window while it runs asks first.
#include "configuration/product_config.h"
#include "engine/time_left_estimator.h"
#include "platform/file_util.h"
#include "ui/desktop.h"
#include "ui/main_dlg.h"
#include "ui/text_format.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

void CMainDlg::OnConvert() {
    if (m_bRunning) {
        m_controller.StopConversion();
        SetRunning(false);
        KillTimer(TIMER_PROGRESS);
        SetStatusText(LangText(IDS_READY));
        return;
    }
    if (!ValidateInputs()) {
        SetStatusText(LangText(IDS_REFUSED));
        return;
    }
    SetRunning(true);
    m_pProgress->setValue(0);
    const std::string profile = GetProfileName();
    const std::string source = m_pSourceEdit->text().toStdString();
    std::string destination = m_pOutputEdit->text().toStdString();
    if (m_controller.StartConversion(source, destination, profile, 1) == 0) {
        m_pOutputEdit->setText(QString::fromStdString(destination));
        m_runStarted = std::chrono::steady_clock::now();
        SetTimer(TIMER_PROGRESS, 1000);
        return;
    }
    SetRunning(false);
    ShowConvertFailure(CFileUtil::GetFileExtension(source));
    SetStatusText(LangText(IDS_REFUSED));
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
}

void CMainDlg::UpdateProgress() {
    const CConvertTask* pTask = m_controller.GetTask();
    // After a stop the task is finished too, but its end is not a result to show.
    if (!m_bRunning || pTask == nullptr) {
        return;
    }
    if (pTask->m_bFinished) {
        KillTimer(TIMER_PROGRESS);
        SetRunning(false);
        // A failed run keeps its bar where it stopped and says why.
        if (pTask->IsSucceeded()) {
            m_pProgress->setValue(100);
            SetStatusText(LangText(IDS_FINISHED));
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
    if (secondsLeft) {
        SetStatusText(CTextFormat::Fill(LangText(IDS_CONVERTING_TIME_LEFT), nPercent,
                                        CTimeLeftEstimator::FormatClock(*secondsLeft)));
    } else {
        SetStatusText(CTextFormat::Fill(LangText(IDS_CONVERTING), nPercent, std::nullopt));
    }
}

void CMainDlg::ShowConvertFailure(const std::string& extension) {
    if (AskWithMessageDlg(IDS_CANNOT_CONVERT, IDS_START_FAIL_MESSAGE, IDS_ACCEPT, IDS_DECLINE) ==
        2) {
        m_desktop.OpenAddress(m_pProductConfig->GetConvertFailSearchUrl(extension));
    }
}

void CMainDlg::reject() {
    if (m_bRunning && !ConfirmStopAndQuit()) {
        return;
    }
    QDialog::reject();
}

bool CMainDlg::ConfirmStopAndQuit() {
    const CConvertTask* pTask = m_controller.GetTask();
    // A run that has just ended, unseen by the timer yet, needs no question.
    if (pTask != nullptr && pTask->m_bFinished) {
        return true;
    }
    if (AskWithMessageDlg(IDS_QUIT_TITLE, IDS_QUIT_MESSAGE, IDS_STOP_AND_QUIT,
                          IDS_KEEP_CONVERTING) != 2) {
        return false;
    }
    m_controller.StopConversion();
    KillTimer(TIMER_PROGRESS);
    SetRunning(false);
    return true;
}
