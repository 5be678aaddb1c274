/*
 * Checks which addresses the desktop layer agrees to open and how it sets up Qt's file dialogs.
 * The address tests share a folder tree on disk, because a file address is judged by what really
 * lies at its path. CFakeDesktop keeps a list of opened addresses for comparison. The dialog tests
 * either prepare a dialog without showing it or let a real one appear and close it from a
 * callback.
 */
#include "fake_desktop.h"
#include "modal_helper.h"
#include "support/scoped_env.h"
#include "support/test_support.h"
#include "ui/qt_desktop.h"

#include <QFileDialog>
#include <QScreen>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

// An application folder with a page inside, a page beside it and a link that leaves it.
class AddressCheckTest : public ::testing::Test {
protected:
    // The page outside really exists, so its refusal cannot be put down to a missing file. The
    // link sits in the help folder by name, but its target lies outside the application folder.
    void SetUp() override {
        std::filesystem::create_directories(m_dir.File("app/help"));
        testsupport::WriteTextFile(m_dir.File("app/help/index.html"), "<p>help</p>");
        testsupport::WriteTextFile(m_dir.File("outside.html"), "<p>elsewhere</p>");
        std::filesystem::create_symlink(m_dir.File("outside.html"),
                                        m_dir.File("app/help/escape.html"));
    }
    std::string App() const { return m_dir.File("app"); }
    // The path is absolute and brings its own leading slash, so the address has three slashes and
    // an empty host. The otherhost case is written out by hand because it needs a name in that
    // place.
    std::string FileUrl(const std::string& path) const { return "file://" + m_dir.File(path); }

    testsupport::TempDir m_dir;
};

TEST_F(AddressCheckTest, OnlyWebMailAndOwnPagesPass) {
    // Close pairs mark the borders of the rule: a web address with and without a host, mail with
    // subject and body against mail with an attachment, and a page in the folder against the
    // folder itself. The paths with ".." and with the link start inside the application folder but
    // end outside it, and both are refused.
    const struct {
        std::string address;
        bool bAllowed;
    } cases[] = {
        {"http://example.com/", true},
        {"https://example.com/a?q=1&b=%20", true},
        {"HTTPS://EXAMPLE.COM/", true},
        {"mailto:someone@example.com", true},
        {FileUrl("app/help/index.html"), true},
        {"", false},
        {"example.com", false},
        {"http:///no-host", false},
        {"ftp://example.com/file", false},
        {"javascript:alert(1)", false},
        {"smb://server/share", false},
        {"mailto:", false},
        {"mailto:help@example.com?subject=Brimvale&body=Hello", true},
        {"mailto:help@example.com?attach=/home/user/.ssh/id_rsa", false},
        {"https://exa mple.com/", false},
        {FileUrl("outside.html"), false},
        {FileUrl("app/../outside.html"), false},
        {FileUrl("app/help/escape.html"), false},
        {FileUrl("app/help/missing.html"), false},
        {FileUrl("app/help"), false},
        {FileUrl("app-other/index.html"), false},
        {"file://otherhost" + m_dir.File("app/help/index.html"), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CDesktop::IsAddressAllowed(c.address, App()), c.bAllowed) << c.address;
    }
}

TEST_F(AddressCheckTest, OpenAddressHandsOnOnlyWhatPasses) {
    ScopedEnv env;
    // OpenAddress is given no folder, unlike IsAddressAllowed above, so the application folder is
    // supplied through the environment.
    env.Set("BRIMVALE_APP_DIR", App().c_str());
    CFakeDesktop desktop;
    EXPECT_TRUE(desktop.OpenAddress("https://example.com/"));
    EXPECT_FALSE(desktop.OpenAddress("ftp://example.com/"));
    EXPECT_TRUE(desktop.OpenAddress(FileUrl("app/help/index.html")));
    EXPECT_FALSE(desktop.OpenAddress(FileUrl("outside.html")));
    // Compares the whole list, so a refused address must leave no entry and the accepted ones must
    // appear once each, in call order.
    EXPECT_EQ(desktop.m_openedUrls,
              (std::vector<std::string>{"https://example.com/", FileUrl("app/help/index.html")}));
}

