// Every question the window asks, in each shipped language, laid out as the desktop shows it:
// every caption fits its button and the title fits the window. The window asks through a
// desktop that lays each message dialog out and shows each plain message box for real.
#include "app_folder.h"
#include "caption_fit.h"
#include "fake_desktop.h"
#include "modal_helper.h"
#include "platform/language_pack.h"
#include "ui/main_dlg.h"
#include "ui/message_dlg.h"
#include "ui/qt_desktop.h"
#include "ui/text_format.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Lays out each message dialog as the Qt desktop would before showing it, and shows each plain
// message box with the Qt desktop itself, measures it and closes it.
class CMeasuringDesktop : public CFakeDesktop {
public:
    // The layout must run before Measure, as it places and sizes the controls. The base class then
    // supplies the answer, so the caller goes on as after a real question.
    int RunMessageDlg(CMessageDlg& dlg) override {
        dlg.OnInitDialog();
        Measure(dlg);
        return CFakeDesktop::RunMessageDlg(dlg);
    }
    // The measuring is queued before the real box opens, because it has to run inside that box's
    // event loop. Closing the box there lets the call return; without it the test would wait for a
    // user.
    void ShowMessageBox(QWidget* pOwner, const std::string& text, const std::string& caption,
                        MessageIcon icon) override {
        CFakeDesktop::ShowMessageBox(pOwner, text, caption, icon);
        WhenModalShown([this](QWidget* pBox) {
            Measure(*pBox);
            pBox->close();
        });
        CQtDesktop().ShowMessageBox(pOwner, text, caption, icon);
    }

    // One entry for each window measured, fitting or not, so the size also tells how many
    // questions were asked.
    std::vector<std::string> m_titles;
    std::vector<std::string> m_misfits;

private:
    void Measure(const QWidget& window) {
        m_titles.push_back(window.windowTitle().toStdString());
        for (const std::string& misfit : captionfit::Misfits(window)) {
            m_misfits.push_back(misfit);
        }
    }
};

// Question holds a pointer to a member of the fixture, while the fixture takes Question as its
// parameter. The forward declaration breaks that circle.
class QuestionFitTest;

struct Question {
    const char* name;
    void (QuestionFitTest::*ask)();
};

// Each Ask method leads the window to a single question by its own route. They are public because
// the table outside the class takes their addresses. SetUp prepares the settings, and an Ask
// method creates the window only afterwards.
class QuestionFitTest : public ::testing::TestWithParam<std::tuple<Question, const char*>> {
public:
    // The product file must exist before Start, since the offer has to come up while the window
    // initialises; nothing is clicked here.
    void AskUpdateOffer() {
        m_app.WriteProductConfig(CAppFolder::kProductXml);
        Start();
    }
    void AskRefusedSource() {
        testsupport::WriteTextFile(Media("notes.txt"), "no film");
        Start().AcceptSource(Media("notes.txt"));
    }
    // The file has a picture but no sound and the profile asks for sound alone, so the refusal
    // comes from the start and not from accepting the source.
    void AskRefusedStart() {
        ASSERT_TRUE(testsupport::MakeVideoOnly(Media("silent.mkv")));
        StartWith(Media("silent.mkv"), "MP3 audio 192 kbit/s");
        Convert();
    }
    // Only the output name is set, which leaves the missing source as the thing to ask about.
    void AskForASource() {
        Start();
        Edit(CMainDlg::IDC_OUTPUT_EDIT)->setText(QString::fromStdString(Media("out.mp4")));
        Convert();
    }
    void AskQuitDuringARun() {
        ASSERT_TRUE(testsupport::MakeLongVideoWithAudio(Media("long.mkv")));
        // Upscaling to 1080p keeps the converter busy long after the question.
        CMainDlg& dlg = StartWith(Media("long.mkv"), "MP4 H.264 1080p (AAC)");
        dlg.show();
        Convert();
        // The quit question needs a run under way when close() comes, so the case stops here if
        // Convert did not leave one.
        ASSERT_TRUE(dlg.IsRunning());
        dlg.close();
    }

protected:
    void SetUp() override {
        m_app.UseShippedConverter();
        m_app.UseShippedLanguages(std::get<1>(GetParam()));
        m_app.WriteSettings("[convert]\nRegPath=Software\\Brimvale\\Fit\n");
    }
    // The window goes first, because its destruction has to end the converter before processes are
    // counted. Looking for this test's own temporary path keeps other converters out of the count.
    void TearDown() override {
        m_pDlg.reset();
        EXPECT_EQ(testsupport::CountProcessesMentioning(m_media.Path()), 0)
            << "a converter outlived the window";
    }

