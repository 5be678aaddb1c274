/*
 * Stands in for the user and the system in window tests: a dialog call stores what would have been
 * shown and returns at once with a queued answer. Open and save dialogs share one answer queue and
 * one record, so a test queues its answers in the order in which the dialogs will open.
 */
#include "fake_desktop.h"

#include "ui/message_dlg.h"

void CFakeDesktop::ShowMessageBox(QWidget*, const std::string& text, const std::string& caption,
                                  MessageIcon icon) {
    m_messageBoxes.push_back({text, caption, icon});
}

std::vector<std::string> CFakeDesktop::GetOpenFileNames(QWidget*, const std::string& title,
                                                        const std::string& folder,
                                                        const std::string& filter, bool bMultiple) {
    m_fileDialogs.push_back({title, folder, filter, "", "", false, bMultiple});
    std::vector<std::string> names;
    std::string answer = NextFileAnswer();
    // Cuts one name per pass: "a\nb" gives "a", then "b", where end is npos and the emptied answer
    // ends the loop. An empty answer gives no names.
    for (size_t end = answer.find('\n'); !answer.empty(); end = answer.find('\n')) {
        names.push_back(answer.substr(0, end));
        answer = end == std::string::npos ? "" : answer.substr(end + 1);
    }
    return names;
}

std::string CFakeDesktop::GetSaveFileName(QWidget*, const std::string& title,
                                          const std::string& folder, const std::string& name,
                                          const std::string& filter, const std::string& nameLabel) {
    m_fileDialogs.push_back({title, folder, filter, name, nameLabel, true, false});
    return NextFileAnswer();
}

int CFakeDesktop::RunMessageDlg(CMessageDlg& dlg) {
    m_messageDlgs.push_back({dlg.GetTitle(), dlg.GetMessage(), dlg.GetButtonText(1),
                             dlg.GetButtonText(2), dlg.GetButtonText(3)});
    // The dialog is already recorded here, so it can be checked even when no answer was queued.
    if (m_messageDlgAnswers.empty()) {
        return CMessageDlg::RESULT_NONE;
    }
    const int nAnswer = m_messageDlgAnswers.front();
    m_messageDlgAnswers.pop_front();
    return nAnswer;
}

std::string CFakeDesktop::NextFileAnswer() {
    if (m_fileAnswers.empty()) {
        return "";
    }
    std::string answer = m_fileAnswers.front();
    m_fileAnswers.pop_front();
    return answer;
}
