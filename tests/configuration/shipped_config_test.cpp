// Checks on the configuration the build lays out in build/app/config: the encoded catalogue,
// the language packs and the window layout that ship with the program.
#include "configuration/product_config.h"
#include "configuration/ui_layout.h"
#include "configuration/xml_document.h"
#include "platform/encode_proxy.h"
#include "platform/file_util.h"
#include "platform/language_pack.h"
#include "platform/string_util.h"

#include <SimpleIni.h>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The build passes its output folder in as a macro, so these tests read the files as laid out for
// the program and not a fixture's copies.
const std::string kConfigDir = std::string(BRIMVALE_BUILD_APP_DIR) + "/config";

// Returns the "text" section of one pack as id to text. It has a result, so it can only use
// EXPECT: a pack that cannot be read gives a recorded failure and an empty map, and the caller's
// own checks then fail too.
std::map<int, std::string> ReadLanguagePack(const std::string& language) {
    std::string content;
    EXPECT_TRUE(CFileUtil::ReadWholeFile(kConfigDir + "/lang/" + language + ".ini", content));
    CSimpleIniA ini(true);
    // SimpleIni reports errors as negative numbers and success as zero or more, hence the
    // comparison with 0.
    EXPECT_GE(ini.LoadData(content), 0) << language;
    std::map<int, std::string> texts;
    CSimpleIniA::TNamesDepend keys;
    ini.GetAllKeys("text", keys);
    for (const auto& key : keys) {
        // std::stoi throws for a key that does not begin with a number, which ends the test as
        // failed. The texts are copied into the map because the key entries and values point into
        // ini, which is gone after the return.
        texts[std::stoi(key.pItem)] = ini.GetValue("text", key.pItem, "");
    }
    return texts;
}

// The conversions of a printf-style text in order, "%%" left out: "Done %d%% in %s" -> "ds".
std::string Conversions(const std::string& text) {
    std::string kinds;
    // Stops one short of the end so that text[i + 1] exists; a single "%" as the last character is
    // therefore ignored.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '%') {
            if (text[i + 1] != '%') {
                // Takes just the one character after the "%", so flags and widths are not
                // understood: "%5d" gives "5" and "%1$s" gives "1". A text using them would not
                // match a plain "d" or "s".
                kinds += text[i + 1];
            }
            // Steps over the second character as well. Without this the second "%" of "%%s" would
            // be read as the start of "%s", and the literal percent sign would count as a
            // conversion.
            ++i;
        }
    }
    return kinds;
}

// Reads the same decoded text twice, once through CProductConfig and once as a bare XML tree, so
// that what the configuration made of the catalogue can be compared with what is written in it.
// Each profile is then checked for the values a conversion and the window need.
TEST(ShippedCatalogueTest, DecodesWithUniqueTitlesAndUsableProfiles) {
    std::string xml;
    ASSERT_EQ(CEncodeProxy().Decode(kConfigDir + "/pfile.cf", xml), 0);
    CProductConfig config;
    ASSERT_EQ(config.LoadXmlText(xml), 0);

    CXmlDocument document;
    ASSERT_TRUE(document.LoadXmlText(xml));
    // A none node gives the document element, whatever its name; the catalogue's items sit in its
    // "pfile" child.
    const CXmlNode pfile = document.FindChild(document.GetFirstChild(CXmlNode()), "pfile",
                                              CXmlDocument::NameMatch::Exact);
    // A multiset keeps repeated titles: two items of the same title count as 2 here, while a list
    // that holds each title once has 1, and the sizes differ.
    std::multiset<std::string> written;
    document.ForEachChildNamed(pfile, "item", CXmlDocument::NameMatch::Exact, [&](CXmlNode n) {
        written.insert(document.GetAttribute(n, "title"));
    });
    std::vector<std::string> titles;
    config.GetProfileTitles(titles);
    EXPECT_EQ(titles.size(), written.size()) << "a title is written twice";
    EXPECT_EQ(config.GetDuplicateTitles(), std::vector<std::string>{});
    EXPECT_GE(titles.size(), 30U);
    EXPECT_NE(config.GetProfile("MP4 H.264"), nullptr) << "the default profile";

    const std::set<std::string> types = {"video", "videoonly", "audio", "picture"};
    for (const auto& title : titles) {
        const CProfileItem* profile = config.GetProfile(title);
        const std::string extension = config.GetProfileParameter("extension", title);
        EXPECT_FALSE(extension.empty()) << title;
        // The value must be the bare ending: "mp4" passes, while ".mp4", "a/b" or "mp4 mov" fails.
        EXPECT_EQ(extension.find_first_of("./ "), std::string::npos) << title;
        EXPECT_FALSE(config.GetProfileParameter("format", title).empty()) << title;
        EXPECT_TRUE(types.count(profile->m_type)) << title;
        EXPECT_TRUE(profile->m_show) << title;
        // Its tooltip in the window, in either language.
        EXPECT_FALSE(profile->m_description.empty()) << title;
        EXPECT_FALSE(profile->GetDescription("de").empty()) << title;
        // Equal texts would mean that the German one is missing and the default came back, or that
        // it was never translated.
        EXPECT_NE(profile->GetDescription("de"), profile->m_description) << title;
    }
}

