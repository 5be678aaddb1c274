// The window's source, destination, profile and web commands, on a fake desktop: what each
// shows, proposes and opens, and what it leaves in the settings file.
#include "app_folder.h"
#include "configuration/app_config.h"
#include "engine/batch_plan.h"
#include "fake_desktop.h"
#include "ui/link_label.h"
#include "ui/main_dlg.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Default folders are filled in per test; the catalogue is sorted Alpha, Zeta.
const char* const kProductXml = R"xml(<config>
  <product>
    <parameter name="CFG_RENAME_POSTFIX" value="_new"/>
    <parameter name="CFG_EXTENSION_FILTER" value="Videos|*.mkv;*.avi|All files|*|"/>
    <parameter name="CFG_PERMIT_EXTENSION_LIST" value="mkv,avi,mp4"/>
    <parameter name="CFG_DEFAULT_INPUT_PATH" value="@IN@"/>
    <parameter name="CFG_DEFAULT_OUTPUT_PATH" value="@OUT@"/>
    <parameter name="CFG_SEARCH_TEMPLET" value="https://search.example/?q=%s&amp;lang=en"/>
    <parameter name="CFG_OPEN_FAIL_SEARCH_TEMPLET" value="https://search.example/open?ext=%s"/>
    <parameter name="CFG_HOME_URL" value="https://example.com/home"/>
  </product>
  <pfile>
    <item title="Zeta" type="video"><parameter name="extension" value="mp4"/></item>
    <item title="Alpha" type="video"><parameter name="extension" value="avi"/></item>
  </pfile>
  <top-button>
    <item index="1" name="10040" url="https://example.com/1"/>
    <item index="2" name="10041" url="mailto:help@example.com"/>
    <item index="3" name="10042" url="javascript:alert(1)"/>
    <item index="5" name="10044" url="https://example.com/5"/>
  </top-button>
</config>)xml";

// Changes the first occurrence only, and from has to occur: otherwise find() gives npos and
// replace() throws std::out_of_range. The text is taken by value and returned, so calls can be
// nested.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

// SetUp prepares folders and configuration but no window, so a test can still write its own
// settings, language or layout before it calls Start(). The helpers that reach a control go
// through m_pDlg and need Start() first.
class MainDlgCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"in", "out", "src", "other"}) {
            std::filesystem::create_directories(m_media.File(folder));
        }
        // The two default folders lie in this test's temporary folder, so "in" and "out" are known
        // to exist when a window falls back to them.
        m_app.WriteProductConfig(Replace(Replace(kProductXml, "@IN@", m_media.File("in")), "@OUT@",
                                         m_media.File("out")));
        m_app.WriteLanguage();
        // Plain text will do: the tests that take this file look at its name, its folder and
        // whether it exists, not at its tracks.
        testsupport::WriteTextFile(Media("src/movie.avi"), "not really a film");
    }

    // A window of its own; the previous one goes first, since it releases the singletons.
    CMainDlg& Start() {
        // Assigning the new window alone would not do: make_unique builds it first, and the old
        // one would be destroyed only afterwards.
        m_pDlg.reset();
        m_pDlg = std::make_unique<CMainDlg>(m_desktop);
        m_pDlg->OnInitDialog();
        return *m_pDlg;
    }
    std::string Media(const std::string& name) const { return m_media.File(name); }
    // Null when the control is no line edit. The callers use the result unchecked, so pass only
    // the ids of text boxes.
    QLineEdit* Edit(int nId) const { return qobject_cast<QLineEdit*>(m_pDlg->GetControl(nId)); }
    std::string Source() const { return Edit(CMainDlg::IDC_SOURCE_EDIT)->text().toStdString(); }
    std::string Output() const { return Edit(CMainDlg::IDC_OUTPUT_EDIT)->text().toStdString(); }
    // setText() sends textChanged but not editingFinished. A test that means Enter or leaving the
    // box has to emit that signal itself.
    void SetOutput(const std::string& path) const {
        Edit(CMainDlg::IDC_OUTPUT_EDIT)->setText(QString::fromStdString(path));
    }
    QString Status() const {
        return qobject_cast<QLabel*>(m_pDlg->GetControl(CMainDlg::IDC_STATUS))->text();
    }
    QComboBox* ProfileBox() const {
        return qobject_cast<QComboBox*>(m_pDlg->GetControl(CMainDlg::IDC_PROFILE_COMBO));
    }
    // click() runs the connected slots before it returns, so a test can check the outcome on the
    // next line. Answers for dialogs the click opens have to be queued beforehand.
    void Click(int nId) const { qobject_cast<QAbstractButton*>(m_pDlg->GetControl(nId))->click(); }
    void Drop(const std::vector<std::string>& paths) const {
        QList<QUrl> urls;
        for (const std::string& path : paths) {
            urls << QUrl::fromLocalFile(QString::fromStdString(path));
        }
        QMimeData data;
        data.setUrls(urls);
        // As a drag does it: the window takes the drag when it enters, then gets the drop.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(m_pDlg.get(), &enter);
        // A failed ASSERT leaves only this helper, not the test that called it. The drag is
        // expected to be accepted even when it holds nothing but folders; which path is taken is
        // decided at the drop.
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_pDlg.get(), &drop);
    }
    // Changes when the settings file is written once, since a save renames a new file in.
    ino_t SettingsFileId() const {
        struct stat info {};
        // A missing file counts as 0, so the first save shows up as a change as well.
        return ::stat(m_app.SettingsFile().c_str(), &info) == 0 ? info.st_ino : 0;
    }

    CAppFolder m_app;
    testsupport::TempDir m_media;
    CFakeDesktop m_desktop;
    // Declared last and therefore destroyed first, while the desktop handed to it and the folders
    // still exist.
    std::unique_ptr<CMainDlg> m_pDlg;
};