    CMainDlg& Start() {
        m_pDlg = std::make_unique<CMainDlg>(m_desktop);
        m_pDlg->OnInitDialog();
        return *m_pDlg;
    }
    CMainDlg& StartWith(const std::string& source, const char* profile) {
        Start();
        qobject_cast<QComboBox*>(m_pDlg->GetControl(CMainDlg::IDC_PROFILE_COMBO))
            ->setEditText(profile);
        m_pDlg->OnDropFiles({source});
        return *m_pDlg;
    }
    QLineEdit* Edit(int nId) const { return qobject_cast<QLineEdit*>(m_pDlg->GetControl(nId)); }
    // The click, then the start, which reads the source off the window's thread.
    void Convert() const {
        qobject_cast<QPushButton*>(m_pDlg->GetControl(CMainDlg::IDC_CONVERT))->click();
        // The click can return before the start is decided. qWaitFor keeps processing events for
        // up to 60 seconds, so a refusal can still reach the desktop during the wait.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !m_pDlg->IsStarting(); }, 60000));
    }
    std::string Media(const std::string& name) const { return m_media.File(name); }
    // The pack is named after the first two letters of the locale: "de_DE.UTF-8" reads
    // lang/de.ini. The test looks for "=" + title + line feed in it, so a title must match an
    // entry's whole value and not just its beginning.
    std::string PackText() const {
        const std::string locale = std::get<1>(GetParam());
        return testsupport::ReadTextFile(m_app.ConfigFile("lang/" + locale.substr(0, 2) + ".ini"));
    }

    CAppFolder m_app;
    testsupport::TempDir m_media;
    CMeasuringDesktop m_desktop;
    // Declared last and so destroyed first, before the desktop it was built with.
    std::unique_ptr<CMainDlg> m_pDlg;
};

TEST_P(QuestionFitTest, EveryCaptionAndTheTitleFit) {
    (this->*std::get<0>(GetParam()).ask)();
    // A failed ASSERT in an Ask method leaves only that method, so the test has to stop itself
    // here.
    if (HasFatalFailure()) {
        return;
    }
    // This must be fatal, because the next check reads m_titles[0].
    ASSERT_EQ(m_desktop.m_titles.size(), 1u) << "the window asks exactly this question";
    // The pack of the locale, not a fallback, gave the question its title.
    EXPECT_THAT(PackText(), ::testing::HasSubstr("=" + m_desktop.m_titles[0] + "\n"));
    EXPECT_THAT(m_desktop.m_misfits, ::testing::IsEmpty());
}

const Question kQuestions[] = {
    {"UpdateOffer", &QuestionFitTest::AskUpdateOffer},
    {"RefusedSource", &QuestionFitTest::AskRefusedSource},
    {"RefusedStart", &QuestionFitTest::AskRefusedStart},
    {"NoSource", &QuestionFitTest::AskForASource},
    {"QuitDuringARun", &QuestionFitTest::AskQuitDuringARun},
};

INSTANTIATE_TEST_SUITE_P(ShippedPacks, QuestionFitTest,
                         ::testing::Combine(::testing::ValuesIn(kQuestions),
                                            ::testing::Values("en_US.UTF-8", "de_DE.UTF-8")),
                         [](const ::testing::TestParamInfo<QuestionFitTest::ParamType>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // locale is cut before its dot and dash, giving names such as
                             // "UpdateOffer_de".
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::string(std::get<1>(info.param)).substr(0, 2);
                         });

// Every text the window may put into a question or a plain message box, in each shipped pack,
// with its placeholders filled as a run would fill them: each one fits its window.
struct DialogText {
    const char* name;
    // The numbers in this struct are text IDs that Text() looks up in the language pack.
    int nTitle;
    std::vector<int> message; // joined by an empty line, as the window joins them
    int nSecond;              // 0: a plain message box
    // Not read when nSecond is 0.
    int nThird;
};

// GoogleTest finds this by the argument's namespace and prints the name in its output; otherwise
// it would dump the struct's bytes.
void PrintTo(const DialogText& text, std::ostream* pOut) {
    *pOut << text.name;
}

class DialogTextFitTest : public ::testing::TestWithParam<std::tuple<DialogText, const char*>> {
protected:
    void SetUp() override { m_app.UseShippedLanguages(std::get<1>(GetParam())); }
    // The pack is one shared instance, so it is released after each case, before the next one sets
    // its own locale.
    void TearDown() override { CLanguagePack::Release(); }

