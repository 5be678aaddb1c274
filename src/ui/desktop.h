// The window's one way to the desktop: message boxes, file dialogs, the message dialog and
// opening addresses. CQtDesktop serves the program; the window tests put a fake in its place.
#pragma once

#include <string>
#include <vector>

class CMessageDlg;
class QWidget;

enum class MessageIcon { None, Information };

class CDesktop {
public:
    virtual ~CDesktop() = default;

    // A modal box with an OK button; returns when it is dismissed.
    virtual void ShowMessageBox(QWidget* pOwner, const std::string& text,
                                const std::string& caption, MessageIcon icon) = 0;
    // The chosen files (several only when bMultiple), none when cancelled. The filter is in
    // "label|patterns|label|patterns|" form, patterns separated by ';'.
    virtual std::vector<std::string> GetOpenFileNames(QWidget* pOwner, const std::string& title,
                                                      const std::string& folder,
                                                      const std::string& filter,
                                                      bool bMultiple) = 0;
    // Opens in folder with name filled in, nameLabel (when given) beside the name. It never asks
    // whether to replace a file: Brimvale writes a taken name under the next free one.
    virtual std::string GetSaveFileName(QWidget* pOwner, const std::string& title,
                                        const std::string& folder, const std::string& name,
                                        const std::string& filter,
                                        const std::string& nameLabel) = 0;
    // Runs the dialog modally and gives its result code.
    virtual int RunMessageDlg(CMessageDlg& dlg) = 0;
    // Shows the folder in the desktop's file manager; false when nothing could.
    virtual bool OpenFolder(const std::string& folder) = 0;
    // Opens the file in the desktop's program for its type (a player, for a video); false when
    // nothing could.
    virtual bool OpenFile(const std::string& path) = 0;

    // Hands the address to the desktop when IsAddressAllowed passes it for the application
    // folder; anything else is refused and logged. True when it was handed on. When the desktop
    // cannot open it (no browser), the failure message says so and shows the address.
    bool OpenAddress(const std::string& address);
    // The message for an address the desktop could not open; "%s" in text becomes the address.
    void SetOpenFailureMessage(const std::string& caption, const std::string& text);
    // Addresses come from configuration files, so only web pages, mail and the application's
    // own pages may open: http and https with a host, mailto, and file: pages that exist inside
    // appFolder (after symbolic links and ".." are resolved).
    static bool IsAddressAllowed(const std::string& address, const std::string& appFolder);

protected:
    // False when the desktop has nothing that opens the address.
    virtual bool OpenUrl(const std::string& address) = 0;

private:
    std::string m_strOpenFailureCaption;
    std::string m_strOpenFailureText;
};
