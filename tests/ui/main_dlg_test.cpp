/*
 * Builds the real main window on a fake desktop and checks what it shows, offers, opens and
 * records. The fixture first writes configuration, texts, layout and settings into an application
 * folder; a test may replace some of them, but has to do so before Start, since the window reads
 * them while it opens. The fake desktop stands in for message boxes, file dialogs and the opening
 * of web pages: it hands out the answers a test has queued and keeps what it was asked for the
 * checks. Keys, menu events and capture ticks are sent by the tests. The last test uses no fixture
 * and opens the window with nothing configured at all.
 */
#include "app_folder.h"
#include "configuration/ui_layout.h"
#include "fake_desktop.h"
#include "modal_helper.h"
#include "platform/file_util.h"
#include "platform/language_pack.h"
#include "platform/reg_util.h"
#include "platform/time_bean.h"
#include "support/unreadable_file.h"
#include "ui/dialog_units.h"
#include "ui/link_list_ctrl.h"
#include "ui/main_dlg.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace {

// Controls that exist whatever the layout says; those it does not list are merely hidden. The list
// is not complete: the test of the Alt-letters uses further ids, such as 1035 and 1053.
const int kAllControls[] = {1000, 1001, 1002, 1003, 1004, 1006, 1007, 1009, 1010,
                            1011, 1017, 1018, 1019, 1020, 1025, 1026, 1027, 1028,
                            1029, 1030, 1032, 1033, 1034, 1051, 1052};

// Lists only some of the controls, so that the others have to stay hidden. 1007 is listed but
// switched off, and CENTER is in capitals to show that the case of the word does not matter.
const char* const kPartialLayout = R"(<config>
  <dialog name="main" width="520" height="400">
    <item name="1000" x="10" y="20" width="200" height="22"/>
    <item name="1001" x="220" y="20" width="80" height="24"/>
    <item name="1007" x="10" y="300" width="120" height="30" visible="false"/>
    <item name="1009" x="10" y="2" width="200" height="16" align="right"/>
    <item name="1011" x="10" y="60" width="100" height="16" align="left"/>
    <item name="1017" x="10" y="340" width="300" height="16" align="CENTER"/>
    <item name="1025" x="320" y="60" width="180" height="200"/>
    <item name="1029" x="10" y="100" width="200" height="22"/>
    <item name="1032" x="10" y="370" width="200" height="20"/>
  </dialog>
</config>)";

// Has to agree with the layout above. 1007 is left out on purpose: an id without an entry here is
// expected to be hidden.
const std::map<int, QRect> kPartialRects = {
    {1000, QRect(10, 20, 200, 22)},  {1001, QRect(220, 20, 80, 24)},
    {1009, QRect(10, 2, 200, 16)},   {1011, QRect(10, 60, 100, 16)},
    {1017, QRect(10, 340, 300, 16)}, {1025, QRect(320, 60, 180, 200)},
    {1029, QRect(10, 100, 200, 22)}, {1032, QRect(10, 370, 200, 20)},
};

// A complete application folder: configuration, texts and the partial layout.
class MainDlgTest : public ::testing::Test {
protected:
    // Texts not given here appear as "text" and their id. RegPath names the key that Registry()
    // reads back, so the two have to change together.
    void SetUp() override {
        m_app.WriteProductConfig(CAppFolder::kProductXml);
        m_app.WriteLanguage({{10000, "Brimvale Converter"}, {10040, "Codecs"}});
        m_app.WriteLayout(kPartialLayout);
        m_app.WriteSettings("[convert]\nRegPath=Software\\Brimvale\n");
    }

    // The window as the application starts it, minus the modal loop.
    CMainDlg& Start() {
        // make_unique builds the new window before the assignment destroys the old one. A test
        // that starts more than once therefore calls m_pDlg.reset() first, as a window going away
        // releases singletons that the next one needs.
        m_pDlg = std::make_unique<CMainDlg>(m_desktop);
        m_pDlg->OnInitDialog();
        return *m_pDlg;
    }
    QWidget* Control(int nId) const { return m_pDlg->GetControl(nId); }
    // Tries label, then button, and takes whatever is left for a line edit. An id of any other
    // kind, such as the profile box or the link list, would end in a null pointer.
    QString Text(int nId) const {
        if (auto* pLabel = qobject_cast<QLabel*>(Control(nId))) {
            return pLabel->text();
        }
        if (auto* pButton = qobject_cast<QPushButton*>(Control(nId))) {
            return pButton->text();
        }
        return qobject_cast<QLineEdit*>(Control(nId))->text();
    }
    QComboBox* ProfileBox() const { return qobject_cast<QComboBox*>(Control(1004)); }
    // A value that was never written comes back as an empty string, which the test of the declined
    // offer relies on.
    std::string Registry(const std::string& name) const {
        return CRegUtil().GetCStringRegSZValue(RegRoot::CurrentUser, "Software\\Brimvale", name);
    }

