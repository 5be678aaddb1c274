/*
 * Runs the built brimvale-cli as a child process and checks what a user or a calling script sees
 * of it: exit status, printed text, files written and the arguments meant for the converter. The
 * fixture fills temporary folders with small sources and points the settings and state folders at
 * a temporary home before each test body. Cli() runs one command to its end and returns its status
 * and text; only the Ctrl-C test drives a live child, as it must send a signal midway. Tests that
 * need another application folder build one and set BRIMVALE_APP_DIR before the run, since the
 * child takes its environment from this process.
 */
#include "platform/file_util.h"
#include "platform/pro_config_util.h"
#include "platform/shell_quote.h"
#include "support/scoped_env.h"
#include "support/test_support.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <sys/stat.h>

namespace {

using testsupport::RunResult;
using testsupport::TempDir;

const std::string kAppDir = BRIMVALE_BUILD_APP_DIR;
// Built from kAppDir, so it has to stay below it: within one source file such constants are
// initialised in the order they are defined.
const std::string kCli = kAppDir + "/brimvale-cli";

// The shipped application folder, with the user's own files in a temporary home.
class BrimvaleCli : public testing::Test {
protected:
    // A fatal assertion here keeps the test body from running, so the tests can rely on all four
    // sources being there. Each serves a different path: clip.mkv has picture and sound,
    // silent.mkv no sound, tone.mp3 no picture, and notes.mp4 is plain text under a video's
    // extension.
    void SetUp() override {
        m_env.Set("XDG_CONFIG_HOME", m_home.File("config").c_str());
        m_env.Set("XDG_STATE_HOME", m_home.File("state").c_str());
        m_env.Set("BRIMVALE_APP_DIR", nullptr);
        ASSERT_TRUE(testsupport::MakeVideoWithAudio(m_media.File("clip.mkv")));
        ASSERT_TRUE(testsupport::MakeVideoOnly(m_media.File("silent.mkv")));
        ASSERT_TRUE(testsupport::MakeAudioOnly(m_media.File("tone.mp3")));
        testsupport::WriteTextFile(m_media.File("notes.mp4"), "not a video\n");
    }

    // args is a copy, so putting the program's path in front leaves the caller's list alone; the
    // tables below pass their rows in directly and use them again in messages.
    RunResult Cli(std::vector<std::string> args, const std::string& workingDir = "") {
        args.insert(args.begin(), kCli);
        return testsupport::Run(args, workingDir);
    }