TEST_F(MainDlgCommandsTest, OnlyPermittedExtensionsAreAccepted) {
    const struct {
        const char* name;
        bool bAccepted;
    } cases[] = {
        {"clip.mkv", true},
        {"clip.MKV", true}, // in any letter case
        {"notes.txt", false},
        {"noextension", false},
    };
    for (const auto& c : cases) {
        // Empties the records and answer queues of the case before. The object itself stays the
        // same one, since the windows are built on m_desktop.
        m_desktop = CFakeDesktop();
        // Without this the folder stored by an accepted case would still be there for a refused
        // one, which has to leave no settings file at all.
        std::filesystem::remove(m_app.SettingsFile());
        const std::string path = Media(std::string("src/") + c.name);
        testsupport::WriteTextFile(path, "x");
        Start();
        m_desktop.m_fileAnswers = {path};
        Click(CMainDlg::IDC_BROWSE_SOURCE);

        EXPECT_EQ(Source(), c.bAccepted ? path : "") << c.name;
        EXPECT_EQ(CAppConfig().GetLastSourceDirectory(), c.bAccepted ? Media("src") : "") << c.name;
        // The expected texts consist of "text" and a number, so the check tells which message was
        // chosen and not how it is worded.
        EXPECT_EQ(Status(), c.bAccepted ? "text 10014" : "text 10027") << c.name;
        ASSERT_EQ(m_desktop.m_messageDlgs.size(), c.bAccepted ? 0u : 1u) << c.name;
        if (!c.bAccepted) {
            // A refusal leaves the window as it started: no source, no proposed output, and
            // nothing saved.
            EXPECT_EQ(Output(), "");
            EXPECT_FALSE(std::filesystem::exists(m_app.SettingsFile()));
            const CFakeDesktop::MessageDlgShown& refusal = m_desktop.m_messageDlgs[0];
            EXPECT_EQ(refusal.title, "text 10030");
            EXPECT_EQ(refusal.message, "text 10031");
            EXPECT_EQ(refusal.second, "text 10033");
            EXPECT_EQ(refusal.third, "text 10011");
            // The first button has no text, so the choices are the second and the third. Answer 2
            // is the one that starts the search, as the search test below shows.
            EXPECT_EQ(refusal.first, "");
        }
    }
}

// The patterns of the source dialog's first filter, matched as the desktop's own dialogs (GTK's,
// for one) match them: with letter case.
bool ShownByTheFilter(const std::string& filter, const std::string& name) {
    // The filter alternates names and patterns, so index 1 holds the first filter's patterns.
    // value() gives an empty text when that part is missing, and the result is then false.
    const QStringList groups = QString::fromStdString(filter).split('|');
    for (const QString& pattern : groups.value(1).split(';', Qt::SkipEmptyParts)) {
        // fromWildcard() anchors the pattern to the whole name: "*.[mM][kK][vV]" matches
        // "Clip.Mkv" but not "clip.mkvx".
        if (QRegularExpression::fromWildcard(pattern, Qt::CaseSensitive)
                .match(QString::fromStdString(name))
                .hasMatch()) {
            return true;
        }
    }
    return false;
}

// The catalogue permits "mkv,avi,mp4" and its filter shows *.mkv and *.avi: a file of those
// kinds is planned by a batch, taken by the window and shown by the dialog in any letter case.
TEST_F(MainDlgCommandsTest, AnExtensionsCaseNeverMatters) {
    // The two flags differ for mp4: it is on the permitted list but not among the first filter's
    // patterns, so "trip.MP4" is accepted though that filter hides it. The name "mkv" has no dot
    // and thus no extension.
    const struct {
        const char* name;
        bool bPermitted;
        bool bShown;
    } cases[] = {
        {"clip.mkv", true, true},    {"Clip.Mkv", true, true},  {"CLIP.AVI", true, true},
        {"trip.Mp4", true, false},   {"trip.MP4", true, false}, {"notes.Txt", false, false},
        {"clip.mkvx", false, false}, {"mkv", false, false},
    };
    for (const auto& c : cases) {
        const std::string path = Media(std::string("src/") + c.name);
        testsupport::WriteTextFile(path, "x");
        m_desktop = CFakeDesktop();
        Start();
        // The same path goes through the batch plan and then through the window, because both have
        // to agree on what is permitted.
        CBatchPlan plan;
        plan.AddSources({path}, false);
        EXPECT_EQ(plan.GetJobs().size(), c.bPermitted ? 1u : 0u) << c.name;

        m_pDlg->AcceptSource(path);
        EXPECT_EQ(Source(), c.bPermitted ? path : "") << c.name;

        Click(CMainDlg::IDC_BROWSE_SOURCE); // cancelled
        ASSERT_FALSE(m_desktop.m_fileDialogs.empty());
        EXPECT_EQ(ShownByTheFilter(m_desktop.m_fileDialogs.back().filter, c.name), c.bShown)
            << c.name << " in " << m_desktop.m_fileDialogs.back().filter;
    }
}

