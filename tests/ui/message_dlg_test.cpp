/*
 * Drives the message dialog without a user and compares its geometry, captions and result codes
 * with values worked out in the tests. The layout tests call the setters first and OnInitDialog
 * after them, then read positions and texts back from the child widgets. The last test goes
 * through DoModal instead, with the user's action queued beforehand through WhenModalShown so that
 * it runs inside the dialog's own loop. Each case of a table builds a fresh dialog, so no texts or
 * tick carry over.
 */
#include "caption_fit.h"
#include "modal_helper.h"
#include "ui/message_dlg.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

// Child widgets carry their control ID in decimal as object name. The result is null when no child
// has that name, and callers use it unchecked.
QWidget* Control(CMessageDlg& dlg, int nId) {
    return dlg.findChild<QWidget*>(QString::number(nId));
}

QPushButton* Button(CMessageDlg& dlg, int nId) {
    return dlg.findChild<QPushButton*>(QString::number(nId));
}

TEST(MessageDlgTest, MessageHeightCountsWrappedLinesAndLineFeeds) {
    // The expected height is (width / 360 + line feeds + 3) lines, with integer division. A width
    // of 359 gives 0 extra lines and 360 gives 1, so these two rows pin the step. For the first
    // row, 800 / 360 is 2, hence 7 lines of 16, or 112.
    const struct {
        int nWidth, nHeight, nLineFeeds, nExpected;
    } cases[] = {
        {800, 16, 2, (2 + 2 + 3) * 16}, // the long message with two line feeds
        {0, 13, 0, 3 * 13},
        {359, 13, 0, 3 * 13},
        {360, 13, 0, 4 * 13},
        {720, 10, 5, (2 + 5 + 3) * 10},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CMessageDlg::GetMessageHeight(c.nWidth, c.nHeight, c.nLineFeeds), c.nExpected)
            << c.nWidth << " " << c.nLineFeeds;
    }
}

TEST(MessageDlgTest, LongMessageWithTwoLineFeedsIsLaidOutToFit) {
    const std::string message = "An update of Brimvale is ready. Would you like to open the page "
                                "where it can be downloaded now?\nIt only takes a moment.\n"
                                "Your settings stay as they are, and so do your profiles.";
    CMessageDlg dlg;
    dlg.SetTitle("Update");
    dlg.SetMessage(message);
    dlg.SetButtonTexts("Yes", "No", "");
    dlg.OnInitDialog();

    // The width is taken over the whole text with its line feeds, in the dialog's own font. The
    // expected height holds only if the dialog measures the same way.
    const QFontMetrics metrics(dlg.font());
    const int nWidth = metrics.horizontalAdvance(QString::fromStdString(message));
    ASSERT_GE(nWidth, 360) << "the message must wrap for this test";
    const int nHeight = (nWidth / 360 + 2 + 3) * metrics.height();
    EXPECT_EQ(Control(dlg, CMessageDlg::IDC_MESSAGE)->geometry(), QRect(15, 10, 360, nHeight));

    // The message starts at 10 and a gap of 5 separates it from the buttons.
    const int nButtonTop = 10 + nHeight + 5;
    // Positions run back from the right edge: 390 - 10 - 75 = 305, then 305 - 3 - 75 = 227, then
    // 149. The first button has its slot even though its empty caption hides it.
    EXPECT_EQ(Button(dlg, 1012)->geometry(), QRect(149, nButtonTop, 75, 22));
    EXPECT_EQ(Button(dlg, 1013)->geometry(), QRect(227, nButtonTop, 75, 22));
    EXPECT_EQ(Button(dlg, 1014)->geometry(), QRect(305, nButtonTop, 75, 22));
    EXPECT_TRUE(Button(dlg, 1012)->isHidden());
    EXPECT_FALSE(Button(dlg, 1013)->isHidden());
    EXPECT_FALSE(Button(dlg, 1014)->isHidden());
    EXPECT_TRUE(Control(dlg, CMessageDlg::IDC_CHECK_BOX)->isHidden());
    // Five pixels stay free under the buttons; the offscreen platform draws no frame.
    EXPECT_EQ(dlg.size(), QSize(390, nButtonTop + 22 + 5));

    EXPECT_EQ(dlg.windowTitle(), "Update");
    EXPECT_EQ(Button(dlg, 1013)->text(), "Yes");
    EXPECT_EQ(Button(dlg, 1014)->text(), "No");
    EXPECT_EQ(qobject_cast<QLabel*>(Control(dlg, CMessageDlg::IDC_MESSAGE))->text().toStdString(),
              message);
}

