#include "app_folder_fixture.h"
#include "configuration/product_config.h"
#include "platform/app_util.h"

#include "support/test_support.h"
#include "support/unreadable_file.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Titles(const CProductConfig& config) {
    std::vector<std::string> titles;
    EXPECT_EQ(config.GetProfileTitles(titles), 0);
    return titles;
}

std::vector<std::string> Anchors(const CProductConfig& config) {
    std::vector<std::string> anchors;
    for (const auto& item : config.GetAccessories()) {
        anchors.push_back(std::to_string(item.m_index) + ":" + item.m_archor);
    }
    return anchors;
}

using Strings = std::vector<std::string>;

struct CatalogueCase {
    const char* name;
    const char* xml;
    std::function<void(const CProductConfig&)> check;
};

class CatalogueTest : public ::testing::TestWithParam<CatalogueCase> {};

TEST_P(CatalogueTest, ReadsTheFileAsTheProgramDoes) {
    CProductConfig config;
    config.LoadXmlText(GetParam().xml);
    GetParam().check(config);
}

const CatalogueCase kCatalogueCases[] = {
    {"FirstOfTwoEqualTitlesStays",
     R"(<config><pfile>
          <item title="A"><parameter name="extension" value="mp4"/></item>
          <item title="A"><parameter name="extension" value="avi"/></item>
        </pfile></config>)",
     [](const CProductConfig& c) {
         EXPECT_EQ(Titles(c), Strings{"A"});
         EXPECT_EQ(c.GetProfileParameter("extension", "A"), "mp4");
     }},
    {"TitlesAreCaseSensitiveAndSortedSo",
     R"(<config><pfile><item title="mp4"/><item title="MP4"/><item title="Avi"/></pfile></config>)",
     [](const CProductConfig& c) {
         EXPECT_EQ(Titles(c), (Strings{"Avi", "MP4", "mp4"}));
         EXPECT_EQ(c.GetProfile("Mp4"), nullptr);
     }},
    {"SectionNamesIgnoreCaseItemNamesDoNot",
     R"(<config><PFILE><Item title="skipped"/><item title="kept"/></PFILE></config>)",
     [](const CProductConfig& c) { EXPECT_EQ(Titles(c), Strings{"kept"}); }},
    {"OnlyTheFirstSectionOfAKindCounts",
     R"(<config><pfile><item title="one"/></pfile><pfile><item title="two"/></pfile></config>)",
     [](const CProductConfig& c) { EXPECT_EQ(Titles(c), Strings{"one"}); }},
    {"ProductParametersIgnoreCaseProfileParametersDoNot",
     R"(<config>
          <product><Parameter name="CFG_RENAME_POSTFIX" value="_p"/></product>
          <pfile><item title="t"><Parameter name="extension" value="mp4"/>
            <parameter name="format" value="mp4"/></item></pfile>
        </config>)",
     [](const CProductConfig& c) {
         EXPECT_EQ(c.GetRenamePostfix(), "_p");
         EXPECT_EQ(c.GetProfileParameter("extension", "t"), "");
         EXPECT_EQ(c.GetProfileParameter("FORMAT", "t"), "mp4");
         EXPECT_EQ(c.GetProfileParameter("format", "absent"), "");
     }},
    {"NamedValuesIgnoreCaseAndTheFirstWins",
     R"(<config><product>
          <parameter name="cfg_home_url" value="https://first.example/"/>
          <parameter name="CFG_HOME_URL" value="https://second.example/"/>
          <parameter name="CFG_HOME_ARCHOR" value=" Home "/>
        </product></config>)",
     [](const CProductConfig& c) {
         EXPECT_EQ(c.GetHomeUrl(), "https://first.example/");
         EXPECT_EQ(c.GetHomeArchor(), " Home ");
         EXPECT_EQ(c.GetUpdateUrl(), "");
         EXPECT_EQ(c.GetConfigValue("no such key"), "");
     }},
    {"MissingTypeAndShowGiveAShownVideoProfile",
     R"(<config><pfile>
          <item title="plain"/>
          <item title="sound" type="Audio" show="false" index="7" name="n"
                description="d" metadata="m"/>
          <item title="odd" type="slideshow" show="maybe"/>
        </pfile></config>)",
     [](const CProductConfig& c) {
         const CProfileItem* plain = c.GetProfile("plain");
         ASSERT_NE(plain, nullptr);
         EXPECT_EQ(plain->m_type, "video");
         EXPECT_EQ(plain->m_typeCode, PROFILE_TYPE_VIDEO);
         EXPECT_TRUE(plain->m_show);
         const CProfileItem* sound = c.GetProfile("sound");
         ASSERT_NE(sound, nullptr);
         EXPECT_EQ(sound->m_type, "audio");
         EXPECT_EQ(sound->m_typeCode, PROFILE_TYPE_AUDIO);
         EXPECT_FALSE(sound->m_show);
         EXPECT_EQ(sound->m_index, 7);
         EXPECT_EQ(sound->m_name + sound->m_description + sound->m_metadata, "ndm");
         EXPECT_EQ(c.GetProfile("odd")->m_type, "video");
         EXPECT_TRUE(c.GetProfile("odd")->m_show);
     }},
    {"DescriptionsInOtherLanguagesStandBesideTheEnglishOne",
     R"(<config><pfile>
          <item title="both" description="Small file" description-de="Kleine Datei"/>
          <item title="english" description="Only English"/>
          <item title="odd" description-="no language" description-fr="Petit"/>
        </pfile></config>)",
     [](const CProductConfig& c) {
         const CProfileItem* both = c.GetProfile("both");
         EXPECT_EQ(both->GetDescription("de"), "Kleine Datei");
         EXPECT_EQ(both->GetDescription("en"), "Small file");
         EXPECT_EQ(both->GetDescription("fr"), "Small file");
         EXPECT_EQ(c.GetProfile("english")->GetDescription("de"), "Only English");
         const CProfileItem* odd = c.GetProfile("odd");
         EXPECT_EQ(odd->GetDescription("fr"), "Petit");
         EXPECT_EQ(odd->GetDescription(""), "");
     }},
    {"AccessoriesAreNumberedByPositionPastForeignNodes",
     R"(<config><accessories>
          <item archor="one" url="https://a/"/>
          <link archor="foreign"/><!-- comment --><Item archor="capital"/>
          <item archor="two"/>
          <item archor="three" url="https://c/"/>
        </accessories></config>)",
     [](const CProductConfig& c) {
         EXPECT_EQ(Anchors(c), (Strings{"1:one", "2:two", "3:three"}));
         EXPECT_EQ(c.GetAccessories()[2].m_url, "https://c/");
     }},
    {"TopButtonsAreFoundByTheirIndex",
     R"(<config><top-button>
          <item index="2" name="10041" url="https://two/"/>
          <item index="2" name="10099" url="https://again/"/>
          <item index="5" name="caption" url=""/>
        </top-button></config>)",
     [](const CProductConfig& c) {
         ASSERT_NE(c.GetTopButton(2), nullptr);
         EXPECT_EQ(c.GetTopButton(2)->m_nameId, 10041);
         EXPECT_EQ(c.GetTopButton(2)->m_url, "https://two/");
         ASSERT_NE(c.GetTopButton(5), nullptr);
         EXPECT_EQ(c.GetTopButton(5)->m_nameId, 0);
         EXPECT_EQ(c.GetTopButton(1), nullptr);
     }},
    {"SectionOrderDoesNotMatter",
     R"(<config><accessories><item archor="a"/></accessories><pfile><item title="t"/></pfile>
          <product><parameter name="CFG_RENAME_POSTFIX" value="_x"/></product></config>)",
     [](const CProductConfig& c) {
         EXPECT_EQ(Titles(c), Strings{"t"});
         EXPECT_EQ(c.GetRenamePostfix(), "_x");
         EXPECT_EQ(c.GetAccessories().size(), 1U);
     }},
    {"ARootOtherThanLowerCaseConfigGivesAnEmptyConfiguration",
     R"(<Config><product><parameter name="CFG_RENAME_POSTFIX" value="_p"/></product>
          <pfile><item title="t"/></pfile><top-button><item index="1"/></top-button>
          <accessories><item archor="a"/></accessories></Config>)",
     [](const CProductConfig& c) {
         EXPECT_TRUE(Titles(c).empty());
         EXPECT_EQ(c.GetRenamePostfix(), "");
         EXPECT_EQ(c.GetTopButton(1), nullptr);
         EXPECT_TRUE(c.GetAccessories().empty());
     }},
};