TEST_F(MainDlgCommandsTest, TheRefusedSourceDialogCanSearchForTheExtension) {
    testsupport::WriteTextFile(Media("src/odd file.x&y"), "x");
    // The file is refused twice. Answer 2 opens the search and answer 3 opens nothing, which is
    // why a single address is expected below.
    m_desktop.m_messageDlgAnswers = {2, 3};
    Start();
    m_pDlg->AcceptSource(Media("src/odd file.x&y"));
    m_pDlg->AcceptSource(Media("src/odd file.x&y"));
    // The extension is what follows the last dot, "x&y". Its ampersand arrives as %26, since a
    // bare one would end the parameter and start another.
    EXPECT_EQ(m_desktop.m_openedUrls,
              std::vector<std::string>{"https://search.example/open?ext=x%26y"});
}

TEST_F(MainDlgCommandsTest, TheSourceDialogStartsInTheLastFolderWhileItExists) {
    // A saved folder is used only while it is an existing folder. An empty entry, a deleted folder
    // and a file's path all lead to the default input folder.
    const struct {
        std::string saved;
        std::string start;
    } cases[] = {
        {"", Media("in")},
        {Media("other"), Media("other")},
        {Media("deleted"), Media("in")},
        {Media("src/movie.avi"), Media("in")}, // a file is no folder
    };
    for (const auto& c : cases) {
        m_desktop = CFakeDesktop();
        m_app.WriteSettings("[convert]\nLastSourceDirectory=" + c.saved + "\n");
        Start();
        Click(CMainDlg::IDC_BROWSE_SOURCE); // cancelled: nothing changes
        ASSERT_EQ(m_desktop.m_fileDialogs.size(), 1u);
        const CFakeDesktop::FileDialogShown& shown = m_desktop.m_fileDialogs[0];
        EXPECT_EQ(shown.folder, c.start) << c.saved;
        EXPECT_EQ(shown.title, "text 10001");
        // Each letter of a pattern becomes a pair in brackets, "mkv" turning into "[mM][kK][vV]",
        // so that a dialog which minds letter case still shows "CLIP.MKV". The names and the bare
        // "*" stay as configured.
        EXPECT_EQ(shown.filter, "Videos|*.[mM][kK][vV];*.[aA][vV][iI]|All files|*|");
        EXPECT_FALSE(shown.bSave);
        // Several files at once may go into the queue.
        EXPECT_TRUE(shown.bMultiple);
        EXPECT_EQ(Source(), "");
        // The cancelled dialog must not touch the stored folder either, not even to replace one
        // that no longer exists.
        EXPECT_EQ(CAppConfig().GetLastSourceDirectory(), c.saved);
    }
}

TEST_F(MainDlgCommandsTest, TheProposalTakesTheFirstFreeName) {
    // The order tried is the plain name, the name with the postfix "_new", then that name with a
    // counter from (1) upwards.
    const struct {
        std::vector<const char*> existing;
        const char* proposed;
    } cases[] = {
        {{}, "src/movie.mp4"},
        {{"movie.mp4"}, "src/movie_new.mp4"},
        {{"movie.mp4", "movie_new.mp4"}, "src/movie_new(1).mp4"},
        {{"movie.mp4", "movie_new.mp4", "movie_new(1).mp4"}, "src/movie_new(2).mp4"},
    };
    for (const auto& c : cases) {
        // The files of one case stay for the next. Each row lists what exists by then, so the rows
        // can't be reordered.
        for (const char* name : c.existing) {
            testsupport::WriteTextFile(Media("src/") + name, "taken");
        }
        Start();
        // Set before the source is taken, because the proposal gets its extension from the
        // profile: Zeta stands for mp4.
        ProfileBox()->setEditText("Zeta");
        m_pDlg->AcceptSource(Media("src/movie.avi"));
        EXPECT_EQ(Output(), Media(c.proposed));
        EXPECT_EQ(Source(), Media("src/movie.avi"));
    }
}

// Each new source's output is proposed beside it, wherever the output before it was going; a
// source that is itself a proposal counts on.
TEST_F(MainDlgCommandsTest, TheProposalIsBesideEachNewSource) {
    // Serves as a source below. With the mp4 profile its own name is taken, and the next proposal
    // is "movie_new(1).mp4", not a second "_new".
    testsupport::WriteTextFile(Media("src/movie_new.mp4"), "an earlier output");
    const struct {
        const char* outputBefore;
        const char* source;
        const char* profile;
        const char* proposed;
    } cases[] = {
        {"", "src/movie.avi", "Zeta", "src/movie.mp4"},
        {"other/old name.mkv", "src/movie.avi", "Zeta", "src/movie.mp4"},
        {"gone/movie.mp4", "src/movie.avi", "Zeta", "src/movie.mp4"},
        {"", "src/movie_new.mp4", "Zeta", "src/movie_new(1).mp4"},
        // No profile of that name: no extension, and no trailing dot.
        {"", "src/movie.avi", "Retired", "src/movie"},
    };
    // One window serves all the rows, so a proposal is made while the box still holds an earlier
    // output, as when a user opens one file after another.
    Start();
    for (const auto& c : cases) {
        ProfileBox()->setEditText(c.profile);
        // An empty entry has to give an empty box, so it does not go through Media(), which would
        // put the folder in front.
        SetOutput(*c.outputBefore != '\0' ? Media(c.outputBefore) : "");
        m_pDlg->AcceptSource(Media(c.source));
        EXPECT_EQ(Output(), Media(c.proposed)) << c.source << " after " << c.outputBefore;
    }
}

