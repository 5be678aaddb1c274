// A desktop for the window tests: answers dialogs from queues and records what would have been
// shown or opened.
#pragma once

#include "ui/desktop.h"

#include <deque>
#include <string>
#include <vector>

class CFakeDesktop : public CDesktop {
public:
    struct MessageBoxShown {
        std::string text;
        std::string caption;
        MessageIcon icon;
    };
    struct MessageDlgShown {
        std::string title;
        std::string message;
        std::string first;
        std::string second;
        std::string third;
    };
    struct FileDialogShown {
        std::string title;
        std::string folder;
        std::string filter;
        std::string name;      // the name filled in (save dialogs)
        std::string nameLabel; // the label beside it (save dialogs)
        bool bSave;
        bool bMultiple;
    };

    void ShowMessageBox(QWidget* pOwner, const std::string& text, const std::string& caption,
                        MessageIcon icon) override;
    // The next queued answer, its names separated by '\n'.
    std::vector<std::string> GetOpenFileNames(QWidget* pOwner, const std::string& title,
                                              const std::string& folder, const std::string& filter,
                                              bool bMultiple) override;
    std::string GetSaveFileName(QWidget* pOwner, const std::string& title,
                                const std::string& folder, const std::string& name,
                                const std::string& filter, const std::string& nameLabel) override;
    // The next queued answer; -1 (the dialog ended without a button) when none is queued.
    int RunMessageDlg(CMessageDlg& dlg) override;
    bool OpenFolder(const std::string& folder) override {
        m_openedFolders.push_back(folder);
        return m_bFileManagerAnswers;
    }
    bool OpenFile(const std::string& path) override {
        m_openedFiles.push_back(path);
        return m_bPlayerAnswers;
    }

    std::deque<int> m_messageDlgAnswers;
    std::deque<std::string> m_fileAnswers; // empty text: cancelled
    std::vector<MessageBoxShown> m_messageBoxes;
    std::vector<MessageDlgShown> m_messageDlgs;
    std::vector<FileDialogShown> m_fileDialogs;
    std::vector<std::string> m_openedUrls;
    std::vector<std::string> m_openedFolders;
    std::vector<std::string> m_openedFiles;
    bool m_bBrowserAnswers = true;     // false: a desktop without a browser
    bool m_bFileManagerAnswers = true; // false: without a file manager
    bool m_bPlayerAnswers = true;      // false: without a program for the file

protected:
    bool OpenUrl(const std::string& address) override {
        m_openedUrls.push_back(address);
        return m_bBrowserAnswers;
    }

private:
    std::string NextFileAnswer();
};
