// The window's "Fit in" box with the build's real converter: its list, what is typed into it,
// the limit reaching every run the window starts, and the box remembered across windows.
#include "app_folder.h"
#include "fake_desktop.h"
#include "platform/simple_logger.h"
#include "support/scoped_env.h"
#include "ui/main_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

const char* const kQuickProfile = "MP4 H.264";
const int kConvertAll = 2;

class MainDlgFitSizeTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_env.Set("LC_ALL", "en_US.UTF-8");
        m_app.UseShippedConverter();
        m_app.WriteLanguage({{10060, "all %d with %s?"},
                             {10066, "%d of %s done"},
                             {10160, "saved as %s."},
                             {10250, "%s too small for %s of %s, %s needed"},
                             {10271, "tip"},
                             {10272, "no size: %s"},
                             {10273, "the limit sets the quality"}});
        m_app.WriteSettings("[convert]\nRegPath=Software\\Brimvale\\Test\n");
        ASSERT_TRUE(testsupport::MakeVideoWithAudio(Media("clip.mkv")));
    }
    void TearDown() override {
        m_pDlg.reset();
        EXPECT_EQ(testsupport::CountProcessesMentioning(m_media.Path()), 0);
    }

    // A window of its own; the previous one goes first, since it releases the singletons.
    CMainDlg& Start() {
        m_pDlg.reset();
        m_pDlg = std::make_unique<CMainDlg>(m_desktop);
        m_pDlg->OnInitDialog();
        Profile()->setEditText(kQuickProfile);
        return *m_pDlg;
    }
    std::string Media(const std::string& name) const { return m_media.File(name); }
    QWidget* Control(int nId) const { return m_pDlg->GetControl(nId); }
    QComboBox* Profile() const { return qobject_cast<QComboBox*>(Control(1004)); }
    QComboBox* Box() const {
        return qobject_cast<QComboBox*>(Control(CMainDlg::IDC_FIT_SIZE_COMBO));
    }
    // Typed as the user types: the box's text replaced key by key.
    void Type(const char* text) const {
        QLineEdit* pEdit = Box()->lineEdit();
        QTest::keyClick(pEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(pEdit, Qt::Key_Delete);
        QTest::keyClicks(pEdit, text);
    }
    // Typed, then Enter: the box takes what it holds.
    void Enter(const char* text) const {
        Type(text);
        QTest::keyClick(Box()->lineEdit(), Qt::Key_Return);
    }
    bool Marked() const { return Box()->property("marked").toBool(); }
    std::string Status() const {
        return qobject_cast<QLabel*>(Control(CMainDlg::IDC_STATUS))->text().toStdString();
    }
    std::string Output() const {
        return qobject_cast<QLineEdit*>(Control(CMainDlg::IDC_OUTPUT_EDIT))->text().toStdString();
    }
    // A click on Convert, and the run's ticks until the window is idle again.
    bool ConvertToTheEnd() const {
        qobject_cast<QPushButton*>(Control(CMainDlg::IDC_CONVERT))->click();
        return TickUntilIdle();
    }
    bool TickUntilIdle() const {
        return QTest::qWaitFor(
            [this] {
                m_pDlg->OnTimer(CMainDlg::TIMER_PROGRESS);
                return !m_pDlg->IsRunning();
            },
            120000);
    }

    ScopedEnv m_env;
    CAppFolder m_app;
    testsupport::TempDir m_media;
    CFakeDesktop m_desktop;
    std::unique_ptr<CMainDlg> m_pDlg;
};

TEST_F(MainDlgFitSizeTest, TheBoxOffersNoLimitAndTheCommonLimits) {
    Start();
    ASSERT_NE(Box(), nullptr);
    EXPECT_TRUE(Box()->isEditable());
    QStringList entries;
    for (int i = 0; i < Box()->count(); ++i) {
        entries << Box()->itemText(i);
    }
    EXPECT_EQ(entries, QStringList({"", "8 MB", "10 MB", "25 MB", "50 MB", "100 MB"}));
    EXPECT_TRUE(Box()->currentText().isEmpty()) << "no limit until one is chosen";
    EXPECT_EQ(Box()->toolTip(), "tip");
    auto* pLabel = qobject_cast<QLabel*>(Control(CMainDlg::IDC_FIT_SIZE_LABEL));
    EXPECT_EQ(pLabel->buddy(), Box());
    // A pick from the list is no typed text, and is taken as it stands.
    Box()->setCurrentIndex(3);
    EXPECT_EQ(Box()->currentText(), "25 MB");
    EXPECT_FALSE(Marked());
}