// A typed name whose extension is not the profile's takes the profile's, on Enter, on leaving the
// box and at Convert, and the status says so; letter case aside, the right one stays as typed.
TEST_F(MainDlgCommandsTest, ATypedOutputTakesTheProfilesExtension) {
    m_app.WriteLanguage({{10014, "ready"}, {10231, "now .%s: %s"}});
    // Only the part after the last dot is exchanged: "my film.v2.mkv" becomes "my film.v2.avi". A
    // name ending in a dot gets no second one, and the unknown profile "Retired" has no extension
    // to impose.
    const struct {
        const char* typed;
        const char* profile;
        const char* kept;
        const char* status;
    } cases[] = {
        {"out/clip.avi", "Zeta", "out/clip.mp4", "now .mp4: clip.mp4"},
        {"out/clip", "Zeta", "out/clip.mp4", "now .mp4: clip.mp4"},
        {"out/clip.", "Zeta", "out/clip.mp4", "now .mp4: clip.mp4"},
        {"out/my film.v2.mkv", "Alpha", "out/my film.v2.avi", "now .avi: my film.v2.avi"},
        {"out/clip.MP4", "Zeta", "out/clip.MP4", "ready"},
        {"out/clip.mp4", "Zeta", "out/clip.mp4", "ready"},
        {"out/clip.avi", "Retired", "out/clip.avi", "ready"},
    };
    for (const auto& c : cases) {
        Start();
        ProfileBox()->setEditText(c.profile);
        // Taking a source sets the status to "ready", so a row that expects "ready" at the end
        // shows that the typed name caused no message.
        m_pDlg->AcceptSource(Media("src/movie.avi"));
        SetOutput(Media(c.typed));
        // Emitted by hand, as SetOutput() does not send it. In use the line edit sends it on Enter
        // and when it loses the focus.
        emit Edit(CMainDlg::IDC_OUTPUT_EDIT)->editingFinished();
        EXPECT_EQ(Output(), Media(c.kept)) << c.typed;
        EXPECT_EQ(Status().toStdString(), c.status) << c.typed;
    }
    // Convert clicked with the focus still in the box: the name is put right before anything runs.
    Start();
    ProfileBox()->setEditText("Zeta");
    SetOutput(Media("out/clip.avi"));
    // Neither SetOutput() nor click() sends editingFinished, and click() moves no focus, so the
    // corrected name below can only come from the Convert command itself.
    Click(CMainDlg::IDC_CONVERT);
    EXPECT_EQ(Output(), Media("out/clip.mp4"));
}

// "brimvale a.mkv missing.mkv": the window says which named files are not there, then takes the
// rest as a drop.
TEST_F(MainDlgCommandsTest, FilesNamedAtTheStartThatDoNotExistAreNamed) {
    m_app.WriteLanguage({{10232, "no file %s"}, {10233, "no files:"}});
    // One missing file is named within the sentence, several are listed below it, one per line. A
    // folder counts as missing too, and a missing file does not keep the existing one from being
    // taken.
    const struct {
        std::vector<std::string> named;
        std::string message; // empty: none
        std::string source;
    } cases[] = {
        {{Media("src/movie.avi")}, "", Media("src/movie.avi")},
        {{Media("src/gone.mkv"), Media("src/movie.avi")},
         "no file " + Media("src/gone.mkv"),
         Media("src/movie.avi")},
        {{Media("a.mkv"), Media("b.mkv")},
         "no files:\n" + Media("a.mkv") + "\n" + Media("b.mkv"),
         ""},
        {{Media("src")}, "no file " + Media("src"), ""},
    };
    for (const auto& c : cases) {
        // The desktop is kept from case to case here, so the count of boxes has to start from
        // zero.
        m_desktop.m_messageBoxes.clear();
        Start();
        m_pDlg->OpenCommandLineFiles(c.named);
        if (c.message.empty()) {
            EXPECT_TRUE(m_desktop.m_messageBoxes.empty()) << c.named.front();
        } else {
            ASSERT_EQ(m_desktop.m_messageBoxes.size(), 1u) << c.named.front();
            EXPECT_EQ(m_desktop.m_messageBoxes[0].text, c.message);
            EXPECT_EQ(m_desktop.m_messageBoxes[0].caption, "text 10012");
        }
        EXPECT_EQ(Source(), c.source) << c.named.front();
    }
}

