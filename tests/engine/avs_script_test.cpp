/*
 * Checks the AviSynth scripts that CAvsScript writes, mostly by comparing the whole file text,
 * line ends included. The fixture points TMPDIR and XDG_STATE_HOME at one temporary folder, so
 * WriteScript puts its file below it, while subtitles lie in a second folder.
 * WriteDirectShowScript sets up, writes and reads back a mode 1 script for the table-driven tests
 * of frame rates and subtitles; mode 3 gives an FFmpegSource script instead. Subtitle files must
 * exist before WriteScript runs, because the expected lines depend on what is on disk. The last
 * tests cover replacing an earlier script and the results of a failed write.
 */
#include "engine/avs_script.h"

#include "platform/simple_logger.h"
#include "support/scoped_env.h"
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using testsupport::ReadTextFile;
using testsupport::TempDir;
using testsupport::WriteTextFile;

// Expected only in a mode 1 script after AddSubtitlePlugin(); WriteDirectShowScript never calls
// that, so its scripts begin with the source line.
const std::string PLUGIN_LINE =
    "LoadPlugin(\"/usr/lib/brimvale-common/Common Share/Filters/VSFilter.so\")\r\n";

// The system's temporary folder and the log are folders of the test's own.
class AvsScriptTest : public testing::Test {
protected:
    AvsScriptTest() {
        m_env.Set("TMPDIR", m_tmp.Path().c_str());
        m_env.Set("XDG_STATE_HOME", m_tmp.Path().c_str());
    }
    // This body runs before the members are destroyed, so the logger is released while its folder
    // still exists.
    ~AvsScriptTest() override { CSimpleLogger::Release(); }

    // The name is fixed, so a second script takes the place of the first.
    std::string ScriptPath() const { return m_tmp.Path() + "/temp/convert.avs"; }

    // A DirectShowSource script (mode 1) of the source in the files folder.
    std::string WriteDirectShowScript(const std::string& fps, double rate, bool convertFps,
                                      int kind, const std::string& subtitle) {
        CAvsScript script;
        // No test creates clip.vob: a script is written without its source being present.
        script.SetSource(m_files.File("clip.vob"));
        script.SetSubtitleKind(kind);
        script.SetSubtitlePath(subtitle.empty() ? "" : m_files.File(subtitle));
        script.SetSourceFrameRate(rate);
        script.SetFps(fps);
        script.SetConvertFps(convertFps);
        const std::string path = script.WriteScript(1);
        // No expected script equals this marker, so a failed write shows up in the comparison.
        return path.empty() ? "(not written)" : ReadTextFile(path);
    }

    TempDir m_tmp;
    TempDir m_files;
    ScopedEnv m_env;
};

TEST_F(AvsScriptTest, VobSubExampleByteForByte) {
    WriteTextFile(m_files.File("clip.idx"), "idx");
    WriteTextFile(m_files.File("clip.sub"), "sub");
    CAvsScript script;
    script.AddSubtitlePlugin();
    script.SetSource(m_files.File("clip.vob"));
    script.SetSubtitleKind(3);
    script.SetSubtitlePath(m_files.File("clip.idx"));
    script.SetSourceFrameRate(25.0);
    script.SetFps("PAL");
    script.SetConvertFps(true);

    const std::string path = script.WriteScript(1);

    EXPECT_EQ(path, ScriptPath());
    EXPECT_EQ(ReadTextFile(path), PLUGIN_LINE + "DirectShowSource(\"" + m_files.File("clip.vob") +
                                      "\",fps=25,convertfps=true)\r\n" + "VobSub(\"" +
                                      m_files.File("clip.idx") + "\")\r\n" + "return last\r\n");
}

