// The estimate the window shows of a chosen conversion, with the build's real converter: its
// wording with and without a size limit, in English and German numbers; a warning in its place;
// a change of the choice or a Convert stopping the estimate under way.
#include "app_folder.h"
#include "fake_desktop.h"
#include "ui/main_dlg.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace {

const char* const kVideoProfile = "MP4 H.264";
const char* const kSoundProfile = "MP3 audio 192 kbit/s";

class MainDlgEstimateTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_app.UseShippedConverter();
        m_app.UseShippedLanguages("en_US.UTF-8");
        m_app.WriteSettings("[convert]\nRegPath=Software\\Brimvale\\Test\n");
        // Noise, so that the picture needs many bytes and a small limit needs two passes.
        ASSERT_TRUE(testsupport::MakeMediaFixture(
            {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=4,noise=alls=60:allf=t",
             "-f", "lavfi", "-i", "sine=sample_rate=44100:duration=4", "-ac", "2", "-c:v",
             "libx264", "-preset", "ultrafast", "-c:a", "aac"},
            m_media.File("clip.mkv")));
        ASSERT_TRUE(testsupport::MakeMediaFixture(
            {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=3", "-c:v", "mpeg4"},
            m_media.File("silent.mkv")));
    }
    void TearDown() override {
        m_pDlg.reset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        EXPECT_EQ(testsupport::CountProcessesMentioning(m_media.Path()), 0)
            << "an estimate outlived the window";
    }

    // A window of its own with the profile and the limit, the source chosen as a drop does.
    CMainDlg& StartWith(const std::string& name, const char* profile, const char* limit = "") {
        m_pDlg.reset();
        m_pDlg = std::make_unique<CMainDlg>(m_desktop);
        m_pDlg->OnInitDialog();
        Combo(CMainDlg::IDC_PROFILE_COMBO)->setEditText(profile);
        Combo(CMainDlg::IDC_FIT_SIZE_COMBO)->setEditText(limit);
        m_pDlg->OnDropFiles({m_media.File(name)});
        return *m_pDlg;
    }
    QComboBox* Combo(int nId) const { return qobject_cast<QComboBox*>(m_pDlg->GetControl(nId)); }
    QString Line() const {
        return qobject_cast<QLabel*>(m_pDlg->GetControl(CMainDlg::IDC_SOURCE_WARNING))->text();
    }
    bool WaitForEstimating() const {
        return QTest::qWaitFor([this] { return m_pDlg->IsEstimating(); }, 30000);
    }
    // The line once the estimate has ended, and every text it showed on the way.
    QString WaitForEstimate(std::set<QString>* pShown = nullptr) const {
        EXPECT_TRUE(WaitForEstimating());
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                if (pShown != nullptr) {
                    pShown->insert(Line());
                }
                return !m_pDlg->IsEstimating();
            },
            120000));
        return Line();
    }

    CAppFolder m_app;
    testsupport::TempDir m_media;
    CFakeDesktop m_desktop;
    std::unique_ptr<CMainDlg> m_pDlg;
};

