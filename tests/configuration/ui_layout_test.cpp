/*
 * Covers how the window layout and the capture settings are read, and how an item is placed once
 * the window has grown. The tests write ui.xml or before-handle.ini first and fetch the CUiLayout
 * instance afterwards, because it reads the files once and keeps the result until ReleaseInstance.
 * One table pairs layout texts with a function that checks the layout read from them; another
 * pairs growth words with the expected rectangle. Tests that need a second reading release the
 * instance in between.
 */
#include "app_folder_fixture.h"
#include "configuration/ui_layout.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

// The check is a function because the cases look at different things: some at the dialog's size,
// others at single attributes of an item.
struct LayoutCase {
    const char* name;
    const char* xml; // nullptr: no layout file at all
    std::function<void(const CUiLayout&)> check;
};

// The fixture already brings in the gtest base class, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class UiLayoutTest : public AppFolderTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(UiLayoutTest, ReadsTheLayoutFile) {
    if (GetParam().xml != nullptr) {
        testsupport::WriteTextFile(ConfigFile("ui.xml"), GetParam().xml);
    }
    const CUiLayout* pLayout = CUiLayout::GetInstance();
    // No case of this table writes before-handle.ini, so capture mode has to be off whatever the
    // layout says.
    EXPECT_FALSE(pLayout->IsCaptureMode());
    GetParam().check(*pLayout);
}