TEST(ShippedCatalogueTest, ProductValuesAreComplete) {
    CProductConfig config;
    // Unlike the test above, this goes through the configuration's own decoding of the file.
    ASSERT_EQ(config.LoadEncodedFile(kConfigDir + "/pfile.cf"), 0);
    EXPECT_EQ(config.GetRenamePostfix(), "_converted");
    // Both spellings of some endings are asked for, since a file name may carry either.
    for (const std::string ext : {"mp4", "MP4", "mov", "MOV", "mkv", "avi", "mp3", "WAV"}) {
        EXPECT_TRUE(config.IsExtensionPermitted(ext)) << ext;
    }
    EXPECT_FALSE(config.IsExtensionPermitted("exe"));

    // "label|patterns|" pairs, the last one ending with "|".
    const std::string filter = config.GetExtensionFilter();
    std::vector<std::string> pieces;
    CStringUtil::Split(filter, "|", pieces, 0, "");
    ASSERT_FALSE(pieces.empty());
    EXPECT_EQ(pieces.back(), "");
    // Splitting "a|b|c|d|" gives five pieces, the last one empty. Without it the rest must pair
    // up: (5 - 1) % 2 is 0, whereas a label without patterns leaves an odd number.
    EXPECT_EQ((pieces.size() - 1) % 2, 0U) << filter;
    EXPECT_NE(filter.find("*.MP4"), std::string::npos);

    EXPECT_EQ(config.GetConfigValue("CFG_DEFAULT_INPUT_PATH"), "%my documents%");
    EXPECT_EQ(config.GetConfigValue("CFG_DEFAULT_OUTPUT_PATH"), "%my documents%");
    EXPECT_FALSE(config.GetSearchEditExample().empty());
    for (const std::string key : {"CFG_SEARCH_TEMPLET", "CFG_OPEN_FAIL_SEARCH_TEMPLET",
                                  "CFG_CONVERT_FAIL_SEARCH_TEMPLET"}) {
        const std::string value = config.GetConfigValue(key);
        EXPECT_TRUE(CStringUtil::IsStartWith(value, "https://", true)) << key;
        // Just one "%s" may stand in the address, for the search text. A percent escape would show
        // up here too: "%20%s" gives "2s".
        EXPECT_EQ(Conversions(value), "s") << key;
    }
    // Brimvale has no web page of its own.
    EXPECT_EQ(config.GetHomeUrl(), "");
    EXPECT_EQ(config.GetUpdateUrl(), "");

    for (int index = 1; index <= 5; ++index) {
        const CTopButton* button = config.GetTopButton(index);
        ASSERT_NE(button, nullptr) << index;
        // Buttons 1 to 5 are named by the texts 10040 to 10044, so their order in the catalogue is
        // tied to the order of those ids in the language packs.
        EXPECT_EQ(button->m_nameId, 10039 + index);
        EXPECT_TRUE(CStringUtil::IsStartWith(button->m_url, "https://", true)) << index;
    }
    // The texts a user reads are the language packs' ids: the filter names, the search example
    // and the link texts.
    const auto german = ReadLanguagePack("de");
    // The configuration holds the id of a text where the text itself would be expected, so the
    // string is turned into a number and looked up in the pack.
    const auto isGermanText = [&german](const std::string& text) {
        return german.count(CStringUtil::ToInt(text, 0)) != 0;
    };
    // Labels are at the even positions and patterns at the odd ones. The bound i + 1 < size leaves
    // out the closing empty piece: with five pieces only 0 and 2 are looked up.
    for (size_t i = 0; i + 1 < pieces.size(); i += 2) {
        EXPECT_TRUE(isGermanText(pieces[i])) << pieces[i];
    }
    EXPECT_TRUE(isGermanText(config.GetSearchEditExample()));
    ASSERT_GE(config.GetAccessories().size(), 5U);
    for (const auto& link : config.GetAccessories()) {
        EXPECT_TRUE(isGermanText(link.m_archor)) << link.m_archor;
        EXPECT_TRUE(CStringUtil::IsStartWith(link.m_url, "https://", true)) << link.m_url;
    }
}

