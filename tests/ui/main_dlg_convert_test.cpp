// Conversions run from the window with the build's real converter: the idle and converting
// states, the progress ticks, refusals, failures, the stop and closing during a run.
#include "app_folder.h"
#include "fake_desktop.h"
#include "platform/simple_logger.h"
#include "ui/main_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

const char* const kQuickProfile = "MP4 H.264";
// Upscaling a long source to 1080p keeps the converter busy for many seconds.
const char* const kSlowProfile = "MP4 H.264 1080p (AAC)";
const int kInputs[] = {CMainDlg::IDC_OUTPUT_EDIT, CMainDlg::IDC_SOURCE_EDIT,
                       CMainDlg::IDC_BROWSE_OUTPUT, CMainDlg::IDC_BROWSE_SOURCE,
                       CMainDlg::IDC_PROFILE_COMBO};

class MainDlgConvertTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_app.UseShippedConverter();
        WriteTexts({});
        m_app.WriteSettings("[convert]\nRegPath=Software\\Brimvale\\Test\n");
        ASSERT_TRUE(testsupport::MakeVideoWithAudio(Media("clip.mkv")));
        // Short, so a test's real Stop need not wait long to be no double-click.
        m_nDoubleClickMs = QApplication::doubleClickInterval();
        QApplication::setDoubleClickInterval(kDoubleClickMs);
    }
    void TearDown() override {
        m_pDlg.reset();
        EXPECT_EQ(CountConverters(), 0) << "a converter outlived the window";
        QApplication::setDoubleClickInterval(m_nDoubleClickMs);
    }
    // A click after this is no second click of a double-click.
    static void WaitPastDoubleClick() { QTest::qWait(kDoubleClickMs + 50); }
    static constexpr int kDoubleClickMs = 150;

    // The texts every test reads, with extra ones of its own.
    void WriteTexts(const std::map<int, std::string>& extra) const {
        std::map<int, std::string> texts = {{10025, "at %d%%"},
                                            {10034, "failed: %s"},
                                            {10037, "at %d%%, %s left"},
                                            {10045, "ended at %s s of %s s"},
                                            {10160, "saved as %s."},
                                            {10161, "saved as %s, %s taken."},
                                            {10164, "no file manager for %s"},
                                            {10165, "no player for %s"},
                                            {10166, "%d%% of %s"}};
        for (const auto& [nId, text] : extra) {
            texts[nId] = text;
        }
        m_app.WriteLanguage(texts);
    }

    // A window of its own; the previous one goes first, since it releases the singletons.
    CMainDlg& Start() {
        m_pDlg.reset();
        m_pDlg = std::make_unique<CMainDlg>(m_desktop);
        m_pDlg->OnInitDialog();
        return *m_pDlg;
    }
    // The source accepted with the profile, as a drop would.
    CMainDlg& StartWith(const std::string& source, const char* profile) {
        Start();
        Profile()->setEditText(profile);
        m_pDlg->OnDropFiles({source});
        return *m_pDlg;
    }
    // 60 s of a small picture, quick to make.
    std::string MakeLongSource() const {
        const std::string path = Media("long.mkv");
        EXPECT_TRUE(testsupport::MakeMediaFixture(
            {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=10:duration=60", "-f", "lavfi", "-i",
             "sine=frequency=440:sample_rate=44100:duration=60", "-ac", "2", "-shortest", "-c:v",
             "mpeg4", "-c:a", "pcm_s16le"},
            path));
        return path;
    }

    // A source the probe takes long to read: libavformat scans the zeros after a short MPEG
    // stream for the next start code, on and on.
    std::string MakeSlowSource() const {
        const std::string path = Media("slow.mpg");
        EXPECT_TRUE(testsupport::MakeMediaFixture(
            {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=1", "-f", "mpeg"}, path));
        std::filesystem::resize_file(path, 1ULL << 40);
        return path;
    }

    std::string Media(const std::string& name) const { return m_media.File(name); }
    QWidget* Control(int nId) const { return m_pDlg->GetControl(nId); }
    QLineEdit* Edit(int nId) const { return qobject_cast<QLineEdit*>(Control(nId)); }
    QComboBox* Profile() const { return qobject_cast<QComboBox*>(Control(1004)); }
    std::string Output() const { return Edit(CMainDlg::IDC_OUTPUT_EDIT)->text().toStdString(); }
    // The status once a run is done: the output's name.
    static QString Saved(const std::string& path) {
        return "saved as " + QString::fromStdString(std::filesystem::path(path).filename()) + ".";
    }
    QString Status() const { return qobject_cast<QLabel*>(Control(CMainDlg::IDC_STATUS))->text(); }
    QString Caption() const {
        return qobject_cast<QPushButton*>(Control(CMainDlg::IDC_CONVERT))->text();
    }
    int Bar() const {
        return qobject_cast<QProgressBar*>(Control(CMainDlg::IDC_PROGRESS))->value();
    }
    void Click() const { qobject_cast<QPushButton*>(Control(CMainDlg::IDC_CONVERT))->click(); }
    // A click, then the start: it reads the source off the window's thread and reports back.
    void Convert() const {
        Click();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !m_pDlg->IsStarting(); }, 60000));
    }
    void ExpectIdle(const char* context) const {
        EXPECT_FALSE(m_pDlg->IsRunning()) << context;
        EXPECT_EQ(Caption(), "text 10007") << context;
        for (const int nId : kInputs) {
            EXPECT_TRUE(Control(nId)->isEnabled()) << context << ", control " << nId;
        }
    }

    // Ticks the progress timer until done says so or the run ends; false when time ran out.
    // The bar's positions are collected on the way.
    bool TickUntil(const std::function<bool()>& done, std::vector<int>* pBar = nullptr) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (std::chrono::steady_clock::now() < deadline) {
            m_pDlg->OnTimer(CMainDlg::TIMER_PROGRESS);
            if (pBar != nullptr) {
                pBar->push_back(Bar());
            }
            if (done() || !m_pDlg->IsRunning()) {
                return true;
            }
            QTest::qWait(50);
        }
        return false;
    }

    // Processes whose command line names the media folder: the converter and its ffmpeg.
    int CountConverters() const { return testsupport::CountProcessesMentioning(m_media.Path()); }

    CAppFolder m_app;
    testsupport::TempDir m_media;
    CFakeDesktop m_desktop;
    std::unique_ptr<CMainDlg> m_pDlg;
    int m_nDoubleClickMs = 0;
};