TEST(QtDesktopTest, FileFiltersBecomeQtFilters) {
    // The input is a run of label|patterns| pairs. In the first case "*.avi;*.mp4" becomes "(*.avi
    // *.mp4)" behind its label, and ";;" joins the two pairs. A label that looks like a pattern is
    // kept as a label, and an empty filter stays empty.
    const struct {
        const char* filter;
        const char* qtFilter;
    } cases[] = {
        {"Video files|*.avi;*.mp4|All files|*.*|", "Video files (*.avi *.mp4);;All files (*.*)"},
        {"*.mp4|*.mp4|", "*.mp4 (*.mp4)"},
        {"*.|*.|", "*. (*.)"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CQtDesktop::ToQtFilter(c.filter).toStdString(), c.qtFilter) << c.filter;
    }
}

// Brimvale never replaces a file, so the save dialog never asks about it; it opens on the
// output's name, with the label saying what a taken name gets.
TEST(QtDesktopTest, TheSaveDialogOpensOnTheNameAndAsksNothingAboutReplacing) {
    testsupport::TempDir dir;
    // The proposed name is already in use, and the dialog must still open on exactly that name.
    testsupport::WriteTextFile(dir.File("clip.mp4"), "taken");
    // Without a name, Qt selects the folder itself; without a label, Qt's own stays.
    const struct {
        const char* name;
        const char* label;
        std::string selected;
    } cases[] = {
        {"clip.mp4", "Name (taken: the next free one):", dir.File("clip.mp4")},
        {"", "", dir.Path()},
    };
    for (const auto& c : cases) {
        QFileDialog dialog(nullptr, "Output file:", QString::fromStdString(dir.Path()));
        // Read before PrepareSaveDialog runs, since the case with an empty label expects Qt's own
        // wording to be unchanged afterwards.
        const QString qtLabel = dialog.labelText(QFileDialog::FileName);
        CQtDesktop::PrepareSaveDialog(dialog, c.name, c.label);
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave) << c.name;
        EXPECT_TRUE(dialog.testOption(QFileDialog::DontConfirmOverwrite)) << c.name;
        EXPECT_EQ(dialog.directory().absolutePath().toStdString(), dir.Path()) << c.name;
        EXPECT_EQ(dialog.labelText(QFileDialog::FileName),
                  *c.label != '\0' ? QString(c.label) : qtLabel)
            << c.name;
        EXPECT_EQ(dialog.selectedFiles(), QStringList{QString::fromStdString(c.selected)})
            << c.name;
    }
}

// Qt's own file dialog opens large enough to show long names and deep folders, as far as the
// screen allows, for opening and for saving alike.
TEST(QtDesktopTest, FileDialogsOpenAtAUsableSize) {
    testsupport::TempDir folder;
    for (const bool bSave : {false, true}) {
        QSize shown;
        QSize screen;
        // Registered before the dialog call because that call does not return until the dialog is
        // closed, which the callback does. Both sizes are copied there, while the dialog still
        // exists.
        WhenModalShown([&](QWidget* pDialog) {
            shown = pDialog->size();
            screen = pDialog->screen()->availableGeometry().size();
            pDialog->close();
        });
        CQtDesktop desktop;
        if (bSave) {
            desktop.GetSaveFileName(nullptr, "Output", folder.Path(), "", "*.mp4|*.mp4|", "");
        } else {
            desktop.GetOpenFileNames(nullptr, "Source", folder.Path(), "Videos|*.mkv|", true);
        }
        // A default QSize is -1 by -1 and counts as invalid, so this fails if the callback never
        // ran, before the sizes are compared.
        ASSERT_TRUE(shown.isValid()) << "no dialog was shown";
        // The wanted 900 by 600 is capped by the free area of the screen: on one of 800 by 500, a
        // dialog of 800 by 500 is enough.
        EXPECT_GE(shown.width(), std::min(900, screen.width())) << bSave;
        EXPECT_GE(shown.height(), std::min(600, screen.height())) << bSave;
    }
}

} // namespace