    CAppFolder m_app;
    CFakeDesktop m_desktop;
    // Last member, so destroyed first, while the desktop and the folder it works with still exist.
    std::unique_ptr<CMainDlg> m_pDlg;
};

TEST_F(MainDlgTest, ExactlyTheListedVisibleControlsAreShownAtTheirRectangles) {
    CMainDlg& dlg = Start();
    for (const int nId : kAllControls) {
        ASSERT_NE(Control(nId), nullptr) << nId;
        const auto listed = kPartialRects.find(nId);
        // isHidden tells whether the control itself was hidden. isVisible would be false for all
        // of them here, since the window has not been shown yet.
        EXPECT_EQ(Control(nId)->isHidden(), listed == kPartialRects.end()) << nId;
        if (listed != kPartialRects.end()) {
            EXPECT_EQ(Control(nId)->geometry(), listed->second) << nId;
        }
    }
    // The layout's size is meant for the whole window. Before it is shown no frame is known and
    // the client area has all of the 520 by 400; afterwards the frame and the client area share
    // it.
    EXPECT_EQ(dlg.size(), QSize(520, 400));
    // Once shown, the frame is known and comes off the client area.
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_EQ(dlg.frameGeometry().size(), QSize(520, 400));
}

TEST_F(MainDlgTest, AlignmentComesFromTheLayout) {
    Start();
    const auto align = [this](int nId) {
        // A label's alignment also holds a vertical part, which the mask removes before the
        // comparison.
        return qobject_cast<QLabel*>(Control(nId))->alignment() & Qt::AlignHorizontal_Mask;
    };
    EXPECT_EQ(align(1009), Qt::AlignRight);
    EXPECT_EQ(align(1011), Qt::AlignLeft);
    EXPECT_EQ(align(1017), Qt::AlignHCenter);
}

TEST_F(MainDlgTest, TextsComeFromTheLanguagePackAndTheConfiguration) {
    CMainDlg& dlg = Start();
    EXPECT_EQ(dlg.windowTitle(), "Brimvale Converter");
    // Only 10000 and 10040 have words of their own in the pack, so "Codecs" and the title prove
    // that it is read. "find a codec" and "Brimvale home" are not among the texts written to it.
    // The empty entries are boxes and a label that start without text.
    const std::map<int, QString> texts = {
        {1009, "text 10001"}, {1001, "text 10002"}, {1010, "text 10003"},   {1003, "text 10004"},
        {1011, "text 10005"}, {1007, "text 10007"}, {1017, "text 10014"},   {1028, "text 10022"},
        {1030, "text 10024"}, {1018, "Codecs"},     {1019, "text 10041"},   {1020, "text 10042"},
        {1026, ""},           {1027, "text 10044"}, {1029, "find a codec"}, {1032, "Brimvale home"},
        {1000, ""},           {1002, ""},
    };
    for (const auto& [nId, text] : texts) {
        EXPECT_EQ(Text(nId), text) << nId;
    }
    auto* pList = qobject_cast<CLinkListCtrl*>(Control(1025));
    ASSERT_EQ(pList->count(), 2);
    EXPECT_EQ(pList->item(1)->text(), "Second link");
    EXPECT_EQ(pList->viewMode(), QListView::ListMode);
}

