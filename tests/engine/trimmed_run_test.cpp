// A part of a source through the run object with the real converter: the output plays as long
// as the part, sound and picture alike; the progress counts the part; a part outside the source
// is refused before ffmpeg starts; the source's title, date and chapters survive.
#include "engine/conversion_run.h"

#include "engine_app_fixture.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

constexpr int64_t S = CTrim::MICROSECONDS;
constexpr double kFrame = 1.0 / 25;

// ffprobe's value of entry (for example "stream=duration" of "a:0"), empty when it has none.
std::string Probe(const std::string& path, const std::string& streams, const std::string& entry) {
    std::vector<std::string> args = {"ffprobe", "-v", "error"};
    if (!streams.empty()) {
        args.insert(args.end(), {"-select_streams", streams});
    }
    args.insert(args.end(), {"-show_entries", entry, "-of", "default=nw=1:nk=1", path});
    std::string text = testsupport::Run(args).output;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

double ProbeSeconds(const std::string& path, const std::string& streams) {
    return std::strtod(Probe(path, streams, "stream=duration").c_str(), nullptr);
}

class TrimmedRunTest : public EngineAppTest {
protected:
    // Ten seconds of a moving picture at 25 frames per second with a stereo tone.
    void SetUp() override {
        ASSERT_TRUE(testsupport::MakeMediaFixture(
            {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=10", "-f", "lavfi", "-i",
             "sine=frequency=440:duration=10:sample_rate=44100", "-ac", "2", "-c:v", "libx264",
             "-c:a", "aac"},
            m_media.File("ten.mp4")));
    }

    // Polls as the run's owner would; the highest percent seen before the end.
    static int RunToEnd(CConversionRun& run, const CRunRequest& request) {
        run.Start(request);
        int nHighest = 0;
        EXPECT_TRUE(testsupport::WaitUntil(
            [&] {
                const RunState state = run.Poll();
                if (state == RUN_RUNNING) {
                    nHighest = std::max(nHighest, run.GetProgressPercent());
                    EXPECT_LE(run.GetProgressPercent(), 100);
                }
                return CConversionRun::IsEnd(state);
            },
            std::chrono::seconds(120)));
        return nHighest;
    }
};

TEST_F(TrimmedRunTest, ThePartAtTheStartMiddleAndEndPlaysAsLongAsThePart) {
    const struct {
        const char* name;
        CTrim trim;
        double length;
    } cases[] = {
        {"start", CTrim::FromStartEnd(0, 3 * S), 3.0},
        {"middle", CTrim::FromStartLength(3 * S + S / 2, 4 * S), 4.0},
        {"end", CTrim::FromStartEnd(7 * S, CTrim::NO_END), 3.0},
        {"an end past the source's", CTrim::FromStartEnd(8 * S, 60 * S), 2.0},
    };
    for (const auto& c : cases) {
        const std::string output = m_media.File(std::string(c.name) + ".mkv");
        CConversionRun run;
        RunToEnd(run, CRunRequest{m_media.File("ten.mp4"), output, "MKV H.264 (AAC)", c.trim});
        ASSERT_EQ(run.GetState(), RUN_DONE)
            << c.name << ": " << run.GetOutcome().m_reason.ToEnglish();
        EXPECT_EQ(run.GetProgressPercent(), 100) << c.name;
        EXPECT_NEAR(run.GetDuration(), c.length, 1e-6) << c.name;
        // The verifier measured the output against the part: no "source ended early".
        EXPECT_EQ(run.GetOutcome().m_dSourceEnd, 0.0) << c.name;
        const std::string written = run.GetOutcome().m_strOutputPath;
        const double dVideo =
            std::strtod(Probe(written, "v:0", "format=duration").c_str(), nullptr);
        EXPECT_NEAR(dVideo, c.length, kFrame + 1e-3) << c.name;
        // Frames counted, so a container's rounding cannot hide a lost or extra frame.
        EXPECT_NEAR(testsupport::CountVideoFrames(written), c.length * 25, 1) << c.name;
    }
}

// The sound is cut with the picture: an MP4 states each stream's own length.
TEST_F(TrimmedRunTest, TheSoundIsCutWhereThePictureIs) {
    CConversionRun run;
    const std::string output = m_media.File("middle.mp4");
    RunToEnd(run, CRunRequest{m_media.File("ten.mp4"), output, "MP4 H.264",
                              CTrim::FromStartEnd(2 * S, 6 * S + S / 2)});
    ASSERT_EQ(run.GetState(), RUN_DONE) << run.GetOutcome().m_reason.ToEnglish();
    EXPECT_NEAR(ProbeSeconds(output, "v:0"), 4.5, kFrame + 1e-3);
    EXPECT_NEAR(ProbeSeconds(output, "a:0"), 4.5, kFrame + 1e-3);
    // The picture starts at the part's start: testsrc2 draws no two seconds alike, so the first
    // frame of the output matches the source's frame at 2 s, not its first.
    const auto frameHash = [](const std::string& path, const std::string& at) {
        return testsupport::Run({"ffmpeg", "-v", "error", "-ss", at, "-i", path, "-frames:v", "1",
                                 "-s", "16x12", "-f", "rawvideo", "-pix_fmt", "gray", "-"})
            .output;
    };
    const std::string first = frameHash(output, "0");
    const std::string atTwo = frameHash(m_media.File("ten.mp4"), "2");
    const std::string atZero = frameHash(m_media.File("ten.mp4"), "0");
    ASSERT_EQ(first.size(), 16u * 12u);
    int nNearTwo = 0;
    int nNearZero = 0;
    for (size_t i = 0; i < first.size(); ++i) {
        nNearTwo += std::abs(first[i] - atTwo[i]) < 24;
        nNearZero += std::abs(first[i] - atZero[i]) < 24;
    }
    EXPECT_GT(nNearTwo, nNearZero);
}

TEST_F(TrimmedRunTest, TheProgressOfAPartReachesAHundredAndNeverMore) {
    CConversionRun run;
    const int nHighest =
        RunToEnd(run, CRunRequest{m_media.File("ten.mp4"), m_media.File("progress.mkv"),
                                  "MKV H.264 (AAC)", CTrim::FromStartLength(6 * S, 3 * S)});
    ASSERT_EQ(run.GetState(), RUN_DONE);
    EXPECT_LE(nHighest, 100);
    EXPECT_EQ(run.GetProgressPercent(), 100);
    EXPECT_NEAR(run.GetMediaTime(), 3.0, 1e-6);
}

// Refused on the start thread, before ffmpeg runs; nothing is written.
TEST_F(TrimmedRunTest, APartOutsideTheSourceIsRefusedWithItsTimes) {
    const struct {
        const char* name;
        CTrim trim;
        CRunReason reason;
    } cases[] = {
        {"a start past the end",
         CTrim::FromStartEnd(12 * S, CTrim::NO_END),
         {REASON_TRIM_START_PAST_END, {"0:12", "0:10"}}},
        {"a start at the end",
         CTrim::FromStartEnd(10 * S, 20 * S),
         {REASON_TRIM_START_PAST_END, {"0:10", "0:10"}}},
        {"an end before the start",
         CTrim::FromStartEnd(5 * S, 2 * S),
         {REASON_TRIM_END_BEFORE_START, {"0:02", "0:05"}}},
    };
    for (const auto& c : cases) {
        CConversionRun run;
        RunToEnd(run, CRunRequest{m_media.File("ten.mp4"), m_media.File("refused.mkv"),
                                  "MKV H.264 (AAC)", c.trim});
        EXPECT_EQ(run.GetState(), RUN_NOT_DONE) << c.name;
        EXPECT_EQ(run.GetOutcome().m_reason, c.reason) << c.name;
        EXPECT_EQ(testsupport::FileNamesIn(m_media.Path()), std::set<std::string>{"ten.mp4"});
    }
}

// A source's title, creation date and two chapters reach MP4 and MKV outputs; a part keeps the
// chapters inside it, cut to it.
TEST_F(TrimmedRunTest, TheTitleCreationDateAndChaptersSurvive) {
    testsupport::WriteTextFile(m_media.File("meta.txt"),
                               ";FFMETADATA1\ntitle=Holiday Film\n"
                               "creation_time=2021-06-05T14:30:00.000000Z\n"
                               "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=4000\ntitle=Arrival\n"
                               "[CHAPTER]\nTIMEBASE=1/1000\nSTART=4000\nEND=10000\ntitle=Beach\n");
    ASSERT_TRUE(testsupport::MakeMediaFixture(
        {"-i", m_media.File("ten.mp4"), "-i", m_media.File("meta.txt"), "-map", "0",
         "-map_metadata", "1", "-map_chapters", "1", "-c", "copy"},
        m_media.File("film.mkv")));
    const struct {
        const char* profile;
        const char* output;
        CTrim trim;
        const char* chapters;
    } cases[] = {
        {"MP4 H.264", "film.mp4", CTrim(), "0.000000|4.000000|Arrival\n4.000000|10.000000|Beach"},
        {"MKV H.264 (AAC)", "film-out.mkv", CTrim(),
         "0.000000|4.000000|Arrival\n4.000000|10.000000|Beach"},
        // ffmpeg drops the chapters that end before the part and cuts the rest to it.
        {"MKV H.264 (AAC)", "part.mkv", CTrim::FromStartEnd(5 * S, 8 * S),
         "0.000000|3.000000|Beach"},
        {"MP4 H.264", "part.mp4", CTrim::FromStartEnd(2 * S, 6 * S),
         "0.000000|2.000000|Arrival\n2.000000|4.000000|Beach"},
    };
    for (const auto& c : cases) {
        CConversionRun run;
        const std::string output = m_media.File(c.output);
        RunToEnd(run, CRunRequest{m_media.File("film.mkv"), output, c.profile, c.trim});
        ASSERT_EQ(run.GetState(), RUN_DONE) << c.output;
        EXPECT_EQ(Probe(output, "", "format_tags=title"), "Holiday Film") << c.output;
        EXPECT_EQ(Probe(output, "", "format_tags=creation_time"), "2021-06-05T14:30:00.000000Z")
            << c.output;
        const std::string chapters =
            testsupport::Run({"ffprobe", "-v", "error", "-show_entries",
                              "chapter=start_time,end_time:chapter_tags=title", "-of",
                              "csv=p=0:s=|", output})
                .output;
        EXPECT_EQ(chapters, std::string(c.chapters) + "\n") << c.output;
        EXPECT_TRUE(testsupport::DecodesCleanly(output)) << c.output;
    }
}

} // namespace
