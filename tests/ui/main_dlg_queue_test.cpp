// The window's queue with the build's real converter: several files at once, one after another.
#include "app_folder.h"
#include "fake_desktop.h"
#include "ui/main_dlg.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Answer to the question that a drop of several files brings up. The closing summary is answered
// from the same list, but there 2 has the folder opened, so the tests write that one as a plain
// number.
const int kConvertAll = 2;

class MainDlgQueueTest : public ::testing::Test {
protected:
    // The clips are made with an ASSERT, so a test body does not run without its sources. All
    // three files exist even where a test drops only some of them, and the expected folder
    // listings count them in.
    void SetUp() override {
        m_app.UseShippedConverter();
        // Only texts whose placeholders matter are given. Any other id shows up as "text" and its
        // number, which is why expectations below read "text 10014" or "text 10076".
        m_app.WriteLanguage({{10060, "all %d with %s?"},
                             {10064, "file %s of %s at %d%%"},
                             {10065, "file %s of %s at %d%%, %s left"},
                             {10066, "%d of %s done"}});
        m_app.WriteSettings("[convert]\nRegPath=Software\\Brimvale\\Test\n");
        for (const char* name : {"a.mkv", "b.mkv", "c.mkv"}) {
            ASSERT_TRUE(testsupport::MakeVideoWithAudio(m_media.File(name), 1.0));
        }
    }
    void TearDown() override {
        // The window has to be gone before the count, so that a converter process outliving it is
        // noticed.
        m_pDlg.reset();
        EXPECT_EQ(testsupport::CountProcessesMentioning(m_media.Path()), 0);
    }

    // The window is neither shown nor run modally. The profile is typed into the box's edit field,
    // and the same name comes back in the question about converting all files.
    CMainDlg& Start() {
        m_pDlg = std::make_unique<CMainDlg>(m_desktop);
        m_pDlg->OnInitDialog();
        qobject_cast<QComboBox*>(m_pDlg->GetControl(CMainDlg::IDC_PROFILE_COMBO))
            ->setEditText("MP4 H.264");
        return *m_pDlg;
    }
    std::string Status() const {
        return qobject_cast<QLabel*>(m_pDlg->GetControl(CMainDlg::IDC_STATUS))
            ->text()
            .toStdString();
    }
    // Ticks the progress timer until the queue is over, noting each status on the way.
    bool TickUntilIdle(std::vector<std::string>& statuses) const {
        // qWaitFor lets events through between two calls of the lambda, so the converter's output
        // can arrive. The result is false if the queue still runs after 120 seconds.
        return QTest::qWaitFor(
            [&] {
                // Before the tick too: a short run may end in the very tick after its start.
                statuses.push_back(Status());
                m_pDlg->OnTimer(CMainDlg::TIMER_PROGRESS);
                statuses.push_back(Status());
                return !m_pDlg->IsRunning();
            },
            120000);
    }

    CAppFolder m_app;
    testsupport::TempDir m_media;
    CFakeDesktop m_desktop;
    // Declared last and so destroyed first: the window uses the desktop it was built with, and its
    // files lie in the two folders above.
    std::unique_ptr<CMainDlg> m_pDlg;
};