TEST_F(MainDlgConvertTest, AWholeRunFromTheWindow) {
    StartWith(Media("clip.mkv"), kQuickProfile);
    const std::string proposed = Output();
    ASSERT_EQ(proposed, Media("clip.mp4"));
    // Taken after the proposal: the run picks a free name of its own and says so.
    testsupport::WriteTextFile(proposed, "keep me");

    Convert();
    ASSERT_TRUE(m_pDlg->IsRunning()) << Status().toStdString();
    EXPECT_EQ(Caption(), "text 10008");
    for (const int nId : kInputs) {
        EXPECT_FALSE(Control(nId)->isEnabled()) << nId;
    }
    EXPECT_TRUE(Control(CMainDlg::IDC_CONVERT)->isEnabled());
    EXPECT_EQ(Bar(), 0);
    const std::string chosen = Output();
    EXPECT_NE(chosen, proposed);
    EXPECT_EQ(std::filesystem::path(chosen).parent_path(), m_media.Path());

    std::vector<int> bar;
    ASSERT_TRUE(TickUntil([] { return false; }, &bar));
    EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end()));
    EXPECT_EQ(Bar(), 100);
    EXPECT_EQ(Status(), "saved as " +
                            QString::fromStdString(std::filesystem::path(chosen).filename()) +
                            ", clip.mp4 taken.");
    ExpectIdle("after the run");
    EXPECT_TRUE(std::filesystem::file_size(chosen) > 0);
    EXPECT_EQ(Output(), chosen);
    EXPECT_EQ(testsupport::ReadTextFile(proposed), "keep me");
}

// A run's last lines are in the log when the window shows its end, not only once the window
// closes; and the next source's output goes beside it, not where this run's went.
TEST_F(MainDlgConvertTest, AfterARunItsLogIsWrittenAndTheNextSourceGoesBesideItself) {
    std::filesystem::create_directories(Media("elsewhere"));
    StartWith(Media("clip.mkv"), kQuickProfile);
    Edit(CMainDlg::IDC_OUTPUT_EDIT)->setText(QString::fromStdString(Media("elsewhere/out.mp4")));
    Convert();
    ASSERT_TRUE(TickUntil([] { return false; }));
    ASSERT_EQ(Status(), Saved(Media("elsewhere/out.mp4")));
    const std::string logged =
        testsupport::ReadTextFile(CSimpleLogger::GetInstance()->GetLogFilePath());
    EXPECT_NE(logged.find("] done: " + Media("elsewhere/out.mp4") + "\n"), std::string::npos)
        << logged;

    testsupport::WriteTextFile(Media("second.mkv"), "the window only checks the name");
    m_pDlg->OnDropFiles({Media("second.mkv")});
    EXPECT_EQ(Output(), Media("second.mp4"));
}

