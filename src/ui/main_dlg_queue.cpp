// The main window's queue: several files dropped or chosen at once are converted one after
// another through the engine's queue, when the user says so; files added while it runs (or
// while a single file converts) wait behind the running one. A single file keeps the window's
// usual behaviour.
#include "configuration/product_config.h"
#include "engine/time_left_estimator.h"
#include "platform/file_util.h"
#include "ui/desktop.h"
#include "ui/main_dlg.h"
#include "ui/text_format.h"

#include <QLineEdit>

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
    // Files joining a queue that runs take its limit; a new queue takes the box's.
    if (!IsRunning()) {
        long long llMaxSize = 0;
        if (!TakeFitSize(llMaxSize)) {
            return true;
        }
        m_pQueue->Clear();
        m_pQueue->SetMaxSize(llMaxSize);
    }
    QueueJobs(plan.GetJobs(), plan.GetSkipped());
    return true;
}

void CMainDlg::ShowQueuedFile(size_t nItem) {
    const CQueueItem& item = m_pQueue->GetItems()[nItem];
    m_pSourceEdit->setText(QString::fromStdString(item.m_strSource));
    m_strAcceptedSource = item.m_strSource;
    m_pOutputEdit->setText(QString::fromStdString(item.m_strOutput));
    m_nShownItem = nItem;
    // The lists keep what the queue converts with; the details follow the file.
    StartSourceProbe(item.m_strSource, false);
}

// How many were done; which failed, why; which were cancelled by a stop; and the folder of the
// outputs, when there are any.
void CMainDlg::ShowQueueSummary() {
    const std::vector<CQueueItem>& items = m_pQueue->GetItems();
    std::string text = CTextFormat::Fill(LangText(IDS_QUEUE_SUMMARY),
                                         static_cast<int>(m_pQueue->CountWith(QUEUE_DONE)),
                                         std::to_string(items.size()));
    std::string folder;
    for (const CQueueItem& item : items) {
        switch (item.m_status) {
        case QUEUE_DONE:
            folder = CFileUtil::GetFileDirectory(item.m_outcome.m_strOutputPath);
            break;
        case QUEUE_STOPPED:
        case QUEUE_CANCELLED:
            text += "\n" + item.m_strSource + ": " + LangText(IDS_QUEUE_CANCELLED);
            break;
        default:
            text += "\n" + item.m_strSource + ": " + ReasonText(item.m_outcome.m_reason);
            break;
        }
    }
    SetStatusText(LangText(IDS_READY));
    if (folder.empty()) {
        m_desktop.ShowMessageBox(this, text, LangText(IDS_QUEUE_TITLE), MessageIcon::Information);
        return;
    }
    if (AskWithMessageText(LangText(IDS_QUEUE_TITLE),
                           text + "\n\n" + LangText(IDS_QUEUE_OPEN_FOLDER),
                           LangText(IDS_QUEUE_OPEN), LangText(IDS_DECLINE)) == 2) {
        OpenFolderShowingPath(folder);
    }
}

// "File 2 of 5: 45 %, about 1:20 left": the file's place among the files to convert, so the
// count says how many are left, files added meanwhile included.
std::string CMainDlg::QueueStatus(size_t nItem, int nPercent,
                                  const std::optional<int>& secondsLeft) const {
    const std::vector<CQueueItem>& items = m_pQueue->GetItems();
    size_t nPlace = 0;
    size_t nTotal = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].m_status != QUEUE_SKIPPED) {
            ++nTotal;
            nPlace += i <= nItem ? 1 : 0;
        }
    }
    std::vector<std::string> texts = {std::to_string(nPlace), std::to_string(nTotal)};
    if (secondsLeft) {
        texts.push_back(CTimeLeftEstimator::FormatClock(*secondsLeft));
    }
    return CTextFormat::Fill(LangText(secondsLeft ? IDS_QUEUE_PROGRESS_LEFT : IDS_QUEUE_PROGRESS),
                             nPercent, texts);
}
