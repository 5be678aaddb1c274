// Conversions onto file systems mounted through FUSE, as desktops mount sticks where the kernel
// has no driver: no unnamed files, no hard links, no rename flags, and permission changes that
// may fail. Each runs on a real mount of a loop-device image, as root; each is skipped with a
// message where FUSE or the file system's tools are missing.
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string CONVERT = BRIMVALE_CONVERT;

struct FuseCase {
    const char* name;
    std::vector<std::string> format; // makes the file system on "@IMAGE"
    std::vector<std::string> mount;  // mounts "@DEVICE" on "@MOUNT" through FUSE
};

// The program's path on PATH or in the administrator's folders; empty when none.
std::string FindTool(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(std::string(path != nullptr ? path : "") + ":/sbin:/usr/sbin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = folder + "/" + name;
        if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return "";
}

// The tool's command with its path found and the case's names filled in.
std::vector<std::string> Fill(std::vector<std::string> args, const std::string& image,
                              const std::string& device, const std::string& mount) {
    args.front() = FindTool(args.front());
    for (auto& arg : args) {
        arg = arg == "@IMAGE" ? image : arg == "@DEVICE" ? device : arg == "@MOUNT" ? mount : arg;
    }
    return args;
}

class FuseOutputTest : public testing::TestWithParam<FuseCase> {
protected:
    void TearDown() override {
        if (m_bMounted) {
            testsupport::Run({FindTool("umount"), m_dir.File("mnt")});
        }
        if (!m_strLoop.empty()) {
            testsupport::Run({FindTool("losetup"), "-d", m_strLoop});
        }
    }

    // Mounts the case's file system on mnt/; a reason to skip when it cannot.
    std::string Mount() {
        if (geteuid() != 0) {
            return "FUSE mounts need root";
        }
        if (access("/dev/fuse", R_OK | W_OK) != 0) {
            return "/dev/fuse is missing";
        }
        for (const auto& tool : {GetParam().format.front(), GetParam().mount.front()}) {
            if (FindTool(tool).empty()) {
                return tool + " is not installed (see scripts/debian-packages.txt)";
            }
        }
        const std::string image = m_dir.File("disk.img");
        testsupport::WriteTextFile(image, "");
        std::filesystem::resize_file(image, 64 << 20);
        std::filesystem::create_directory(m_dir.File("mnt"));
        const auto formatted = testsupport::Run(Fill(GetParam().format, image, "", ""));
        if (formatted.exitCode != 0) {
            return "the file system could not be made: " + formatted.output;
        }
        // The driver reads the image through a loop device where one can be had, as a stick.
        std::string device = image;
        if (const std::string losetup = FindTool("losetup"); !losetup.empty()) {
            if (const auto loop = testsupport::Run({losetup, "--find", "--show", image});
                loop.exitCode == 0 && loop.output.starts_with("/dev/")) {
                m_strLoop = loop.output.substr(0, loop.output.find('\n'));
                device = m_strLoop;
            }
        }
        const auto mounted =
            testsupport::Run(Fill(GetParam().mount, image, device, m_dir.File("mnt")));
        m_bMounted = mounted.exitCode == 0;
        return m_bMounted ? "" : "the FUSE mount failed: " + mounted.output;
    }

    testsupport::TempDir m_dir;
    std::string m_strLoop;
    bool m_bMounted = false;
};

// The conversion is done, a second one takes the next free name without touching the first,
// and no hidden file or claim is left.
TEST_P(FuseOutputTest, ConvertsWithoutReplacingAnything) {
    if (const std::string skip = Mount(); !skip.empty()) {
        GTEST_SKIP() << skip;
    }
    const std::string source = m_dir.File("in.mkv");
    ASSERT_TRUE(testsupport::MakeVideoWithAudio(source, 1.0));
    const std::string output = m_dir.File("mnt/out.mp4");
    const auto first = testsupport::Run({CONVERT, "-i", source, "-y", output});
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_NE(first.output.find("convert-output: " + output), std::string::npos) << first.output;
    const auto size = std::filesystem::file_size(output);
    const auto second = testsupport::Run({CONVERT, "-i", source, "-y", output});
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_NE(second.output.find("convert-output: " + m_dir.File("mnt/out(1).mp4")),
              std::string::npos)
        << second.output;
    EXPECT_EQ(std::filesystem::file_size(output), size);
    EXPECT_TRUE(testsupport::DecodesCleanly(m_dir.File("mnt/out(1).mp4")));
    EXPECT_EQ(testsupport::FileNamesIn(m_dir.File("mnt")),
              (std::set<std::string>{"out.mp4", "out(1).mp4"}));
}

INSTANTIATE_TEST_SUITE_P(
    FileSystems, FuseOutputTest,
    testing::Values(
        FuseCase{"Fat32",
                 {"mkfs.vfat", "-F", "32", "@IMAGE"},
                 {"fusefat", "-o", "rw+", "@DEVICE", "@MOUNT"}},
        FuseCase{"ExFat", {"mkfs.exfat", "@IMAGE"}, {"mount.exfat-fuse", "@DEVICE", "@MOUNT"}},
        FuseCase{"Ntfs", {"mkntfs", "-F", "-Q", "@IMAGE"}, {"ntfs-3g", "@DEVICE", "@MOUNT"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
