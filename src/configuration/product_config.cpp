/*
 * Loads the product configuration from an encoded file or from XML text and answers lookups from
 * memory. Both loads clear the old contents, parse the text and pass the document to Read, which
 * checks the root and fills the collections section by section. Fail records a result and its
 * reason, which DescribeLoadFailure later puts into a sentence. The pointers handed out by the
 * lookups point into these collections, so they last only until the next load or Release.
 */
#include "configuration/product_config.h"

#include "configuration/url_template.h"
#include "configuration/xml_document.h"
#include "platform/app_util.h"
#include "platform/encode_proxy.h"
#include "platform/file_util.h"
#include "platform/simple_logger.h"
#include "platform/string_util.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace {

std::unique_ptr<CProductConfig> g_pInstance;

using NameMatch = CXmlDocument::NameMatch;

CParamPair ReadParamPair(const CXmlDocument& xml, CXmlNode node) {
    return CParamPair(xml.GetAttribute(node, "name"), xml.GetAttribute(node, "value"));
}

// A read error is called a missing file only when neither a file nor a directory has that path; a
// directory in its place keeps the decoder's own description.
std::string DescribeDecodeFailure(const std::string& path, int result) {
    if (result == CEncodeProxy::ERR_READ && !CFileUtil::GetIsFileExist(path) &&
        !CFileUtil::GetIsDirectoryExist(path)) {
        return "the file is missing";
    }
    return CEncodeProxy::DescribeError(result);
}

} // namespace

CProductConfig* CProductConfig::GetInstance() {
    if (!g_pInstance) {
        g_pInstance = std::make_unique<CProductConfig>();
        // The instance is stored before the load and kept when the load fails, so the failure is
        // logged once and later calls return the same empty configuration without trying the file
        // again.
        if (g_pInstance->LoadEncodedFile(CAppUtil::GetAppPath() + "/config/pfile.cf") != 0) {
            CSimpleLogger::GetInstance()->Logger("Product configuration: " +
                                                     g_pInstance->DescribeLoadFailure(),
                                                 LOG_LEVEL_INFO, true, false);
        }
    }
    return g_pInstance.get();
}

// Pointers from GetInstance, and profiles or buttons reached through them, are invalid after this.
// A later GetInstance builds a new instance and reads the file again.
void CProductConfig::Release() {
    g_pInstance.reset();
}

int CProductConfig::LoadEncodedFile(const std::string& path) {
    Clear();
    // Set after Clear, which empties it, and before decoding, so that a failure message can name
    // the file.
    m_strFilePath = path;
    // Decoded here rather than by the XML reader, so that the reason of a failure is kept.
    std::string text;
    // Failed decoding and malformed XML both return -2; the recorded reason tells them apart.
    if (const int decoded = CEncodeProxy().Decode(path, text); decoded != 0) {
        return Fail(-2, DescribeDecodeFailure(path, decoded));
    }
    CXmlDocument xml;
    if (!xml.LoadXmlText(text)) {
        return Fail(-2, "the decoded text is not well-formed XML");
    }
    return Read(xml);
}

int CProductConfig::LoadXmlText(const std::string& text) {
    Clear();
    CXmlDocument xml;
    if (!xml.LoadXmlText(text)) {
        return Fail(-2, "the text is not well-formed XML");
    }
    return Read(xml);
}

// Has to run before every read: the Read methods append to the lists, and AddProfile would take
// titles left from an earlier load for duplicates and skip the new items. It also resets the
// result to 0, which Read relies on, since it records nothing on success.
void CProductConfig::Clear() {
    m_profiles.clear();
    m_settings.clear();
    m_accessories.clear();
    m_topButtons.clear();
    m_duplicateTitles.clear();
    m_nLoadResult = 0;
    m_strLoadFailure.clear();
    m_strFilePath.clear();
}

// Returns the result it stores, so that a load can record the failure and leave in one statement.
int CProductConfig::Fail(int result, const std::string& reason) {
    m_nLoadResult = result;
    m_strLoadFailure = reason;
    return result;
}

std::string CProductConfig::DescribeLoadFailure() const {
    if (m_nLoadResult == 0) {
        return "";
    }
    // The space belongs to the path, so that text loaded without a file gives "the profile
    // catalogue cannot be read: ..." with single spaces.
    const std::string file = m_strFilePath.empty() ? "" : " " + m_strFilePath;
    return "the profile catalogue" + file + " cannot be read: " + m_strLoadFailure;
}

