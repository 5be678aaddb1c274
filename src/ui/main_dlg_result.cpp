// The main window's result line: after a run that is done, the status says where the output went
// (and that its name was changed, when a free one replaced a name taken meanwhile), and two
// buttons open its folder and play it. The path is the run's own report; the window works out
// nothing of it again.
#include "platform/file_util.h"
#include "ui/desktop.h"
#include "ui/locale_number.h"
#include "ui/main_dlg.h"
#include "ui/text_format.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <filesystem>

namespace {

std::string FileNameOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

} // namespace

// The output box follows the output to its new name, unless the user has chosen another output
// since.
void CMainDlg::ShowFinished(const CQueueItem& item) {
    const CRunOutcome& outcome = item.m_outcome;
    m_pProgress->setValue(100);
    if (m_pOutputEdit->text().toStdString() == item.m_strOutput) {
        m_pOutputEdit->setText(QString::fromStdString(outcome.m_strOutputPath));
    }
    std::string status = SavedText(item);
    if (outcome.m_dSourceEnd > 0.0) {
        status += " " + CTextFormat::Fill(LangText(IDS_FINISHED_SHORT_SOURCE), std::nullopt,
                                          {CLocaleNumber::Format(outcome.m_dSourceEnd, 1),
                                           CLocaleNumber::Format(outcome.m_dSourceLength, 1)});
    } else if (outcome.m_nChosenCrf >= 0) {
        status += " " + CTextFormat::Fill(LangText(IDS_FINISHED_AUTO_QUALITY), std::nullopt,
                                          std::to_string(outcome.m_nChosenCrf));
    }
    SetStatusText(status);
    // The status names the file only; the whole path is a pointer's rest away.
    m_pStatus->setToolTip(QString::fromStdString(outcome.m_strOutputPath));
    ShowResultButtons(outcome.m_strOutputPath);
}

std::string CMainDlg::SavedText(const CQueueItem& item) const {
    const std::string saved = FileNameOf(item.m_outcome.m_strOutputPath);
    if (item.m_outcome.m_strOutputPath == item.m_strAskedOutput) {
        return CTextFormat::Fill(LangText(IDS_SAVED_AS), std::nullopt, saved);
    }
    return CTextFormat::Fill(LangText(IDS_SAVED_AS_RENAMED), std::nullopt,
                             {saved, FileNameOf(item.m_strAskedOutput)});
}

void CMainDlg::ShowResultButtons(const std::string& path) {
    m_strResultPath = path;
    if (path.empty()) {
        m_pStatus->setToolTip("");
    }
    for (QPushButton* pButton : {m_pOpenFolder, m_pPlay}) {
        pButton->setVisible(!path.empty() && IsPlaced(pButton->objectName().toInt()));
    }
    m_pOpenFolder->setToolTip(QString::fromStdString(CFileUtil::GetFileDirectory(path)));
    m_pPlay->setToolTip(QString::fromStdString(path));
}

void CMainDlg::OnOpenResultFolder() {
    if (!m_strResultPath.empty()) {
        OpenFolderShowingPath(CFileUtil::GetFileDirectory(m_strResultPath));
    }
}

void CMainDlg::OnPlayResult() {
    if (!m_strResultPath.empty() && !m_desktop.OpenFile(m_strResultPath)) {
        m_desktop.ShowMessageBox(
            this, CTextFormat::Fill(LangText(IDS_NO_PLAYER), std::nullopt, m_strResultPath),
            LangText(IDS_TITLE), MessageIcon::Information);
    }
}

void CMainDlg::OpenFolderShowingPath(const std::string& folder) {
    if (!m_desktop.OpenFolder(folder)) {
        m_desktop.ShowMessageBox(
            this, CTextFormat::Fill(LangText(IDS_NO_FILE_MANAGER), std::nullopt, folder),
            LangText(IDS_TITLE), MessageIcon::Information);
    }
}