TEST_F(MainDlgCommandsTest, AReadOnlySourceFolderSendsTheProposalToTheDefaultFolder) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root may write into any folder";
    }
    // Without the owner's write bit no file can be created in the folder, although the source in
    // it stays readable.
    std::filesystem::permissions(Media("src"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    Start();
    ProfileBox()->setEditText("Alpha");
    m_pDlg->AcceptSource(Media("src/movie.avi"));
    // Given back at once, since removing files from a folder needs the write permission and the
    // temporary folder has to be cleared afterwards.
    std::filesystem::permissions(Media("src"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    // Beside the source this name would be taken by the source itself. In the default output
    // folder it is free, so no postfix is added.
    EXPECT_EQ(Output(), Media("out/movie.avi"));
}

TEST_F(MainDlgCommandsTest, ADropTakesTheFirstExistingFile) {
    testsupport::WriteTextFile(Media("src/second.mkv"), "x");
    testsupport::WriteTextFile(Media("src/third.mkv"), "x");
    // The order of the drop decides, not the names: "third.mkv" wins when it comes first. Folders
    // and missing files are passed over, and a drop with nothing else changes nothing.
    const struct {
        std::vector<std::string> dropped;
        std::string taken;
    } cases[] = {
        {{Media("other"), Media("src/movie.avi")}, Media("src/movie.avi")},
        {{Media("src/missing.mkv"), Media("src/second.mkv"), Media("src/third.mkv")},
         Media("src/second.mkv")},
        {{Media("src/third.mkv"), Media("src/second.mkv"), Media("src/movie.avi")},
         Media("src/third.mkv")},
        {{Media("other"), Media("in")}, ""},
    };
    for (const auto& c : cases) {
        // Clears the stored folder, so that the last case, which takes no file, can expect an
        // empty one.
        std::filesystem::remove(m_app.SettingsFile());
        Start();
        Drop(c.dropped);
        EXPECT_EQ(Source(), c.taken) << c.dropped.size() << " dropped";
        EXPECT_EQ(CAppConfig().GetLastSourceDirectory(), c.taken.empty() ? "" : Media("src"));
        EXPECT_EQ(Output().empty(), c.taken.empty());
    }
    // Two drops held several files: each asked about the queue, and no answer kept the first.
    ASSERT_EQ(m_desktop.m_messageDlgs.size(), 2u);
    EXPECT_EQ(m_desktop.m_messageDlgs[0].title, "text 10063");
}

TEST_F(MainDlgCommandsTest, EveryAcceptedSourceStoresItsFolder) {
    Start();
    // Goes to another folder, stays there for one more file and comes back, so the stored folder
    // has to follow each source and not just the first.
    for (const char* name : {"src/movie.avi", "other/b.mkv", "other/c.mkv", "src/movie.avi"}) {
        testsupport::WriteTextFile(Media(name), "x");
        Drop({Media(name)});
        EXPECT_EQ(CAppConfig().GetLastSourceDirectory(),
                  std::filesystem::path(Media(name)).parent_path().string());
    }
}

// Enter or leaving the box takes a typed source as the source dialog would: the extension
// check, its folder stored, the output proposed for it.
TEST_F(MainDlgCommandsTest, ATypedSourceIsTakenOnEnterOrWhenTheBoxIsLeft) {
    testsupport::WriteTextFile(Media("other/typed.mkv"), "x");
    testsupport::WriteTextFile(Media("other/notes.txt"), "x");
    Start();
    // Gives the box a source and an output first, so that the typed path has something to replace.
    Drop({Media("src/movie.avi")});
    QLineEdit* pSource = Edit(CMainDlg::IDC_SOURCE_EDIT);
    pSource->setText(QString::fromStdString(Media("other/typed.mkv")));
    emit pSource->editingFinished();
    // Only the stem is compared, because the extension depends on the profile selected at the
    // start, which this test does not set.
    EXPECT_EQ(std::filesystem::path(Output()).stem(), "typed");
    EXPECT_EQ(CAppConfig().GetLastSourceDirectory(), Media("other"));
    EXPECT_TRUE(m_desktop.m_messageDlgs.empty());

    // The same text once more changes nothing; a refused extension is refused as a drop is.
    SetOutput(Media("out/mine.mp4"));
    // Leaving the box sends the signal even when its text is unchanged. Taking the source again
    // would write a new proposal over the name the user has just typed.
    emit pSource->editingFinished();
    EXPECT_EQ(Output(), Media("out/mine.mp4"));
    pSource->setText(QString::fromStdString(Media("other/notes.txt")));
    emit pSource->editingFinished();
    // The count is still 1 in total: the accepted file raised no dialog, and only "notes.txt" was
    // refused.
    EXPECT_EQ(m_desktop.m_messageDlgs.size(), 1u);
    EXPECT_EQ(Output(), Media("out/mine.mp4"));
}

// The boxes hold text, so a name that is no UTF-8 is refused with a message instead of turning
// into another name.
TEST_F(MainDlgCommandsTest, ANameThatIsNoUtf8IsRefusedWithAMessage) {
    // The byte 0xFF never occurs in valid UTF-8. The escape ends at the dot, which is no
    // hexadecimal digit.
    const std::string bad = Media("src/bad\xff.mkv");
    testsupport::WriteTextFile(bad, "x");
    Start();
    // Handed over as bytes and not through Drop(), whose conversion to QString would already have
    // altered the name.
    m_pDlg->OnDropFiles({bad});
    ASSERT_EQ(m_desktop.m_messageBoxes.size(), 1u);
    EXPECT_EQ(m_desktop.m_messageBoxes[0].text, "text 10057");
    EXPECT_EQ(Source(), "");
    EXPECT_EQ(Status(), "text 10027");
}

TEST_F(MainDlgCommandsTest, AnAddressNoBrowserOpensIsShownToCopy) {
    m_app.WriteLanguage({{10056, "no browser for %s"}});
    // The fake desktop still records the address but reports that nothing opened it, which makes
    // the window show it instead.
    m_desktop.m_bBrowserAnswers = false;
    Start();
    Edit(CMainDlg::IDC_SEARCH_EDIT)->setText("flac");
    Click(CMainDlg::IDC_SEARCH_BUTTON);
    ASSERT_EQ(m_desktop.m_messageBoxes.size(), 1u);
    // The address in the message is the finished one, with the search text filled in, so it works
    // when pasted into a browser.
    EXPECT_EQ(m_desktop.m_messageBoxes[0].text,
              "no browser for https://search.example/?q=flac&lang=en");
}

TEST_F(MainDlgCommandsTest, ATypedDestinationStoresOnlyAnExistingDifferentFolder) {
    std::filesystem::create_directories(Media("Other"));
    m_app.WriteSettings("[convert]\nLastDestDirectory=" + Media("out") + "\n");
    // The rows build on each other: each starts from the folder the row before left stored. Thus
    // "other/x.mp4" writes the file and "other/y.mp4", in the same folder, does not. Only the
    // folder has to exist, not the typed file.
    const struct {
        std::string typed;
        std::string stored;
        bool bWritten;
    } cases[] = {
        {Media("out/same.mp4"), Media("out"), false},
        {Media("nowhere/x.mp4"), Media("out"), false},
        {"", Media("out"), false},
        {Media("other/x.mp4"), Media("other"), true},
        {Media("other/y.mp4"), Media("other"), false},
        // Another folder on this file system, though the names differ only in letter case.
        {Media("Other/x.mp4"), Media("Other"), true},
    };
    Start();
    for (const auto& c : cases) {
        const ino_t before = SettingsFileId();
        // Setting the text is enough here: the folder is stored as the text changes, without
        // Enter.
        SetOutput(c.typed);
        EXPECT_EQ(CAppConfig().GetLastDestDirectory(), c.stored) << c.typed;
        EXPECT_EQ(SettingsFileId() != before, c.bWritten) << c.typed;
    }
}

TEST_F(MainDlgCommandsTest, TheOutputDialogTakesTheFolderAndTitleAndKeepsTheProfilesExtension) {
    m_app.WriteLanguage({{10230, "taken: the next free one"}, {10231, "now .%s: %s"}});
    Start();
    ProfileBox()->setEditText("Zeta");
    SetOutput(Media("src/movie.mp4"));
    // One answer for each of the three clicks: a cancelled dialog, a file in a folder that does
    // not exist, and one that can be used.
    m_desktop.m_fileAnswers = {"", Media("nowhere/clip.avi"), Media("other/clip.avi")};

    Click(CMainDlg::IDC_BROWSE_OUTPUT); // cancelled
    Click(CMainDlg::IDC_BROWSE_OUTPUT); // a folder that does not exist
    EXPECT_EQ(Output(), Media("src/movie.mp4"));
    // Stored by SetOutput() above when the path was put into the box. The two clicks without a
    // usable answer left it alone.
    EXPECT_EQ(CAppConfig().GetLastDestDirectory(), Media("src"));

    Click(CMainDlg::IDC_BROWSE_OUTPUT);
    // Folder and title come from the dialog's answer, but the extension stays with the profile,
    // and the status names the change.
    EXPECT_EQ(Output(), Media("other/clip.mp4"));
    EXPECT_EQ(CAppConfig().GetLastDestDirectory(), Media("other"));
    EXPECT_EQ(Status(), "now .mp4: clip.mp4");

    ASSERT_EQ(m_desktop.m_fileDialogs.size(), 3u);
    const CFakeDesktop::FileDialogShown& shown = m_desktop.m_fileDialogs[0];
    EXPECT_TRUE(shown.bSave);
    EXPECT_EQ(shown.title, "text 10003");
    EXPECT_EQ(shown.filter, "*.mp4|*.mp4|");
    EXPECT_EQ(shown.nameLabel, "taken: the next free one");
    // The third dialog still opens on the first output, which shows that the two attempts before
    // it changed nothing.
    EXPECT_EQ(m_desktop.m_fileDialogs[2].folder, Media("src"));
    EXPECT_EQ(m_desktop.m_fileDialogs[2].name, "movie.mp4");

    ProfileBox()->setEditText("Retired");
    // The queue is empty by now, so this dialog counts as cancelled and only its filter matters.
    // An unknown profile has no extension, and the pattern ends at the dot.
    Click(CMainDlg::IDC_BROWSE_OUTPUT);
    EXPECT_EQ(m_desktop.m_fileDialogs.back().filter, "*.|*.|");
}

// The dialog opens where the output box points, on its name; without a folder there, in the
// default output folder.
TEST_F(MainDlgCommandsTest, TheOutputDialogOpensOnTheOutputsFolderAndName) {
    // Folder and name are settled separately: "gone/clip.mp4" keeps its name but opens in the
    // default folder. A box that holds just an existing folder opens there with no name filled in.
    const struct {
        std::string box;
        std::string folder;
        std::string name;
    } cases[] = {
        {Media("other/my clip.mp4"), Media("other"), "my clip.mp4"},
        {Media("gone/clip.mp4"), Media("out"), "clip.mp4"},
        {Media("other"), Media("other"), ""},
        {"", Media("out"), ""},
    };
    Start();
    ProfileBox()->setEditText("Zeta");
    for (const auto& c : cases) {
        SetOutput(c.box);
        // No answer is queued, so the dialog is cancelled and the box keeps its text until the
        // next row replaces it.
        Click(CMainDlg::IDC_BROWSE_OUTPUT);
        ASSERT_FALSE(m_desktop.m_fileDialogs.empty());
        EXPECT_EQ(m_desktop.m_fileDialogs.back().folder, c.folder) << c.box;
        EXPECT_EQ(m_desktop.m_fileDialogs.back().name, c.name) << c.box;
    }
}

TEST_F(MainDlgCommandsTest, PickingAProfileStoresItOnlyWhenTheNameDiffers) {
    m_app.WriteSettings("[convert]\nLastProfileItem=Zeta\n");
    Start();
    QComboBox* pBox = ProfileBox();
    // setCurrentIndex() does not send activated(), which Qt keeps for a choice made by the user,
    // so it is emitted here. findText() minds letter case by default.
    const auto pick = [pBox](const QString& name) {
        pBox->setCurrentIndex(pBox->findText(name));
        emit pBox->activated(pBox->currentIndex());
    };

    ino_t before = SettingsFileId();
    // The name is already the stored one, so the settings file must not be written again.
    pick("Zeta");
    EXPECT_EQ(SettingsFileId(), before);

    pick("Alpha");
    EXPECT_EQ(CAppConfig().GetLastProfileItem(), "Alpha");

    // Titles are told apart by letter case, so a name saved in other case is replaced.
    m_app.WriteSettings("[convert]\nLastProfileItem=ZETA\n");
    pick("Zeta");
    EXPECT_EQ(CAppConfig().GetLastProfileItem(), "Zeta");

    // Typing a name is no pick.
    before = SettingsFileId();
    // The beginning of a real title, as the box holds it while a user is still typing.
    pBox->setEditText("Alp");
    EXPECT_EQ(SettingsFileId(), before);
}

TEST_F(MainDlgCommandsTest, PickingAProfileGivesTheOutputItsExtension) {
    Start();
    Edit(CMainDlg::IDC_OUTPUT_EDIT)->setText(QString::fromStdString(Media("out/my clip.mp4")));
    QComboBox* pBox = ProfileBox();
    pBox->setCurrentIndex(pBox->findText("Alpha"));
    emit pBox->activated(pBox->currentIndex());
    // Only the extension follows the profile; the folder and the name with its space stay.
    EXPECT_EQ(Output(), Media("out/my clip.avi"));

    Edit(CMainDlg::IDC_OUTPUT_EDIT)->clear();
    // With an empty box there is no name to change, and a lone ".avi" must not appear in it.
    emit pBox->activated(pBox->currentIndex());
    EXPECT_EQ(Output(), "");
}

TEST_F(MainDlgCommandsTest, TopButtonsAndTheHomeLinkOpenOnlyAllowedAddresses) {
    Start();
    // An entry belongs to a button by its index and not by its position: the entry with index 5
    // comes fourth in the configuration and still opens from the fifth button.
    for (const int nId :
         {CMainDlg::IDC_TOP_BUTTON1, CMainDlg::IDC_TOP_BUTTON2, CMainDlg::IDC_TOP_BUTTON3,
          CMainDlg::IDC_TOP_BUTTON4, CMainDlg::IDC_TOP_BUTTON5}) {
        Click(nId);
    }
    // Entry 3's script address is refused, entry 4 does not exist.
    EXPECT_EQ(m_desktop.m_openedUrls,
              (std::vector<std::string>{"https://example.com/1", "mailto:help@example.com",
                                        "https://example.com/5"}));

    // Emptied so that the next check sees the home link's address alone.
    m_desktop.m_openedUrls.clear();
    emit qobject_cast<CLinkLabel*>(m_pDlg->GetControl(CMainDlg::IDC_HOME_LINK))->clicked();
    EXPECT_EQ(m_desktop.m_openedUrls, std::vector<std::string>{"https://example.com/home"});
}

TEST_F(MainDlgCommandsTest, TheSearchTextArrivesEncodedAndRoundTrips) {
    // Characters with a meaning in an address arrive encoded; a bare "+", for one, is read as a
    // space by many servers. Placeholders in the typed text, as in "100%d %s", are plain
    // characters and must not be filled in again. An empty text still opens the search page.
    const struct {
        QString typed;
        const char* query;
    } cases[] = {
        {"mkv to mp4", "mkv%20to%20mp4"},
        {"a&b=c#d+e/f?", "a%26b%3Dc%23d%2Be%2Ff%3F"},
        {"100%d %s", "100%25d%20%25s"},
        {QString::fromUtf8("Größe ü"), "Gr%C3%B6%C3%9Fe%20%C3%BC"},
        {"", ""},
    };
    Start();
    for (const auto& c : cases) {
        m_desktop.m_openedUrls.clear();
        Edit(CMainDlg::IDC_SEARCH_EDIT)->setText(c.typed);
        Click(CMainDlg::IDC_SEARCH_BUTTON);
        ASSERT_EQ(m_desktop.m_openedUrls.size(), 1u) << c.query;
        const std::string& opened = m_desktop.m_openedUrls[0];
        EXPECT_EQ(opened, std::string("https://search.example/?q=") + c.query + "&lang=en");
        // Reads the address back as a receiver would: decoding "q" gives exactly what was typed,
        // and "lang" is still a parameter of its own, so no "&" slipped through.
        const QUrlQuery query(QUrl(QString::fromStdString(opened)));
        EXPECT_EQ(query.queryItemValue("q", QUrl::FullyDecoded), c.typed);
        EXPECT_EQ(query.queryItemValue("lang"), "en");
    }
}

TEST_F(MainDlgCommandsTest, EnterInTheSearchBoxSearches) {
    m_app.WriteLayout(R"(<config><dialog name="main" width="400" height="300">
        <item name="1029" x="10" y="10" width="200" height="22"/>
    </dialog></config>)");
    // The layout has to be written before this call, since the window is built and filled here.
    CMainDlg& dlg = Start();
    dlg.show();
    // A widget gets the keyboard focus only in an active window, so the test waits for that before
    // it sets the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    QLineEdit* pSearch = Edit(CMainDlg::IDC_SEARCH_EDIT);
    pSearch->setText("flac");
    pSearch->setFocus();
    QTest::keyClick(pSearch, Qt::Key_Return);
    EXPECT_EQ(m_desktop.m_openedUrls,
              std::vector<std::string>{"https://search.example/?q=flac&lang=en"});
    // Return must start the search and not close the window as well.
    EXPECT_TRUE(dlg.isVisible());
}

} // namespace

namespace {

// A chosen source's tracks fill the audio and subtitle lists once the probe, off the window's
// thread, has read them; the window keeps answering meanwhile.
TEST_F(MainDlgCommandsTest, AChosenSourceFillsTheTrackLists) {
    // The film is made on the spot: a one-second test picture, two tones and one subtitle line.
    // They are inputs 0 to 3 and mapped in that order, so the tones become audio tracks 0 (eng)
    // and 1 (deu, titled Synchro), and the text becomes subtitle track 0.
    const std::string film = Media("src/film.mkv");
    testsupport::WriteTextFile(Media("src/film.srt"), "1\n00:00:00,000 --> 00:00:01,000\nHi\n");
    ASSERT_TRUE(testsupport::MakeMediaFixture({"-f",
                                               "lavfi",
                                               "-i",
                                               "testsrc=size=64x48:duration=1",
                                               "-f",
                                               "lavfi",
                                               "-i",
                                               "sine=duration=1",
                                               "-f",
                                               "lavfi",
                                               "-i",
                                               "sine=frequency=880:duration=1",
                                               "-i",
                                               Media("src/film.srt"),
                                               "-map",
                                               "0",
                                               "-map",
                                               "1",
                                               "-map",
                                               "2",
                                               "-map",
                                               "3",
                                               "-c:v",
                                               "mpeg4",
                                               "-c:a",
                                               "aac",
                                               "-c:s",
                                               "srt",
                                               "-metadata:s:a:0",
                                               "language=eng",
                                               "-metadata:s:a:1",
                                               "language=deu",
                                               "-metadata:s:a:1",
                                               "title=Synchro"},
                                              film));
    Start();
    const auto list = [this](int nId) { return qobject_cast<QComboBox*>(m_pDlg->GetControl(nId)); };
    // Before a source is chosen the lists hold only their fixed entries: one for audio, and "keep"
    // and "none" for subtitles. The counts below include these.
    EXPECT_EQ(list(CMainDlg::IDC_AUDIO_COMBO)->count(), 1);
    EXPECT_EQ(list(CMainDlg::IDC_SUBTITLES_COMBO)->count(), 2);
    m_pDlg->AcceptSource(film);
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        // The test holds the window's thread, so without this call the events that bring the
        // probe's result would not be handled and the wait would fail.
        QCoreApplication::processEvents();
        // One fixed entry and the film's two audio tracks.
        return list(CMainDlg::IDC_AUDIO_COMBO)->count() == 3;
    }));
    QComboBox* audio = list(CMainDlg::IDC_AUDIO_COMBO);
    EXPECT_EQ(audio->itemData(0).toString(), "");
    // Tracks count from 0 among their own kind, after the fixed entry: the third entry is the
    // second audio track and carries "1".
    EXPECT_EQ(audio->itemData(2).toString(), "1");
    EXPECT_TRUE(audio->itemText(2).contains("deu, Synchro (aac)"))
        << audio->itemText(2).toStdString();
    QComboBox* subtitles = list(CMainDlg::IDC_SUBTITLES_COMBO);
    // Checked without another wait, so the subtitle list has to be filled together with the audio
    // list.
    ASSERT_EQ(subtitles->count(), 3);
    EXPECT_EQ(subtitles->itemData(0).toString(), "keep");
    EXPECT_EQ(subtitles->itemData(1).toString(), "none");
    // The 0 counts subtitle tracks alone, although this track is the film's fourth stream.
    EXPECT_EQ(subtitles->itemData(2).toString(), "burn:0");
}

} // namespace
