// The product configuration (<app folder>/config/pfile.cf): the profile catalogue, the named
// product values, the top buttons and the accessory links. Read once on first use; the window,
// the CLI, the conversion controller and the update check ask it. A file that cannot be read
// leaves it empty with the reason, which the instance logs and the window and the CLI report.
#pragma once

#include "configuration/accessory_item.h"
#include "configuration/param_pair.h"
#include "configuration/profile_item.h"
#include "configuration/profile_params.h"
#include "configuration/top_button.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CXmlDocument;
class CXmlNode;

class CProductConfig {
public:
    // The process-wide instance; the first call reads the file.
    static CProductConfig* GetInstance();
    static void Release();

    // An empty configuration; fill it with one of the loads (the instance uses LoadEncodedFile).
    CProductConfig() = default;
    // Each load replaces what was held. 0 when read; -2 the file did not decode or parse, -3 no
    // document element, -4 the root is not "config". A failure leaves its reason behind.
    int LoadEncodedFile(const std::string& path);
    int LoadXmlText(const std::string& xml);
    // The last load's result, and why it failed in words ("the file is missing"); empty then.
    int GetLoadResult() const { return m_nLoadResult; }
    const std::string& GetLoadFailureReason() const { return m_strLoadFailure; }
    // The file the last LoadEncodedFile read; empty after LoadXmlText.
    const std::string& GetFilePath() const { return m_strFilePath; }
    // "the profile catalogue <file> cannot be read: <reason>" for the log and the terminal;
    // empty when the last load succeeded.
    std::string DescribeLoadFailure() const;

    std::string GetConfigValue(const std::string& key) const;
    std::string GetRenamePostfix() const;
    std::string GetExtensionFilter() const;
    std::string GetHomeUrl() const;
    std::string GetHomeArchor() const;
    std::string GetSearchEditExample() const;
    std::string GetUpdateUrl() const;
    bool IsExtensionPermitted(const std::string& extension) const;
    // The search templates with their first "%s" filled by the percent-encoded argument.
    std::string GetOpenFailSearchUrl(const std::string& extension) const;
    std::string GetConvertFailSearchUrl(const std::string& extension) const;
    std::string GetSearchUrl(const std::string& text) const;
    // "%my documents%" (any letter case) stands for the user's documents folder.
    std::string GetDefaultInputPath() const;
    std::string GetDefaultOutputPath() const;

    // Appends every title in ascending, case-sensitive order; returns 0.
    int GetProfileTitles(std::vector<std::string>& titles) const;
    // Fills params from the profile with exactly that title; untouched when there is none.
    int GetProfileParams(const std::string& title, CProfileParams& params) const;
    std::string GetProfileParameter(const std::string& key, const std::string& title) const;
    const CProfileItem* GetProfile(const std::string& title) const;
    // Titles written more than once under <pfile> (only the first item of each is kept), each
    // once, in the order their first repeat was met; brimvale-pfile check reports them.
    const std::vector<std::string>& GetDuplicateTitles() const { return m_duplicateTitles; }
    // The first button with that index, or none.
    const CTopButton* GetTopButton(int index) const;
    const std::vector<CAccessoryItem>& GetAccessories() const { return m_accessories; }

private:
    void Clear();
    int Fail(int result, const std::string& reason);
    int Read(CXmlDocument& xml);
    void ReadProduct(const CXmlDocument& xml, CXmlNode section);
    void ReadProfiles(const CXmlDocument& xml, CXmlNode section);
    void AddProfile(const CXmlDocument& xml, CXmlNode item);
    void ReadTopButtons(const CXmlDocument& xml, CXmlNode section);
    void ReadAccessories(const CXmlDocument& xml, CXmlNode section);
    std::string ResolveFolder(const std::string& key) const;

    std::map<std::string, CProfileItem> m_profiles;
    CParamList m_settings;
    std::vector<CAccessoryItem> m_accessories;
    std::vector<CTopButton> m_topButtons;
    std::vector<std::string> m_duplicateTitles;
    int m_nLoadResult = 0;
    std::string m_strLoadFailure;
    std::string m_strFilePath;
};