// First the two packs must have the same ids, so neither has a text the other lacks. Then each id
// in the list below must have a text that is not empty and takes exactly the arguments the program
// passes for it.
TEST(ShippedLanguagePackTest, BothPacksHaveEveryTextTheWindowUses) {
    const auto english = ReadLanguagePack("en");
    const auto german = ReadLanguagePack("de");
    std::set<int> englishIds, germanIds;
    for (const auto& [id, text] : english) {
        englishIds.insert(id);
    }
    for (const auto& [id, text] : german) {
        germanIds.insert(id);
    }
    EXPECT_EQ(englishIds, germanIds);

    // This list and the formats below are kept by hand: a text newly used by the window has to be
    // added here, and one with conversions in both places.
    std::vector<int> used = {10000, 10001, 10002, 10003, 10004, 10005,
                             10007, 10008, 10011, 10012, 10014, 10022};
    for (int id = 10024; id <= 10046; ++id) {
        // 10026 is not required. Should one pack have it, the comparison of the id sets still
        // demands it of the other.
        if (id != 10026) {
            used.push_back(id);
        }
    }
    for (int id = 10050; id <= 10057; ++id) {
        used.push_back(id);
    }
    for (int id = 10060; id <= 10076; ++id) {
        used.push_back(id);
    }
    for (int id = 10080; id <= 10108; ++id) {
        used.push_back(id);
    }
    for (int id = 10120; id <= 10129; ++id) {
        used.push_back(id);
    }
    for (int id = 10110; id <= 10116; ++id) {
        used.push_back(id);
    }
    for (int id = 10130; id <= 10142; ++id) {
        used.push_back(id);
    }
    for (int id = 10160; id <= 10166; ++id) {
        used.push_back(id);
    }
    for (int id = 10230; id <= 10233; ++id) {
        used.push_back(id);
    }
    // The About box, the file dialogs' filters, the catalogue's texts and the track kinds.
    for (int id = 10180; id <= 10198; ++id) {
        used.push_back(id);
    }
    // Kinds of the arguments in the order they are passed; an id that is not listed must have no
    // conversion. For 10037 the order is a number, then a string: a translation that turns the
    // sentence round to "%s ... %d" gives "sd" and fails, because printf-style arguments are
    // matched by position.
    const std::map<int, std::string> formats = {
        {10025, "d"},  {10034, "s"},  {10037, "ds"}, {10045, "ss"},  {10046, "ss"},   {10054, "s"},
        {10056, "s"},  {10057, "s"},  {10060, "ds"}, {10064, "ssd"}, {10065, "ssds"}, {10066, "ds"},
        {10073, "s"},  {10080, "s"},  {10081, "s"},  {10082, "ss"},  {10083, "s"},    {10084, "s"},
        {10086, "s"},  {10087, "s"},  {10088, "s"},  {10089, "ss"},  {10090, "sss"},  {10091, "s"},
        {10092, "ss"}, {10093, "ss"}, {10094, "s"},  {10095, "s"},   {10096, "s"},    {10097, "s"},
        {10098, "ss"}, {10099, "ss"}, {10100, "s"},  {10101, "s"},   {10102, "s"},    {10103, "s"},
        {10104, "s"},  {10105, "s"},  {10106, "s"},  {10107, "s"},   {10108, "ss"},   {10122, "ss"},
        {10126, "s"},  {10127, "ss"}, {10128, "ss"}, {10129, "sss"}, {10113, "ss"},   {10114, "ss"},
        {10115, "s"},  {10116, "s"},  {10134, "s"},  {10135, "s"},   {10136, "s"},    {10137, "s"},
        {10138, "s"},  {10139, "s"},  {10160, "s"},  {10161, "ss"},  {10164, "s"},    {10165, "s"},
        {10166, "ds"}, {10231, "ss"}, {10232, "s"},  {10182, "s"}};
    for (const auto* pack : {&english, &german}) {
        for (const int id : used) {
            // Ends the test at the first missing id, since at() in the next lines would throw for
            // it.
            ASSERT_TRUE(pack->count(id)) << id;
            EXPECT_FALSE(pack->at(id).empty()) << id;
            const auto format = formats.find(id);
            EXPECT_EQ(Conversions(pack->at(id)), format != formats.end() ? format->second : "")
                << id << ": " << pack->at(id);
        }
    }
}