// Mode 3 leaves out the plugin, subtitle and frame rate settings, although all of them are set
// here.
TEST_F(AvsScriptTest, FfmpegSourceIsExactlyTwoLines) {
    WriteTextFile(m_files.File("clip.srt"), "1");
    CAvsScript script;
    script.AddSubtitlePlugin();
    script.SetSource(m_files.File("clip.vob"));
    script.SetSubtitlePath(m_files.File("clip.srt"));
    script.SetFps("PAL");
    script.SetConvertFps(true);

    EXPECT_EQ(ReadTextFile(script.WriteScript(3)),
              "FFmpegSource(\"" + m_files.File("clip.vob") +
                  "\", vtrack = -1, atrack = -1)\r\nreturn last\r\n");
}

struct FpsCase {
    const char* fps;
    double rate;
    bool convertFps;
    const char* arguments; // after the source path
};

class AvsScriptFps : public AvsScriptTest, public testing::WithParamInterface<FpsCase> {};

TEST_P(AvsScriptFps, SourceLine) {
    EXPECT_EQ(WriteDirectShowScript(GetParam().fps, GetParam().rate, GetParam().convertFps, 1, ""),
              "DirectShowSource(\"" + m_files.File("clip.vob") + "\"" + GetParam().arguments +
                  ")\r\nreturn last\r\n");
}

// Names match in any letter case and win over the source's rate: "ntsc" with a 25.0 source still
// gives 29.970. "NONE" drops the fps argument but keeps convertfps. Other text gives the source's
// rate with six decimals: 24000 / 1001 becomes 23.976024.
const FpsCase kFpsCases[] = {
    {"ntsc", 25.0, true, ",fps=29.970,convertfps=true"},
    {"Pal", 29.97, false, ",fps=25,convertfps=false"},
    {"NONE", 25.0, false, ",convertfps=false"},
    // A number asks for the source's own rate, not the number written.
    {"24", 24000.0 / 1001.0, true, ",fps=23.976024,convertfps=true"},
    {"", 25.0, true, ",fps=25.000000,convertfps=true"},
    {"source", 30000.0 / 1001.0, false, ",fps=29.970030,convertfps=false"},
};

INSTANTIATE_TEST_SUITE_P(Texts, AvsScriptFps, testing::ValuesIn(kFpsCases));

// The window writes the script under the user's locale; the rate keeps its point in a German one.
TEST_F(AvsScriptTest, SourceLinesUnderACommaLocale) {
    const testsupport::ScopedCommaLocale commaLocale;
    if (!commaLocale.IsSet()) {
        GTEST_SKIP() << "localedef could not build de_DE.UTF-8";
    }
    // A comma in the rate would also split it into two script arguments.
    for (const FpsCase& c : kFpsCases) {
        EXPECT_EQ(WriteDirectShowScript(c.fps, c.rate, c.convertFps, 1, ""),
                  "DirectShowSource(\"" + m_files.File("clip.vob") + "\"" + c.arguments +
                      ")\r\nreturn last\r\n")
            << '"' << c.fps << "\" at " << c.rate;
    }
}

// Kind 1 gives TextSub whatever the extension. Kind 2 gives VobSub, but no line if the .sub beside
// the .idx is missing. Kind 3 chooses by the files: VobSub for an .idx with its .sub, otherwise
// TextSub. A missing subtitle file gives no line.
struct SubtitleCase {
    const char* name;
    std::vector<const char*> files; // present in the files folder
    int kind;
    const char* subtitle;
    const char* line; // "VobSub" or "TextSub", empty for none
};

class AvsScriptSubtitle : public AvsScriptTest, public testing::WithParamInterface<SubtitleCase> {};

TEST_P(AvsScriptSubtitle, SubtitleLine) {
    for (const char* file : GetParam().files) {
        WriteTextFile(m_files.File(file), "x");
    }
    const std::string line =
        *GetParam().line == '\0'
            ? ""
            : std::string(GetParam().line) + "(\"" + m_files.File(GetParam().subtitle) + "\")\r\n";
    EXPECT_EQ(WriteDirectShowScript("none", 25.0, true, GetParam().kind, GetParam().subtitle),
              "DirectShowSource(\"" + m_files.File("clip.vob") + "\",convertfps=true)\r\n" + line +
                  "return last\r\n");
}

