/*
 * Checks that a window's picture is written in the format its path names and at the size asked
 * for, and that no file appears when the format or the folder is missing. The saving tests share a
 * fixture that shows a plain red window and owns a temporary folder, so one pixel's colour tells
 * whether the window was drawn into the picture.
 */
#include "support/test_support.h"
#include "ui/window_capture.h"

#include <QImage>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(WindowCaptureTest, TheExtensionNamesTheImageFormat) {
    // Only the last part of the path counts, in any letter case: "/tmp/a.b/shot.bmp" gives bmp,
    // but "/tmp/a.png/shot" gives an empty format, as an unknown ending does.
    const struct {
        const char* path;
        const char* format;
    } cases[] = {
        {"/tmp/shot.png", "png"},     {"/tmp/shot.PNG", "png"}, {"/tmp/shot.Jpg", "jpg"},
        {"/tmp/a.b/shot.bmp", "bmp"}, {"/tmp/shot", ""},        {"/tmp/shot.", ""},
        {"/tmp/shot.png/", ""},       {"/tmp/shot.xyz", ""},    {"", ""},
        {"/tmp/a.png/shot", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CWindowCapture::GetImageFormat(c.path).toStdString(), c.format) << c.path;
    }
}

// A shown red window of 120 x 80 pixels.
class WindowCaptureSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_window.setAutoFillBackground(true);
        QPalette red = m_window.palette();
        red.setColor(QPalette::Window, Qt::red);
        m_window.setPalette(red);
        m_window.resize(120, 80);
        m_window.show();
        // A fatal failure here skips the test body, so no picture is taken of a window that never
        // appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    }

    testsupport::TempDir m_dir;
    QWidget m_window;
};

TEST_F(WindowCaptureSaveTest, WritesThePictureAtTheGivenSize) {
    const struct {
        int nWidth, nHeight;
        QSize expected;
    } cases[] = {
        {60, 40, QSize(60, 40)},
        {200, 100, QSize(200, 100)},             // larger than the window: taken from its corner
        {0, 0, m_window.frameGeometry().size()}, // no size from the layout: the window's own
    };
    for (const auto& c : cases) {
        const std::string path = m_dir.File("shot.PNG");
        CWindowCapture::SaveWindowImage(&m_window, c.nWidth, c.nHeight, path);
        const QImage image(QString::fromStdString(path), "png");
        ASSERT_FALSE(image.isNull()) << c.nWidth;
        EXPECT_EQ(image.size(), c.expected) << c.nWidth;
        // The point (5, 5) lies inside even the smallest picture, 60 x 40.
        EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::red)) << c.nWidth;
        // The rows share one path, so a leftover picture could hide a later save that wrote
        // nothing.
        std::filesystem::remove(path);
    }
}

TEST_F(WindowCaptureSaveTest, WritesNothingWithoutAFormatOrAFolder) {
    for (const char* name : {"shot", "shot.xyz", "missing/shot.png"}) {
        CWindowCapture::SaveWindowImage(&m_window, 60, 40, m_dir.File(name));
    }
    // An empty folder also shows that "missing" was not created on the way.
    EXPECT_TRUE(std::filesystem::is_empty(m_dir.Path()));
}

} // namespace
