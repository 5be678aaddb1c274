// The real program in capture mode: it starts, waits its eleven ticks, writes the picture the
// capture settings name and exits by itself. The three cases run at once.
#include "support/test_support.h"

#include <QImage>
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <string>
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

    testsupport::RunResult Start() const {
        return testsupport::Run({"timeout", "120", "env", "BRIMVALE_APP_DIR=" + m_dir.File("app"),
                                 "XDG_CONFIG_HOME=" + m_dir.File("user-config"),
                                 "XDG_STATE_HOME=" + m_dir.File("user-state"),
                                 "XDG_RUNTIME_DIR=" + m_dir.Path(), "QT_QPA_PLATFORM=offscreen",
                                 std::string(BRIMVALE_BUILD_APP_DIR) + "/brimvale"});
    }

    testsupport::TempDir m_dir;
    std::string m_screenFile;
};

TEST(CaptureModeTest, TheProgramCapturesItselfAndExits) {
    const CaptureRun lower("shot.png");
    const CaptureRun upper("shot.PNG");
    const CaptureRun bare("shot");
    std::vector<std::future<testsupport::RunResult>> runs;
    for (const CaptureRun* pRun : {&lower, &upper, &bare}) {
        runs.push_back(std::async(std::launch::async, [pRun] { return pRun->Start(); }));
    }
    for (auto& run : runs) {
        const testsupport::RunResult result = run.get();
        EXPECT_EQ(result.exitCode, 0) << result.output;
    }

    for (const CaptureRun* pRun : {&lower, &upper}) {
        const QImage shot(QString::fromStdString(pRun->Shot()), "png");
        EXPECT_EQ(shot.size(), QSize(430, 310)) << pRun->m_screenFile;
    }
    // No extension, no writer: nothing is written, and the program still ends.
    EXPECT_FALSE(std::filesystem::exists(bare.Shot()));
}

} // namespace