TEST_F(MainDlgQueueTest, SeveralDroppedFilesAreConvertedInOrderWhenTheUserSaysSo) {
    // The first answer starts the queue, the second goes to the summary at its end.
    m_desktop.m_messageDlgAnswers = {kConvertAll, 2};
    Start().OnDropFiles({m_media.File("a.mkv"), m_media.File("b.mkv"), m_media.File("c.mkv")});
    ASSERT_EQ(m_desktop.m_messageDlgs.size(), 1u);
    EXPECT_EQ(m_desktop.m_messageDlgs[0].message, "all 3 with MP4 H.264?");
    ASSERT_TRUE(m_pDlg->IsRunning());

    std::vector<std::string> statuses;
    ASSERT_TRUE(TickUntilIdle(statuses));
    // Each file's turn shows in the status, in order.
    size_t nLast = 0;
    for (const char* turn : {"file 1 of 3", "file 2 of 3", "file 3 of 3"}) {
        // Each search begins where the previous turn was found, so a turn shown too early does not
        // count. If "file 1 of 3" is first seen at index 4, "file 2 of 3" is looked for from index
        // 4 on.
        const auto it =
            std::find_if(statuses.begin() + static_cast<std::ptrdiff_t>(nLast), statuses.end(),
                         [&](const std::string& s) { return s.starts_with(turn); });
        ASSERT_NE(it, statuses.end()) << turn;
        nLast = static_cast<size_t>(it - statuses.begin());
    }
    // The whole folder is compared, so a leftover temporary file would fail the test as well as a
    // missing result.
    EXPECT_EQ(testsupport::FileNamesIn(m_media.Path()),
              (std::set<std::string>{"a.mkv", "b.mkv", "c.mkv", "a.mp4", "b.mp4", "c.mp4"}));
    ASSERT_EQ(m_desktop.m_messageDlgs.size(), 2u);
    EXPECT_TRUE(m_desktop.m_messageDlgs[1].message.starts_with("3 of 3 done"))
        << m_desktop.m_messageDlgs[1].message;
    // One folder opened for three results, as all of them lie in it.
    EXPECT_EQ(m_desktop.m_openedFolders, std::vector<std::string>{m_media.Path()});
}

TEST_F(MainDlgQueueTest, AStopInTheSecondFileCancelsTheRest) {
    // Replaces the one-second b.mkv by a minute of video, so that the stop falls into its
    // conversion and not after it.
    ASSERT_TRUE(testsupport::MakeLongVideoWithAudio(m_media.File("b.mkv"), 60.0));
    m_desktop.m_messageDlgAnswers = {kConvertAll};
    Start().OnDropFiles({m_media.File("a.mkv"), m_media.File("b.mkv"), m_media.File("c.mkv")});
    // Ticks by hand, as TickUntilIdle would run on to the queue's end. The word "at" in the status
    // shows that the second file has progress to report.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            m_pDlg->OnTimer(CMainDlg::TIMER_PROGRESS);
            return Status().starts_with("file 2 of 3 at");
        },
        60000));
    // During a run the Convert button is the one that stops it.
    qobject_cast<QPushButton*>(m_pDlg->GetControl(CMainDlg::IDC_CONVERT))->click();
    // Both flags are down when click() returns, whereas the summary comes only later and has to be
    // waited for.
    EXPECT_FALSE(m_pDlg->IsRunning());
    EXPECT_FALSE(m_pDlg->IsQueueRunning());
    // Once the stopped run has ended, the summary says what was done and what was cancelled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_desktop.m_messageDlgs.size() == 2; }, 10000));
    EXPECT_EQ(testsupport::CountProcessesMentioning(m_media.Path()), 0);
    // a.mp4 was finished before the stop and stays. There is no b.mp4, so the stopped file leaves
    // no partial result.
    EXPECT_EQ(testsupport::FileNamesIn(m_media.Path()),
              (std::set<std::string>{"a.mkv", "b.mkv", "c.mkv", "a.mp4"}));
    // The count comes first, then a line with path and reason for each file not converted, here
    // the stopped one and the one never begun, then a blank line and the closing text.
    EXPECT_EQ(m_desktop.m_messageDlgs[1].message, "1 of 3 done\n" + m_media.File("b.mkv") +
                                                      ": text 10076\n" + m_media.File("c.mkv") +
                                                      ": text 10076\n\ntext 10067");
    EXPECT_EQ(Status(), "text 10014");
}

