// The main window's queue: several files dropped or chosen at once are converted one after
// another through the window's one controller, when the user says so; a single file keeps the
// window's usual behaviour.
#include "configuration/product_config.h"
#include "engine/time_left_estimator.h"
#include "platform/file_util.h"
#include "ui/desktop.h"
#include "ui/main_dlg.h"
#include "ui/text_format.h"

#include <QLineEdit>

#include <algorithm>

bool CMainDlg::OfferQueue(const std::vector<std::string>& paths) {
    const std::string profile = GetProfileName();
    CBatchPlan plan;
    plan.AddSources(paths, false);
    plan.ProposeOutputs("", m_pProductConfig->GetProfileParameter("extension", profile));
    const int nFiles = static_cast<int>(plan.GetJobs().size() + plan.GetSkipped().size());
    const std::string question = CTextFormat::Fill(LangText(IDS_QUEUE_QUESTION), nFiles, profile);
    if (AskWithMessageText(LangText(IDS_QUEUE_TITLE), question, LangText(IDS_QUEUE_ALL),
                           LangText(IDS_QUEUE_FIRST)) != 2) {
        return false;
    }
    CancelQueue();
    for (const auto& skipped : plan.GetSkipped()) {
        m_queueResults.push_back(CQueueResult{skipped, false, "", LangText(IDS_QUEUE_SKIPPED)});
    }
    m_queue = plan.GetJobs();
    if (m_queue.empty()) {
        ShowQueueSummary();
        return true;
    }
    StartQueuedRun();
    return true;
}

// The boxes show the file being converted, as if the user had chosen it.
void CMainDlg::StartQueuedRun() {
    const CBatchJob& job = m_queue[m_nQueueIndex];
    m_pSourceEdit->setText(QString::fromStdString(job.m_strSource));
    m_strAcceptedSource = job.m_strSource;
    m_pOutputEdit->setText(QString::fromStdString(job.m_strOutput));
    StartRun(job.m_strSource, job.m_strOutput);
}

void CMainDlg::OnQueuedRunEnded(bool bDone, const std::string& output, const std::string& reason) {
    m_queueResults.push_back(
        CQueueResult{m_queue[m_nQueueIndex].m_strSource, bDone, bDone ? output : "", reason});
    if (++m_nQueueIndex < m_queue.size()) {
        StartQueuedRun();
        return;
    }
    ShowQueueSummary();
}

// How many were done and which failed, why; and the folder of the outputs, when there are any.
void CMainDlg::ShowQueueSummary() {
    const int nDone =
        static_cast<int>(std::count_if(m_queueResults.begin(), m_queueResults.end(),
                                       [](const CQueueResult& r) { return r.m_bDone; }));
    std::string text = CTextFormat::Fill(LangText(IDS_QUEUE_SUMMARY), nDone,
                                         std::to_string(m_queueResults.size()));
    std::string folder;
    for (const auto& result : m_queueResults) {
        if (result.m_bDone) {
            folder = CFileUtil::GetFileDirectory(result.m_strOutput);
        } else {
            text += "\n" + result.m_strSource + ": " + result.m_strReason;
        }
    }
    CancelQueue();
    SetStatusText(LangText(IDS_READY));
    if (folder.empty()) {
        m_desktop.ShowMessageBox(this, text, LangText(IDS_QUEUE_TITLE), MessageIcon::Information);
        return;
    }
    if (AskWithMessageText(LangText(IDS_QUEUE_TITLE),
                           text + "\n\n" + LangText(IDS_QUEUE_OPEN_FOLDER),
                           LangText(IDS_QUEUE_OPEN), LangText(IDS_DECLINE)) == 2) {
        m_desktop.OpenFolder(folder);
    }
}

void CMainDlg::CancelQueue() {
    m_queue.clear();
    m_nQueueIndex = 0;
    m_queueResults.clear();
}

// "File 2 of 5: 45 %, about 1:20 left"
std::string CMainDlg::QueueStatus(int nPercent, const std::optional<int>& secondsLeft) const {
    std::vector<std::string> texts = {std::to_string(m_nQueueIndex + 1),
                                      std::to_string(m_queue.size())};
    if (secondsLeft) {
        texts.push_back(CTimeLeftEstimator::FormatClock(*secondsLeft));
    }
    return CTextFormat::Fill(LangText(secondsLeft ? IDS_QUEUE_PROGRESS_LEFT : IDS_QUEUE_PROGRESS),
                             nPercent, texts);
}
