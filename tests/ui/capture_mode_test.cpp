// The real program in capture mode: it starts, waits its eleven ticks, writes the picture the
// capture settings name and exits by itself. The cases run at once.
#include "platform/pro_config_util.h"
#include "support/test_support.h"

#include <QImage>
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

const char* const kLayout = R"(<config>
  <dialog name="main" width="430" height="310">
    <item name="1007" x="10" y="10" width="120" height="30"/>
    <item name="1017" x="10" y="50" width="300" height="16"/>
  </dialog>
</config>)";

// One application folder in capture mode, its own user folders beside it.
struct CaptureRun {
    explicit CaptureRun(const std::string& screenFile) : m_screenFile(screenFile) {
        std::filesystem::create_directories(m_dir.File("app/config"));
        testsupport::WriteTextFile(m_dir.File("app/config/ui.xml"), kLayout);
        testsupport::WriteTextFile(m_dir.File("app/config/before-handle.ini"),
                                   "[before-handle]\nscreen-file=" + Shot() + "\n");
    }
    std::string Shot() const { return m_dir.File(m_screenFile); }

    // "brimvale SOURCE", run from the folder that holds the source.
    void GiveSource(const std::string& name) {
        std::filesystem::create_directories(m_dir.File("media"));
        testsupport::WriteTextFile(m_dir.File("media/" + name), "the window only checks the name");
        std::filesystem::copy_file(std::string(BRIMVALE_BUILD_APP_DIR) + "/config/pfile.cf",
                                   m_dir.File("app/config/pfile.cf"));
        m_source = name;
    }
    std::string
    LastSourceDirectory(const std::string& settingsFile = "app/config/config.ini") const {
        CProConfigUtil settings;
        settings.SetConfigFile(m_dir.File(settingsFile));
        return settings.GetPropertyValue("convert", "LastSourceDirectory");
    }

    testsupport::RunResult Start() const {
        std::vector<std::string> argv = {"timeout",
                                         "120",
                                         "env",
                                         "-C",
                                         m_source.empty() ? m_dir.Path() : m_dir.File("media"),
                                         "BRIMVALE_APP_DIR=" + m_dir.File("app"),
                                         "XDG_CONFIG_HOME=" + m_dir.File("user-config"),
                                         "XDG_STATE_HOME=" + m_dir.File("user-state"),
                                         "XDG_RUNTIME_DIR=" + m_dir.Path(),
                                         "QT_QPA_PLATFORM=offscreen",
                                         std::string(BRIMVALE_BUILD_APP_DIR) + "/brimvale"};
        if (!m_source.empty()) {
            argv.push_back(m_source);
        }
        return testsupport::Run(argv);
    }

    testsupport::TempDir m_dir;
    std::string m_screenFile;
    std::string m_source;
};

TEST(CaptureModeTest, TheProgramCapturesItselfAndExits) {
    const CaptureRun lower("shot.png");
    const CaptureRun upper("shot.PNG");
    const CaptureRun bare("shot");
    CaptureRun withSource("shot.png");
    withSource.GiveSource("clip.mkv");
    // A refused source opens a question; the unattended run still captures and ends.
    CaptureRun withRefusedSource("refused.png");
    withRefusedSource.GiveSource("notes.txt");
    std::vector<std::future<testsupport::RunResult>> runs;
    for (const CaptureRun* pRun :
         std::vector<const CaptureRun*>{&lower, &upper, &bare, &withSource, &withRefusedSource}) {
        runs.push_back(std::async(std::launch::async, [pRun] { return pRun->Start(); }));
    }
    for (auto& run : runs) {
        const testsupport::RunResult result = run.get();
        EXPECT_EQ(result.exitCode, 0) << result.output;
    }

    for (const CaptureRun* pRun :
         std::vector<const CaptureRun*>{&lower, &upper, &withRefusedSource}) {
        const QImage shot(QString::fromStdString(pRun->Shot()), "png");
        EXPECT_EQ(shot.size(), QSize(430, 310)) << pRun->m_screenFile;
    }
    // No extension, no writer: nothing is written, and the program still ends.
    EXPECT_FALSE(std::filesystem::exists(bare.Shot()));
    // The source named on the command line was taken, as a dropped one is.
    EXPECT_EQ(withSource.LastSourceDirectory(), withSource.m_dir.File("media"));
    EXPECT_EQ(lower.LastSourceDirectory(), "");
}

// An installed copy the user cannot write to: the window keeps the source's folder in the user's
// own settings file, made from the shipped one, and leaves the application folder as it was. As
// an ordinary user, since root may write anywhere. A second run finds the file as the first left
// it, not made afresh.
TEST(CaptureModeTest, AReadOnlyAppFolderKeepsTheSettingsInTheUsersOwnFile) {
    const std::string shipped = "[convert]\nRegPath=Software\\Brimvale\\Converter\n";
    const std::string userFile = "user-config/brimvale/config.ini";
    CaptureRun run("shot.png");
    run.GiveSource("clip.mkv");
    testsupport::WriteTextFile(run.m_dir.File("app/config/config.ini"), shipped);
    const auto before = testsupport::FolderContents(run.m_dir.File("app/config"));
    const auto runAsUser = [&run] {
        chmod(run.m_dir.File("app/config").c_str(), 0555);
        const auto status = testsupport::AsUnprivilegedUser(
            [&run] { return std::to_string(run.Start().exitCode); }, {run.m_dir.Path()});
        chmod(run.m_dir.File("app/config").c_str(), 0755);
        return status;
    };

    EXPECT_EQ(runAsUser(), "0");
    EXPECT_EQ(run.LastSourceDirectory(userFile), run.m_dir.File("media"));
    CProConfigUtil settings;
    settings.SetConfigFile(run.m_dir.File(userFile));
    EXPECT_EQ(settings.GetPropertyValue("convert", "RegPath"), "Software\\Brimvale\\Converter");
    EXPECT_EQ(testsupport::FolderContents(run.m_dir.File("app/config")), before);

    run.m_source.clear();
    EXPECT_EQ(runAsUser(), "0");
    EXPECT_EQ(run.LastSourceDirectory(userFile), run.m_dir.File("media"));
    EXPECT_EQ(testsupport::FolderContents(run.m_dir.File("app/config")), before);
}

} // namespace
