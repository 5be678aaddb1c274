/*
 * Loads the window layout from an XML file into dialogs and items held by name, and the capture
 * settings from an ini file. The constructor runs both loads; afterwards the object only answers
 * lookups. GetInstance makes one shared object on its first call and keeps it until
 * ReleaseInstance. FindItem returns pointers into the object's own maps, so they are valid only as
 * long as the object is.
 */
#include "configuration/ui_layout.h"

#include "configuration/xml_document.h"
#include "platform/app_util.h"
#include "platform/file_util.h"
#include "platform/pro_config_util.h"
#include "platform/string_util.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace {

std::unique_ptr<CUiLayout> g_pInstance;

int ReadInt(const CXmlDocument& xml, CXmlNode node, const char* name, int nMin, int nMax) {
    // The fallback 0 is passed to the conversion, and the result is then pulled into the range:
    // with 0 to 4096, a value of 5000 becomes 4096 and -20 becomes 0.
    return std::clamp(CStringUtil::ToInt(xml.GetAttribute(node, name), 0), nMin, nMax);
}

int ReadPosition(const CXmlDocument& xml, CXmlNode node, const char* name) {
    return ReadInt(xml, node, name, CUiLayout::MIN_POSITION, CUiLayout::MAX_POSITION);
}

int ReadSize(const CXmlDocument& xml, CXmlNode node, const char* name) {
    return ReadInt(xml, node, name, CUiLayout::MIN_SIZE, CUiLayout::MAX_SIZE);
}

bool ReadBool(const CXmlDocument& xml, CXmlNode node, const char* name) {
    // The fallback is true, matching the defaults of the item's own fields, while the numbers fall
    // back to 0.
    return CStringUtil::ToBOOL(xml.GetAttribute(node, name), true);
}

CUiItemLayout ReadItem(const CXmlDocument& xml, CXmlNode node) {
    CUiItemLayout item;
    item.m_strName = xml.GetAttribute(node, "name");
    item.m_nX = ReadPosition(xml, node, "x");
    item.m_nY = ReadPosition(xml, node, "y");
    item.m_nWidth = ReadSize(xml, node, "width");
    item.m_nHeight = ReadSize(xml, node, "height");
    item.m_bAutoWrapped = ReadBool(xml, node, "auto-wrapped");
    item.m_bVisible = ReadBool(xml, node, "visible");
    item.m_nAlign = CUiItemLayout::ParseAlign(xml.GetAttribute(node, "align"));
    item.ParseGrowth(xml.GetAttribute(node, "grow"), xml.GetAttribute(node, "anchor"));
    return item;
}

} // namespace

CUiLayout* CUiLayout::GetInstance() {
    if (!g_pInstance) {
        const std::string configFolder = CAppUtil::GetAppPath() + "/config";
        g_pInstance = std::make_unique<CUiLayout>(configFolder + "/ui.xml",
                                                  configFolder + "/before-handle.ini");
    }
    return g_pInstance.get();
}

void CUiLayout::ReleaseInstance() {
    // The next GetInstance builds a new object and reads both files again; pointers taken from the
    // old one must not be used after this.
    g_pInstance.reset();
}

CUiLayout::CUiLayout(const std::string& layoutPath, const std::string& capturePath)
    : m_strLayoutPath(layoutPath), m_strCapturePath(capturePath) {
    // The two loads do not depend on each other: capture mode can be on although the layout could
    // not be read.
    LoadLayout();
    LoadCaptureSettings();
}

void CUiLayout::LoadLayout() {
    CXmlDocument xml;
    if (!xml.LoadFile(m_strLayoutPath)) {
        return;
    }
    // An empty handle asks for the document element. Its name is compared exactly, unlike the
    // "dialog" and "item" names, which match in any letter case.
    const CXmlNode root = xml.GetFirstChild(CXmlNode());
    if (xml.GetNodeName(root) != "config") {
        return;
    }
    xml.ForEachChildNamed(root, "dialog", CXmlDocument::NameMatch::IgnoreCase,
                          [&](CXmlNode child) { ReadDialog(xml, child); });
}

void CUiLayout::ReadDialog(const CXmlDocument& xml, CXmlNode node) {
    CUiDialogLayout dialog;
    dialog.m_strName = xml.GetAttribute(node, "name");
    dialog.m_nWidth = ReadSize(xml, node, "width");
    dialog.m_nHeight = ReadSize(xml, node, "height");
    // Only direct children are looked at; an item nested deeper is not picked up.
    xml.ForEachChildNamed(node, "item", CXmlDocument::NameMatch::IgnoreCase,
                          [&](CXmlNode child) { dialog.AddItem(ReadItem(xml, child)); });
    std::string name = dialog.m_strName;
    // emplace keeps an entry that is already there, so of two dialogs with the same name the first
    // stays and the second is dropped with its items; they are not merged.
    m_dialogs.emplace(std::move(name), std::move(dialog));
}

void CUiLayout::LoadCaptureSettings() {
    // Leaving here keeps capture mode off and the screen file name empty.
    if (!CFileUtil::GetIsFileExist(m_strCapturePath)) {
        return;
    }
    CProConfigUtil settings;
    settings.SetConfigFile(m_strCapturePath);
    m_strScreenFile = settings.GetPropertyValue("before-handle", "screen-file");
    m_bCaptureMode = true;
}

const CUiDialogLayout* CUiLayout::FindDialog(const std::string& dialogName) const {
    const auto it = m_dialogs.find(dialogName);
    return it != m_dialogs.end() ? &it->second : nullptr;
}

int CUiLayout::GetDialogWidth(const std::string& dialogName) const {
    const CUiDialogLayout* pDialog = FindDialog(dialogName);
    return pDialog != nullptr ? pDialog->m_nWidth : 0;
}

int CUiLayout::GetDialogHeight(const std::string& dialogName) const {
    const CUiDialogLayout* pDialog = FindDialog(dialogName);
    return pDialog != nullptr ? pDialog->m_nHeight : 0;
}

const CUiItemLayout* CUiLayout::FindItem(const std::string& dialogName, int nControlId) const {
    const CUiDialogLayout* pDialog = FindDialog(dialogName);
    // Items are keyed by text, so the id is written out first: 1000 finds "1000" but not "01000".
    return pDialog != nullptr ? pDialog->FindItem(std::to_string(nControlId)) : nullptr;
}