// The program carries the English texts for a missing pack; they must not drift from en.ini.
TEST(ShippedLanguagePackTest, TheEnglishPackEqualsTheBuiltInTexts) {
    // Checked in both directions: the first loop finds texts that differ or are not built in, the
    // second finds ids that only the program has.
    const auto english = ReadLanguagePack("en");
    const auto& builtIn = CLanguagePack::GetBuiltInTexts();
    for (const auto& [id, text] : english) {
        const auto found = builtIn.find(id);
        // Has to be an ASSERT: found is dereferenced next, which end() does not allow.
        ASSERT_NE(found, builtIn.end()) << id << " is not built in";
        EXPECT_EQ(found->second, text) << id;
    }
    for (const auto& [id, text] : builtIn) {
        EXPECT_TRUE(english.count(id)) << id << " is built in but not in en.ini";
    }
}

struct Rect {
    int id, x, y, width, height;
};

TEST(ShippedLayoutTest, EveryControlIsShownInsideTheWindowWithoutOverlap) {
    // Built directly from the two paths, not through the shared instance, so nothing that another
    // test has loaded plays a part.
    const CUiLayout layout(kConfigDir + "/ui.xml", kConfigDir + "/no-capture.ini");
    const int width = layout.GetDialogWidth("main");
    // Items are placed below the title bar, so the height they may use is 30 less than the
    // dialog's: a dialog of 480 leaves 450.
    const int clientHeight = layout.GetDialogHeight("main") - 30; // the title bar
    EXPECT_GE(width, 600);
    EXPECT_GE(clientHeight, 400);

    // Controls the layout has to place and show. A control added to the window is covered by the
    // checks below only once its id is listed here.
    const int ids[] = {1009, 1000, 1001, 1010, 1002, 1003, 1011, 1004, 1034, 1035, 1036, 1037,
                       1038, 1045, 1046, 1047, 1048, 1006, 1007, 1017, 1018, 1019, 1020, 1027,
                       1025, 1028, 1029, 1030, 1032, 1033, 1049, 1050, 1051, 1052, 1053, 1054};
    std::vector<Rect> shown;
    for (const int id : ids) {
        const CUiItemLayout* item = layout.FindItem("main", id);
        // FindItem gives nullptr for an id the layout lacks; the test stops here, before the item
        // is used.
        ASSERT_NE(item, nullptr) << id;
        EXPECT_TRUE(item->m_bVisible) << id;
        EXPECT_GT(item->m_nWidth, 0) << id;
        EXPECT_GT(item->m_nHeight, 0) << id;
        EXPECT_GE(item->m_nX, 0) << id;
        EXPECT_GE(item->m_nY, 0) << id;
        EXPECT_LE(item->m_nX + item->m_nWidth, width) << id;
        EXPECT_LE(item->m_nY + item->m_nHeight, clientHeight) << id;
        shown.push_back({id, item->m_nX, item->m_nY, item->m_nWidth, item->m_nHeight});
    }
    // The window gives the fourth top button no caption, so the layout leaves it out.
    EXPECT_EQ(layout.FindItem("main", 1026), nullptr);

    // At the starting size and in a larger window, whose extra room the growing items take.
    for (const auto& [nWider, nHigher] : {std::pair{0, 0}, {400, 300}, {1, 0}, {0, 1}}) {
        for (size_t i = 0; i < shown.size(); ++i) {
            for (size_t j = i + 1; j < shown.size(); ++j) {
                const CUiRect a = layout.FindItem("main", shown[i].id)->PlaceIn(nWider, nHigher);
                const CUiRect b = layout.FindItem("main", shown[j].id)->PlaceIn(nWider, nHigher);
                // Two rectangles are apart if, on either axis, one ends where the other begins or
                // before. Touching edges are allowed: an item at 10 with width 100 ends at 110,
                // and a neighbour may start at 110.
                const bool apart = a.m_nX + a.m_nWidth <= b.m_nX || b.m_nX + b.m_nWidth <= a.m_nX ||
                                   a.m_nY + a.m_nHeight <= b.m_nY || b.m_nY + b.m_nHeight <= a.m_nY;
                EXPECT_TRUE(apart) << shown[i].id << " overlaps " << shown[j].id << " " << nWider
                                   << " and " << nHigher << " pixels larger";
                // The limits grow with the window, so an item may take up the extra room but not
                // more than that.
                EXPECT_LE(a.m_nX + a.m_nWidth, width + nWider) << shown[i].id;
                EXPECT_LE(a.m_nY + a.m_nHeight, clientHeight + nHigher) << shown[i].id;
            }
        }
    }
    // Sizes that the default font needs: labels 24, edits 26, buttons 30 pixels high.
    for (const int label : {1009, 1010, 1011, 1017, 1028, 1045, 1047}) {
        EXPECT_GE(layout.FindItem("main", label)->m_nHeight, 24) << label;
    }
    for (const int button : {1001, 1003, 1007, 1018, 1019, 1020, 1027, 1030}) {
        EXPECT_GE(layout.FindItem("main", button)->m_nHeight, 30) << button;
    }
}

} // namespace
