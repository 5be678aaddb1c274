// What the window shows of a chosen source before anything converts, on a fake desktop: the
// details line, read off the window's thread, in the user's words and numbers; the warning when
// the profile in the box cannot use the source; a typed name that is no file, at Enter.
#include "app_folder.h"
#include "fake_desktop.h"
#include "ui/main_dlg.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

const char* const kProductXml = R"xml(<config>
  <product>
    <parameter name="CFG_PERMIT_EXTENSION_LIST" value="mkv,mp3,bin"/>
  </product>
  <pfile>
    <item title="Video" type="video"><parameter name="extension" value="mp4"/></item>
    <item title="Sound" type="audio"><parameter name="extension" value="mp3"/></item>
    <item title="Picture" type="picture"><parameter name="extension" value="jpg"/></item>
  </pfile>
</config>)xml";

// Sets the locale the window writes its numbers in, and puts the previous one back.
class ScopedLocale {
public:
    explicit ScopedLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~ScopedLocale() { QLocale::setDefault(m_previous); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    QLocale m_previous;
};

class MainDlgSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_app.WriteProductConfig(kProductXml);
        m_app.WriteLanguage({{10050, "cannot open"}, {10080, "no file %s"}});
    }
    void TearDown() override { m_pDlg.reset(); }

    static void SetUpTestSuite() {
        s_pMedia = new testsupport::TempDir();
        const auto make = [](const std::vector<std::string>& args, const char* name) {
            ASSERT_TRUE(testsupport::MakeMediaFixture(args, s_pMedia->File(name))) << name;
        };
        make({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=30000/1001:duration=2", "-f", "lavfi",
              "-i", "sine=sample_rate=48000:duration=2", "-ac", "2", "-c:v", "libx264", "-preset",
              "ultrafast", "-c:a", "aac"},
             "film.mkv");
        make({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=3", "-c:v", "mpeg4"},
             "silent.mkv");
        make({"-f", "lavfi", "-i", "sine=sample_rate=44100:duration=1", "-ac", "1", "-c:a",
              "libmp3lame"},
             "tone.mp3");
        testsupport::WriteTextFile(s_pMedia->File("noise.bin"), std::string(4096, 'x'));
    }
    static void TearDownTestSuite() {
        delete s_pMedia;
        s_pMedia = nullptr;
    }

    // A window of its own; the previous one goes first, since it releases the singletons.
    CMainDlg& Start() {
        m_pDlg.reset();
        m_pDlg = std::make_unique<CMainDlg>(m_desktop);
        m_pDlg->OnInitDialog();
        return *m_pDlg;
    }
    static std::string Media(const std::string& name) { return s_pMedia->File(name); }
    QLabel* Line(int nId) const { return qobject_cast<QLabel*>(m_pDlg->GetControl(nId)); }
    QString Details() const { return Line(CMainDlg::IDC_SOURCE_DETAILS)->text(); }
    QString Warning() const { return Line(CMainDlg::IDC_SOURCE_WARNING)->text(); }
    QLineEdit* SourceBox() const {
        return qobject_cast<QLineEdit*>(m_pDlg->GetControl(CMainDlg::IDC_SOURCE_EDIT));
    }
    QComboBox* ProfileBox() const {
        return qobject_cast<QComboBox*>(m_pDlg->GetControl(CMainDlg::IDC_PROFILE_COMBO));
    }
    // Chooses the source as a drop does and lets the window read it; until then the line says
    // that it reads.
    void Choose(const std::string& name) const {
        m_pDlg->OnDropFiles({Media(name)});
        const QString reading = Details();
        EXPECT_FALSE(reading.isEmpty()) << name;
        EXPECT_TRUE(testsupport::WaitUntil([&] {
            QCoreApplication::processEvents();
            return Details() != reading;
        })) << name;
    }

    static testsupport::TempDir* s_pMedia;
    CAppFolder m_app;
    CFakeDesktop m_desktop;
    std::unique_ptr<CMainDlg> m_pDlg;
};

testsupport::TempDir* MainDlgSourceTest::s_pMedia = nullptr;

