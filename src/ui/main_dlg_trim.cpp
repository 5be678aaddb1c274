// The main window's part of a file: the Start and End boxes under the profile, checked as they
// are typed and read into the run's request. Empty boxes convert the whole file.
#include "engine/start_result.h"
#include "ui/main_dlg.h"
#include "ui/text_format.h"

#include <QLineEdit>

namespace {

// A box holding no time is marked, the way a form marks a field it cannot take.
constexpr const char* kMarkedStyle = "QLineEdit { background-color: #ffd8d8; }";

// The time in the box, NO_END for an empty one; false when it holds no time.
bool ReadBox(const QLineEdit* pEdit, int64_t& llTime) {
    const std::string text = pEdit->text().trimmed().toStdString();
    if (text.empty()) {
        llTime = CTrim::NO_END;
        return true;
    }
    return CTrim::ParseTime(text, llTime);
}

void Mark(QLineEdit* pEdit, bool bMarked) {
    pEdit->setStyleSheet(bMarked ? kMarkedStyle : "");
    pEdit->setProperty("marked", bMarked);
}

} // namespace

void CMainDlg::OnTrimEdited() {
    int64_t llStart = 0;
    int64_t llEnd = 0;
    const bool bStart = ReadBox(m_pTrimStartEdit, llStart);
    const bool bEnd = ReadBox(m_pTrimEndEdit, llEnd);
    Mark(m_pTrimStartEdit, !bStart);
    // An end that is not after the start is the end's fault: the start is read first.
    const bool bEndAfterStart =
        !bStart || llEnd == CTrim::NO_END || llEnd > std::max<int64_t>(llStart, 0);
    Mark(m_pTrimEndEdit, !bEnd || !bEndAfterStart);
}

std::string CMainDlg::ReadTrim(CTrim& trim) const {
    int64_t llStart = 0;
    int64_t llEnd = 0;
    if (!ReadBox(m_pTrimStartEdit, llStart)) {
        return CTextFormat::Fill(LangText(IDS_TRIM_BAD_START), std::nullopt,
                                 m_pTrimStartEdit->text().toStdString());
    }
    if (!ReadBox(m_pTrimEndEdit, llEnd)) {
        return CTextFormat::Fill(LangText(IDS_TRIM_BAD_END), std::nullopt,
                                 m_pTrimEndEdit->text().toStdString());
    }
    trim = CTrim::FromStartEnd(std::max<int64_t>(llStart, 0), llEnd);
    return ReasonText(CheckTrim(trim));
}

void CMainDlg::ClearTrim() {
    m_pTrimStartEdit->clear();
    m_pTrimEndEdit->clear();
}