// The Auto quality box is offered for profiles with a crf, is remembered, and reaches the run:
// the converter chooses the crf and the status names it. A profile without one converts at its
// own quality, whatever the box says.
TEST_F(MainDlgConvertTest, AutoQualityReachesTheRun) {
    WriteTexts({{10073, "auto crf %s"}});
    StartWith(Media("clip.mkv"), kQuickProfile);
    const auto box = [this] {
        return qobject_cast<QCheckBox*>(Control(CMainDlg::IDC_AUTO_QUALITY));
    };
    ASSERT_NE(box(), nullptr);
    EXPECT_TRUE(box()->isEnabled());
    EXPECT_FALSE(box()->isChecked());
    EXPECT_EQ(box()->toolTip(), "text 10071");
    Profile()->setEditText("MP4 MPEG-4 Part 2 (AAC)");
    EXPECT_FALSE(box()->isEnabled());
    Profile()->setEditText(kQuickProfile);
    ASSERT_TRUE(box()->isEnabled());
    box()->setChecked(true);

    Convert();
    ASSERT_TRUE(m_pDlg->IsRunning()) << Status().toStdString();
    EXPECT_FALSE(box()->isEnabled());
    ASSERT_TRUE(TickUntil([] { return false; }));
    EXPECT_TRUE(
        QRegularExpression("^saved as clip\\.mp4\\. auto crf [0-9]+$").match(Status()).hasMatch())
        << Status().toStdString();
    EXPECT_TRUE(box()->isEnabled());

    StartWith(Media("clip.mkv"), "MP4 MPEG-4 Part 2 (AAC)");
    EXPECT_TRUE(box()->isChecked());
    EXPECT_FALSE(box()->isEnabled());
    Convert();
    ASSERT_TRUE(TickUntil([] { return false; }));
    EXPECT_EQ(Status(), Saved(Output()));
}

// A profile that keeps the source's frame rate writes it into the converter's command line;
// under a decimal-comma locale it must still read "25.000", or ffmpeg refuses it.
TEST_F(MainDlgConvertTest, TheSourcesFrameRateReachesTheConverterUnderACommaLocale) {
    m_app.WriteProductConfig(R"(<config><product>
        <parameter name="CFG_PERMIT_EXTENSION_LIST" value="mkv"/>
        <parameter name="CFG_RENAME_POSTFIX" value="_same"/>
      </product><pfile>
        <item title="Same rate" type="video">
          <parameter name="extension" value="mkv"/>
          <parameter name="videocompression" value="mpeg4"/>
          <parameter name="framerate" value="original"/>
        </item>
      </pfile></config>)");
    const testsupport::ScopedCommaLocale comma;
    ASSERT_TRUE(comma.IsSet());
    StartWith(Media("clip.mkv"), "Same rate");
    Convert();
    ASSERT_TRUE(TickUntil([] { return false; }));
    EXPECT_EQ(Status(), "saved as clip_same.mkv.");
    EXPECT_EQ(Output(), Media("clip_same.mkv"));
}

// A source whose data ends early still converts; the window says how much of it there was, its
// numbers written as the user's locale writes them.
struct EndedEarlyCase {
    const char* locale;
    const char* status;
};

class MainDlgEndedEarlyTest : public MainDlgConvertTest,
                              public ::testing::WithParamInterface<EndedEarlyCase> {};

TEST_P(MainDlgEndedEarlyTest, ASourceThatEndsEarlyFinishesAndSaysWhereItEnded) {
    ScopedEnv locale;
    locale.Set("LC_ALL", GetParam().locale);
    const std::string whole = Media("whole.mkv");
    ASSERT_TRUE(testsupport::MakeMediaFixture(
        {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=20", "-f", "lavfi", "-i",
         "sine=duration=20", "-c:v", "mpeg4", "-c:a", "mp2"},
        whole));
    std::string content = testsupport::ReadTextFile(whole);
    testsupport::WriteTextFile(Media("cut.mkv"), content.substr(0, content.size() / 3));
    StartWith(Media("cut.mkv"), kQuickProfile);
    Convert();
    ASSERT_TRUE(TickUntil([] { return false; }));
    const QRegularExpression shortSource(GetParam().status);
    EXPECT_TRUE(shortSource.match(Status()).hasMatch()) << Status().toStdString();
    EXPECT_EQ(Bar(), 100);
    EXPECT_TRUE(std::filesystem::file_size(Output()) > 0);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, MainDlgEndedEarlyTest,
    ::testing::Values(
        EndedEarlyCase{"en_US.UTF-8", "^saved as cut\\.mp4\\. ended at \\d+\\.\\d s of 20\\.0 s$"},
        EndedEarlyCase{"de_DE.UTF-8", "^saved as cut\\.mp4\\. ended at \\d+,\\d s of 20,0 s$"}),
    [](const auto& info) { return std::string(info.param.locale).substr(0, 2); });

TEST_F(MainDlgConvertTest, ADropDuringARunChangesTheBoxesWhileTheRunKeepsItsOwnPaths) {
    StartWith(MakeLongSource(), kQuickProfile);
    const std::string running = Output();
    Convert();
    ASSERT_TRUE(m_pDlg->IsRunning()) << Status().toStdString();

    m_pDlg->OnDropFiles({Media("clip.mkv")});
    EXPECT_EQ(Edit(CMainDlg::IDC_SOURCE_EDIT)->text().toStdString(), Media("clip.mkv"));
    EXPECT_EQ(Output(), Media("clip.mp4"));
    EXPECT_EQ(Status(), "text 10014");
    EXPECT_TRUE(m_pDlg->IsRunning());

    ASSERT_TRUE(TickUntil([] { return false; }));
    EXPECT_EQ(Status(), Saved(running));
    EXPECT_TRUE(std::filesystem::exists(running));
    EXPECT_FALSE(std::filesystem::exists(Media("clip.mp4")));
    EXPECT_EQ(Output(), Media("clip.mp4"));
}