// The root is checked before any section is read, so a result of -3 or -4 leaves the collections
// empty. The root's name must match exactly, so <Config> gives -4, while the sections below it are
// found in any letter case.
int CProductConfig::Read(CXmlDocument& xml) {
    const CXmlNode root = xml.GetFirstChild(CXmlNode());
    if (root.IsNone()) {
        return Fail(-3, "it has no document element");
    }
    if (xml.GetNodeName(root) != "config") {
        return Fail(-4, "its document element is not <config>");
    }
    ReadProduct(xml, xml.FindChild(root, "product", NameMatch::IgnoreCase));
    ReadProfiles(xml, xml.FindChild(root, "pfile", NameMatch::IgnoreCase));
    ReadTopButtons(xml, xml.FindChild(root, "top-button", NameMatch::IgnoreCase));
    ReadAccessories(xml, xml.FindChild(root, "accessories", NameMatch::IgnoreCase));
    return 0;
}

void CProductConfig::ReadProduct(const CXmlDocument& xml, CXmlNode section) {
    // Repeated names are all kept in document order; FindParamValue then returns the first, so an
    // earlier parameter wins over a later one.
    xml.ForEachChildNamed(section, "parameter", NameMatch::IgnoreCase,
                          [&](CXmlNode child) { m_settings.push_back(ReadParamPair(xml, child)); });
}

void CProductConfig::ReadProfiles(const CXmlDocument& xml, CXmlNode section) {
    xml.ForEachChildNamed(section, "item", NameMatch::Exact,
                          [&](CXmlNode child) { AddProfile(xml, child); });
}

void CProductConfig::AddProfile(const CXmlDocument& xml, CXmlNode item) {
    const std::string title = xml.GetAttribute(item, "title");
    // The first item with a title wins and later ones are dropped whole, parameters included.
    // Titles A, B, A, A give the profiles A and B, two log lines and a single A among the
    // duplicates.
    if (m_profiles.count(title) != 0) {
        CSimpleLogger::GetInstance()->Logger("Find the duplicate item title: " + title,
                                             LOG_LEVEL_INFO, false, false);
        if (std::find(m_duplicateTitles.begin(), m_duplicateTitles.end(), title) ==
            m_duplicateTitles.end()) {
            m_duplicateTitles.push_back(title);
        }
        return;
    }
    CProfileItem profile;
    profile.m_name = xml.GetAttribute(item, "name");
    profile.m_title = title;
    profile.m_index = CStringUtil::ToInt(xml.GetAttribute(item, "index"), 0);
    profile.m_metadata = xml.GetAttribute(item, "metadata");
    profile.m_description = xml.GetAttribute(item, "description");
    const std::string translated = "description-";
    for (const std::string& attribute : xml.GetAttributeNames(item)) {
        // The prefix has 12 characters, so "description-de" is stored under "de". The size test
        // leaves out a bare "description-", which would otherwise be stored under an empty
        // language.
        if (attribute.size() > translated.size() &&
            attribute.compare(0, translated.size(), translated) == 0) {
            profile.m_translatedDescriptions[attribute.substr(translated.size())] =
                xml.GetAttribute(item, attribute);
        }
    }
    // The text and the code come from one call, so they agree: "Audio" is stored as "audio" with
    // PROFILE_TYPE_AUDIO.
    std::tie(profile.m_type, profile.m_typeCode) =
        NormaliseProfileType(xml.GetAttribute(item, "type"));
    profile.m_show = CStringUtil::ToBOOL(xml.GetAttribute(item, "show"), true);
    // Letter case counts here, unlike in ReadProduct: a <Parameter> inside a profile is skipped.
    xml.ForEachChildNamed(item, "parameter", NameMatch::Exact, [&](CXmlNode child) {
        profile.m_params.push_back(ReadParamPair(xml, child));
    });
    m_profiles.emplace(title, std::move(profile));
}

// Buttons keep their document order, and a repeated index is kept too; GetTopButton goes by
// m_index, not by position, and returns the first match.
void CProductConfig::ReadTopButtons(const CXmlDocument& xml, CXmlNode section) {
    xml.ForEachChildNamed(section, "item", NameMatch::Exact, [&](CXmlNode child) {
        CTopButton button;
        button.m_index = CStringUtil::ToInt(xml.GetAttribute(child, "index"), 0);
        button.m_nameId = CStringUtil::ToInt(xml.GetAttribute(child, "name"), 0);
        button.m_url = xml.GetAttribute(child, "url");
        m_topButtons.push_back(button);
    });
}

void CProductConfig::ReadAccessories(const CXmlDocument& xml, CXmlNode section) {
    int index = 1; // the link's place among the accepted items, whatever lies between them
    xml.ForEachChildNamed(section, "item", NameMatch::Exact, [&](CXmlNode child) {
        CAccessoryItem accessory;
        accessory.m_index = index++;
        accessory.m_archor = xml.GetAttribute(child, "archor");
        accessory.m_url = xml.GetAttribute(child, "url");
        m_accessories.push_back(accessory);
    });
}