const LayoutCase kLayoutCases[] = {
    {"NoFileGivesAnEmptyLayout", nullptr,
     [](const CUiLayout& l) {
         EXPECT_EQ(l.GetDialogWidth("main"), 0);
         EXPECT_EQ(l.GetDialogHeight("main"), 0);
         EXPECT_EQ(l.FindItem("main", 1000), nullptr);
     }},
    {"ACapitalisedRootIsIgnored",
     R"(<Config><dialog name="main" width="640" height="480"><item name="1000"/></dialog></Config>)",
     [](const CUiLayout& l) {
         // The root must be spelled "config" exactly, and with any other root nothing below it is
         // read. The names of the dialog and item elements are more lenient, as the case after
         // next shows.
         EXPECT_EQ(l.GetDialogWidth("main"), 0);
         EXPECT_EQ(l.FindItem("main", 1000), nullptr);
     }},
    {"BrokenXmlIsIgnored", R"(<config><dialog name="main" width="640"></config>)",
     [](const CUiLayout& l) { EXPECT_EQ(l.GetDialogWidth("main"), 0); }},
    {"DialogAndItemNamesIgnoreCase",
     R"(<config>
          <Dialog name="main" width="640" height="480">
            <ITEM name="1000" x="5" y="6" width="70" height="26"/>
          </Dialog>
        </config>)",
     [](const CUiLayout& l) {
         EXPECT_EQ(l.GetDialogWidth("main"), 640);
         EXPECT_EQ(l.GetDialogHeight("main"), 480);
         const CUiItemLayout* item = l.FindItem("main", 1000);
         ASSERT_NE(item, nullptr);
         EXPECT_EQ(item->m_nX + item->m_nY + item->m_nWidth + item->m_nHeight, 5 + 6 + 70 + 26);
         // The item gives none of these three attributes, so the values are the defaults: visible,
         // wrapped and aligned left.
         EXPECT_TRUE(item->m_bVisible);
         EXPECT_TRUE(item->m_bAutoWrapped);
         EXPECT_EQ(item->m_nAlign, UI_ALIGN_LEFT);
         EXPECT_EQ(l.FindItem("Main", 1000), nullptr); // the dialog's key is exact
     }},
    {"TheFirstOfTwoEqualNamesIsUsed",
     R"(<config>
          <dialog name="main" width="100"><item name="1000" x="1"/><item name="1000" x="2"/></dialog>
          <dialog name="main" width="200"/>
        </config>)",
     [](const CUiLayout& l) {
         // The second dialog neither replaces nor adds to the first: the width stays 100 and the
         // items are still found. The same holds for the second item 1000, whose x of 2 is
         // dropped.
         EXPECT_EQ(l.GetDialogWidth("main"), 100);
         ASSERT_NE(l.FindItem("main", 1000), nullptr);
         EXPECT_EQ(l.FindItem("main", 1000)->m_nX, 1);
     }},
    {"OnlyThePlainDecimalIdMatches",
     R"(<config><dialog name="main"><item name="01000"/><item name="1001 "/></dialog></config>)",
     [](const CUiLayout& l) {
         // The name is compared as text with the id written in decimal. "01000" is not "1000", and
         // the trailing space of "1001 " is not trimmed.
         EXPECT_EQ(l.FindItem("main", 1000), nullptr);
         EXPECT_EQ(l.FindItem("main", 1001), nullptr);
     }},
    {"AnItemMayBeHidden",
     R"(<config><dialog name="main">
          <item name="1000" x="10" y="10" width="100" height="26" visible="false"/>
          <item name="1001" visible="nonsense" auto-wrapped="no"/>
        </dialog></config>)",
     [](const CUiLayout& l) {
         // A hidden item is still found and keeps its size, so nullptr means only that the layout
         // does not have the item.
         EXPECT_FALSE(l.FindItem("main", 1000)->m_bVisible);
         EXPECT_EQ(l.FindItem("main", 1000)->m_nWidth, 100);
         // A word that is neither yes nor no leaves the default, which is visible, whereas "no" is
         // understood as false.
         EXPECT_TRUE(l.FindItem("main", 1001)->m_bVisible);
         EXPECT_FALSE(l.FindItem("main", 1001)->m_bAutoWrapped);
     }},
    {"AlignmentWordsIgnoreCase",
     R"(<config><dialog name="main">
          <item name="1" align="CENTER"/><item name="2" align="Right"/><item name="3" align="middle"/>
          <item name="4" align=""/><item name="5" align="left"/>
        </dialog></config>)",
     [](const CUiLayout& l) {
         EXPECT_EQ(l.FindItem("main", 1)->m_nAlign, UI_ALIGN_CENTER);
         EXPECT_EQ(l.FindItem("main", 2)->m_nAlign, UI_ALIGN_RIGHT);
         // "middle" is not one of the known words; like the empty text in item 4 it falls back to
         // left.
         EXPECT_EQ(l.FindItem("main", 3)->m_nAlign, UI_ALIGN_LEFT);
         EXPECT_EQ(l.FindItem("main", 4)->m_nAlign, UI_ALIGN_LEFT);
         EXPECT_EQ(l.FindItem("main", 5)->m_nAlign, UI_ALIGN_LEFT);
     }},
    {"NumbersThatDoNotReadAreZero",
     R"(<config><dialog name="main" width="abc" height="-20">
          <item name="1000" x="12px" y="" width="abc" height=" 7"/>
        </dialog></config>)",
     [](const CUiLayout& l) {
         EXPECT_EQ(l.GetDialogWidth("main"), 0);
         EXPECT_EQ(l.GetDialogHeight("main"), 0); // negative: clamped
         const CUiItemLayout* item = l.FindItem("main", 1000);
         // The number at the start of the text counts and the rest is ignored: "12px" gives 12,
         // and " 7" gives 7 after its leading space. With no number at the start, as in "abc" or
         // "", the result is 0.
         EXPECT_EQ(item->m_nX, 12);
         EXPECT_EQ(item->m_nY, 0);
         EXPECT_EQ(item->m_nWidth, 0);
         EXPECT_EQ(item->m_nHeight, 7);
     }},
    {"GrowthAndAnchorsAreReadAsWords",
     R"(<config><dialog name="main" width="640" height="480">
          <item name="1" grow="width" anchor="bottom"/>
          <item name="2" grow="Height, WIDTH" anchor="right bottom"/>
          <item name="3" grow="wide" anchor="left top"/>
          <item name="4"/>
        </dialog></config>)",
     [](const CUiLayout& l) {
         // Writes the four flags as letters in a fixed order, so one string shows what is set and
         // also what is not.
         const auto growth = [&](int nId) {
             const CUiItemLayout* p = l.FindItem("main", nId);
             return std::string(p->m_bGrowWidth ? "w" : "") + (p->m_bGrowHeight ? "h" : "") +
                    (p->m_bAnchorRight ? "r" : "") + (p->m_bAnchorBottom ? "b" : "");
         };
         EXPECT_EQ(growth(1), "wb");
         // Order, case and separators of the words do not matter: "Height, WIDTH" sets both
         // directions, whether a comma or a space stands between them.
         EXPECT_EQ(growth(2), "whrb");
         // "wide" is not taken for "width", and "left top" sets no flag, since an item without an
         // anchor stays at its upper left position anyway.
         EXPECT_EQ(growth(3), "");
         EXPECT_EQ(growth(4), "");
     }},
};

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores, as gtest demands.
INSTANTIATE_TEST_SUITE_P(Files, UiLayoutTest, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct GrowthCase {
    const char* grow;
    const char* anchor;
    CUiRect expected; // of the item at 10, 20, 100 x 30 in a window 50 wider and 40 higher
};

// Needs no files: the item is filled in by hand and takes its words straight from ParseGrowth.
class UiItemGrowthTest : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(UiItemGrowthTest, GrowingSidesTakeTheExtraAndAnchoredItemsMoveByIt) {
    CUiItemLayout item;
    item.m_nX = 10;
    item.m_nY = 20;
    item.m_nWidth = 100;
    item.m_nHeight = 30;
    item.ParseGrowth(GetParam().grow, GetParam().anchor);
    // Growing changes a size and anchoring changes a position, each by the full extra. For "width"
    // with "bottom" the width becomes 100 + 50 = 150 and y becomes 20 + 40 = 60, while x and the
    // height stay.
    const CUiRect placed = item.PlaceIn(50, 40);
    const CUiRect& expected = GetParam().expected;
    EXPECT_EQ(placed.m_nX, expected.m_nX);
    EXPECT_EQ(placed.m_nY, expected.m_nY);
    EXPECT_EQ(placed.m_nWidth, expected.m_nWidth);
    EXPECT_EQ(placed.m_nHeight, expected.m_nHeight);
    // At the layout's own size every item is where the file puts it.
    const CUiRect start = item.PlaceIn(0, 0);
    EXPECT_EQ(start.m_nX, 10);
    EXPECT_EQ(start.m_nY, 20);
    EXPECT_EQ(start.m_nWidth, 100);
    EXPECT_EQ(start.m_nHeight, 30);
}

const GrowthCase kGrowthCases[] = {
    {"", "", {10, 20, 100, 30}},
    {"width", "", {10, 20, 150, 30}},
    {"height", "", {10, 20, 100, 70}},
    {"width height", "", {10, 20, 150, 70}},
    {"", "right", {60, 20, 100, 30}},
    {"", "bottom", {10, 60, 100, 30}},
    {"width", "bottom", {10, 60, 150, 30}},
    {"", "right,bottom", {60, 60, 100, 30}},
};

INSTANTIATE_TEST_SUITE_P(Table, UiItemGrowthTest, ::testing::ValuesIn(kGrowthCases));

// Every number of the layout file, however absurd, is read into CUiLayout's bounds: a window
// 100000 pixels square brought Qt's painting down.
class UiLayoutBoundsTest : public AppFolderTest {};

TEST_F(UiLayoutBoundsTest, EveryPositionAndSizeIsClampedWhenRead) {
    // Positions and sizes have limits of their own, hence two expected columns. 2147483648 is one
    // more than a 32-bit int holds: if it wrapped round to a negative number, it would be clamped
    // to the wrong end. "1e9" and "0x7fffffff" read as 1 and 0 because reading stops at the first
    // character that is not a decimal digit.
    const struct {
        const char* written;
        int position; // as read for x and y
        int size;     // as read for the window's and the item's width and height
    } cases[] = {
        {"640", 640, 640},
        {"0", 0, 0},
        {"4096", CUiLayout::MAX_POSITION, CUiLayout::MAX_SIZE},
        {"4097", CUiLayout::MAX_POSITION, CUiLayout::MAX_SIZE},
        {"100000", CUiLayout::MAX_POSITION, CUiLayout::MAX_SIZE},
        {"2147483648", CUiLayout::MAX_POSITION, CUiLayout::MAX_SIZE},
        {"99999999999999999999", CUiLayout::MAX_POSITION, CUiLayout::MAX_SIZE},
        {"-1", CUiLayout::MIN_POSITION, CUiLayout::MIN_SIZE},
        {"-100000", CUiLayout::MIN_POSITION, CUiLayout::MIN_SIZE},
        {"-2147483649", CUiLayout::MIN_POSITION, CUiLayout::MIN_SIZE},
        {"abc", 0, 0},
        {"", 0, 0},
        {"1e9", 1, 1},
        {"0x7fffffff", 0, 0},
        {"12.9", 12, 12},
    };
    for (const auto& c : cases) {
        const std::string v = c.written;
        // Puts the same text into all six attributes, so each row checks the window and the item,
        // position and size, in one go.
        testsupport::WriteTextFile(ConfigFile("ui.xml"),
                                   "<config><dialog name=\"main\" width=\"" + v + "\" height=\"" +
                                       v + "\"><item name=\"1000\" x=\"" + v + "\" y=\"" + v +
                                       "\" width=\"" + v + "\" height=\"" + v +
                                       "\"/></dialog></config>");
        // Without this the instance of the previous row would be returned, still holding that
        // row's numbers.
        CUiLayout::ReleaseInstance();
        const CUiLayout* pLayout = CUiLayout::GetInstance();
        EXPECT_EQ(pLayout->GetDialogWidth("main"), c.size) << v;
        EXPECT_EQ(pLayout->GetDialogHeight("main"), c.size) << v;
        const CUiItemLayout* item = pLayout->FindItem("main", 1000);
        ASSERT_NE(item, nullptr) << v;
        EXPECT_EQ(item->m_nX, c.position) << v;
        EXPECT_EQ(item->m_nY, c.position) << v;
        EXPECT_EQ(item->m_nWidth, c.size) << v;
        EXPECT_EQ(item->m_nHeight, c.size) << v;
    }
}

class CaptureSettingsTest : public AppFolderTest {};

// The section is there but has no keys: capture mode hangs on the file being present, and the
// screen file is then an empty string.
TEST_F(CaptureSettingsTest, TheFileAloneTurnsCaptureModeOn) {
    testsupport::WriteTextFile(ConfigFile("before-handle.ini"), "[before-handle]\n");
    EXPECT_TRUE(CUiLayout::GetInstance()->IsCaptureMode());
    EXPECT_EQ(CUiLayout::GetInstance()->GetScreenFile(), "");
}

TEST_F(CaptureSettingsTest, TheScreenFileComesFromTheSettings) {
    // The value runs to the end of its line, so a path with a space in it needs no quotes.
    testsupport::WriteTextFile(ConfigFile("before-handle.ini"),
                               "[before-handle]\nscreen-file=/tmp/shot one.png\n");
    EXPECT_TRUE(CUiLayout::GetInstance()->IsCaptureMode());
    EXPECT_EQ(CUiLayout::GetInstance()->GetScreenFile(), "/tmp/shot one.png");
}

TEST_F(CaptureSettingsTest, TheFilesAreReadOnceUntilTheInstanceIsReleased) {
    const CUiLayout* pLayout = CUiLayout::GetInstance();
    EXPECT_FALSE(pLayout->IsCaptureMode());
    testsupport::WriteTextFile(ConfigFile("before-handle.ini"), "");
    // The file exists by now, but the instance was made before it, so the answer is still the old
    // one.
    EXPECT_FALSE(CUiLayout::GetInstance()->IsCaptureMode());
    CUiLayout::ReleaseInstance();
    // Fetches the instance anew instead of using pLayout, which belongs to the released one. Even
    // an empty file is enough to turn capture mode on.
    EXPECT_TRUE(CUiLayout::GetInstance()->IsCaptureMode());
}

} // namespace