INSTANTIATE_TEST_SUITE_P(Files, CatalogueTest, ::testing::ValuesIn(kCatalogueCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct PermitCase {
    const char* list;
    const char* extension;
    bool expected;
};

// Whole entries in any letter case.
TEST(ProductConfigTest, PermittedExtensionsMatchTheListInAnyCase) {
    const PermitCase cases[] = {
        {"ALL", "xyz", true},       {"all", "", true},        {"mp4,MOV", "mp4", true},
        {"mp4,MOV", "MOV", true},   {"mp4,MOV", "MP4", true}, {"mp4,MOV", "mov", true},
        {"mp4,MOV", "Mp4", true},   {"mp4,MOV", "mp", false}, {"mp4,MOV", "mp4,MOV", false},
        {"mp4, avi", "avi", false}, {"", "mp4", false},       {"allx", "allx", true},
        {"allx", "all", false},
    };
    for (const auto& c : cases) {
        CProductConfig config;
        config.LoadXmlText(
            std::string(R"(<config><product><parameter name="CFG_PERMIT_EXTENSION_LIST" value=")") +
            c.list + R"("/></product></config>)");
        EXPECT_EQ(config.IsExtensionPermitted(c.extension), c.expected)
            << "list \"" << c.list << "\", extension \"" << c.extension << "\"";
    }
    CProductConfig empty;
    EXPECT_FALSE(empty.IsExtensionPermitted("mp4"));
}

TEST(ProductConfigTest, SearchAddressesUseTheirOwnTemplates) {
    CProductConfig config;
    config.LoadXmlText(R"(<config><product>
        <parameter name="CFG_OPEN_FAIL_SEARCH_TEMPLET" value="https://o/?q=%s+format"/>
        <parameter name="CFG_CONVERT_FAIL_SEARCH_TEMPLET" value="https://c/?q=convert+%s"/>
        <parameter name="CFG_SEARCH_TEMPLET" value="https://s/?q=%s&amp;n=%d"/>
      </product></config>)");
    EXPECT_EQ(config.GetOpenFailSearchUrl("m p4"), "https://o/?q=m%20p4+format");
    EXPECT_EQ(config.GetConvertFailSearchUrl("ts"), "https://c/?q=convert+ts");
    EXPECT_EQ(config.GetSearchUrl("a&b #1"), "https://s/?q=a%26b%20%231&n=%d");
}

TEST(ProductConfigTest, ProfileParamsAreFilledOnlyForAKnownTitle) {
    CProductConfig config;
    config.LoadXmlText(R"(<config><pfile><item title="Sound" type="audio">
        <parameter name="extension" value="mp3"/><parameter name="audiobitrate" value="192k"/>
      </item></pfile></config>)");
    CProfileParams params;
    EXPECT_EQ(config.GetProfileParams("Sound", params), 0);
    EXPECT_EQ(params.m_extension, "mp3");
    EXPECT_EQ(params.m_audioBitrate, "192k");
    EXPECT_EQ(params.m_typeCode, PROFILE_TYPE_AUDIO);

    CProfileParams untouched;
    untouched.m_extension = "keep";
    EXPECT_EQ(config.GetProfileParams("sound", untouched), 0);
    EXPECT_EQ(untouched.m_extension, "keep");
    EXPECT_EQ(untouched.m_typeCode, PROFILE_TYPE_NONE);
}

TEST(ProductConfigTest, LoadResultsTellWhyNothingWasRead) {
    CProductConfig config;
    EXPECT_EQ(config.LoadXmlText("<config/>"), 0);
    EXPECT_EQ(config.LoadXmlText("<config>"), -2);
    EXPECT_EQ(config.GetLoadFailureReason(), "the text is not well-formed XML");
    EXPECT_EQ(config.LoadXmlText("<Config/>"), -4);
    EXPECT_EQ(config.GetLoadResult(), -4);
    EXPECT_EQ(config.LoadEncodedFile("/nonexistent/pfile.cf"), -2);
    EXPECT_EQ(config.GetLoadFailureReason(), "the file is missing");
    EXPECT_EQ(config.LoadXmlText("<config/>"), 0);
    EXPECT_EQ(config.GetLoadResult(), 0) << "a load replaces the last one's failure";
    EXPECT_EQ(config.GetLoadFailureReason(), "");
}

// The catalogue's place holding something that is no regular file of a bounded size: the
// clear failure of a broken catalogue, without blocking or growing without end.
TEST(ProductConfigTest, ACatalogueThatIsNoRegularFileIsABrokenOne) {
    testsupport::TempDir dir;
    const char* reasons[] = {
        "it is not a regular file", "it is not a regular file", "it is not a regular file",
        "the file or the XML it holds is larger than a product configuration may be"};
    for (size_t i = 0; i < std::size(testsupport::kUnreadableCases); ++i) {
        const auto& c = testsupport::kUnreadableCases[i];
        ASSERT_TRUE(testsupport::MakeUnreadable(dir.File("pfile.cf"), c.kind)) << c.name;
        CProductConfig config;
        EXPECT_EQ(config.LoadEncodedFile(dir.File("pfile.cf")), -2) << c.name;
        EXPECT_EQ(config.GetLoadFailureReason(), reasons[i]) << c.name;
    }
}

class ProductConfigFileTest : public AppFolderTest {};

TEST_F(ProductConfigFileTest, TheInstanceReadsTheEncodedFileOfTheAppFolderOnce) {
    WriteProductConfig(R"(<config><pfile><item title="From file"/></pfile></config>)");
    CProductConfig* pConfig = CProductConfig::GetInstance();
    EXPECT_EQ(Titles(*pConfig), Strings{"From file"});
    WriteProductConfig(R"(<config><pfile><item title="Changed"/></pfile></config>)");
    EXPECT_EQ(CProductConfig::GetInstance(), pConfig);
    EXPECT_EQ(Titles(*CProductConfig::GetInstance()), Strings{"From file"});
}

TEST_F(ProductConfigFileTest, AnUndecodableFileGivesAnEmptyConfiguration) {
    testsupport::WriteTextFile(ConfigFile("pfile.cf"),
                               "<config><pfile><item title=\"x\"/></pfile></config>");
    EXPECT_TRUE(Titles(*CProductConfig::GetInstance()).empty());
    EXPECT_EQ(CProductConfig::GetInstance()->GetExtensionFilter(), "");
}

// A broken catalogue used to leave an empty profile list and nothing else: no result, no log.
TEST_F(ProductConfigFileTest, ABrokenOrMissingFileIsReportedWithItsReasonAndLogged) {
    const std::string good = CEncodeProxy::EncodeBytes(
        R"(<config><pfile><item title="A"><parameter name="extension" value="mp4"/></item>)"
        R"(</pfile></config>)");
    std::string wrongLength = good;
    wrongLength[8] = static_cast<char>(wrongLength[8] + 1);
    const struct {
        const char* name;
        std::optional<std::string> bytes; // none: no file
        int result;
        const char* reason;
    } cases[] = {
        {"missing", std::nullopt, -2, "the file is missing"},
        {"empty", std::string(), -2, "the file is shorter than its header"},
        {"truncated", good.substr(0, good.size() / 2), -2,
         "the compressed data is damaged or cut short"},
        {"random bytes", std::string("\x8f\x03\xd1zq\x00\x9e\x11\xfe\x42\x07\x7f", 12), -2,
         "the file is not an encoded product configuration"},
        {"wrong length", wrongLength, -2, "the data is not as long as the file's header says"},
        {"plain XML", std::string("<config/>"), -2,
         "the file is not an encoded product configuration"},
        {"not XML inside", CEncodeProxy::EncodeBytes("<config><pfile>"), -2,
         "the decoded text is not well-formed XML"},
        {"another root", CEncodeProxy::EncodeBytes("<catalogue/>"), -4,
         "its document element is not <config>"},
    };
    const std::string path = ConfigFile("pfile.cf");
    for (const auto& c : cases) {
        std::filesystem::remove(path);
        if (c.bytes) {
            testsupport::WriteTextFile(path, *c.bytes);
        }
        const std::string sentence =
            "the profile catalogue " + path + " cannot be read: " + c.reason;
        const std::string logged = "] [info] Product configuration: " + sentence + "\n";
        const int loggedBefore = CountOccurrences(ReadLog(), logged);
        CProductConfig::Release();
        const CProductConfig* pConfig = CProductConfig::GetInstance();
        EXPECT_EQ(pConfig->GetLoadResult(), c.result) << c.name;
        EXPECT_EQ(pConfig->GetLoadFailureReason(), c.reason) << c.name;
        EXPECT_EQ(pConfig->GetFilePath(), path) << c.name;
        EXPECT_EQ(pConfig->DescribeLoadFailure(), sentence) << c.name;
        EXPECT_TRUE(Titles(*pConfig).empty()) << c.name;
        EXPECT_EQ(CountOccurrences(ReadLog(), logged), loggedBefore + 1) << c.name;
    }

    testsupport::WriteTextFile(path, good);
    CProductConfig::Release();
    const CProductConfig* pConfig = CProductConfig::GetInstance();
    EXPECT_EQ(pConfig->GetLoadResult(), 0);
    EXPECT_EQ(pConfig->GetLoadFailureReason(), "");
    EXPECT_EQ(pConfig->DescribeLoadFailure(), "");
    EXPECT_EQ(Titles(*pConfig), Strings{"A"});
}

TEST_F(ProductConfigFileTest, EachDuplicateTitleIsLoggedOnce) {
    CProductConfig config;
    config.LoadXmlText(R"(<config><pfile>
        <item title="Twice"/><item title="Twice"/><item title="Thrice"/>
        <item title="Thrice"/><item title="Thrice"/><item title="Once"/>
      </pfile></config>)");
    const std::string log = ReadLog();
    EXPECT_EQ(CountOccurrences(log, "Find the duplicate item title: Twice"), 1);
    EXPECT_EQ(CountOccurrences(log, "Find the duplicate item title: Thrice"), 2);
    EXPECT_EQ(CountOccurrences(log, "Once"), 0);
    EXPECT_EQ(config.GetDuplicateTitles(), (Strings{"Twice", "Thrice"}));

    config.LoadXmlText(R"(<config><pfile><item title="Twice"/></pfile></config>)");
    EXPECT_TRUE(config.GetDuplicateTitles().empty()) << "a load replaces what was held";
}

TEST_F(ProductConfigFileTest, MyDocumentsStandsForTheDocumentsFolder) {
    CProductConfig config;
    config.LoadXmlText(R"(<config><product>
        <parameter name="CFG_DEFAULT_OUTPUT_PATH" value="%MY Documents%"/>
        <parameter name="CFG_DEFAULT_INPUT_PATH" value="/srv/videos"/>
      </product></config>)");
    EXPECT_EQ(config.GetDefaultOutputPath(), CAppUtil::GetMyDocumentFolder());
    EXPECT_EQ(config.GetDefaultOutputPath(), m_dir.File("documents"));
    EXPECT_EQ(config.GetDefaultInputPath(), "/srv/videos");
    EXPECT_EQ(CProductConfig().GetDefaultInputPath(), "");
}

} // namespace
