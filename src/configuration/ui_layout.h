// The window layout (<app folder>/config/ui.xml) and the capture settings
// (config/before-handle.ini), read once on first use. The main window places its controls from
// it; the capture reads the screen file.
#pragma once

#include "configuration/ui_dialog_layout.h"
#include "configuration/ui_item_layout.h"

#include <map>
#include <string>

class CXmlDocument;
class CXmlNode;

class CUiLayout {
public:
    // Every position and size is clamped into these pixels when read. A window 100000 pixels
    // square asked Qt for a backing store it could not allocate; 4096 pixels hold a window as
    // large as a 4K screen and anything placed inside it. Negative values mean nothing here.
    static constexpr int MIN_POSITION = 0;
    static constexpr int MAX_POSITION = 4096;
    static constexpr int MIN_SIZE = 0;
    static constexpr int MAX_SIZE = 4096;

    static CUiLayout* GetInstance();
    static void ReleaseInstance();

    // Reads both files now. A missing or foreign layout file leaves the layout empty; a capture
    // settings file that exists turns capture mode on, even without a "screen-file" key.
    CUiLayout(const std::string& layoutPath, const std::string& capturePath);

    // 0 when no dialog has that name, or the file gives no size.
    int GetDialogWidth(const std::string& dialogName) const;
    int GetDialogHeight(const std::string& dialogName) const;
    // The item named by the id in plain decimal ("1000"), or none.
    const CUiItemLayout* FindItem(const std::string& dialogName, int nControlId) const;
    bool IsCaptureMode() const { return m_bCaptureMode; }
    const std::string& GetScreenFile() const { return m_strScreenFile; }

private:
    void LoadLayout();
    void ReadDialog(const CXmlDocument& xml, CXmlNode node);
    void LoadCaptureSettings();
    const CUiDialogLayout* FindDialog(const std::string& dialogName) const;

    std::map<std::string, CUiDialogLayout> m_dialogs;
    std::string m_strLayoutPath;
    std::string m_strCapturePath;
    bool m_bCaptureMode = false;
    std::string m_strScreenFile;
};