    ScopedEnv m_env;
    TempDir m_home;
    TempDir m_media;
};

TEST_F(BrimvaleCli, ExitStatusesTellTheReasons) {
    // Status 2 means the command line itself is wrong, 3 that the profile is unknown, 4 that the
    // source is missing or no regular file, 7 that the profile needs sound the source lacks, and 8
    // the same for a picture. The message is looked for anywhere in the output, so a row holds
    // only the part that tells its reason.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{}, 2, "Usage"},
        {{"transcode"}, 2, "unknown command"},
        {{"convert", m_media.File("clip.mkv")}, 2, "--profile"},
        {{"convert", "--profile"}, 2, "--profile needs a title"},
        {{"convert", "--profile", "No Such Profile", m_media.File("clip.mkv")},
         3,
         "there is no profile named \"No Such Profile\""},
        {{"convert", "--profile", "MP4 H.264", m_media.File("missing.mkv")},
         4,
         "the source file " + m_media.File("missing.mkv") + " does not exist"},
        {{"probe", m_media.File("missing.mkv")}, 4, "does not exist"},
        {{"convert", "--profile", "MP4 H.264", m_media.Path()},
         4,
         m_media.Path() + " is not a regular file"},
        {{"convert", "--profile", "MP3 audio 192 kbit/s", m_media.File("silent.mkv")},
         7,
         "has no sound this profile can convert"},
        {{"convert", "--profile", "MP4 H.264", m_media.File("tone.mp3")},
         8,
         "has no picture this profile can convert"},
        // An empty name is no file, and no option is taken for a file.
        {{"convert", "--profile", "MP4 H.264", ""}, 2, "a source or output name cannot be empty"},
        {{"convert", "--profile", "MP4 H.264", m_media.File("clip.mkv"), ""},
         2,
         "a source or output name cannot be empty"},
        {{"convert", "--profile", "", m_media.File("clip.mkv")}, 2, "--profile TITLE is required"},
        {{"convert", "--frob", "--profile", "MP4 H.264", m_media.File("clip.mkv")},
         2,
         "unknown option '--frob'"},
        // Quality is the profile's or automatic; automatic only where there is a crf to search.
        {{"convert", "--profile", "MP4 H.264", "--quality", "best", m_media.File("clip.mkv")},
         2,
         "--quality takes auto or profile, not 'best'"},
        {{"convert", "--profile", "MP4 H.264", m_media.File("clip.mkv"), "--quality"},
         2,
         "--quality needs a value: auto or profile"},
        {{"command", "--profile", "MP4 MPEG-4 Part 2 (AAC)", "--quality", "auto",
          m_media.File("clip.mkv")},
         2,
         "the profile 'MP4 MPEG-4 Part 2 (AAC)' cannot use --quality auto"},
        {{"convert", "--quality", "auto", "--profile", "MP3 audio 192 kbit/s",
          m_media.File("clip.mkv")},
         2,
         "cannot use --quality auto"},
    };
    for (const auto& c : cases) {
        const RunResult result = Cli(c.args);
        EXPECT_EQ(result.exitCode, c.status) << result.output;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
        // "filesystem error" is how the standard library's own exception text begins. Finding it
        // would mean that a raw exception reached the user in place of a worded reason, as could
        // happen with the missing file or the folder given as a source.
        EXPECT_EQ(result.output.find("filesystem error"), std::string::npos) << result.output;
    }
    // This case stays out of the table because either of two statuses is accepted for it, while a
    // row holds exactly one.
    const RunResult text = Cli({"probe", m_media.File("notes.mp4")});
    EXPECT_TRUE(text.exitCode == 5 || text.exitCode == 6) << text.output;
}

TEST_F(BrimvaleCli, VersionNamesTheProductAndTheLibrariesItRunsWith) {
    const std::string version = testsupport::ProductVersionFromCMakeLists();
    const std::string libraries = testsupport::LibraryVersionsFromFfmpeg();
    // Checked before the comparison so that a failed lookup is reported as such, and not as a
    // wrong version text from the CLI.
    ASSERT_FALSE(version.empty());
    ASSERT_FALSE(libraries.empty());
    const RunResult result = Cli({"--version"});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // Compared whole: any extra line, or a missing final newline, fails.
    EXPECT_EQ(result.output, "brimvale-cli (Brimvale) " + version + "\n" + libraries + "\n");
}

TEST_F(BrimvaleCli, ListsTheProfilesWithTypeAndExtension) {
    const RunResult result = Cli({"profiles"});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // The fields are separated by tabs, since titles contain spaces. The newline at the end of the
    // pattern makes mp4 the whole last field.
    EXPECT_NE(result.output.find("MP4 H.264\tvideo\tmp4\n"), std::string::npos) << result.output;
}

TEST_F(BrimvaleCli, ProbesAsTextAndJson) {
    const RunResult text = Cli({"probe", m_media.File("clip.mkv")});
    ASSERT_EQ(text.exitCode, 0) << text.output;
    EXPECT_NE(text.output.find("frame size: 160*120"), std::string::npos) << text.output;
    EXPECT_NE(text.output.find("audio streams: 1"), std::string::npos) << text.output;

    const RunResult json = Cli({"probe", "--json", m_media.File("clip.mkv")});
    ASSERT_EQ(json.exitCode, 0) << json.output;
    // The JSON is searched as plain text, which also holds it to the compact form: a space after
    // the colon would fail both checks.
    EXPECT_NE(json.output.find("\"width\":160"), std::string::npos) << json.output;
    EXPECT_NE(json.output.find("\"sampleRate\":44100"), std::string::npos) << json.output;
}

