// The window with the shipped layout made larger and smaller by the user: the boxes, the status
// and the link list grow, what lies right of or below them moves, and the layout's size is the
// smallest the window gets.
#include "app_folder.h"
#include "fake_desktop.h"
#include "ui/main_dlg.h"

#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>

namespace {

constexpr int kWider = 200;
constexpr int kHigher = 150;

// How a control's rectangle changes when the window is kWider and kHigher pixels larger.
struct Follow {
    int nId;
    int dx, dy, dw, dh;
};

void PrintTo(const Follow& follow, std::ostream* pOut) {
    *pOut << follow.nId;
}

const Follow kFollows[] = {
    // grow in width
    {1000, 0, 0, kWider, 0},
    {1002, 0, 0, kWider, 0},
    {1004, 0, 0, kWider, 0},
    {1006, 0, 0, kWider, 0},
    {1017, 0, 0, kWider, 0},
    {1033, 0, 0, kWider, 0},
    // the link list takes the height too
    {1025, 0, 0, kWider, kHigher},
    // move with the right edge
    {1001, kWider, 0, 0, 0},
    {1003, kWider, 0, 0, 0},
    {1034, kWider, 0, 0, 0},
    {1007, kWider, 0, 0, 0},
    {1054, kWider, 0, 0, 0},
    // below the link list: move down, the search box grows, its button keeps to the corner
    {1028, 0, kHigher, 0, 0},
    {1029, 0, kHigher, kWider, 0},
    {1030, kWider, kHigher, 0, 0},
    // stay where they are
    {1009, 0, 0, 0, 0},
    {1011, 0, 0, 0, 0},
    {1018, 0, 0, 0, 0},
    {1027, 0, 0, 0, 0},
    {1036, 0, 0, 0, 0},
    {1046, 0, 0, 0, 0},
    {1053, 0, 0, 0, 0},
};

class MainDlgResizeTest : public ::testing::TestWithParam<Follow> {
protected:
    void SetUp() override {
        m_app.UseShippedConverter();
        m_app.WriteLayout(
            testsupport::ReadTextFile(std::string(BRIMVALE_BUILD_APP_DIR) + "/config/ui.xml"));
        m_app.WriteLanguage();
        m_pDlg = std::make_unique<CMainDlg>(m_desktop);
        m_pDlg->OnInitDialog();
        m_pDlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pDlg.get()));
        m_start = m_pDlg->size();
        m_startRect = Rect();
    }

    // Resizes the window as the user would and waits until it has its new size.
    bool ResizeTo(const QSize& size) {
        m_pDlg->resize(size);
        return QTest::qWaitFor([&] { return m_pDlg->size() == size.expandedTo(m_start); });
    }
    QRect Rect() const { return m_pDlg->GetControl(GetParam().nId)->geometry(); }

    CAppFolder m_app;
    CFakeDesktop m_desktop;
    std::unique_ptr<CMainDlg> m_pDlg;
    QSize m_start;
    QRect m_startRect;
};

TEST_P(MainDlgResizeTest, ALargerWindowGrowsAndMovesTheControlsAsTheLayoutSays) {
    const Follow& follow = GetParam();
    ASSERT_TRUE(ResizeTo(m_start + QSize(kWider, kHigher)));
    const QRect expected =
        m_startRect.adjusted(follow.dx, follow.dy, follow.dx + follow.dw, follow.dy + follow.dh);
    EXPECT_EQ(Rect(), expected);
    // Back to its starting size, everything is where the layout file puts it.
    ASSERT_TRUE(ResizeTo(m_start));
    EXPECT_EQ(Rect(), m_startRect);
}

TEST_P(MainDlgResizeTest, TheWindowIsNeverSmallerThanTheLayoutsSize) {
    ASSERT_TRUE(ResizeTo(m_start - QSize(100, 100)));
    EXPECT_EQ(m_pDlg->size(), m_start);
    EXPECT_EQ(Rect(), m_startRect);
}

INSTANTIATE_TEST_SUITE_P(ShippedLayout, MainDlgResizeTest, ::testing::ValuesIn(kFollows),
                         [](const auto& info) { return std::to_string(info.param.nId); });

TEST(MainDlgWindowTest, StartsAtTheLayoutsSizeAndMayBeMaximised) {
    CAppFolder app;
    app.WriteLayout(R"(<config><dialog name="main" width="520" height="400">
        <item name="1025" x="10" y="10" width="500" height="300" grow="width height"/>
      </dialog></config>)");
    app.WriteLanguage();
    CFakeDesktop desktop;
    CMainDlg dlg(desktop);
    dlg.OnInitDialog();
    // Not shown: no frame yet, so the client area has the layout's whole size.
    EXPECT_EQ(dlg.size(), QSize(520, 400));
    EXPECT_EQ(dlg.minimumSize(), QSize(520, 400));
    EXPECT_EQ(dlg.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    EXPECT_TRUE(dlg.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(dlg.GetControl(1025)->geometry(), QRect(10, 10, 500, 300));
}

} // namespace