TEST_F(MainDlgTest, TheHomeLinkLooksLikeALink) {
    Start();
    QWidget* pLink = Control(1032);
    // WindowText is the palette role a label draws its text with.
    EXPECT_EQ(pLink->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_TRUE(pLink->font().underline());
    EXPECT_TRUE(pLink->font().bold());
    EXPECT_FALSE(pLink->autoFillBackground());
    EXPECT_EQ(pLink->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(MainDlgTest, TheProfileBoxListsSortedTitlesAndShowsTheSavedName) {
    // Blanks around a saved name are dropped, so " Zeta " selects "Zeta", and a name of blanks
    // only falls back to the first title in sorted order.
    const struct {
        const char* saved;
        const char* shown;
    } cases[] = {
        {"", "Alpha"},    // nothing saved: the catalogue's first title
        {"   ", "Alpha"}, // blanks count as nothing
        {"Mid", "Mid"},         {" Zeta ", "Zeta"},
        {"Retired", "Retired"}, // not in the catalogue: shown as it stands
    };
    for (const auto& c : cases) {
        m_app.WriteSettings(std::string("[convert]\nLastProfileItem=") + c.saved + "\n");
        Start();
        QComboBox* pBox = ProfileBox();
        // Still three entries with "Retired" saved: the unknown name stands in the edit field and
        // is not added to the list.
        ASSERT_EQ(pBox->count(), 3) << c.saved;
        EXPECT_EQ(pBox->itemText(0), "Alpha");
        EXPECT_EQ(pBox->itemText(1), "Mid");
        EXPECT_EQ(pBox->itemText(2), "Zeta");
        EXPECT_EQ(pBox->currentText(), c.shown) << c.saved;
        m_pDlg.reset();
    }
}

TEST_F(MainDlgTest, TheUpdateOfferTakenUpOpensThePageAndRecordsToday) {
    // 2 is the second button, the one that accepts the offer.
    m_desktop.m_messageDlgAnswers = {2};
    Start();
    ASSERT_EQ(m_desktop.m_messageDlgs.size(), 1u);
    const CFakeDesktop::MessageDlgShown& offer = m_desktop.m_messageDlgs[0];
    EXPECT_EQ(offer.title, "text 10028");
    EXPECT_EQ(offer.message, "text 10029");
    EXPECT_EQ(offer.second, "text 10033");
    EXPECT_EQ(offer.third, "text 10011");
    // The first button has no caption, so the offer comes with two choices only.
    EXPECT_EQ(offer.first, "");
    EXPECT_EQ(m_desktop.m_openedUrls, std::vector<std::string>{"https://example.com/update"});
    // The date goes to the registry key, and the next start compares against it.
    EXPECT_EQ(Registry("LastUpdateDate"), TimeBean().GetDateString());
    EXPECT_TRUE(m_desktop.m_messageBoxes.empty());

    // Taken up today: not offered again today.
    m_pDlg.reset();
    Start();
    // The count stays at the one offer of the first start.
    EXPECT_EQ(m_desktop.m_messageDlgs.size(), 1u);
}

TEST_F(MainDlgTest, TheUpdateOfferDeclinedRecordsNothingAndComesBack) {
    // The third button and -1 both count as a refusal. Since neither records a date, the second
    // start makes its offer again, which gives two in all.
    for (const int nAnswer : {3, -1}) {
        m_desktop.m_messageDlgAnswers = {nAnswer};
        Start();
        m_pDlg.reset();
    }
    EXPECT_EQ(m_desktop.m_messageDlgs.size(), 2u);
    EXPECT_TRUE(m_desktop.m_openedUrls.empty());
    EXPECT_EQ(Registry("LastUpdateDate"), "");
}

TEST_F(MainDlgTest, CaptureModeMakesNoOfferAndCapturesOnTheEleventhTick) {
    // Naming a picture file here is what puts the window into capture mode.
    m_app.WriteCaptureSettings("[before-handle]\nscreen-file=" + m_app.Path() + "/shot.png\n");
    CMainDlg& dlg = Start();
    QSignalSpy closed(&dlg, &QDialog::finished);
    EXPECT_TRUE(m_desktop.m_messageDlgs.empty());
    // Not even the user folder next to the configuration exists, so the start has stored nothing
    // there.
    EXPECT_FALSE(std::filesystem::exists(m_app.ConfigFile("../user")));

    // The ticks are called directly and no events are processed between them, so the window's own
    // timer cannot add to the count. Ten ticks leave no picture and an open window; the eleventh
    // does both, saving and closing.
    for (int nTick = 1; nTick <= 10; ++nTick) {
        dlg.OnTimer(CMainDlg::TIMER_CAPTURE);
    }
    EXPECT_FALSE(std::filesystem::exists(m_app.Path() + "/shot.png"));
    EXPECT_EQ(closed.count(), 0);
    dlg.OnTimer(CMainDlg::TIMER_CAPTURE);
    // A missing or damaged file would load as an empty image of size 0 by 0, so this checks that
    // the picture exists as well as that it covers the whole window.
    EXPECT_EQ(QImage(QString::fromStdString(m_app.Path() + "/shot.png")).size(), QSize(520, 400));
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(MainDlgTest, EnterRunsTheSearchInTheSearchBoxAndNothingElsewhere) {
    CMainDlg& dlg = Start();
    dlg.show();
    // Keyboard focus works only in an active window, so being exposed is not enough here.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    QSignalSpy searched(qobject_cast<QPushButton*>(Control(1030)), &QPushButton::clicked);
    QSignalSpy closed(&dlg, &QDialog::finished);

    for (const int nId : {1000, 1001, 1004, 1025}) {
        Control(nId)->setFocus();
        // The key goes to the widget that really has the focus, which for a combined control may
        // be an inner one. Return and the keypad's Enter are different keys to Qt and are both
        // tried.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    }
    EXPECT_EQ(searched.count(), 0);
    EXPECT_EQ(ProfileBox()->count(), 3) << "Enter must not add the typed name to the list";

    Control(1029)->setFocus();
    QTest::keyClick(Control(1029), Qt::Key_Return);
    // Exactly one press of the search button, and the dialog stays open, although a QDialog may by
    // default react to Enter with one of its buttons.
    EXPECT_EQ(searched.count(), 1);
    EXPECT_EQ(closed.count(), 0);
    EXPECT_TRUE(dlg.isVisible());

    // Nor does Esc quit.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_EQ(closed.count(), 0);
    EXPECT_TRUE(dlg.isVisible());
}

// A stray key never quits: Esc closes a popup and nothing else. Ctrl+O browses for the source,
// Enter or Space follows the focused home link, Ctrl+Q quits.
TEST_F(MainDlgTest, EscClosesOnlyPopupsAndCtrlQQuits) {
    // The ampersand marks the Alt-letter of the label. It is written here so that the file
    // dialog's title, taken from the same text, can be checked for having lost it.
    m_app.WriteLanguage({{10000, "Brimvale Converter"}, {10001, "&Source file:"}});
    CMainDlg& dlg = Start();
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    QSignalSpy closed(&dlg, &QDialog::finished);

    for (const int nId : {1000, 1004, 1029}) {
        Control(nId)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }
    ProfileBox()->showPopup();
    // The list opens in a window of its own, which has to be on screen before it can take the key.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ProfileBox()->view()->window()));
    QTest::keyClick(ProfileBox()->view(), Qt::Key_Escape);
    // The popup may take a moment to vanish, hence the wait. The window itself has to stay open.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !ProfileBox()->view()->isVisible(); }));
    EXPECT_EQ(closed.count(), 0);
    EXPECT_TRUE(dlg.isVisible());

    Control(1000)->setFocus();
    QTest::keyClick(Control(1000), Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(m_desktop.m_fileDialogs.size(), 1u);
    EXPECT_EQ(m_desktop.m_fileDialogs[0].title, "Source file:") << "no mnemonic in a title";
    // The dialog for the source is one for opening a file, not for saving.
    EXPECT_FALSE(m_desktop.m_fileDialogs[0].bSave);

    Control(1032)->setFocus();
    ASSERT_TRUE(Control(1032)->hasFocus());
    QTest::keyClick(Control(1032), Qt::Key_Return);
    QTest::keyClick(Control(1032), Qt::Key_Space);
    // Two entries, one for Return and one for Space.
    EXPECT_EQ(m_desktop.m_openedUrls,
              (std::vector<std::string>{"https://example.com/home", "https://example.com/home"}));
    EXPECT_EQ(closed.count(), 0);

    QTest::keyClick(&dlg, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(dlg.isVisible());
}

// In both shipped languages every caption of the window has an Alt-letter, none twice; a label's
// letter puts the focus in its box, a button's presses it.
TEST_F(MainDlgTest, EveryCaptionHasAnAltLetterOfItsOwn) {
    // Takes the shipped layout, as the partial one would leave most of these captions hidden.
    m_app.WriteLayout(
        testsupport::ReadTextFile(std::string(BRIMVALE_BUILD_APP_DIR) + "/config/ui.xml"));
    // Each of these has to be a label with a buddy, the box that receives the focus.
    const int labels[] = {1009, 1010, 1011, 1035, 1037, 1045, 1047, 1053, 1028};
    const int buttons[] = {1001, 1003, 1007, 1030, 1034};
    // Captions of buttons hidden until later: Stop, Open folder, Play.
    const int laterTexts[] = {10008, 10162, 10163};
    for (const char* locale : {"en_US.UTF-8", "de_DE.UTF-8"}) {
        m_pDlg.reset();
        m_app.UseShippedLanguages(locale);
        CMainDlg& dlg = Start();
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        // Starts empty for each language, since a letter may mean different things in the two.
        std::map<QChar, QString> letters;
        // Records the caption's letter, complains if it has none or shares it, and returns the key
        // to press. For "&Source file:" the letter is S, 18 places after A, so the key is Key_A +
        // 18. This arithmetic holds for A to Z only. The checks are EXPECTs because ASSERT cannot
        // be used in a function that returns a value.
        const auto letterOf = [&](const QString& caption) {
            const QKeySequence mnemonic = QKeySequence::mnemonic(caption);
            EXPECT_FALSE(mnemonic.isEmpty()) << locale << ": " << caption.toStdString();
            const QChar letter = caption.at(caption.indexOf('&') + 1).toUpper();
            // emplace keeps the earlier entry if the letter is taken, so the message can name both
            // captions.
            const auto [it, bNew] = letters.emplace(letter, caption);
            EXPECT_TRUE(bNew) << locale << ": " << caption.toStdString() << " and "
                              << it->second.toStdString();
            return Qt::Key(Qt::Key_A + (letter.unicode() - 'A'));
        };
        for (const int nId : labels) {
            auto* pLabel = qobject_cast<QLabel*>(Control(nId));
            const Qt::Key key = letterOf(pLabel->text());
            QTest::keyClick(&dlg, key, Qt::AltModifier);
            EXPECT_TRUE(pLabel->buddy()->hasFocus()) << locale << ": " << nId;
        }
        for (const int nId : buttons) {
            auto* pButton = qobject_cast<QAbstractButton*>(Control(nId));
            // Taken before the button is skipped for being disabled, so that its letter still
            // counts against the others.
            const Qt::Key key = letterOf(pButton->text());
            if (!pButton->isEnabled()) {
                continue;
            }
            QSignalSpy clicked(pButton, &QAbstractButton::clicked);
            QTest::keyClick(&dlg, key, Qt::AltModifier);
            // A mnemonic presses the button as a click would, shown for a moment first.
            EXPECT_TRUE(QTest::qWaitFor([&] { return clicked.count() == 1; }))
                << locale << ": " << nId;
        }
        for (const int nTextId : laterTexts) {
            // Only the letters are checked here; there is no visible button to press for these
            // captions.
            letterOf(QString::fromStdString(CLanguagePack::GetInstance()->GetValueString(nTextId)));
        }
    }
}

TEST_F(MainDlgTest, TheCloseBoxClosesTheWindow) {
    CMainDlg& dlg = Start();
    dlg.show();
    QSignalSpy closed(&dlg, &QDialog::finished);
    dlg.close();
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(MainDlgTest, AboutComesFromTheContextMenuAndF1) {
    CMainDlg& dlg = Start();
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    std::vector<QString> titles;
    std::vector<QString> labels;
    // Runs once for each of the two ways to the box, and has to close it, or the call that opened
    // it would not return.
    const auto closeAbout = [&](QWidget* pAbout) {
        titles.push_back(pAbout->windowTitle());
        for (const QLabel* pLabel : pAbout->findChildren<QLabel*>()) {
            labels.push_back(pLabel->text());
        }
        pAbout->close();
    };

    // Has to be set up before the key, because the About box is modal and holds up the key click
    // until it is closed.
    WhenModalShown(closeAbout);
    QTest::keyClick(&dlg, Qt::Key_F1);

    QString entry;
    // The menu blocks in an event loop of its own while it is open. The timer is therefore queued
    // before the event is sent and fires inside that loop, where it can read and trigger the
    // entry.
    QTimer::singleShot(0, [&] {
        auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(pMenu, nullptr);
        entry = pMenu->actions().first()->text();
        // Set up again for the second box, before the entry that opens it is triggered.
        WhenModalShown(closeAbout);
        pMenu->actions().first()->trigger();
        // Ends the menu's loop, so that the sendEvent below returns.
        pMenu->close();
    });
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5),
                                dlg.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&dlg, &menuEvent);

    EXPECT_EQ(entry, "&About Brimvale...");
    // The same title twice: once by F1 and once by the menu.
    EXPECT_EQ(titles, (std::vector<QString>{"About Brimvale", "About Brimvale"}));
    // The expected version is read from the build's own CMakeLists, so a new version needs no
    // change here. The ASSERT keeps an empty one from matching a label without a number.
    const QString version = QString::fromStdString(testsupport::ProductVersionFromCMakeLists());
    ASSERT_FALSE(version.isEmpty());
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Brimvale Version " + version), labels.end());
}

// A broken catalogue used to leave the profile box empty without a word.
TEST_F(MainDlgTest, AnUnreadableCatalogueIsNamedWithItsReasonAndConvertStaysOff) {
    // The first placeholder takes the path, the second the reason.
    m_app.WriteLanguage({{10000, "Brimvale Converter"}, {10046, "Catalogue %s unreadable: %s."}});
    const std::string path = m_app.ConfigFile("pfile.cf");
    std::string good;
    // Keeps the fixture's good catalogue, from which the damaged ones are derived.
    ASSERT_TRUE(CFileUtil::ReadWholeFile(path, good));
    std::string wrongLength = good;
    // Flips the lowest bit of one byte in the header, so the length stated there no longer fits
    // the data, while the data itself stays whole.
    wrongLength[8] = static_cast<char>(wrongLength[8] ^ 0x01);
    // Each kind of damage has its own reason text. The intact file comes last and shows that
    // nothing of the earlier failures is left over.
    const struct {
        const char* name;
        std::optional<std::string> bytes; // none: no file
        const char* reason;               // empty: read
    } cases[] = {
        {"missing", std::nullopt, "the file is missing"},
        {"truncated", good.substr(0, good.size() - 10),
         "the compressed data is damaged or cut short"},
        {"random bytes", "\xde\xad\xbe\xef junk \x01\x02\x03",
         "the file is not an encoded product configuration"},
        {"wrong length", wrongLength, "the data is not as long as the file's header says"},
        {"intact", good, ""},
    };
    for (const auto& c : cases) {
        m_pDlg.reset();
        // Removed each time, so that the case without bytes really finds no file.
        std::filesystem::remove(path);
        if (c.bytes) {
            testsupport::WriteTextFile(path, *c.bytes);
        }
        // The desktop outlives the windows, so the boxes of the previous case have to go before
        // the new ones are counted.
        m_desktop.m_messageBoxes.clear();
        CMainDlg& dlg = Start();
        const bool bRead = std::string(c.reason).empty();
        // Convert is available exactly when the catalogue could be read, and the box is empty
        // exactly when it could not.
        EXPECT_EQ(Control(1007)->isEnabled(), bRead) << c.name;
        EXPECT_EQ(ProfileBox()->count() == 0, !bRead) << c.name;
        if (bRead) {
            EXPECT_TRUE(m_desktop.m_messageBoxes.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(m_desktop.m_messageBoxes.size(), 1U) << c.name;
        EXPECT_EQ(m_desktop.m_messageBoxes[0].text,
                  "Catalogue " + path + " unreadable: " + c.reason + ".")
            << c.name;
        EXPECT_EQ(m_desktop.m_messageBoxes[0].caption, "Brimvale Converter") << c.name;
        EXPECT_EQ(dlg.windowTitle(), "Brimvale Converter") << c.name;
    }
}

// The settings file, the layout file and the catalogue each a FIFO, /dev/zero, a folder or a
// huge file: the window opens at once with its defaults and names the catalogue as broken.
TEST_F(MainDlgTest, FilesThatAreNoRegularFilesNeitherHangNorBreakTheWindow) {
    m_app.WriteLanguage({{10000, "Brimvale Converter"}, {10046, "Catalogue %s unreadable: %s."}});
    const std::string catalogue = m_app.ConfigFile("pfile.cf");
    for (const auto& c : testsupport::kUnreadableCases) {
        m_pDlg.reset();
        // All three files are spoiled at once, so each has to be handled without help from the
        // others.
        for (const std::string& path :
             {CAppFolder::SettingsFile(), m_app.ConfigFile("ui.xml"), catalogue}) {
            ASSERT_TRUE(testsupport::MakeUnreadable(path, c.kind)) << c.name << " " << path;
        }
        m_desktop.m_messageBoxes.clear();
        Start();
        EXPECT_EQ(ProfileBox()->count(), 0) << c.name;
        // Just one box: the settings and the layout fall back to defaults silently, and only the
        // catalogue is reported.
        ASSERT_EQ(m_desktop.m_messageBoxes.size(), 1U) << c.name;
        // The reason differs with the kind of file, so only the beginning of the text is compared.
        EXPECT_TRUE(m_desktop.m_messageBoxes[0].text.starts_with("Catalogue " + catalogue +
                                                                 " unreadable: "))
            << c.name << ": " << m_desktop.m_messageBoxes[0].text;
    }
}

// A window 100000 pixels square took Qt's painting down. The layout reader clamps what it reads,
// so the window opens, paints and stays within the largest size a layout may give.
TEST_F(MainDlgTest, AnAbsurdLayoutOpensAWindowOfBoundedSize) {
    // Mixes numbers that are merely too large with ones just outside the 32-bit range, 2147483648
    // and -2147483649, and with text that is no plain decimal number, such as abc, 1e9 and
    // 0x7fffffff.
    m_app.WriteLayout(R"(<config>
      <dialog name="main" width="100000" height="100000">
        <item name="1000" x="-100000" y="99999999999999" width="100000" height="100000"/>
        <item name="1007" x="abc" y="-1" width="2147483648" height="-2147483649"/>
        <item name="1017" x="4000" y="4000" width="100000" height="100000" align="right"/>
        <item name="1025" x="0" y="0" width="1e9" height="0x7fffffff"/>
      </dialog>
    </config>)");
    CMainDlg& dlg = Start();
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    // grab() paints the window with its children into a picture, so the painting really takes
    // place at this size.
    const QImage picture = dlg.grab().toImage();
    EXPECT_FALSE(picture.isNull());
    EXPECT_LE(dlg.frameGeometry().width(), CUiLayout::MAX_SIZE);
    EXPECT_LE(dlg.frameGeometry().height(), CUiLayout::MAX_SIZE);
    // The limits hold for each control too, not only for the window that contains them.
    for (const int nId : {1000, 1007, 1017, 1025}) {
        const QRect rect = Control(nId)->geometry();
        EXPECT_GE(rect.left(), CUiLayout::MIN_POSITION) << nId;
        EXPECT_LE(rect.left(), CUiLayout::MAX_POSITION) << nId;
        EXPECT_LE(rect.width(), CUiLayout::MAX_SIZE) << nId;
        EXPECT_LE(rect.height(), CUiLayout::MAX_SIZE) << nId;
    }
}

TEST(MainDlgBareTest, WithoutAnyConfigurationTheWindowStillOpens) {
    CAppFolder app;
    CFakeDesktop desktop;
    CMainDlg dlg(desktop);
    // Without a layout the window takes its built-in size, 383 by 280 dialog units. These depend
    // on the font, so the expected pixels are worked out from the window's own font and not
    // written as numbers.
    const QSize templateSize = CDialogUnits::ToPixels(dlg.font(), 383, 280);
    EXPECT_TRUE(dlg.OnInitDialog());
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));

    // Unlike a size from a layout, this one is the client area's, and it stays the same once the
    // frame is there.
    EXPECT_EQ(dlg.size(), templateSize);
    for (const int nId : kAllControls) {
        // No layout lists any control, so all of them stay hidden, yet they exist and can be asked
        // for.
        EXPECT_TRUE(dlg.GetControl(nId)->isHidden()) << nId;
    }
    auto* pBox = qobject_cast<QComboBox*>(dlg.GetControl(1004));
    EXPECT_EQ(pBox->count(), 0);
    EXPECT_EQ(pBox->currentText(), "");
    EXPECT_EQ(qobject_cast<CLinkListCtrl*>(dlg.GetControl(1025))->count(), 0);
    // No update address: the check is due, but nothing is offered.
    EXPECT_TRUE(desktop.m_messageDlgs.empty());
    // No catalogue: the one box says so, in the built-in English, and nothing can be converted.
    ASSERT_EQ(desktop.m_messageBoxes.size(), 1U);
    // With no language pack to supply it, the whole sentence is the built-in one, with the same
    // two parts filled in: the path and the reason.
    EXPECT_EQ(desktop.m_messageBoxes[0].text,
              "The profile catalogue " + app.ConfigFile("pfile.cf") +
                  " cannot be read: the file is missing. Reinstall Brimvale to restore it; until "
                  "then nothing can be converted.");
    EXPECT_EQ(desktop.m_messageBoxes[0].caption, "Brimvale Video Converter");
    EXPECT_FALSE(dlg.GetControl(1007)->isEnabled());
}

} // namespace