// The size depends on the encoder's mood; everything else is what the fixture was made with.
TEST_F(MainDlgSourceTest, TheDetailsLineSaysWhatTheChosenSourceHolds) {
    const struct {
        const char* locale; // the language pack's and the numbers'
        const char* name;
        const char* details; // a pattern
    } cases[] = {
        {"en_US.UTF-8", "film.mkv",
         "^0:00:02 · 320×240 · 29\\.97 fps · H\\.264 · AAC stereo 48 kHz · [0-9]+\\.[0-9] kB$"},
        {"en_US.UTF-8", "silent.mkv",
         "^0:00:03 · 64×48 · 25 fps · MPEG-4 · no sound · [0-9.]+ kB$"},
        {"en_US.UTF-8", "tone.mp3", "^0:00:01 · MP3 mono 44\\.1 kHz · [0-9]+\\.[0-9] kB$"},
        {"en_US.UTF-8", "noise.bin", "^The source cannot be opened as a video or sound file\\.$"},
        {"de_DE.UTF-8", "film.mkv",
         "^0:00:02 · 320×240 · 29,97 fps · H\\.264 · AAC Stereo 48 kHz · [0-9]+,[0-9] kB$"},
        {"de_DE.UTF-8", "silent.mkv",
         "^0:00:03 · 64×48 · 25 fps · MPEG-4 · kein Ton · [0-9,]+ kB$"},
        {"de_DE.UTF-8", "tone.mp3", "^0:00:01 · MP3 Mono 44,1 kHz · [0-9]+,[0-9] kB$"},
        {"de_DE.UTF-8", "noise.bin", "^Die Quelle lässt sich nicht als Video- oder Audiodatei"},
    };
    for (const auto& c : cases) {
        m_app.UseShippedLanguages(c.locale);
        const ScopedLocale locale{QLocale(QString(c.locale).left(5))};
        Start();
        Choose(c.name);
        const QString details = Details();
        EXPECT_TRUE(QRegularExpression(QString::fromUtf8(c.details)).match(details).hasMatch())
            << c.locale << " " << c.name << ": " << details.toStdString();
        // The whole line, should it not fit.
        EXPECT_EQ(Line(CMainDlg::IDC_SOURCE_DETAILS)->toolTip(), details);
    }
}

// The warning follows the source and the profile as they change; Convert would refuse what it
// warns of, and a source that cannot be read is told of on the details line instead.
TEST_F(MainDlgSourceTest, AProfileThatCannotUseTheSourceIsWarnedOfBeforeConvert) {
    const std::string noSound = "This file has no sound: choose a video profile.";
    const std::string noPicture = "This file has no picture: choose an audio profile.";
    const struct {
        const char* name;
        const char* profile;
        std::string warning;
    } cases[] = {
        {"film.mkv", "Sound", ""},        {"film.mkv", "Video", ""},
        {"film.mkv", "Picture", ""},      {"silent.mkv", "Sound", noSound},
        {"silent.mkv", "Video", ""},      {"silent.mkv", "Picture", ""},
        {"tone.mp3", "Video", noPicture}, {"tone.mp3", "Picture", noPicture},
        {"tone.mp3", "Sound", ""},        {"noise.bin", "Sound", ""},
        {"noise.bin", "Video", ""},
    };
    Start();
    std::string chosen;
    for (const auto& c : cases) {
        if (c.name != chosen) {
            // The warning is for the source read; none while it is being read.
            Choose(c.name);
            chosen = c.name;
        }
        ProfileBox()->setEditText(c.profile);
        EXPECT_EQ(Warning().toStdString(), c.warning) << c.name << " with " << c.profile;
    }
    EXPECT_EQ(Details(), "cannot open");
}

// Enter in the source box reports a name that is no file at once, with the name, and a reading
// still under way for the previous source does not overwrite it.
TEST_F(MainDlgSourceTest, ATypedSourceThatIsMissingIsReportedAtEnter) {
    Start();
    Choose("film.mkv");
    ProfileBox()->setEditText("Sound");
    m_pDlg->OnDropFiles({Media("silent.mkv")});
    const std::string missing = Media("gone.mkv");
    SourceBox()->setText(QString::fromStdString(missing));
    QTest::keyClick(SourceBox(), Qt::Key_Return);
    EXPECT_EQ(Details().toStdString(), "no file " + missing);
    EXPECT_EQ(Warning(), "");
    // Long enough for the silent file's reading to have come back, had it not been ended.
    QTest::qWait(500);
    EXPECT_EQ(Details().toStdString(), "no file " + missing);
    EXPECT_EQ(Warning(), "") << "the silent file's warning belongs to a source no longer chosen";
    EXPECT_TRUE(m_desktop.m_messageBoxes.empty());
}

} // namespace