TEST(MessageDlgTest, ButtonsAreAsWideAsTheirCaptionsAndTheDialogHoldsThemAndItsTitle) {
    const struct {
        const char* how;
        std::string title, first, second, third;
    } cases[] = {
        {"short captions keep the template", "Update", "", "Yes", "No"},
        {"longer captions grow to the left", "Konvertierung läuft", "", "Anhalten und beenden",
         "Weiter konvertieren"},
        {"three long captions widen the dialog", "Question", "Search the web for this file type",
         "Open the download page in the browser", "Keep converting for now"},
        {"a long title widens the dialog",
         "Brimvale kann diese Datei nicht konvertieren, auch nicht mit einem anderen Profil", "",
         "Ja", "Nein"},
    };
    for (const auto& c : cases) {
        CMessageDlg dlg;
        dlg.SetTitle(c.title);
        dlg.SetMessage("Go on?");
        // The rows list captions from left to right, but SetButtonTexts takes the first button's
        // caption last.
        dlg.SetButtonTexts(c.second, c.third, c.first);
        dlg.OnInitDialog();
        EXPECT_TRUE(captionfit::Misfits(dlg).empty()) << c.how;

        // Right-aligned from 10 pixels inside the right edge, 3 apart, each as wide as its
        // caption needs and never narrower than the template's 75.
        int nRight = dlg.width() - 10;
        // Both side margins, less one gap: the loop adds a gap of 3 for each visible button, one
        // more than lies between them. Two buttons of 75 give 17 + 78 + 78 = 173, which is 10 + 75
        // + 3 + 75 + 10.
        int nButtonsWidth = 10 + 10 - 3;
        // The order matters, since nRight moves left from the rightmost button by each width and
        // gap.
        for (const int nId : {1014, 1013, 1012}) {
            const QPushButton* pButton = Button(dlg, nId);
            const int nWidth = std::max(75, captionfit::ButtonWidthNeeded(*pButton));
            EXPECT_EQ(pButton->geometry(), QRect(nRight - nWidth, pButton->y(), nWidth, 22))
                << c.how << ", button " << nId;
            EXPECT_EQ(pButton->y(), Button(dlg, 1014)->y()) << c.how << ", button " << nId;
            nRight -= nWidth + 3;
            // A hidden button is still positioned, but must not widen the dialog.
            if (!pButton->isHidden()) {
                nButtonsWidth += nWidth + 3;
            }
        }
        const int nTitleWidth = captionfit::TitleWidthNeeded(dlg.windowTitle());
        // The widest demand wins, and the template's 390 is the lower limit.
        EXPECT_EQ(dlg.width(), std::max({390, nButtonsWidth, nTitleWidth})) << c.how;
    }
}

TEST(MessageDlgTest, DefaultsAndAFirstButton) {
    CMessageDlg plain;
    plain.OnInitDialog();
    EXPECT_EQ(Button(plain, 1013)->text(), "Ok");
    EXPECT_EQ(Button(plain, 1014)->text(), "Cancel");
    EXPECT_TRUE(Button(plain, 1012)->isHidden());
    // The template's caption never shows through.
    EXPECT_EQ(plain.windowTitle(), "");

    CMessageDlg three;
    // The third argument fills the leftmost button, 1012, and a caption there is what makes it
    // visible.
    three.SetButtonTexts("Two", "Three", "One");
    three.OnInitDialog();
    EXPECT_FALSE(Button(three, 1012)->isHidden());
    EXPECT_EQ(Button(three, 1012)->text(), "One");
}

TEST(MessageDlgTest, ResultTellsHowTheDialogEnded) {
    const auto click = [](int nId) {
        return
            [nId](QWidget* pDlg) { pDlg->findChild<QPushButton*>(QString::number(nId))->click(); };
    };
    // The tick comes first because the button click ends the dialog. A ticked box adds 3 to the
    // button's number, so 2 becomes 5 and 3 becomes 6.
    const auto tickThenClick = [](int nId) {
        return [nId](QWidget* pDlg) {
            pDlg->findChild<QCheckBox*>("1015")->click();
            pDlg->findChild<QPushButton*>(QString::number(nId))->click();
        };
    };
    const struct {
        const char* how;
        std::function<void(QWidget*)> act;
        int nResult;
    } cases[] = {
        {"first button", click(1012), 1},
        {"second button", click(1013), 2},
        {"third button", click(1014), 3},
        {"close box", [](QWidget* pDlg) { pDlg->close(); }, 3},
        {"Esc",
         [](QWidget* pDlg) {
             // sendEvent delivers at once and takes no ownership, so the event can live on the
             // stack.
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(pDlg, &esc);
         },
         -1},
        {"Enter",
         [](QWidget* pDlg) {
             // The key goes to the second button itself, yet the result must be -1 and not that
             // button's 2.
             QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
             QApplication::sendEvent(pDlg->findChild<QPushButton*>("1013"), &enter);
         },
         -1},
        {"ticked, second button", tickThenClick(1013), 5},
        {"ticked, third button", tickThenClick(1014), 6},
    };
    for (const auto& c : cases) {
        CMessageDlg dlg;
        dlg.SetButtonTexts("Yes", "No", "Maybe");
        // This has to be queued before DoModal, which does not return until the dialog ends. The
        // zero timer then fires inside the dialog's loop.
        WhenModalShown(c.act);
        EXPECT_EQ(dlg.DoModal(), c.nResult) << c.how;
        EXPECT_FALSE(dlg.isVisible()) << c.how;
    }
}

} // namespace