TEST_F(MainDlgConvertTest, AStopEndsTheConverterAndANewStartWorksAtOnce) {
    StartWith(MakeLongSource(), kSlowProfile);
    const std::string output = Output();
    Convert();
    ASSERT_TRUE(m_pDlg->IsRunning()) << Status().toStdString();

    // First the bare percentage, then, once the run has settled, the time left as well.
    const QRegularExpression percentOnly("^at \\d+%$");
    const QRegularExpression timeLeft("^at (\\d+)%, \\d+:\\d\\d left$");
    bool bSawPercentOnly = false;
    ASSERT_TRUE(TickUntil([&] {
        bSawPercentOnly = bSawPercentOnly || percentOnly.match(Status()).hasMatch();
        return timeLeft.match(Status()).hasMatch();
    }));
    ASSERT_TRUE(m_pDlg->IsRunning()) << "the slow run ended early: " << Status().toStdString();
    EXPECT_TRUE(bSawPercentOnly);
    EXPECT_EQ(Bar(), timeLeft.match(Status()).captured(1).toInt());
    EXPECT_GT(Bar(), 0);
    EXPECT_GT(CountConverters(), 0);

    // The window is idle at once and says so; once the converter has closed its file (on its
    // own time), it says that nothing was written, and the bar is back at the start.
    Convert();
    EXPECT_EQ(Status(), "text 10074");
    EXPECT_EQ(Bar(), 0);
    ExpectIdle("after the stop");
    EXPECT_TRUE(QTest::qWaitFor([this] { return Status() == "text 10075"; }, 7000))
        << Status().toStdString();
    EXPECT_EQ(Bar(), 0);
    ExpectIdle("once stopped");
    EXPECT_EQ(CountConverters(), 0);
    EXPECT_FALSE(std::filesystem::exists(output)) << "a stopped run leaves no output";

    Convert();
    EXPECT_TRUE(m_pDlg->IsRunning()) << Status().toStdString();
    EXPECT_EQ(Bar(), 0);
}

// The second click of a double-click on Convert is no Stop: the run goes on to its end.
TEST_F(MainDlgConvertTest, ADoubleClickOnConvertStartsOneRun) {
    StartWith(Media("clip.mkv"), kQuickProfile);
    QApplication::setDoubleClickInterval(60000);
    Click();
    Click();
    EXPECT_TRUE(m_pDlg->IsRunning());
    EXPECT_EQ(Caption(), "text 10008");
    EXPECT_EQ(Status(), "text 10055");
    ASSERT_TRUE(TickUntil([] { return false; }));
    EXPECT_EQ(Status(), "saved as clip.mp4.");
    EXPECT_EQ(Bar(), 100);
    EXPECT_TRUE(std::filesystem::exists(Media("clip.mp4")));
}

// A source whose format cannot be read: the refusal offers to search the web for it.
TEST_F(MainDlgConvertTest, ARefusedStartOffersASearchForTheExtension) {
    testsupport::WriteTextFile(Media("noise.mkv"), std::string(4096, 'x'));
    StartWith(Media("noise.mkv"), "MP3 audio 192 kbit/s");
    ASSERT_EQ(Output(), Media("noise.mp3"));
    m_desktop.m_messageDlgAnswers = {2};
    Convert();

    ASSERT_EQ(m_desktop.m_messageDlgs.size(), 1u);
    const CFakeDesktop::MessageDlgShown& failure = m_desktop.m_messageDlgs[0];
    EXPECT_EQ(failure.title, "text 10030");
    EXPECT_EQ(failure.message, "text 10050\n\ntext 10032");
    EXPECT_EQ(failure.second, "text 10033");
    EXPECT_EQ(failure.third, "text 10011");
    EXPECT_EQ(failure.first, "");
    EXPECT_EQ(m_desktop.m_openedUrls,
              std::vector<std::string>{"https://duckduckgo.com/?q=ffmpeg+convert+mkv+file"});
    EXPECT_EQ(Status(), "text 10050");
    ExpectIdle("after the refusal");
    EXPECT_EQ(Output(), Media("noise.mp3"));
}

