// The desktop as Qt shows it: message boxes, file dialogs, the message dialog run modally, and
// the user's browser or mail program for addresses. The application hands it to the window.
#pragma once

#include "ui/desktop.h"

#include <QString>

class QFileDialog;

class CQtDesktop : public CDesktop {
public:
    void ShowMessageBox(QWidget* pOwner, const std::string& text, const std::string& caption,
                        MessageIcon icon) override;
    std::vector<std::string> GetOpenFileNames(QWidget* pOwner, const std::string& title,
                                              const std::string& folder, const std::string& filter,
                                              bool bMultiple) override;
    std::string GetSaveFileName(QWidget* pOwner, const std::string& title,
                                const std::string& folder, const std::string& name,
                                const std::string& filter, const std::string& nameLabel) override;
    int RunMessageDlg(CMessageDlg& dlg) override;
    bool OpenFolder(const std::string& folder) override;
    bool OpenFile(const std::string& path) override;

    // "Video|*.avi;*.mp4|All|*.*|" -> "Video (*.avi *.mp4);;All (*.*)".
    static QString ToQtFilter(const std::string& filter);
    // A save dialog with name chosen, nameLabel beside it and no question about replacing.
    static void PrepareSaveDialog(QFileDialog& dialog, const std::string& name,
                                  const std::string& nameLabel);

protected:
    bool OpenUrl(const std::string& address) override;
};
