// scripts/bootstrap.sh in a checkout of its own, run as an ordinary user without a terminal, on
// a PATH of the few tools it needs and stand-ins for dpkg-query, sudo, apt-get and cmake that
// write down how they were called.
#include "support/test_support.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using testsupport::ReadTextFile;
using testsupport::WriteTextFile;

// sudo as the machine may have it: none, one that needs a password, one that needs none.
enum class Sudo { None, NeedsPassword, NoPassword };

struct Outcome {
    int exitCode = -1;
    std::string stdoutText;
    std::string stderrText;
    std::string calls; // one line per stand-in called
};

class Bootstrap : public ::testing::Test {
protected:
    // Builds the checkout and the bin folder once for a test. The parts that differ between runs,
    // namely the missing packages, sudo and apt-get, are written by Run.
    void SetUp() override {
        const std::string source = BRIMVALE_SOURCE_DIR;
        std::filesystem::create_directories(m_dir.File("checkout/scripts"));
        std::filesystem::create_directories(m_dir.File("bin"));
        std::filesystem::copy_file(source + "/scripts/bootstrap.sh",
                                   m_dir.File("checkout/scripts/bootstrap.sh"));
        // The list has a comment, two packages on one line and an empty line, so the script must
        // cope with all of these. The order here is also the order in which the expected messages
        // name the packages.
        WriteTextFile(m_dir.File("checkout/scripts/debian-packages.txt"),
                      "# build\ncmake g++\n\nlibavformat-dev\n");
        // Only these real tools are linked. The script's PATH is this one folder, so a sudo or
        // apt-get installed on the machine is not found through it.
        for (const char* tool : {"bash", "dirname", "env", "grep", "id", "nproc", "true"}) {
            for (const std::string folder : {"/usr/bin/", "/bin/"}) {
                if (std::filesystem::exists(folder + tool)) {
                    std::filesystem::create_symlink(folder + tool, m_dir.File("bin/") + tool);
                    // One link per tool is enough. Where /bin and /usr/bin both have the tool, a
                    // second create_symlink would throw because the link already exists.
                    break;
                }
            }
        }
        // The last argument is the package; installed unless listed in "missing".
        Script("dpkg-query", "for p; do :; done\ngrep -qx -- \"$p\" " + m_dir.File("missing") +
                                 " || printf 'install ok installed'\n");
        // Writes down its arguments and succeeds without building anything, so a run that reaches
        // the build ends after two recorded calls.
        Script("cmake", "echo \"cmake $*\" >>" + m_dir.File("calls") + "\n");
    }

    void Script(const std::string& name, const std::string& body) const {
        const std::string path = m_dir.File("bin/" + name);
        WriteTextFile(path, "#!/bin/sh\n" + body);
        // A newly written file is not executable, and the script could not start it through PATH
        // without this.
        chmod(path.c_str(), 0755);
    }

    std::optional<Outcome> Run(const std::string& missing, Sudo sudo, int aptStatus) {
        WriteTextFile(m_dir.File("missing"), missing);
        const std::string calls = m_dir.File("calls");
        // All rows of a test share the folder, so the sudo of an earlier row has to go before a
        // row that expects none.
        std::filesystem::remove(m_dir.File("bin/sudo"));
        if (sudo == Sudo::NeedsPassword) {
            Script("sudo", "echo \"sudo $*\" >>" + calls +
                               "\necho 'sudo: a password is required' >&2\nexit 1\n");
        } else if (sudo == Sudo::NoPassword) {
            Script("sudo",
                   "echo \"sudo $*\" >>" + calls + "\n[ \"$1\" = -n ] && shift\nexec \"$@\"\n");
        }
        Script("apt-get", "echo \"apt-get $* (DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-})\" >>" + calls +
                              "\nexit " + std::to_string(aptStatus) + "\n");
        // Starting with an empty file keeps the calls of an earlier row out of this outcome and
        // gives the comparison a file to read when nothing was called.
        std::filesystem::remove(calls);
        WriteTextFile(calls, "");
        const std::string dir = m_dir.Path();
        const auto result = testsupport::AsUnprivilegedUser(
            [dir] {
                // stderr on the pipe, stdout into a file, to tell the two apart.
                testsupport::ChildProcess child;
                // The order of the redirections matters: stderr is first pointed at the pipe, then
                // stdout is moved to the file. The other way round both would end up in the file.
                // $0 is the script and $1 the file. The new session has no controlling terminal,
                // so nothing can ask for a password there.
                if (!child.Start(
                        {"/bin/sh", "-c", "exec \"$0\" 2>&1 >\"$1\"",
                         dir + "/checkout/scripts/bootstrap.sh", dir + "/stdout"},
                        {.env = {"PATH=" + dir + "/bin", "BRIMVALE_BUILD_TYPE", "DEBIAN_FRONTEND"},
                         .bNewSession = true})) {
                    return std::string("not started");
                }
                const int status = child.Wait();
                // The function hands back a single string, so the status goes on the first line
                // and the script's stderr follows.
                return std::to_string(status) + "\n" + child.Output();
            },
            {m_dir.Path()});
        if (!result) {
            return std::nullopt;
        }
        Outcome outcome;
        // Only the first line break separates the two parts, since the script's own text contains
        // more. "not started" has none and ends here, before stoi would throw on it.
        const size_t lineEnd = result->find('\n');
        if (lineEnd == std::string::npos) {
            return std::nullopt;
        }
        outcome.exitCode = std::stoi(result->substr(0, lineEnd));
        outcome.stderrText = result->substr(lineEnd + 1);
        outcome.stdoutText = ReadTextFile(m_dir.File("stdout"));
        outcome.calls = ReadTextFile(calls);
        return outcome;
    }