// A missing key and an empty value both give empty text, so callers of the getters below cannot
// tell them apart.
std::string CProductConfig::GetConfigValue(const std::string& key) const {
    return FindParamValue(m_settings, key);
}

std::string CProductConfig::GetRenamePostfix() const {
    return GetConfigValue("CFG_RENAME_POSTFIX");
}

std::string CProductConfig::GetExtensionFilter() const {
    return GetConfigValue("CFG_EXTENSION_FILTER");
}

std::string CProductConfig::GetHomeUrl() const {
    return GetConfigValue("CFG_HOME_URL");
}

std::string CProductConfig::GetHomeArchor() const {
    return GetConfigValue("CFG_HOME_ARCHOR");
}

std::string CProductConfig::GetSearchEditExample() const {
    return GetConfigValue("CFG_SEARCH_EDIT_EXAMPLE");
}

std::string CProductConfig::GetUpdateUrl() const {
    return GetConfigValue("CFG_UPDATE_URL");
}

bool CProductConfig::IsExtensionPermitted(const std::string& extension) const {
    const std::string list = GetConfigValue("CFG_PERMIT_EXTENSION_LIST");
    // "all" counts only as the entire value; in "mp4,all" it is just another extension to compare
    // with.
    if (CStringUtil::EqualsNoCase(list, "all")) {
        return true;
    }
    std::vector<std::string> pieces;
    CStringUtil::Split(list, ",", pieces, 0, "");
    // The catalogue lists "mp4,MP4", but a camera's "Clip.Mp4" is the same kind of file.
    return std::any_of(pieces.begin(), pieces.end(), [&extension](const std::string& piece) {
        return CStringUtil::EqualsNoCase(piece, extension);
    });
}

std::string CProductConfig::GetOpenFailSearchUrl(const std::string& extension) const {
    return FillUrlTemplate(GetConfigValue("CFG_OPEN_FAIL_SEARCH_TEMPLET"), extension);
}

std::string CProductConfig::GetConvertFailSearchUrl(const std::string& extension) const {
    return FillUrlTemplate(GetConfigValue("CFG_CONVERT_FAIL_SEARCH_TEMPLET"), extension);
}

std::string CProductConfig::GetSearchUrl(const std::string& text) const {
    return FillUrlTemplate(GetConfigValue("CFG_SEARCH_TEMPLET"), text);
}

std::string CProductConfig::GetDefaultInputPath() const {
    return ResolveFolder("CFG_DEFAULT_INPUT_PATH");
}

std::string CProductConfig::GetDefaultOutputPath() const {
    return ResolveFolder("CFG_DEFAULT_OUTPUT_PATH");
}

// The placeholder must be the whole value: "%my documents%/Video" is returned as written.
std::string CProductConfig::ResolveFolder(const std::string& key) const {
    const std::string value = GetConfigValue(key);
    if (CStringUtil::EqualsNoCase(value, "%my documents%")) {
        return CAppUtil::GetMyDocumentFolder();
    }
    return value;
}

// Does not look at m_show, so profiles with it false are listed too. Titles already in the vector
// stay, so a caller wanting a fresh list passes an empty one.
int CProductConfig::GetProfileTitles(std::vector<std::string>& titles) const {
    for (const auto& entry : m_profiles) {
        titles.push_back(entry.first);
    }
    return 0;
}

// Returns 0 for an unknown title as well. A caller can tell by passing a fresh CProfileParams,
// whose m_typeCode is then still PROFILE_TYPE_NONE.
int CProductConfig::GetProfileParams(const std::string& title, CProfileParams& params) const {
    if (const CProfileItem* pProfile = GetProfile(title)) {
        params.Fill(pProfile->m_type, pProfile->m_typeCode, pProfile->m_params);
    }
    return 0;
}

// The key comes before the title, and as both are strings the compiler accepts them swapped. An
// unknown title, a missing key and an empty value all give empty text.
std::string CProductConfig::GetProfileParameter(const std::string& key,
                                                const std::string& title) const {
    const CProfileItem* pProfile = GetProfile(title);
    return pProfile != nullptr ? FindParamValue(pProfile->m_params, key) : "";
}

// The title must match exactly, letter case included. The result points into m_profiles and must
// not be kept past the next load.
const CProfileItem* CProductConfig::GetProfile(const std::string& title) const {
    const auto it = m_profiles.find(title);
    return it != m_profiles.end() ? &it->second : nullptr;
}

const CTopButton* CProductConfig::GetTopButton(int index) const {
    for (const auto& button : m_topButtons) {
        if (button.m_index == index) {
            return &button;
        }
    }
    return nullptr;
}