// The refused start says which refusal it was, and the status keeps it, whole in its tooltip and
// selectable. A search for the file's type is offered only when the type is what failed: a file
// without the stream the profile needs is no unknown format.
TEST_F(MainDlgConvertTest, ARefusedStartSaysWhy) {
    ASSERT_TRUE(testsupport::MakeAudioOnly(Media("tone.mka")));
    ASSERT_TRUE(testsupport::MakeVideoOnly(Media("silent.mkv")));
    testsupport::WriteTextFile(Media("noise.mkv"), std::string(4096, 'x'));
    const struct {
        const char* source;
        const char* profile;
        const char* reason;
        bool bSearchOffered;
    } cases[] = {
        {"tone.mka", kQuickProfile, "text 10053", false},
        {"tone.mka", "JPEG picture (first frame)", "text 10053", false},
        {"silent.mkv", "MP3 audio 192 kbit/s", "text 10052", false},
        {"noise.mkv", kQuickProfile, "text 10050", true},
    };
    for (const auto& c : cases) {
        const std::string context = std::string(c.source) + " " + c.profile;
        m_desktop = CFakeDesktop();
        StartWith(Media(c.source), c.profile);
        Convert();
        if (c.bSearchOffered) {
            ASSERT_EQ(m_desktop.m_messageDlgs.size(), 1u) << context;
            EXPECT_EQ(m_desktop.m_messageDlgs[0].message, std::string(c.reason) + "\n\ntext 10032");
            EXPECT_TRUE(m_desktop.m_messageBoxes.empty()) << context;
        } else {
            ASSERT_EQ(m_desktop.m_messageBoxes.size(), 1u) << context;
            EXPECT_EQ(m_desktop.m_messageBoxes[0].text, c.reason);
            EXPECT_TRUE(m_desktop.m_messageDlgs.empty()) << context;
        }
        EXPECT_EQ(Status(), c.reason) << context;
        const auto* status = qobject_cast<QLabel*>(Control(CMainDlg::IDC_STATUS));
        EXPECT_EQ(status->toolTip(), status->text()) << context;
        EXPECT_TRUE(status->textInteractionFlags() & Qt::TextSelectableByMouse) << context;
        ExpectIdle(c.source);
    }
}

// The profile box is editable: a typed name the catalogue lacks starts nothing.
TEST_F(MainDlgConvertTest, AProfileThatDoesNotExistIsRefusedByName) {
    WriteTexts({{10054, "no profile %s"}});
    StartWith(Media("clip.mkv"), kQuickProfile);
    Profile()->setEditText("Super HD 4K");
    Convert();
    ASSERT_EQ(m_desktop.m_messageBoxes.size(), 1u);
    EXPECT_EQ(m_desktop.m_messageBoxes[0].text, "no profile Super HD 4K");
    EXPECT_EQ(Status(), "no profile Super HD 4K");
    EXPECT_TRUE(m_desktop.m_messageDlgs.empty());
    ExpectIdle("after the refusal");
    EXPECT_EQ(CountConverters(), 0);
    EXPECT_EQ(testsupport::FileNamesIn(m_media.Path()), std::set<std::string>{"clip.mkv"});
}

// The start reads the source off the window's thread: a source that takes long to read leaves
// the window free, the button says Stop, and Stop ends the start before any converter runs.
TEST_F(MainDlgConvertTest, AStopDuringASlowStartEndsItAndTheWindowStaysFree) {
    StartWith(MakeSlowSource(), kQuickProfile);
    Click();
    EXPECT_TRUE(m_pDlg->IsStarting());
    EXPECT_TRUE(m_pDlg->IsRunning());
    EXPECT_EQ(Caption(), "text 10008");
    EXPECT_EQ(Status(), "text 10055");
    QTest::qWait(300);
    EXPECT_TRUE(m_pDlg->IsStarting());
    Click();
    ExpectIdle("after the stop");
    EXPECT_TRUE(QTest::qWaitFor([this] { return Status() == "text 10075"; }, 10000))
        << Status().toStdString();
    EXPECT_FALSE(m_pDlg->IsStarting());
    EXPECT_TRUE(m_desktop.m_messageDlgs.empty());
    EXPECT_EQ(CountConverters(), 0);
}

// Convert pressed again while a stopped start still winds down starts anew once it is gone.
TEST_F(MainDlgConvertTest, ConvertRightAfterAStoppedStartStartsAgain) {
    StartWith(MakeSlowSource(), kQuickProfile);
    Click();
    WaitPastDoubleClick();
    Click();
    m_pDlg->OnDropFiles({Media("clip.mkv")});
    Convert();
    ASSERT_TRUE(m_pDlg->IsRunning()) << Status().toStdString();
    ASSERT_TRUE(TickUntil([] { return false; }));
    EXPECT_EQ(Status(), Saved(Output()));
    EXPECT_TRUE(std::filesystem::exists(Output()));
}

