// The main window's commands that prepare a conversion (source, destination, profile) and the
// ones that open web pages.
#include "configuration/product_config.h"
#include "engine/output_path_proposer.h"
#include "engine/start_result.h"
#include "platform/file_util.h"
#include "platform/string_util.h"
#include "protocol/free_name.h"
#include "ui/desktop.h"
#include "ui/main_dlg.h"
#include "ui/text_format.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <functional>
#include <iterator>

namespace {

// "*.mkv" as "*.[mM][kK][vV]": the desktop's own file dialogs that Qt hands the filter to (GTK's,
// for one) match names with letter case, and an extension's case never matters to what
// Brimvale converts.
std::string CaseBlindPattern(const std::string& pattern) {
    std::string blind;
    for (const char c : pattern) {
        const unsigned char letter = static_cast<unsigned char>(c);
        if (std::isalpha(letter) != 0) {
            blind += {'[', static_cast<char>(std::tolower(letter)),
                      static_cast<char>(std::toupper(letter)), ']'};
        } else {
            blind += c;
        }
    }
    return blind;
}

// The catalogue's "label|*.mp4;*.MP4|..." with each label as the user reads it and each group's
// patterns case-blind, each once.
std::string DialogFilter(const std::string& filter,
                         const std::function<std::string(const std::string&)>& label) {
    std::vector<std::string> pieces;
    CStringUtil::Split(filter, "|", pieces, 0, "");
    std::string blind;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            blind += "|";
        }
        if (i % 2 == 0) {
            blind += pieces[i].empty() ? "" : label(pieces[i]);
            continue;
        }
        std::vector<std::string> patterns;
        CStringUtil::Split(pieces[i], ";", patterns, CStringUtil::SPLIT_SKIP_EMPTY, "");
        std::vector<std::string> kept;
        for (const std::string& pattern : patterns) {
            const std::string each = CaseBlindPattern(pattern);
            if (std::find(kept.begin(), kept.end(), each) == kept.end()) {
                blind += (kept.empty() ? "" : ";") + each;
                kept.push_back(each);
            }
        }
    }
    return blind;
}

} // namespace

void CMainDlg::OnBrowseSource() {
    std::string folder = m_config.GetLastSourceDirectory();
    if (folder.empty() || !CFileUtil::GetIsDirectoryExist(folder)) {
        folder = m_pProductConfig->GetDefaultInputPath();
    }
    const std::string filter =
        DialogFilter(m_pProductConfig->GetExtensionFilter(),
                     [this](const std::string& label) { return CatalogueText(label); });
    const std::vector<std::string> paths = ShowOpenFileDialog(
        CTextFormat::WithoutMnemonic(LangText(IDS_SOURCE_LABEL)), folder, filter, true);
    if (paths.size() > 1 && OfferQueue(paths)) {
        return;
    }
    if (!paths.empty()) {
        AcceptSource(paths.front());
    }
}

void CMainDlg::dragEnterEvent(QDragEnterEvent* pEvent) {
    if (pEvent->mimeData()->hasUrls()) {
        pEvent->acceptProposedAction();
    }
}

void CMainDlg::dropEvent(QDropEvent* pEvent) {
    std::vector<std::string> paths;
    for (const QUrl& url : pEvent->mimeData()->urls()) {
        if (url.isLocalFile()) {
            paths.push_back(url.toLocalFile().toStdString());
        }
    }
    pEvent->acceptProposedAction();
    OnDropFiles(paths);
}

void CMainDlg::OnDropFiles(const std::vector<std::string>& paths) {
    const auto nFiles = std::count_if(paths.begin(), paths.end(), [](const std::string& path) {
        return CFileUtil::GetIsFileExist(path);
    });
    if (nFiles > 1 && OfferQueue(paths)) {
        return;
    }
    for (const std::string& path : paths) {
        if (CFileUtil::GetIsFileExist(path)) {
            AcceptSource(path);
            return;
        }
    }
}

