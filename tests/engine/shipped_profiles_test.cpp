// Every shipped profile converts a short sample through the controller and the real converter,
// and the output holds what the profile promises; the default profile's sound follows the
// source's.
#include "configuration/product_config.h"
#include "engine/convert_controller.h"
#include "engine_app_fixture.h"
#include "media/media_info.h"
#include "media/media_probe.h"
#include "platform/string_util.h"

#include <cctype>
#include <memory>

namespace {

// Read while the tests are registered, before any fixture sets the application folder.
std::vector<std::string> ShippedProfileTitles() {
    ScopedEnv env;
    env.Set("BRIMVALE_APP_DIR", BRIMVALE_BUILD_APP_DIR);
    std::vector<std::string> titles;
    CProductConfig::GetInstance()->GetProfileTitles(titles);
    // Released while the variable is still set, so that the tests, which run with their fixture's
    // application folder, do not go on with the instance made here.
    CProductConfig::Release();
    return titles;
}

// GoogleTest takes only letters, digits and underscores in a parameter's name and wants each name
// once. "MP4 H.264" becomes MP4_H_264; two titles that differ only in punctuation would clash.
std::string TestName(const testing::TestParamInfo<std::string>& info) {
    std::string name;
    for (const char c : info.param) {
        // isalnum is undefined for a negative value, which a plain char can hold for a byte beyond
        // ASCII.
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

// One sample for all profiles; each run writes into its own media folder.
class ShippedProfile : public EngineAppTest, public testing::WithParamInterface<std::string> {
protected:
    // Runs once, before the suite's first test, and keeps the result in a flag for each test to
    // assert. The 2 seconds and 160x120 are what the test below expects where a profile sets
    // nothing else, so they have to change together.
    static void SetUpTestSuite() {
        s_samples = std::make_unique<testsupport::TempDir>();
        s_bSampleMade =
            testsupport::MakeVideoWithAudio(s_samples->File("sample.mkv"), 2.0, "160x120");
    }
    static void TearDownTestSuite() { s_samples.reset(); }

    // A pointer, so that the folder is made when the suite starts and goes when it ends, not with
    // the program's static objects.
    static inline std::unique_ptr<testsupport::TempDir> s_samples;
    static inline bool s_bSampleMade = false;
};

TEST_P(ShippedProfile, ConvertsASampleIntoWhatItPromises) {
    const std::string& title = GetParam();
    ASSERT_TRUE(s_bSampleMade);
    const std::string source = s_samples->File("sample.mkv");
    CProfileParams params;
    CProductConfig::GetInstance()->GetProfileParams(title, params);

    CConvertController controller;
    std::string destination = m_media.File("out." + params.m_extension);
    ASSERT_EQ(controller.StartConversion(source, destination, title, 1), 0);
    CConvertTask* task = controller.GetTask();
    ASSERT_TRUE(WaitUntilFinished(*task));
    ASSERT_TRUE(task->m_outcome.IsDone()) << task->m_outcome.m_reason.ToEnglish();
    EXPECT_EQ(task->GetProgressPercent(), 100);

    CMediaInfo output;
    ASSERT_EQ(CMediaProbe().Probe(destination, output), 0);
    const bool picture = params.m_typeCode == PROFILE_TYPE_PICTURE;
    const bool audioOnly = params.m_typeCode == PROFILE_TYPE_AUDIO;
    // GIF is told by its extension, as the format holds no sound whatever the type code says.
    const bool silent =
        picture || params.m_typeCode == PROFILE_TYPE_VIDEOONLY || params.m_extension == "gif";
    EXPECT_EQ(output.m_videoCount, audioOnly ? 0 : 1);
    EXPECT_EQ(output.m_audioCount, silent ? 0 : 1);
    if (!audioOnly) {
        // The frame size is written width*height. For "1280*720" atoi stops at the star and gives
        // 1280, then reads 720 from the character after it; without a star the sample's own size
        // is expected.
        const auto star = params.m_frameSize.find('*');
        const int width = star == std::string::npos ? 160 : std::atoi(params.m_frameSize.c_str());
        const int height =
            star == std::string::npos ? 120 : std::atoi(params.m_frameSize.c_str() + star + 1);
        if (params.m_extension == "gif") {
            EXPECT_EQ(output.m_width, 320);
        } else {
            EXPECT_EQ(output.m_width, width);
            EXPECT_EQ(output.m_height, height);
        }
    }
    // A picture has no length to compare. The half second leaves room for encoder padding and
    // rounding to whole frames.
    if (!picture) {
        EXPECT_NEAR(output.m_duration, 2.0, 0.5);
    }
}

// The default profile keeps a mono source mono and a sample rate AAC takes, instead of turning
// every source into 48 kHz stereo.
class DefaultProfileSound : public EngineAppTest {};

TEST_F(DefaultProfileSound, FollowsTheSourceUpToStereoAt48kHz) {
    const struct {
        const char* channels;
        const char* rate;
        const char* track; // codec, sample rate, channels as ffprobe gives them
    } cases[] = {
        {"1", "44100", "aac,44100,1"},
        {"2", "48000", "aac,48000,2"},
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.channels) + "-" + c.rate;
        const std::string source = m_media.File(name + ".mkv");
        ASSERT_TRUE(testsupport::MakeMediaFixture(
            {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-f", "lavfi", "-i",
             std::string("sine=frequency=440:duration=1:sample_rate=") + c.rate, "-ac", c.channels,
             "-shortest"},
            source));
        CConvertController controller;
        std::string destination = m_media.File(name + ".mp4");
        ASSERT_EQ(controller.StartConversion(source, destination, "MP4 H.264", 1), 0);
        ASSERT_TRUE(WaitUntilFinished(*controller.GetTask()));
        ASSERT_TRUE(controller.GetTask()->m_outcome.IsDone())
            << controller.GetTask()->m_outcome.m_reason.ToEnglish();

        // Asked of ffprobe directly, so the check does not rest on the project's own probe. A
        // second sound track would add a line and fail the comparison.
        const testsupport::RunResult probe = testsupport::Run(
            {"ffprobe", "-v", "error", "-select_streams", "a", "-show_entries",
             "stream=codec_name,sample_rate,channels", "-of", "csv=p=0", destination});
        EXPECT_EQ(probe.output, std::string(c.track) + "\n") << name;
    }
}

// Each title becomes a test of its own, such as
// Catalogue/ShippedProfile.ConvertsASampleIntoWhatItPromises/MP4_H_264, so a profile added to the
// catalogue is covered without a change here.
INSTANTIATE_TEST_SUITE_P(Catalogue, ShippedProfile, testing::ValuesIn(ShippedProfileTitles()),
                         TestName);

} // namespace