TEST_F(MainDlgEstimateTest, TheLineShowsTheEstimateOfTheChoiceInTheUsersWords) {
    const struct {
        const char* locale;
        const char* limit;
        const char* pattern;
        const char* tooltip = nullptr; // a pattern; else the line's own text
    } cases[] = {
        {"en_US.UTF-8", "", "^About [0-9]+\\.[0-9] (kB|MB), about [0-9]+:[0-9]{2} to convert\\.$"},
        {"en_US.UTF-8", "1 GB",
         "^About [0-9.]+ (kB|MB), about [0-9:]+ to convert — fits in 1\\.0 GB at the "
         "profile's quality\\.$"},
        {"en_US.UTF-8", "400 kB",
         "^About [0-9.]+ (kB|MB), about [0-9:]+ to convert — two passes to fit in 400\\.0 kB\\.$"},
        // Too small to hold anything: no estimate, and nothing alarming said in its place.
        {"en_US.UTF-8", "1 kB", "^$", "^The size and time could not be estimated: .+"},
        {"de_DE.UTF-8", "",
         "^Etwa [0-9]+,[0-9] (kB|MB), die Konvertierung dauert etwa [0-9:]+\\.$"},
        {"de_DE.UTF-8", "1,5 GB",
         "^Etwa [0-9,]+ (kB|MB), die Konvertierung dauert etwa [0-9:]+ – passt mit der Qualität "
         "des Profils in 1,5 GB\\.$"},
    };
    for (const auto& c : cases) {
        m_app.UseShippedLanguages(c.locale);
        QLocale::setDefault(QLocale(QString(c.locale).left(5)));
        StartWith("clip.mkv", kVideoProfile, c.limit);
        const QString line = WaitForEstimate();
        EXPECT_TRUE(QRegularExpression(QString::fromUtf8(c.pattern)).match(line).hasMatch())
            << c.locale << " " << c.limit << ": " << line.toStdString();
        const QString tooltip =
            qobject_cast<QLabel*>(m_pDlg->GetControl(CMainDlg::IDC_SOURCE_WARNING))->toolTip();
        if (c.tooltip != nullptr) {
            EXPECT_TRUE(QRegularExpression(c.tooltip).match(tooltip).hasMatch())
                << c.limit << ": " << tooltip.toStdString();
        } else {
            EXPECT_EQ(tooltip.toStdString(), line.toStdString());
        }
    }
}

// Each change stops the estimate under way: only the new choice's estimate ever shows. The sound
// profile's estimate is far smaller than the video one, so a late old result would stand out.
TEST_F(MainDlgEstimateTest, AChangeOfTheChoiceStopsTheEstimateAndShowsOnlyTheNewOne) {
    const struct {
        int nControl;
        const char* text;
    } changes[] = {
        {CMainDlg::IDC_PROFILE_COMBO, kSoundProfile},
        {CMainDlg::IDC_TRIM_END_EDIT, "1"},
        {CMainDlg::IDC_FIT_SIZE_COMBO, "1 GB"},
    };
    for (const auto& change : changes) {
        StartWith("clip.mkv", kVideoProfile);
        ASSERT_TRUE(WaitForEstimating());
        EXPECT_EQ(Line(), "Estimating size and time…");
        QWidget* pControl = m_pDlg->GetControl(change.nControl);
        if (auto* pCombo = qobject_cast<QComboBox*>(pControl)) {
            pCombo->setEditText(change.text);
        } else {
            qobject_cast<QLineEdit*>(pControl)->setText(change.text);
        }
        EXPECT_FALSE(m_pDlg->IsEstimating()) << change.text;
        std::set<QString> shown;
        const QString line = WaitForEstimate(&shown);
        EXPECT_TRUE(line.startsWith("About ")) << change.text << ": " << line.toStdString();
        shown.erase("");
        shown.erase("Estimating size and time…");
        EXPECT_EQ(shown, std::set<QString>{line}) << change.text;
    }
}

TEST_F(MainDlgEstimateTest, AWarningTakesTheLineAndNoEstimateRuns) {
    StartWith("silent.mkv", kSoundProfile);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Line().isEmpty(); }, 30000));
    QTest::qWait(1000);
    EXPECT_FALSE(m_pDlg->IsEstimating());
    EXPECT_EQ(Line(), "This file has no sound: choose a video profile.");
}

TEST_F(MainDlgEstimateTest, ConvertStopsTheEstimateAndTheRunGoesAhead) {
    StartWith("clip.mkv", kVideoProfile);
    ASSERT_TRUE(WaitForEstimating());
    qobject_cast<QPushButton*>(m_pDlg->GetControl(CMainDlg::IDC_CONVERT))->click();
    EXPECT_FALSE(m_pDlg->IsEstimating());
    EXPECT_EQ(Line(), "");
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            m_pDlg->OnTimer(CMainDlg::TIMER_PROGRESS);
            return !m_pDlg->IsRunning();
        },
        120000));
    const QString status = qobject_cast<QLabel*>(m_pDlg->GetControl(CMainDlg::IDC_STATUS))->text();
    EXPECT_TRUE(status.startsWith("Saved as")) << status.toStdString();
    EXPECT_FALSE(m_pDlg->IsEstimating());
}

} // namespace