void CMainDlg::AcceptSource(const std::string& path) {
    // The status that follows is about the new source, no longer about the last output.
    ShowResultButtons("");
    // The boxes hold text: a name that is no UTF-8 would become another name on the way back.
    // The message shows its undecodable bytes as replacement characters.
    const std::string shown = QString::fromStdString(path).toStdString();
    if (shown != path) {
        m_desktop.ShowMessageBox(
            this, CTextFormat::Fill(LangText(IDS_NAME_NOT_UTF8), std::nullopt, shown),
            LangText(IDS_CANNOT_CONVERT), MessageIcon::Information);
        SetStatusText(LangText(IDS_REFUSED));
        return;
    }
    const std::string extension = CFileUtil::GetFileExtension(path);
    if (!m_pProductConfig->IsExtensionPermitted(extension)) {
        ShowOpenFailure(extension);
        SetStatusText(LangText(IDS_REFUSED));
        return;
    }
    const std::string destination = ProposeOutputPath(path);
    m_pSourceEdit->setText(QString::fromStdString(path));
    if (path != m_strAcceptedSource) {
        ClearTrim();
    }
    m_strAcceptedSource = path;
    m_pOutputEdit->setText(QString::fromStdString(destination));
    m_config.SaveLastSourceDirectory(CFileUtil::GetFileDirectory(path));
    StartSourceProbe(path, true);
    SetStatusText(LangText(IDS_READY));
}

void CMainDlg::OpenCommandLineFiles(const std::vector<std::string>& paths) {
    std::vector<std::string> missing;
    std::copy_if(paths.begin(), paths.end(), std::back_inserter(missing),
                 [](const std::string& path) { return !CFileUtil::GetIsFileExist(path); });
    if (!missing.empty()) {
        // Several names, one to a line under the text.
        std::string message = missing.size() == 1 ? CTextFormat::Fill(LangText(IDS_NO_SUCH_FILE),
                                                                      std::nullopt, missing[0])
                                                  : LangText(IDS_NO_SUCH_FILES);
        for (size_t i = 0; missing.size() > 1 && i < missing.size(); ++i) {
            message += "\n" + missing[i];
        }
        m_desktop.ShowMessageBox(this, message, LangText(IDS_NO_SOURCE_CAPTION),
                                 MessageIcon::Information);
    }
    OnDropFiles(paths);
}

void CMainDlg::OnSourceEdited() {
    const std::string typed = m_pSourceEdit->text().toStdString();
    if (typed.empty() || typed == m_strAcceptedSource) {
        return;
    }
    if (CFileUtil::GetIsFileExist(typed)) {
        AcceptSource(typed);
        return;
    }
    ShowUnusableSource(typed, CheckSourceFile(typed));
}

std::string CMainDlg::ProposeOutputPath(const std::string& source) const {
    return COutputPathProposer::Propose(source, GetProfileExtension(),
                                        m_pProductConfig->GetRenamePostfix(),
                                        m_pProductConfig->GetDefaultOutputPath());
}

void CMainDlg::OnBrowseOutput() {
    // A folder typed into the box opens as it is; a file opens in its folder, on its name.
    const std::string current = m_pOutputEdit->text().toStdString();
    const bool bFolder = CFileUtil::GetIsDirectoryExist(current);
    std::string folder = bFolder ? current : CFileUtil::GetFileDirectory(current);
    if (current.empty() || !CFileUtil::GetIsDirectoryExist(folder)) {
        folder = m_pProductConfig->GetDefaultOutputPath();
    }
    const std::string pattern = "*." + GetProfileExtension();
    const std::string chosen =
        ShowSaveFileDialog(CTextFormat::WithoutMnemonic(LangText(IDS_OUTPUT_LABEL)), folder,
                           bFolder ? "" : NameOf(current), pattern + "|" + pattern + "|");
    if (chosen.empty()) {
        return;
    }
    const std::string chosenFolder = CFileUtil::GetFileDirectory(chosen);
    if (!CFileUtil::GetIsDirectoryExist(chosenFolder)) {
        return;
    }
    m_pOutputEdit->setText(QString::fromStdString(chosen));
    GiveOutputTheProfilesExtension();
    m_config.SaveLastDestDirectory(chosenFolder);
}

void CMainDlg::GiveOutputTheProfilesExtension() {
    const std::string typed = m_pOutputEdit->text().toStdString();
    const std::string extension = GetProfileExtension();
    // Letter case aside, the profile's extension is there already; an unknown profile has none
    // to give.
    if (typed.empty() || extension.empty() ||
        CStringUtil::EqualsNoCase(CFileUtil::GetFileExtension(typed), extension)) {
        return;
    }
    const std::string named = typed.substr(0, typed.size() - NameOf(typed).size()) +
                              CFreeName::MakeFileName(CFileUtil::GetFileTitle(typed), extension);
    m_pOutputEdit->setText(QString::fromStdString(named));
    SetStatusText(CTextFormat::Fill(LangText(IDS_OUTPUT_EXTENSION_CHANGED), std::nullopt,
                                    std::vector<std::string>{extension, NameOf(named)}));
}

