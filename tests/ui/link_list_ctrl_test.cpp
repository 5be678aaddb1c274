/*
 * Checks how a list of links looks and how it answers mouse and keyboard, with the fake desktop
 * noting the addresses that would have been opened. The fixture adds its links, styles them and
 * waits until the list is exposed, because clicks are aimed at the rectangles its entries take on
 * screen. Rows count from 0 and link ids from 1, so row 2 is the link found by FindLink(3).
 */
#include "fake_desktop.h"
#include "ui/link_list_ctrl.h"

#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A shown list of three links, the middle one without an address.
class LinkListCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_list.resize(300, 200);
        m_list.SetListMode();
        m_list.AddLink(std::make_unique<CLinkItem>(1, "Codecs", "https://example.com/codecs"));
        m_list.AddLink(std::make_unique<CLinkItem>(2, "Nowhere", ""));
        // Shares the first link's address, so a test can tell whether being visited belongs to the
        // entry or to the address.
        m_list.AddLink(
            std::make_unique<CLinkItem>(3, "Codecs again", "https://example.com/codecs"));
        m_list.InitLinkStyle();
        m_list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_list));
    }

    void ClickAt(const QPoint& point) {
        // A Qt item view gets its mouse events through the viewport, and visualItemRect() is in
        // the viewport's coordinates too.
        QTest::mouseClick(m_list.viewport(), Qt::LeftButton, Qt::NoModifier, point);
    }
    void ClickEntry(int nIndex) { ClickAt(m_list.visualItemRect(m_list.item(nIndex)).center()); }
    QColor Colour(int nIndex) const { return m_list.item(nIndex)->foreground().color(); }

    // Declared before the list that is built with it, so it is also destroyed after the list.
    CFakeDesktop m_desktop;
    CLinkListCtrl m_list{m_desktop};
};

TEST_F(LinkListCtrlTest, EntriesAreUnderlinedBlueLinksInOrder) {
    ASSERT_EQ(m_list.count(), 3);
    EXPECT_EQ(m_list.item(0)->text(), "Codecs");
    EXPECT_EQ(m_list.item(2)->text(), "Codecs again");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Colour(i), CLinkListCtrl::kLinkColor) << i;
        EXPECT_TRUE(m_list.item(i)->font().underline()) << i;
    }
    EXPECT_EQ(CLinkListCtrl::kLinkColor, QColor(0, 0, 255));
    EXPECT_EQ(CLinkListCtrl::kVisitedColor, QColor(128, 0, 128));
}

TEST_F(LinkListCtrlTest, AClickOpensTheAddressAndTurnsOnlyThatEntryPurple) {
    ClickEntry(0);
    EXPECT_EQ(m_desktop.m_openedUrls, std::vector<std::string>{"https://example.com/codecs"});
    EXPECT_EQ(Colour(0), CLinkListCtrl::kVisitedColor);
    EXPECT_TRUE(m_list.FindLink(1)->m_bVisited);
    // The entry with the same address is a link of its own.
    EXPECT_EQ(Colour(2), CLinkListCtrl::kLinkColor);
    EXPECT_FALSE(m_list.FindLink(3)->m_bVisited);

    ClickEntry(2);
    EXPECT_EQ(m_desktop.m_openedUrls.size(), 2u);
    EXPECT_EQ(Colour(2), CLinkListCtrl::kVisitedColor);
}

// From the keyboard: the arrows move to an entry, Enter or Space follows it.
TEST_F(LinkListCtrlTest, EnterOrSpaceFollowsTheCurrentEntry) {
    m_list.setFocus();
    m_list.setCurrentRow(2);
    // nOpened is the running total, not the step's own count: row 2 makes 1, row 1 adds nothing,
    // row 0 makes 2, and following the visited row 0 once more makes 3.
    const struct {
        Qt::Key move; // Qt::Key_unknown: stay
        Qt::Key follow;
        int nRow;
        size_t nOpened;
    } steps[] = {
        {Qt::Key_unknown, Qt::Key_Return, 2, 1},
        {Qt::Key_Up, Qt::Key_Space, 1, 1}, // no address: nothing opens
        {Qt::Key_Up, Qt::Key_Space, 0, 2},
        {Qt::Key_unknown, Qt::Key_Enter, 0, 3},
    };
    for (const auto& step : steps) {
        if (step.move != Qt::Key_unknown) {
            QTest::keyClick(&m_list, step.move);
        }
        ASSERT_EQ(m_list.currentRow(), step.nRow);
        QTest::keyClick(&m_list, step.follow);
        EXPECT_EQ(m_desktop.m_openedUrls.size(), step.nOpened) << step.nRow;
    }
    EXPECT_EQ(Colour(0), CLinkListCtrl::kVisitedColor);
    EXPECT_EQ(Colour(1), CLinkListCtrl::kLinkColor);
    EXPECT_EQ(Colour(2), CLinkListCtrl::kVisitedColor);
}

TEST_F(LinkListCtrlTest, AnEmptyAddressOrEmptySpaceDoesNothing) {
    ClickEntry(1);
    const QRect last = m_list.visualItemRect(m_list.item(2));
    // Just below the last entry, where the viewport has no item.
    ClickAt(QPoint(last.left() + 2, last.bottom() + 20));
    EXPECT_TRUE(m_desktop.m_openedUrls.empty());
    EXPECT_FALSE(m_list.FindLink(2)->m_bVisited);
    EXPECT_EQ(Colour(1), CLinkListCtrl::kLinkColor);
}

TEST(LinkListCtrlEmptyTest, AListWithoutLinksIgnoresClicks) {
    CFakeDesktop desktop;
    CLinkListCtrl list(desktop);
    list.SetListMode();
    list.InitLinkStyle();
    list.show();
    // With no entries the click finds no item, whatever the point.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(desktop.m_openedUrls.empty());
}

} // namespace