    testsupport::TempDir m_dir;
};

TEST_F(Bootstrap, InstallsWhatIsMissingOnlyWhereItMayAndElseSaysWhatToRunAsRoot) {
    // Asks nproc as the script's PATH also offers it, so the expected build line fits any machine.
    // The output brings its own line break, which is why the text before it ends in -j without
    // one.
    const std::string jobs = testsupport::Run({"nproc"}).output;
    const std::string build = "cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo\n"
                              "cmake --build build -j" +
                              jobs;
    // The command a user is told to run by hand. It names only the missing packages and not g++,
    // which stands in the list but is installed.
    const std::string asRoot =
        "    apt-get update && apt-get install -y --no-install-recommends cmake libavformat-dev\n";
    // The rows go from nothing to do, through no usable sudo, to an installation that works and
    // one that fails. Status 100 already stops the first apt-get call, so the last row expects
    // neither an install nor a build, and the script turns the 100 into its own exit status 1.
    const struct {
        const char* name;
        std::string missing;
        Sudo sudo;
        int aptStatus;
        int exitCode;
        std::vector<std::string> said; // lines on stderr, in order
        std::string calls;
    } cases[] = {
        {"nothing missing", "", Sudo::None, 0, 0, {}, build},
        {"no sudo",
         "cmake\nlibavformat-dev\n",
         Sudo::None,
         0,
         1,
         {"bootstrap: missing Debian packages: cmake libavformat-dev\n",
          "bootstrap: cannot install them: this is not root, and there is no sudo\n",
          "bootstrap: run this as root (for example after 'su -'), then start this script "
          "again:\n",
          asRoot},
         ""},
        {"sudo needs a password, and there is no terminal",
         "cmake\nlibavformat-dev\n",
         Sudo::NeedsPassword,
         0,
         1,
         {"bootstrap: missing Debian packages: cmake libavformat-dev\n",
          "bootstrap: cannot install them: sudo needs a password, and there is no terminal to "
          "ask for it on\n",
          asRoot},
         "sudo -n true\n"},
        {"sudo without a password",
         "cmake\nlibavformat-dev\n",
         Sudo::NoPassword,
         0,
         0,
         {"bootstrap: installing cmake libavformat-dev\n"},
         "sudo -n true\n"
         "sudo -n apt-get update -qq\n"
         "apt-get update -qq (DEBIAN_FRONTEND=)\n"
         "sudo -n env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "
         "--no-install-recommends cmake libavformat-dev\n"
         "apt-get install -y -qq --no-install-recommends cmake libavformat-dev "
         "(DEBIAN_FRONTEND=noninteractive)\n" +
             build},
        {"apt-get fails",
         "cmake\nlibavformat-dev\n",
         Sudo::NoPassword,
         100,
         1,
         {"bootstrap: installing cmake libavformat-dev\n",
          "bootstrap: cannot install them: apt-get failed (see above)\n", asRoot},
         "sudo -n true\n"
         "sudo -n apt-get update -qq\n"
         "apt-get update -qq (DEBIAN_FRONTEND=)\n"},
    };
    for (const auto& c : cases) {
        const std::optional<Outcome> outcome = Run(c.missing, c.sudo, c.aptStatus);
        // The outcome is used right below, so a run that never took place has to end the test
        // here.
        ASSERT_TRUE(outcome.has_value()) << c.name;
        EXPECT_EQ(outcome->exitCode, c.exitCode) << c.name << ":\n" << outcome->stderrText;
        // Everything the script says is on stderr; only the build would write to stdout.
        EXPECT_EQ(outcome->stdoutText, "") << c.name;
        // Each search starts behind the line found before, which enforces the order of the
        // messages. A line that is not found leaves the position alone, so the later ones are
        // still looked for and reported by themselves.
        size_t at = 0;
        for (const std::string& line : c.said) {
            const size_t found = outcome->stderrText.find(line, at);
            EXPECT_NE(found, std::string::npos) << c.name << ": " << line << "in\n"
                                                << outcome->stderrText;
            at = found == std::string::npos ? at : found + line.size();
        }
        // The loop above accepts extra text between the expected lines. A row that expects none
        // therefore needs its own check that the script stayed silent.
        if (c.said.empty()) {
            EXPECT_EQ(outcome->stderrText, "") << c.name;
        }
        // Compared as a whole, so an additional, absent or reordered call fails. In the rows that
        // end early this also shows that cmake was never started.
        EXPECT_EQ(outcome->calls, c.calls) << c.name;
    }
}

} // namespace