TEST_F(BrimvaleCli, CommandShowsTheConverterLineAndWritesNothing) {
    const RunResult result = Cli({"command", "--profile", "MP4 H.264", m_media.File("clip.mkv")});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // rfind with start position 0 can match only at the very beginning, so this is a starts-with
    // test. The expected words go through the same quoting as the printed ones, so a temporary
    // path that needs quotes compares equal.
    EXPECT_EQ(result.output.rfind(CShellQuote::QuoteWord(kAppDir + "/convert") + " -i " +
                                      CShellQuote::QuoteWord(m_media.File("clip.mkv")) + " ",
                                  0),
              0u)
        << result.output;
    // No output was named, so the name is proposed from the source: clip.mkv gives clip.mp4 in the
    // same folder. The newline in the pattern makes it the last word of the line.
    EXPECT_NE(result.output.find(" -y " + CShellQuote::QuoteWord(m_media.File("clip.mp4")) + "\n"),
              std::string::npos)
        << result.output;
    EXPECT_FALSE(std::filesystem::exists(m_media.File("clip.mp4")));
}

TEST_F(BrimvaleCli, RelativeNamesStayBesideTheSourceAndAreNeverTakenForOptions) {
    std::filesystem::copy_file(m_media.File("clip.mkv"), m_media.File("-clip.mkv"));
    // The source is given relative to the working folder, yet the proposed output is expected with
    // its full path, so the printed line works from any folder.
    const RunResult proposed =
        Cli({"command", "--profile", "MP4 H.264", "clip.mkv"}, m_media.Path());
    ASSERT_EQ(proposed.exitCode, 0) << proposed.output;
    EXPECT_NE(proposed.output.find(" " + CShellQuote::QuoteWord(m_media.File("clip.mp4")) + "\n"),
              std::string::npos)
        << proposed.output;

    // A leading single dash does not make an option: both words are taken as file names, whereas a
    // word such as --frob is refused as unknown. The output name is relative as well and lands in
    // the working folder.
    const RunResult converted =
        Cli({"convert", "--profile", "MP4 H.264", "-clip.mkv", "-out.mp4"}, m_media.Path());
    ASSERT_EQ(converted.exitCode, 0) << converted.output;
    EXPECT_TRUE(std::filesystem::exists(m_media.File("-out.mp4")));
}

// The converter is asked for automatic quality only when the user asks for it.
TEST_F(BrimvaleCli, QualityAutoReachesTheConverter) {
    // Naming the profile's quality must have the same effect as saying nothing, so both rows
    // expect no flag; only auto adds it.
    const struct {
        std::vector<std::string> quality;
        bool bFlag;
    } cases[] = {{{}, false}, {{"--quality", "profile"}, false}, {{"--quality", "auto"}, true}};
    for (const auto& c : cases) {
        std::vector<std::string> args{"command", "--args", "--profile", "MP4 H.264"};
        args.insert(args.end(), c.quality.begin(), c.quality.end());
        args.push_back(m_media.File("clip.mkv"));
        const RunResult result = Cli(args);
        ASSERT_EQ(result.exitCode, 0) << result.output;
        // The newlines match the flag as a whole argument, and comparing with bFlag checks its
        // absence as strictly as its presence.
        EXPECT_EQ(result.output.find("\n-auto_quality\n") != std::string::npos, c.bFlag)
            << result.output;
    }
    // The loop only prints arguments. This run shows that the converter acts on the flag and that
    // the CLI reports the crf that was chosen.
    const RunResult converted = Cli({"convert", "--profile", "MP4 H.264", "--quality", "auto",
                                     m_media.File("clip.mkv"), m_media.File("auto.mp4")});
    ASSERT_EQ(converted.exitCode, 0) << converted.output;
    EXPECT_NE(converted.output.find("brimvale-cli: auto quality chose crf "), std::string::npos)
        << converted.output;
    // The output's path has to come last, after the progress and the quality line, so that the end
    // of the text names the finished file.
    EXPECT_TRUE(converted.output.ends_with(m_media.File("auto.mp4") + "\n")) << converted.output;
}