// Several files dropped while a conversion runs wait behind it: the running one is never
// stopped, the status counts them in, and the summary tells all of them.
TEST_F(MainDlgQueueTest, FilesDroppedDuringARunAreQueuedBehindIt) {
    // Twenty seconds of video keep the conversion going while the next files are dropped.
    ASSERT_TRUE(testsupport::MakeLongVideoWithAudio(m_media.File("long.mkv"), 20.0));
    m_desktop.m_messageDlgAnswers = {kConvertAll, 3};
    Start().OnDropFiles({m_media.File("long.mkv")});
    // A single dropped file only becomes the source, without a question, so the run needs a click.
    qobject_cast<QPushButton*>(m_pDlg->GetControl(CMainDlg::IDC_CONVERT))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Status().starts_with("text 10025"); }, 60000))
        << Status();

    m_pDlg->OnDropFiles({m_media.File("a.mkv"), m_media.File("b.mkv")});
    // The one question so far belongs to the second drop. The running conversion now counts as
    // file 1, and the two new ones make it 3.
    ASSERT_EQ(m_desktop.m_messageDlgs.size(), 1u);
    EXPECT_TRUE(m_pDlg->IsQueueRunning());
    EXPECT_TRUE(Status().starts_with("file 1 of 3 at")) << Status();

    std::vector<std::string> statuses;
    ASSERT_TRUE(TickUntilIdle(statuses));
    EXPECT_NE(std::find_if(statuses.begin(), statuses.end(),
                           [](const std::string& s) { return s.starts_with("file 3 of 3"); }),
              statuses.end());
    EXPECT_EQ(testsupport::FileNamesIn(m_media.Path()),
              (std::set<std::string>{"long.mkv", "a.mkv", "b.mkv", "c.mkv", "long.mp4", "a.mp4",
                                     "b.mp4"}));
    ASSERT_EQ(m_desktop.m_messageDlgs.size(), 2u);
    EXPECT_TRUE(m_desktop.m_messageDlgs[1].message.starts_with("3 of 3 done"))
        << m_desktop.m_messageDlgs[1].message;
}

// A second multi-file drop while the first one's start still reads a slow source: no crash, the
// new files join the queue.
TEST_F(MainDlgQueueTest, ASecondDropDuringAStartJoinsTheQueue) {
    const std::string slow = m_media.File("slow.mpg");
    ASSERT_TRUE(testsupport::MakeMediaFixture(
        {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=1", "-f", "mpeg"}, slow));
    // Stretches the one-second clip to 2 to the power of 40 bytes, 1 TiB. The added part reads as
    // zeros and takes no room on a file system with sparse files, but it keeps the reading busy.
    std::filesystem::resize_file(slow, 1ULL << 40);
    // Both drops hold two files, so each asks its own question before the summary takes the 3.
    m_desktop.m_messageDlgAnswers = {kConvertAll, kConvertAll, 3};
    Start().OnDropFiles({slow, m_media.File("a.mkv")});
    // Without a start still under way the second drop would test an ordinary running queue, hence
    // the ASSERT.
    ASSERT_TRUE(m_pDlg->IsStarting());
    m_pDlg->OnDropFiles({m_media.File("b.mkv"), m_media.File("c.mkv")});
    EXPECT_TRUE(m_pDlg->IsStarting());
    // Two files from each drop make 4, and the first has not got anywhere yet.
    EXPECT_EQ(Status(), "file 1 of 4 at 0%");

    std::vector<std::string> statuses;
    ASSERT_TRUE(TickUntilIdle(statuses));
    EXPECT_EQ(
        testsupport::FileNamesIn(m_media.Path()),
        (std::set<std::string>{"slow.mpg", "a.mkv", "b.mkv", "c.mkv", "a.mp4", "b.mp4", "c.mp4"}));
    ASSERT_EQ(m_desktop.m_messageDlgs.size(), 3u);
    // The slow source fails and is listed with its reason, while the three files behind it are
    // still converted.
    EXPECT_TRUE(m_desktop.m_messageDlgs[2].message.starts_with("3 of 4 done\n" + slow + ": "))
        << m_desktop.m_messageDlgs[2].message;
}

// Declining keeps the window's own behaviour: the first file becomes the source.
TEST_F(MainDlgQueueTest, OnlyTheFirstKeepsTheSingleFileWindow) {
    m_desktop.m_messageDlgAnswers = {3};
    // b.mkv is dropped before a.mkv, so taking the first by name instead of by drop order would
    // show.
    Start().OnDropFiles({m_media.File("b.mkv"), m_media.File("a.mkv")});
    EXPECT_FALSE(m_pDlg->IsRunning());
    EXPECT_EQ(qobject_cast<QLineEdit*>(m_pDlg->GetControl(CMainDlg::IDC_SOURCE_EDIT))
                  ->text()
                  .toStdString(),
              m_media.File("b.mkv"));
}

} // namespace