// The status keeps why: the source's reason with its name, or what is missing.
TEST_F(MainDlgConvertTest, NoStartWithoutASourceFileOrADestination) {
    m_app.WriteLanguage(
        {{10080, "no file %s"}, {10081, "no regular file %s"}, {10142, "no output"}});
    std::filesystem::create_directories(Media("folder.mkv"));
    const struct {
        std::string source;
        std::string destination;
        bool bMessageBox;
        std::string status;
    } cases[] = {
        {"", Media("out.mp4"), true, "text 10012"},
        {Media("missing.mkv"), Media("out.mp4"), true, "no file " + Media("missing.mkv")},
        // a folder is no source file
        {Media("folder.mkv"), Media("out.mp4"), true, "no regular file " + Media("folder.mkv")},
        {Media("clip.mkv"), "", false, "no output"},
    };
    Start();
    for (const auto& c : cases) {
        m_desktop = CFakeDesktop();
        Edit(CMainDlg::IDC_SOURCE_EDIT)->setText(QString::fromStdString(c.source));
        Edit(CMainDlg::IDC_OUTPUT_EDIT)->setText(QString::fromStdString(c.destination));
        Convert();
        EXPECT_EQ(Status().toStdString(), c.status);
        ExpectIdle(c.source.c_str());
        ASSERT_EQ(m_desktop.m_messageBoxes.size(), c.bMessageBox ? 1u : 0u) << c.source;
        if (c.bMessageBox) {
            EXPECT_EQ(m_desktop.m_messageBoxes[0].text, "text 10030");
            EXPECT_EQ(m_desktop.m_messageBoxes[0].caption, "text 10012");
            EXPECT_EQ(m_desktop.m_messageBoxes[0].icon, MessageIcon::Information);
        }
        EXPECT_TRUE(m_desktop.m_messageDlgs.empty());
    }
}

TEST_F(MainDlgConvertTest, AFailedRunSaysSoWithTheConvertersError) {
    StartWith(Media("clip.mkv"), kQuickProfile);
    Edit(CMainDlg::IDC_OUTPUT_EDIT)->setText(QString::fromStdString(Media("missing/clip.mp4")));
    Convert();
    ASSERT_TRUE(m_pDlg->IsRunning()) << Status().toStdString();
    ASSERT_TRUE(TickUntil([] { return false; }));

    EXPECT_TRUE(Status().startsWith("failed: ")) << Status().toStdString();
    EXPECT_TRUE(Status().contains("text 10088"))
        << "the reason, in the user's words: " << Status().toStdString();
    EXPECT_NE(Bar(), 100);
    ExpectIdle("after the failure");
    EXPECT_TRUE(m_desktop.m_messageDlgs.empty());
}

TEST_F(MainDlgConvertTest, ClosingDuringARunAsksAndStopsOnlyWhenTold) {
    CMainDlg& dlg = StartWith(MakeLongSource(), kSlowProfile);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    QSignalSpy closed(&dlg, &QDialog::finished);
    Convert();
    ASSERT_TRUE(dlg.IsRunning()) << Status().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([this] { return CountConverters() > 0; }, 10000));

    // Ctrl+Q, answered "keep converting", and the close box, without a button: the run goes on.
    m_desktop.m_messageDlgAnswers = {3};
    QTest::keyClick(&dlg, Qt::Key_Q, Qt::ControlModifier);
    dlg.close();
    ASSERT_EQ(m_desktop.m_messageDlgs.size(), 2u);
    const CFakeDesktop::MessageDlgShown& question = m_desktop.m_messageDlgs[0];
    EXPECT_EQ(question.title, "text 10035");
    EXPECT_EQ(question.message, "text 10036");
    EXPECT_EQ(question.second, "text 10038");
    EXPECT_EQ(question.third, "text 10039");
    EXPECT_EQ(question.first, "");
    EXPECT_EQ(closed.count(), 0);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.IsRunning());
    EXPECT_GT(CountConverters(), 0);

    // The close box, answered "stop and quit".
    m_desktop.m_messageDlgAnswers = {2};
    dlg.close();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(dlg.isVisible());
    // The stop returns at once; the converter is gone within its grace.
    EXPECT_TRUE(QTest::qWaitFor([this] { return CountConverters() == 0; }, 7000));

    // Idle, the window closes without a question.
    Start().show();
    QSignalSpy closedIdle(m_pDlg.get(), &QDialog::finished);
    m_pDlg->close();
    EXPECT_EQ(closedIdle.count(), 1);
    EXPECT_EQ(m_desktop.m_messageDlgs.size(), 3u);
}

} // namespace