    static std::string Text(int nId) {
        // Whichever of four values a placeholder picks, it gets the same long path with spaces, so
        // the layout is tried with wide content.
        const std::vector<std::string> values(4, "/home/anna/Videos/Urlaub am Meer 2024.mkv");
        return CTextFormat::Fill(CLanguagePack::GetInstance()->GetValueString(nId), 12, values);
    }

    CAppFolder m_app;
};

TEST_P(DialogTextFitTest, FitsItsWindow) {
    const DialogText& text = std::get<0>(GetParam());
    std::string message;
    for (const int nId : text.message) {
        // The separator goes only between texts: {10066, 10067} gives the first text, an empty
        // line and the second.
        message += (message.empty() ? "" : "\n\n") + Text(nId);
    }
    // An empty title would fit any window and prove nothing.
    ASSERT_FALSE(Text(text.nTitle).empty());
    std::vector<std::string> misfits;
    if (text.nSecond == 0) {
        // misfits is filled by reference from inside the box's event loop, so it is complete when
        // ShowMessageBox returns. The action has to be queued before that call and must close the
        // box.
        WhenModalShown([&misfits](QWidget* pBox) {
            misfits = captionfit::Misfits(*pBox);
            pBox->close();
        });
        CQtDesktop().ShowMessageBox(nullptr, message, Text(text.nTitle), MessageIcon::Information);
    } else {
        // Here the dialog is only laid out and never shown. The empty last caption hides the first
        // button, which leaves the two that the row names.
        CMessageDlg dlg;
        dlg.SetTitle(Text(text.nTitle));
        dlg.SetMessage(message);
        dlg.SetButtonTexts(Text(text.nSecond), Text(text.nThird), "");
        dlg.OnInitDialog();
        misfits = captionfit::Misfits(dlg);
    }
    EXPECT_THAT(misfits, ::testing::IsEmpty()) << message;
}

// The start refusals offer a web search; the others are plain boxes.
const DialogText kDialogTexts[] = {
    {"UpdateOffer", 10028, {10029}, 10033, 10011},
    {"RefusedType", 10030, {10031}, 10033, 10011},
    {"QuitDuringARun", 10035, {10036}, 10038, 10039},
    {"QueueQuestion", 10063, {10060}, 10061, 10062},
    {"QueueOpenFolder", 10063, {10066, 10067}, 10068, 10011},
    {"CannotOpen", 10030, {10050, 10032}, 10033, 10011},
    {"NoStreamInfo", 10030, {10051, 10032}, 10033, 10011},
    {"NoAudio", 10030, {10052, 10032}, 10033, 10011},
    {"NoVideo", 10030, {10053, 10032}, 10033, 10011},
    {"SourceMissing", 10030, {10080, 10032}, 10033, 10011},
    {"NotRegular", 10030, {10081, 10032}, 10033, 10011},
    {"Unreadable", 10030, {10082, 10032}, 10033, 10011},
    {"PictureTooSmall", 10030, {10108, 10032}, 10033, 10011},
    {"NoAudioTrack", 10030, {10127, 10032}, 10033, 10011},
    {"NoSubtitleTrack", 10030, {10128, 10032}, 10033, 10011},
    {"ConverterNotStarted", 10030, {10083, 10032}, 10033, 10011},
    {"UnknownProfile", 10030, {10054}, 0, 0},
    {"NoAutoQuality", 10030, {10072}, 0, 0},
    {"TrimStartPastEnd", 10030, {10113}, 0, 0},
    {"TrimEndBeforeStart", 10030, {10114}, 0, 0},
    {"TrimBadStart", 10030, {10115}, 0, 0},
    {"TrimBadEnd", 10030, {10116}, 0, 0},
    {"NoSource", 10012, {10030}, 0, 0},
    {"NameNotUtf8", 10030, {10057}, 0, 0},
    {"CatalogueUnreadable", 10000, {10046}, 0, 0},
    {"AddressFailed", 10000, {10056}, 0, 0},
    {"QueueSummary", 10063, {10066}, 0, 0},
};

// Each row runs once for each locale, so a new row in the table needs its texts in both packs and
// a name of its own.
INSTANTIATE_TEST_SUITE_P(ShippedPacks, DialogTextFitTest,
                         ::testing::Combine(::testing::ValuesIn(kDialogTexts),
                                            ::testing::Values("en_US.UTF-8", "de_DE.UTF-8")),
                         [](const ::testing::TestParamInfo<DialogTextFitTest::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::string(std::get<1>(info.param)).substr(0, 2);
                         });

} // namespace