TEST_F(BrimvaleCli, CommandArgsGivesTheArgumentVector) {
    const RunResult result =
        Cli({"command", "--args", "--profile", "MP4 H.264", m_media.File("clip.mkv")});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // One argument per line and without quotes: the paths appear here as they are, unlike in the
    // pasted form of the command.
    EXPECT_EQ(result.output.rfind(kAppDir + "/convert\n-i\n" + m_media.File("clip.mkv") + "\n", 0),
              0u)
        << result.output;
    EXPECT_NE(result.output.find("\n-y\n" + m_media.File("clip.mp4") + "\n"), std::string::npos)
        << result.output;
}

// The printed line is pasted into a shell: the shell must see exactly the argument vector the
// converter would get, and run nothing that the source's name or a profile's options hold.
TEST_F(BrimvaleCli, CommandReadsBackInAShellAsTheArgumentVector) {
    // The name gathers characters a shell acts on: both kinds of quote, command substitution in
    // both spellings, a variable, separators, redirections, wildcards and a backslash. It holds no
    // slash, so it is still one file name.
    const std::string source =
        m_media.File("it's $(touch pwned) `touch pwned` ${HOME} \"a;b\"|c&d <e> [x]*\\.mkv");
    std::filesystem::copy_file(m_media.File("clip.mkv"), source);
    TempDir shellDir;
    // An unquoted "176*132" or "[a]" would match these and be replaced by their names.
    testsupport::WriteTextFile(shellDir.File("176x132"), "");
    testsupport::WriteTextFile(shellDir.File("a"), "");
    for (const char* profile :
         {"MP4 H.264", "3GP H.263 176x144 (AAC)", "Animated GIF (320 px wide, 10 fps)"}) {
        // The list from --args is the reference. It is first checked to hold the source's name
        // unchanged, so that a name damaged in both forms cannot pass as equal.
        const RunResult args = Cli({"command", "--args", "--profile", profile, source});
        ASSERT_EQ(args.exitCode, 0) << args.output;
        ASSERT_NE(args.output.find("\n" + source + "\n"), std::string::npos) << args.output;
        const RunResult line = Cli({"command", "--profile", profile, source});
        ASSERT_EQ(line.exitCode, 0) << line.output;
        // The first newline must be the last character. The text is pasted into a shell command
        // below, where an earlier newline would end the printf and start a second command.
        ASSERT_EQ(line.output.find('\n'), line.output.size() - 1) << line.output;

        // printf repeats its format for each argument, so the shell prints the words it parsed one
        // per line, the same layout as --args. The converter is not started, as its path is just
        // the first word printed. The run takes place in shellDir so that an unquoted wildcard
        // would find the files made there.
        const RunResult shell =
            testsupport::Run({"sh", "-c", "printf '%s\\n' " + line.output}, shellDir.Path());
        EXPECT_EQ(shell.exitCode, 0) << shell.output;
        EXPECT_EQ(shell.output, args.output) << profile << "\n" << line.output;
    }
    // touch creates its file in the folder it runs in, so a substitution carried out by the shell
    // above would leave pwned in shellDir; the source's folder is checked as well.
    for (const std::string& folder : {shellDir.Path(), m_media.Path()}) {
        EXPECT_FALSE(std::filesystem::exists(folder + "/pwned")) << folder;
    }
}

TEST_F(BrimvaleCli, ConvertsAndNeverOverwrites) {
    const std::string taken = m_media.File("clip.mp4");
    // The file takes the name the CLI would propose for clip.mkv, and no output is named below, so
    // the run has to find another: clip.mp4 is taken and clip_converted.mp4 is used.
    testsupport::WriteTextFile(taken, "keep me");
    const RunResult result = Cli({"convert", "--profile", "MP4 H.264", m_media.File("clip.mkv")});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(testsupport::ReadTextFile(taken), "keep me");
    const std::string written = m_media.File("clip_converted.mp4");
    EXPECT_NE(result.output.find(written + "\n"), std::string::npos) << result.output;
    // A file that merely exists is not enough; the size rules out an empty one.
    EXPECT_GT(std::filesystem::file_size(written), 1000u);
}

