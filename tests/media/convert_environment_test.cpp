/*
 * Pins the fixed answers of the conversion environment and checks that initialising it adds no
 * RealVideo decoder to the registry. The plain answers are read in the test process, while
 * initialisation runs in a child whose exit code carries the result.
 */
#include "media/convert_environment.h"

#include "media/decoder_registry.h"
#include "platform/app_util.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

TEST(ConvertEnvironment, AnswersAreFixed) {
    CConvertEnvironment* environment = CConvertEnvironment::GetInstance();
    EXPECT_EQ(environment, CConvertEnvironment::GetInstance());
    EXPECT_EQ(environment->GetConverterFolder(), CAppUtil::GetAppPath());
    EXPECT_EQ(environment->GetWorkFolder(), "");
    EXPECT_FALSE(environment->IsExtendedDecodingEnabled());
    for (const char* path : {"", "/videos/clip.rmvb", "/videos/clip.avs"}) {
        EXPECT_FALSE(environment->NeedsAvisynth(path)) << path;
    }
    // The pointer taken above is not used after this call; the next line asks for an instance
    // again, which must work after a release.
    CConvertEnvironment::ReleaseInstance();
    EXPECT_NE(CConvertEnvironment::GetInstance(), nullptr);
    CConvertEnvironment::ReleaseInstance();
}

// 0 when two initialisations succeed and leave the decoder registry as it was.
int InitializeTwice() {
    CConvertEnvironment* environment = CConvertEnvironment::GetInstance();
    const bool ready = environment->Initialize() == 1 && environment->Initialize() == 1 &&
                       CConvertEnvironment::IsInitialized();
    // Looked up by codec id and by name, since a decoder could be found either way.
    const bool nothingRegistered =
        CDecoderRegistry::GetInstance().Find(AV_CODEC_ID_RV10) == nullptr &&
        CDecoderRegistry::GetInstance().FindByName("RealVideo40") == nullptr;
    return ready && nothingRegistered ? 0 : 1;
}

// In a child process: the flag it sets lives for the whole process.
TEST(ConvertEnvironmentDeathTest, InitializeRegistersNoRealVideoDecoder) {
    // The "DeathTest" ending of the suite name makes GoogleTest run it before the other suites.
    EXPECT_EXIT(std::exit(InitializeTwice()), testing::ExitedWithCode(0), "");
}

} // namespace
