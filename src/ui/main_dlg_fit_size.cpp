// The main window's size limit: the "Fit in" box beside the part's boxes, a list of common
// limits that also takes a typed size, checked as it is typed and remembered in the settings
// file. Every run the window starts, each file of a queue too, gets the limit; what a limit does
// with automatic quality is the converter's to decide, and the window only says so.
#include "ui/desktop.h"
#include "ui/main_dlg.h"
#include "ui/size_limit_text.h"
#include "ui/text_format.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

// Marked as the Start and End boxes mark a time they cannot take.
constexpr const char* kMarkedStyle = "QLineEdit { background-color: #ffd8d8; }";

} // namespace

void CMainDlg::FillFitSizeBox() {
    const QSignalBlocker blocker(m_pFitSizeCombo);
    for (const std::string& entry : CSizeLimitText::Entries()) {
        m_pFitSizeCombo->addItem(QString::fromStdString(entry));
    }
    m_pFitSizeCombo->setEditText(
        QString::fromStdString(CSizeLimitText::Show(m_config.GetMaxSize())));
    MarkFitSize();
}

void CMainDlg::OnFitSizeEdited() {
    MarkFitSize();
    UpdateFitSizeNote();
}

// Not while it is typed: "25 apples" passes through "25" on its way.
void CMainDlg::RememberFitSize() {
    long long llBytes = 0;
    std::string plain;
    if (CSizeLimitText::Read(m_pFitSizeCombo->currentText().toStdString(), llBytes, plain) &&
        plain != m_config.GetMaxSize()) {
        m_config.SaveMaxSize(plain);
    }
}

void CMainDlg::MarkFitSize() {
    long long llBytes = 0;
    std::string plain;
    const bool bMarked =
        !CSizeLimitText::Read(m_pFitSizeCombo->currentText().toStdString(), llBytes, plain);
    QLineEdit* pEdit = m_pFitSizeCombo->lineEdit();
    pEdit->setStyleSheet(bMarked ? kMarkedStyle : "");
    m_pFitSizeCombo->setProperty("marked", bMarked);
}

std::string CMainDlg::ReadFitSize(long long& llBytes) const {
    std::string plain;
    if (CSizeLimitText::Read(m_pFitSizeCombo->currentText().toStdString(), llBytes, plain)) {
        return "";
    }
    return CTextFormat::Fill(LangText(IDS_FIT_SIZE_BAD), std::nullopt,
                             m_pFitSizeCombo->currentText().trimmed().toStdString());
}

// Both set: the converter encodes in two passes at the bit rate the limit leaves, and the
// quality the samples chose is not used. The tooltips say so while it holds, the status once
// when it begins to.
void CMainDlg::UpdateFitSizeNote() {
    long long llBytes = 0;
    const bool bBoth =
        ReadFitSize(llBytes).empty() && llBytes > 0 && GetQualityChoice() == QUALITY_AUTO;
    const std::string note = bBoth ? "\n\n" + LangText(IDS_FIT_SIZE_WITH_AUTO_QUALITY) : "";
    m_pFitSizeCombo->setToolTip(QString::fromStdString(LangText(IDS_FIT_SIZE_TIP) + note));
    m_pAutoQuality->setToolTip(QString::fromStdString(LangText(IDS_AUTO_QUALITY_TIP) + note));
    if (bBoth && !m_bLimitOverridesQuality && !IsRunning()) {
        SetStatusText(LangText(IDS_FIT_SIZE_WITH_AUTO_QUALITY));
    }
    m_bLimitOverridesQuality = bBoth;
}

bool CMainDlg::TakeFitSize(long long& llBytes) {
    const std::string refusal = ReadFitSize(llBytes);
    if (refusal.empty()) {
        RememberFitSize();
        return true;
    }
    m_desktop.ShowMessageBox(this, refusal, LangText(IDS_CANNOT_CONVERT), MessageIcon::Information);
    SetStatusText(refusal);
    return false;
}