// Without a terminal the progress is plain lines a few seconds apart; the last says 100 %.
TEST_F(BrimvaleCli, PlainProgressEndsWithTheCompleteLine) {
    const RunResult result = Cli({"convert", "--profile", "MP4 H.264", m_media.File("clip.mkv")});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const size_t last = result.output.rfind(" elapsed");
    ASSERT_NE(last, std::string::npos) << result.output;
    // Steps back from the last " elapsed" to the start of its line: with the newline before it at
    // index 40 the line starts at 41. If no newline comes before, rfind gives npos and adding one
    // wraps to 0, the start of the text.
    const size_t lineStart = result.output.rfind('\n', last) + 1;
    EXPECT_TRUE(result.output.substr(lineStart).starts_with("100% ")) << result.output;
    EXPECT_EQ(result.output.find('\r'), std::string::npos) << "no redrawn bar on a pipe";
}

TEST_F(BrimvaleCli, CtrlCStopsTheRunAndLeavesNoOutput) {
    ASSERT_TRUE(testsupport::MakeLongVideoWithAudio(m_media.File("long.mkv")));
    const std::string output = m_media.File("long.mp4");
    // Taken after long.mkv is made and before the run, so the comparison at the end allows for the
    // source but for no output or temporary file.
    const auto filesBefore = testsupport::FileNamesIn(m_media.Path());
    testsupport::ChildProcess cli;
    ASSERT_TRUE(cli.Start(
        {kCli, "convert", "--profile", "MP4 H.264 1080p (AAC)", m_media.File("long.mkv"), output}));
    // Stop only once the run is going: a progress line is out and ffmpeg writes its file.
    ASSERT_TRUE(cli.ReadUntil(" elapsed")) << cli.Output();
    ASSERT_TRUE(cli.ReadUntil("%")) << cli.Output();
    kill(cli.Pid(), SIGINT);
    // 130 is 128 + 2, the shell's convention for a run ended by SIGINT. The next check makes sure
    // the CLI caught the signal and exited by itself, which it must do to stop its converter and
    // clear up.
    EXPECT_EQ(cli.Wait(), 130) << cli.Output();
    EXPECT_FALSE(cli.EndedBySignal());
    // Counted once, without waiting: by the time the CLI has exited, the converter and ffmpeg,
    // whose command lines name files in this folder, must be gone already.
    EXPECT_EQ(testsupport::CountProcessesMentioning(m_media.Path()), 0);
    EXPECT_EQ(testsupport::FileNamesIn(m_media.Path()), filesBefore);
}

} // namespace

namespace {

TEST_F(BrimvaleCli, AFailingConverterIsReportedWithItsLastErrorLine) {
    TempDir app;
    std::filesystem::create_directories(app.File("config"));
    // The real converter is linked into a folder of the test's own, so only the catalogue differs
    // from the shipped application and the failure comes from an actual conversion.
    std::filesystem::create_symlink(kAppDir + "/convert", app.File("convert"));
    // The profile itself is well formed, so the CLI finds it and starts the run. Only the
    // encoder's name is unknown, which moves the failure from the early refusals to the
    // conversion, with status 1.
    testsupport::WriteTextFile(app.File("pfile.xml"),
                               "<config><pfile><item title=\"Broken\" type=\"video\">"
                               "<parameter name=\"extension\" value=\"mp4\"/>"
                               "<parameter name=\"videocompression\" value=\"no_such_encoder\"/>"
                               "</item></pfile></config>");
    // The CLI reads the encoded pfile.cf, not the XML. The encoding is asserted because without
    // that file the run below would end with the catalogue's status 9 instead.
    ASSERT_EQ(testsupport::Run({kAppDir + "/brimvale-pfile", "encode", app.File("pfile.xml"),
                                app.File("config/pfile.cf")})
                  .exitCode,
              0);
    // Replaces the fixture's setting and has to come before Cli(), as the child gets the
    // environment as it is when it starts.
    m_env.Set("BRIMVALE_APP_DIR", app.Path().c_str());
    const RunResult result = Cli({"convert", "--profile", "Broken", m_media.File("clip.mkv")});
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_NE(result.output.find("conversion failed: "), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("no_such_encoder"), std::string::npos) << result.output;
    EXPECT_FALSE(std::filesystem::exists(m_media.File("clip.mp4")));
}

} // namespace