namespace {

// The Start and End boxes are checked as they are typed, a box that holds no time is marked, and
// Convert refuses it with the reason before anything runs. A new source empties them.
TEST_F(MainDlgConvertTest, TheStartAndEndBoxesAreCheckedAsTheyAreTyped) {
    WriteTexts({{10112, "tip"}, {10115, "bad start %s"}, {10114, "ends %s before %s"}});
    StartWith(Media("clip.mkv"), kQuickProfile);
    QLineEdit* start = Edit(CMainDlg::IDC_TRIM_START_EDIT);
    QLineEdit* end = Edit(CMainDlg::IDC_TRIM_END_EDIT);
    ASSERT_NE(start, nullptr);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(start->toolTip(), "tip");
    const auto marked = [](const QLineEdit* edit) { return edit->property("marked").toBool(); };
    const struct {
        const char* start;
        const char* end;
        bool startMarked;
        bool endMarked;
    } cases[] = {
        {"", "", false, false},         {"1:3", "", true, false},
        {"1:30", "", false, false},     {"1,5", "", true, false},
        {"1:30", "1:00", false, true},  {"1:30", "1:30", false, true},
        {"1:30", "2:00", false, false}, {"", "0:00.5", false, false},
        {"", "x", false, true},
    };
    for (const auto& c : cases) {
        QTest::keyClick(start, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(start, c.start);
        if (*c.start == '\0') {
            start->clear();
        }
        end->setText(c.end);
        EXPECT_EQ(marked(start), c.startMarked) << c.start << " / " << c.end;
        EXPECT_EQ(marked(end), c.endMarked) << c.start << " / " << c.end;
    }

    start->setText("abc");
    end->clear();
    Convert();
    ASSERT_EQ(m_desktop.m_messageBoxes.size(), 1u);
    EXPECT_EQ(m_desktop.m_messageBoxes[0].text, "bad start abc");
    start->setText("0:02");
    end->setText("0:01");
    Convert();
    ASSERT_EQ(m_desktop.m_messageBoxes.size(), 2u);
    EXPECT_EQ(m_desktop.m_messageBoxes[1].text, "ends 0:01 before 0:02");
    EXPECT_EQ(Status(), "ends 0:01 before 0:02");
    ExpectIdle("after the refusals");
    EXPECT_EQ(CountConverters(), 0);
    EXPECT_EQ(testsupport::FileNamesIn(m_media.Path()), std::set<std::string>{"clip.mkv"});

    // The part was typed for that source; another one starts whole.
    ASSERT_TRUE(testsupport::MakeVideoOnly(Media("other.mkv")));
    m_pDlg->OnDropFiles({Media("other.mkv")});
    EXPECT_TRUE(start->text().isEmpty());
    EXPECT_TRUE(end->text().isEmpty());
}

// The boxes' part reaches the run: the output holds only it, and a part past the source's end
// is refused with the source's length, without the offer to search for the format.
TEST_F(MainDlgConvertTest, ThePartInTheBoxesReachesTheRun) {
    WriteTexts({{10113, "starts %s after %s"}});
    ASSERT_TRUE(testsupport::MakeVideoWithAudio(Media("four.mkv"), 4.0));
    StartWith(Media("four.mkv"), kQuickProfile);
    Edit(CMainDlg::IDC_TRIM_START_EDIT)->setText("1");
    Edit(CMainDlg::IDC_TRIM_END_EDIT)->setText("0:02.5");
    Convert();
    ASSERT_TRUE(m_pDlg->IsRunning()) << Status().toStdString();
    EXPECT_FALSE(Control(CMainDlg::IDC_TRIM_START_EDIT)->isEnabled());
    EXPECT_FALSE(Control(CMainDlg::IDC_TRIM_END_EDIT)->isEnabled());
    std::vector<int> bar;
    ASSERT_TRUE(TickUntil([] { return false; }, &bar));
    EXPECT_EQ(Status(), "saved as four.mp4.");
    EXPECT_EQ(Bar(), 100);
    EXPECT_TRUE(std::all_of(bar.begin(), bar.end(), [](int n) { return n <= 100; }));
    EXPECT_TRUE(Control(CMainDlg::IDC_TRIM_START_EDIT)->isEnabled());
    const auto probe = testsupport::Run(
        {"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", Output()});
    // Read without the locale: the window runs under the user's, maybe with a decimal comma.
    double dLength = 0.0;
    std::from_chars(probe.output.data(), probe.output.data() + probe.output.size(), dLength);
    EXPECT_NEAR(dLength, 1.5, 0.05) << probe.output;

    m_desktop = CFakeDesktop();
    StartWith(Media("four.mkv"), kQuickProfile);
    Edit(CMainDlg::IDC_TRIM_START_EDIT)->setText("9");
    Convert();
    ASSERT_TRUE(TickUntil([] { return false; }));
    EXPECT_TRUE(m_desktop.m_messageDlgs.empty());
    ASSERT_EQ(m_desktop.m_messageBoxes.size(), 1u);
    EXPECT_TRUE(m_desktop.m_messageBoxes[0].text.starts_with("starts 0:09 after 0:04"))
        << m_desktop.m_messageBoxes[0].text;
    ExpectIdle("after the refusal");
}

} // namespace

namespace {

// Once a run is done the status names the output, and Open folder and Play (hidden before, and
// again as soon as a new run starts or the source changes) open it through the desktop; without
// a file manager or a player a message shows the path to copy. A second run to the same name
// writes a free one, and the status says so. The title shows the percentage while converting.
TEST_F(MainDlgConvertTest, TheResultLineSaysWhereTheOutputWentAndOpensIt) {
    m_app.WriteLayout(
        testsupport::ReadTextFile(std::string(BRIMVALE_BUILD_APP_DIR) + "/config/ui.xml"));
    StartWith(Media("clip.mkv"), kQuickProfile);
    auto* folder = qobject_cast<QPushButton*>(Control(CMainDlg::IDC_OPEN_FOLDER));
    auto* play = qobject_cast<QPushButton*>(Control(CMainDlg::IDC_PLAY));
    ASSERT_NE(folder, nullptr);
    ASSERT_NE(play, nullptr);
    const auto buttonsShown = [&] { return !folder->isHidden() && !play->isHidden(); };
    const auto buttonsHidden = [&] { return folder->isHidden() && play->isHidden(); };
    EXPECT_TRUE(buttonsHidden());
    EXPECT_EQ(m_pDlg->windowTitle(), "text 10000");

    const QRegularExpression percentTitle("^\\d+% of text 10000$");
    const struct {
        std::string output; // where the run is expected to write
        QString status;
    } runs[] = {
        {Media("clip.mp4"), "saved as clip.mp4."},
        // The box still names clip.mp4, which the first run wrote.
        {Media("clip_converted.mp4"), "saved as clip_converted.mp4, clip.mp4 taken."},
    };
    for (const auto& run : runs) {
        m_desktop = CFakeDesktop();
        Convert();
        ASSERT_TRUE(m_pDlg->IsRunning()) << Status().toStdString();
        EXPECT_TRUE(buttonsHidden()) << run.output;
        bool bSawPercent = false;
        ASSERT_TRUE(TickUntil([&] {
            bSawPercent = bSawPercent || percentTitle.match(m_pDlg->windowTitle()).hasMatch();
            return false;
        }));
        EXPECT_TRUE(bSawPercent) << run.output;
        EXPECT_EQ(m_pDlg->windowTitle(), "text 10000") << run.output;
        EXPECT_EQ(Status(), run.status);
        EXPECT_EQ(Control(CMainDlg::IDC_STATUS)->toolTip().toStdString(), run.output);
        EXPECT_EQ(Output(), run.output);
        ASSERT_TRUE(buttonsShown()) << run.output;
        EXPECT_EQ(folder->text(), "Open fol&der");
        EXPECT_EQ(play->text(), "P&lay");

        folder->click();
        play->click();
        EXPECT_EQ(m_desktop.m_openedFolders, std::vector<std::string>{m_media.Path()});
        EXPECT_EQ(m_desktop.m_openedFiles, std::vector<std::string>{run.output});
        EXPECT_TRUE(m_desktop.m_messageBoxes.empty());

        m_desktop.m_bFileManagerAnswers = false;
        m_desktop.m_bPlayerAnswers = false;
        folder->click();
        play->click();
        ASSERT_EQ(m_desktop.m_messageBoxes.size(), 2u);
        EXPECT_EQ(m_desktop.m_messageBoxes[0].text, "no file manager for " + m_media.Path());
        EXPECT_EQ(m_desktop.m_messageBoxes[1].text, "no player for " + run.output);
        EXPECT_EQ(m_desktop.m_messageBoxes[1].caption, "text 10000");
        EXPECT_TRUE(buttonsShown());
    }
    EXPECT_EQ(testsupport::FileNamesIn(m_media.Path()),
              (std::set<std::string>{"clip.mkv", "clip.mp4", "clip_converted.mp4"}));

    ASSERT_TRUE(testsupport::MakeVideoOnly(Media("other.mkv")));
    m_pDlg->OnDropFiles({Media("other.mkv")});
    EXPECT_TRUE(buttonsHidden());
    EXPECT_EQ(Status(), "text 10014");
    EXPECT_EQ(Control(CMainDlg::IDC_STATUS)->toolTip(), Status());
}

// Esc during a run neither quits nor stops it, and asks nothing.
TEST_F(MainDlgConvertTest, EscDuringARunNeitherQuitsNorStops) {
    CMainDlg& dlg = StartWith(MakeLongSource(), kSlowProfile);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    QSignalSpy closed(&dlg, &QDialog::finished);
    Convert();
    ASSERT_TRUE(dlg.IsRunning()) << Status().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([this] { return CountConverters() > 0; }, 10000));

    for (const int nId : {CMainDlg::IDC_CONVERT, CMainDlg::IDC_SEARCH_EDIT}) {
        Control(nId)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }
    QTest::keyClick(&dlg, Qt::Key_Escape);
    m_pDlg->OnTimer(CMainDlg::TIMER_PROGRESS);
    EXPECT_TRUE(m_desktop.m_messageDlgs.empty());
    EXPECT_EQ(closed.count(), 0);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.IsRunning());
    EXPECT_EQ(Caption(), "text 10008");
    EXPECT_GT(CountConverters(), 0);
}

} // namespace