// Marked as typed; a text that is no size refuses the start with the text in the status, and
// nothing runs; Enter adds nothing to the list.
TEST_F(MainDlgFitSizeTest, WhatIsTypedIsCheckedAsItIsTyped) {
    Start();
    const struct {
        const char* typed;
        bool bMarked;
    } cases[] = {
        {"25 MB", false},  {"25MB", false}, {"1.5 GB", false},   {"700 kB", false},
        {"64 MiB", false}, {"", false},     {"25 apples", true}, {"1,5 GB", true},
        {"0 MB", true},    {"-5 MB", true}, {"MB", true},        {"25  MB", true},
    };
    for (const auto& c : cases) {
        Type(c.typed);
        EXPECT_EQ(Marked(), c.bMarked) << c.typed;
    }
    const int nEntries = Box()->count();
    Type("30 MB");
    QTest::keyClick(Box()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(Box()->count(), nEntries);

    m_pDlg->OnDropFiles({Media("clip.mkv")});
    Type("25 apples");
    qobject_cast<QPushButton*>(Control(CMainDlg::IDC_CONVERT))->click();
    EXPECT_FALSE(m_pDlg->IsRunning());
    ASSERT_EQ(m_desktop.m_messageBoxes.size(), 1u);
    EXPECT_EQ(m_desktop.m_messageBoxes[0].text, "no size: 25 apples");
    EXPECT_EQ(Status(), "no size: 25 apples");
    EXPECT_EQ(testsupport::FileNamesIn(m_media.Path()), std::set<std::string>{"clip.mkv"});
}

// A generous limit converts, with the limit in the converter's command line and an output under
// it; one the source cannot be fitted in is refused before anything is written, and says why.
TEST_F(MainDlgFitSizeTest, TheLimitReachesTheRun) {
    Start();
    m_pDlg->OnDropFiles({Media("clip.mkv")});
    Type("10 MB");
    ASSERT_TRUE(ConvertToTheEnd());
    ASSERT_EQ(Status(), "saved as clip.mp4.");
    EXPECT_LE(std::filesystem::file_size(Media("clip.mp4")), 10000000u);
    const std::string logged =
        testsupport::ReadTextFile(CSimpleLogger::GetInstance()->GetLogFilePath());
    EXPECT_NE(logged.find("-max_size 10000000"), std::string::npos) << logged;

    m_pDlg->OnDropFiles({Media("clip.mkv")});
    Type("5 kB");
    ASSERT_TRUE(ConvertToTheEnd());
    EXPECT_EQ(Status().rfind("5 kB too small for 0:02 of ", 0), 0u) << Status();
    ASSERT_EQ(m_desktop.m_messageBoxes.size(), 1u);
    EXPECT_EQ(m_desktop.m_messageBoxes[0].text, Status());
    EXPECT_EQ(testsupport::FileNamesIn(m_media.Path()),
              (std::set<std::string>{"clip.mkv", "clip.mp4"}));
}

// Each file of a queue gets the limit: none of them can be fitted in it, and each says why.
TEST_F(MainDlgFitSizeTest, EveryFileOfAQueueGetsTheLimit) {
    ASSERT_TRUE(testsupport::MakeVideoWithAudio(Media("b.mkv"), 1.0));
    Start();
    Type("5 kB");
    m_desktop.m_messageDlgAnswers = {kConvertAll};
    m_pDlg->OnDropFiles({Media("clip.mkv"), Media("b.mkv")});
    ASSERT_TRUE(TickUntilIdle());
    ASSERT_EQ(m_desktop.m_messageBoxes.size(), 1u);
    const std::string summary = m_desktop.m_messageBoxes[0].text;
    EXPECT_EQ(summary.rfind("0 of 2 done", 0), 0u) << summary;
    for (const std::string& source : {Media("clip.mkv"), Media("b.mkv")}) {
        EXPECT_NE(summary.find(source + ": 5 kB too small for "), std::string::npos) << summary;
    }
    EXPECT_EQ(testsupport::FileNamesIn(m_media.Path()),
              (std::set<std::string>{"clip.mkv", "b.mkv"}));
}

// With a limit and Auto quality both set the limit decides the quality; the window says so in
// both tooltips while it holds, and in the status when it begins to.
TEST_F(MainDlgFitSizeTest, ALimitWithAutoQualitySaysTheLimitSetsTheQuality) {
    Start();
    auto* pAuto = qobject_cast<QCheckBox*>(Control(CMainDlg::IDC_AUTO_QUALITY));
    ASSERT_TRUE(pAuto->isEnabled());
    Type("25 MB");
    EXPECT_EQ(Box()->toolTip(), "tip");
    pAuto->setChecked(true);
    EXPECT_EQ(Status(), "the limit sets the quality");
    EXPECT_EQ(Box()->toolTip(), "tip\n\nthe limit sets the quality");
    EXPECT_EQ(pAuto->toolTip(), "text 10071\n\nthe limit sets the quality");
    Type("");
    EXPECT_EQ(Box()->toolTip(), "tip");
    EXPECT_EQ(pAuto->toolTip(), "text 10071");
    // A profile without automatic quality: the limit alone.
    Type("25 MB");
    Profile()->setEditText("MP4 MPEG-4 Part 2 (AAC)");
    EXPECT_EQ(Box()->toolTip(), "tip");
}

// The settings file keeps the size without the locale; each window shows it in the user's.
TEST_F(MainDlgFitSizeTest, TheLimitIsRememberedAcrossWindows) {
    Start();
    Enter("30 MB");
    Start();
    EXPECT_EQ(Box()->currentText(), "30 MB");
    EXPECT_FALSE(Marked());

    m_env.Set("LC_ALL", "de_DE.UTF-8");
    Start();
    Enter("1,5 GB");
    EXPECT_FALSE(Marked());
    EXPECT_NE(testsupport::ReadTextFile(m_app.SettingsFile()).find("MaxSize=1.5 GB"),
              std::string::npos);
    Start();
    EXPECT_EQ(Box()->currentText(), "1,5 GB");
    m_env.Set("LC_ALL", "en_US.UTF-8");
    Start();
    EXPECT_EQ(Box()->currentText(), "1.5 GB");
    // A text that is no size is not remembered, nor one still being typed; an empty box is,
    // and so is the limit a run was started with.
    Enter("25 apples");
    Start();
    EXPECT_EQ(Box()->currentText(), "1.5 GB");
    Type("20 MB");
    Start();
    EXPECT_EQ(Box()->currentText(), "1.5 GB");
    Enter("");
    Start();
    EXPECT_TRUE(Box()->currentText().isEmpty());
    m_pDlg->OnDropFiles({Media("clip.mkv")});
    Type("50 MB");
    ASSERT_TRUE(ConvertToTheEnd());
    Start();
    EXPECT_EQ(Box()->currentText(), "50 MB");
}

// In German: the label, the tooltip and the refusal of a text that is no size.
TEST_F(MainDlgFitSizeTest, TheBoxSpeaksGerman) {
    m_app.UseShippedLanguages("de_DE.UTF-8");
    Start();
    m_app.WriteLayout(
        testsupport::ReadTextFile(std::string(BRIMVALE_BUILD_APP_DIR) + "/config/ui.xml"));
    Start();
    auto* pLabel = qobject_cast<QLabel*>(Control(CMainDlg::IDC_FIT_SIZE_LABEL));
    EXPECT_EQ(pLabel->text(), "&Maximal:");
    EXPECT_LE(pLabel->fontMetrics().horizontalAdvance("Maximal:"), pLabel->width())
        << "the label shows all of its text on one line";
    EXPECT_TRUE(Box()->toolTip().startsWith("Die Ausgabe wird nie größer als diese Größe"))
        << Box()->toolTip().toStdString();
    m_pDlg->OnDropFiles({Media("clip.mkv")});
    Type("1.5 GB");
    EXPECT_TRUE(Marked());
    qobject_cast<QPushButton*>(Control(CMainDlg::IDC_CONVERT))->click();
    EXPECT_EQ(Status(), "„1.5 GB“ im Feld Maximal ist keine Größe. Schreiben Sie eine Größe wie "
                        "25 MB, 700 kB oder 1,5 GB, oder lassen Sie das Feld leer für keine "
                        "Grenze.");
}

} // namespace