namespace {

// A damaged or missing catalogue used to give an empty list and exit 0. Every command that needs
// it now exits 9 with one line naming the file and the reason, and the log has the same line;
// probe needs no catalogue and still works.
TEST_F(BrimvaleCli, AnUnreadableCatalogueEndsEveryCommandThatNeedsItWithOneLine) {
    std::string shipped;
    ASSERT_TRUE(CFileUtil::ReadWholeFile(kAppDir + "/config/pfile.cf", shipped));
    std::string wrongLength = shipped;
    // Flips the lowest bit of one header byte, which changes its value by exactly one whatever it
    // was, for example 0x40 to 0x41. The compressed data after it stays whole, so only the length
    // check can object.
    wrongLength[8] = static_cast<char>(wrongLength[8] ^ 0x01);
    const struct {
        const char* name;
        // An optional keeps "no file at all" apart from a file with no bytes in it.
        std::optional<std::string> bytes; // none: no file
        const char* reason;
    } catalogues[] = {
        {"missing", std::nullopt, "the file is missing"},
        {"truncated", shipped.substr(0, shipped.size() - 100),
         "the compressed data is damaged or cut short"},
        {"random bytes", "\x13\x9c\xfa\x01 random \x7f\xee\x42",
         "the file is not an encoded product configuration"},
        {"wrong length", wrongLength, "the data is not as long as the file's header says"},
    };
    const std::vector<std::vector<std::string>> commands = {
        {"profiles"},
        {"command", "--profile", "MP4 H.264", m_media.File("clip.mkv")},
        {"convert", "--profile", "MP4 H.264", m_media.File("clip.mkv")},
    };
    TempDir app;
    std::filesystem::create_directories(app.File("config"));
    std::filesystem::create_symlink(kAppDir + "/convert", app.File("convert"));
    m_env.Set("BRIMVALE_APP_DIR", app.Path().c_str());
    const std::string catalogue = app.File("config/pfile.cf");
    const std::string log = m_home.File("state/brimvale/brimvale.log");
    // Each of the four catalogues meets each of the three commands, twelve runs in all, and one
    // probe per catalogue.
    for (const auto& c : catalogues) {
        // Clears the file of the case before, so "missing" really has none. Removing a file that
        // is not there is no error, which the first pass relies on.
        std::filesystem::remove(catalogue);
        if (c.bytes) {
            testsupport::WriteTextFile(catalogue, *c.bytes);
        }
        // Shared by the checks on the output and on the log, so the two cannot drift apart. It
        // ends in a newline because both compare up to the end of the text.
        const std::string line =
            "the profile catalogue " + catalogue + " cannot be read: " + c.reason + "\n";
        for (const auto& args : commands) {
            // The log is deleted before each run; otherwise the line of an earlier command, which
            // is the same for one catalogue, would satisfy the check.
            std::filesystem::remove(log);
            const RunResult result = Cli(args);
            EXPECT_EQ(result.exitCode, 9) << c.name << ", " << args[0] << ": " << result.output;
            // Compared whole, so a second message or a usage text after the line fails. The log
            // check looks only at the end, as what stands before the bracket is not fixed here.
            EXPECT_EQ(result.output, "brimvale-cli: " + line) << c.name << ", " << args[0];
            EXPECT_TRUE(
                testsupport::ReadTextFile(log).ends_with("] [info] Product configuration: " + line))
                << c.name << ", " << args[0] << ": " << testsupport::ReadTextFile(log);
        }
        EXPECT_EQ(Cli({"probe", m_media.File("clip.mkv")}).exitCode, 0) << c.name;
    }
    // The convert runs must have been refused before writing: the folder holds just the four
    // sources of the fixture.
    EXPECT_EQ(testsupport::FileNamesIn(m_media.Path()),
              (std::set<std::string>{"clip.mkv", "silent.mkv", "tone.mp3", "notes.mp4"}));
}

} // namespace