// The names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Files, AvsScriptSubtitle,
    testing::Values(
        SubtitleCase{"SsaByExtension", {"clip.ssa"}, 3, "clip.ssa", "TextSub"},
        SubtitleCase{"IdxWithoutCompanionByExtension", {"clip.idx"}, 3, "clip.idx", "TextSub"},
        SubtitleCase{
            "IdxWithCompanionByExtension", {"clip.idx", "clip.sub"}, 3, "clip.idx", "VobSub"},
        SubtitleCase{"VobSubWithoutCompanion", {"clip.idx"}, 2, "clip.idx", ""},
        SubtitleCase{"VobSubWithCompanion", {"clip.idx", "clip.sub"}, 2, "clip.idx", "VobSub"},
        SubtitleCase{"TextSubOfAnIdxFile", {"clip.idx", "clip.sub"}, 1, "clip.idx", "TextSub"},
        SubtitleCase{"MissingFile", {}, 1, "clip.srt", ""},
        SubtitleCase{"NoSubtitle", {}, 1, "", ""}),
    [](const testing::TestParamInfo<SubtitleCase>& info) { return info.param.name; });

// Only an .idx with a .sub beside it is kind 2, and the extension may be in capitals. The .ssa and
// .srt files are never created, so kind 1 does not depend on their presence.
TEST(AvsScript, DetectSubtitleKind) {
    TempDir dir;
    WriteTextFile(dir.File("movie.IDX"), "x");
    WriteTextFile(dir.File("movie.sub"), "x");
    WriteTextFile(dir.File("lonely.idx"), "x");
    const struct {
        std::string path;
        int kind;
    } cases[] = {{dir.File("movie.IDX"), 2},
                 {dir.File("lonely.idx"), 1},
                 {dir.File("movie.ssa"), 1},
                 {dir.File("movie.srt"), 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(CAvsScript::DetectSubtitleKind(c.path), c.kind) << c.path;
    }
}

TEST_F(AvsScriptTest, ReplacesTheEarlierScript) {
    ASSERT_NE(WriteDirectShowScript("PAL", 25.0, true, 1, ""), "(not written)");
    // The first script has created the temp folder, so this text has a place to go.
    WriteTextFile(ScriptPath(), "an older, longer script that must not survive\r\n");
    CAvsScript script;
    script.SetSource("/videos/clip.vob");
    EXPECT_EQ(ReadTextFile(script.WriteScript(3)),
              "FFmpegSource(\"/videos/clip.vob\", vtrack = -1, atrack = -1)\r\nreturn last\r\n");
}

TEST_F(AvsScriptTest, UnwritableScriptGivesEmptyPath) {
    // A plain file of that name keeps the folder from being created.
    WriteTextFile(m_tmp.Path() + "/temp", "a file where the folder belongs");
    CAvsScript script;
    script.SetSource("/videos/clip.vob");
    EXPECT_EQ(script.WriteScript(3), "");
}

TEST_F(AvsScriptTest, FolderOthersMayWriteToIsNotUsed) {
    const std::string folder = m_tmp.Path() + "/temp";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // The umask can take bits away from mkdir's mode, so chmod sets the open permissions exactly.
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    CAvsScript script;
    script.SetSource("/videos/clip.vob");
    EXPECT_EQ(script.WriteScript(3), "");
    EXPECT_EQ(ReadTextFile(ScriptPath()), "");
}

// The strings are written one after another with the line ends they bring. A missing parent folder
// is not created and gives -1.
TEST(AvsScript, WriteScriptFileResults) {
    TempDir dir;
    EXPECT_EQ(CAvsScript::WriteScriptFile({"a\r\n", "b\r\n"}, dir.File("s.avs")), 0);
    EXPECT_EQ(ReadTextFile(dir.File("s.avs")), "a\r\nb\r\n");
    EXPECT_EQ(CAvsScript::WriteScriptFile({"a\r\n"}, dir.File("missing/s.avs")), -1);
}

} // namespace