std::string CMainDlg::NameOf(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

void CMainDlg::OnOutputChange() {
    const std::string destination = m_pOutputEdit->text().toStdString();
    if (destination.empty()) {
        return;
    }
    const std::string folder = CFileUtil::GetFileDirectory(destination);
    // Folder names differ by letter case here, so the comparison is exact.
    if (CFileUtil::GetIsDirectoryExist(folder) && folder != m_config.GetLastDestDirectory()) {
        m_config.SaveLastDestDirectory(folder);
    }
}

void CMainDlg::OnProfileSelChange(int nIndex) {
    const std::string name = m_pProfileCombo->itemText(nIndex).toStdString();
    // Exact: the saved name becomes the box's text at the next start, and profiles are found
    // by their exact title.
    if (name != m_config.GetLastProfileItem()) {
        m_config.SaveLastProfileItem(name);
    }
    // The output keeps its folder and name but takes the new profile's extension: an MP3 profile
    // must not write its audio into a file still named .mp4.
    const std::string destination = m_pOutputEdit->text().toStdString();
    if (!destination.empty()) {
        m_pOutputEdit->setText(QString::fromStdString(
            CFileUtil::GetFileDirectory(destination) + "/" +
            CFreeName::MakeFileName(CFileUtil::GetFileTitle(destination),
                                    m_pProductConfig->GetProfileParameter("extension", name))));
    }
}

std::string CMainDlg::GetProfileName() const {
    return m_pProfileCombo->currentText().toStdString();
}

std::string CMainDlg::GetProfileExtension() const {
    return m_pProductConfig->GetProfileParameter("extension", GetProfileName());
}

bool CMainDlg::ProfileSuitsAutoQuality() const {
    const std::string name = GetProfileName();
    if (m_pProductConfig == nullptr || m_pProductConfig->GetProfile(name) == nullptr) {
        return false;
    }
    CProfileParams params;
    CConvertController::FillProfileParams(name, 1, params);
    return CConvertProcess::SuitsAutoQuality(params);
}

void CMainDlg::UpdateAutoQualityChoice() {
    m_pAutoQuality->setEnabled(ProfileSuitsAutoQuality() && !IsRunning());
    UpdateFitSizeNote();
}

void CMainDlg::OnAutoQualityToggled(bool bChecked) {
    if (bChecked != m_config.GetAutoQuality()) {
        m_config.SaveAutoQuality(bChecked);
    }
    UpdateFitSizeNote();
}

QualityChoice CMainDlg::GetQualityChoice() const {
    // Not the box's enabled state: it is off while the queue runs from file to file.
    return m_pAutoQuality->isChecked() && ProfileSuitsAutoQuality() ? QUALITY_AUTO
                                                                    : QUALITY_PROFILE;
}

void CMainDlg::ShowOpenFailure(const std::string& extension) {
    if (AskWithMessageDlg(IDS_CANNOT_CONVERT, IDS_OPEN_FAIL_MESSAGE, IDS_ACCEPT, IDS_DECLINE) ==
        2) {
        m_desktop.OpenAddress(m_pProductConfig->GetOpenFailSearchUrl(extension));
    }
}

std::vector<std::string> CMainDlg::ShowOpenFileDialog(const std::string& title,
                                                      const std::string& folder,
                                                      const std::string& filter, bool bMultiple) {
    return m_desktop.GetOpenFileNames(this, title, folder, filter, bMultiple);
}

std::string CMainDlg::ShowSaveFileDialog(const std::string& title, const std::string& folder,
                                         const std::string& name, const std::string& filter) {
    return m_desktop.GetSaveFileName(this, title, folder, name, filter,
                                     LangText(IDS_SAVE_NAME_LABEL));
}

void CMainDlg::OnTopButton(int nEntry) {
    if (const CTopButton* pEntry = m_pProductConfig->GetTopButton(nEntry)) {
        m_desktop.OpenAddress(pEntry->m_url);
    }
}

void CMainDlg::OnHomeLink() {
    const std::string url = m_pProductConfig->GetHomeUrl();
    if (!url.empty()) {
        m_desktop.OpenAddress(url);
    }
}

void CMainDlg::OnSearch() {
    m_desktop.OpenAddress(m_pProductConfig->GetSearchUrl(m_pSearchEdit->text().toStdString()));
}