namespace {

// The CLI takes the registry path from the settings file the window uses: the application
// folder's in a copy the user may write to, the user's own otherwise. A conversion's mark lands
// under that path, so the mark tells which file was read. As an ordinary user, since root may
// write anywhere.
TEST_F(BrimvaleCli, ConvertReadsTheSettingsFileTheWindowUses) {
    // The first row has a user's file that must be ignored, as the application's folder is
    // writable. In the second the folder is read-only but the user has no file yet, so the shipped
    // path still counts. Only the third, read-only with a user's file, gives Software\Mine.
    const struct {
        const char* name;
        mode_t configMode;
        bool bOwnFile; // the user has a settings file of their own
        const char* regPath;
    } cases[] = {
        {"a writable copy", 0755, true, "Software\\Shipped"},
        {"a read-only copy, first use", 0555, false, "Software\\Shipped"},
        {"a read-only copy beside the user's file", 0555, true, "Software\\Mine"},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so a mark left by one conversion cannot be taken for that of
        // the next.
        TempDir work;
        std::filesystem::create_directories(work.File("app/config"));
        std::filesystem::create_directories(work.File("media"));
        std::filesystem::create_symlink(kAppDir + "/convert", work.File("app/convert"));
        std::filesystem::copy_file(kAppDir + "/config/pfile.cf", work.File("app/config/pfile.cf"));
        testsupport::WriteTextFile(work.File("app/config/config.ini"),
                                   "[convert]\nRegPath=Software\\Shipped\n");
        if (c.bOwnFile) {
            std::filesystem::create_directories(work.File("user/brimvale"));
            testsupport::WriteTextFile(work.File("user/brimvale/config.ini"),
                                       "[convert]\nRegPath=Software\\Mine\n");
        }
        std::filesystem::copy_file(m_media.File("clip.mkv"), work.File("media/clip.mkv"));
        ScopedEnv env;
        env.Set("BRIMVALE_APP_DIR", work.File("app").c_str());
        env.Set("XDG_CONFIG_HOME", work.File("user").c_str());
        env.Set("XDG_STATE_HOME", work.File("state").c_str());
        // Set only once the files are in place, since mode 0555 takes away the right to create
        // files in the folder.
        chmod(work.File("app/config").c_str(), c.configMode);
        const auto outcome = testsupport::AsUnprivilegedUser(
            [&] {
                const RunResult result = Cli(
                    {"convert", "--profile", "MP3 audio 192 kbit/s", work.File("media/clip.mkv")});
                // Status and output travel back as one string, so a success starts with "0: " and
                // a failure still carries its text into the message below.
                return std::to_string(result.exitCode) + ": " + result.output;
            },
            {work.Path()});
        // Done before the assertion, which may leave the test: without write permission an
        // ordinary user could not delete the files in this folder when the temporary folder is
        // cleared away.
        chmod(work.File("app/config").c_str(), 0755);
        ASSERT_TRUE(outcome.has_value()) << c.name;
        EXPECT_TRUE(outcome->starts_with("0: ")) << c.name << ": " << *outcome;
        CProConfigUtil registry;
        // In all three cases the mark is looked for in the user's registry.ini, also when the
        // settings came from the application's folder: config.ini decides the path inside the
        // registry, not where the registry is kept.
        registry.SetConfigFile(work.File("user/brimvale/registry.ini"));
        EXPECT_NE(registry.GetPropertyValue(c.regPath, "OptCode"), "")
            << c.name << ": " << testsupport::ReadTextFile(work.File("user/brimvale/registry.ini"));
        // Holds for the writable copy too: the conversion reads the shipped settings but must
        // leave them byte for byte as they were.
        EXPECT_EQ(testsupport::ReadTextFile(work.File("app/config/config.ini")),
                  "[convert]\nRegPath=Software\\Shipped\n")
            << c.name;
    }
}

} // namespace
