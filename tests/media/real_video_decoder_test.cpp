/*
 * Checks the RealVideo decoders from both sides: what they pass to a loaded codec library and what
 * they hand back to the caller. Most tests copy a fake library into a temporary folder, open the
 * context through the registry and read the library's record of the calls, some after feeding in
 * hand-built packets. The order matters: the library is installed before opening, results are set
 * in the record before the call that should meet them, and pictures are read while the context is
 * open. The codec folder is shared by the whole process, so the fixture's teardown resets it.
 */
#include "media/real_video_decoder.h"

#include "media/fake_rv_codec/fake_rv_codec.h"
#include "support/test_support.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using testsupport::TempDir;

// The first character sits in the lowest byte: 0x52, 0x56, 0x33, 0x30 reads R, V, 3, 0.
constexpr uint32_t TAG_RV30 = 0x30335652;
constexpr uint32_t TAG_RV40 = 0x30345652;

// Sub-format 0x10030000, format 0x20200002, then six frame-size bytes.
const std::vector<uint8_t> EXTRADATA{0x10, 0x03, 0x00, 0x00, 0x20, 0x20, 0x00,
                                     0x02, 1,    2,    3,    4,    5,    6};

// Returns the table's own entry, not a copy, and aborts for an id that has none.
const CDecoderDescriptor& DescriptorFor(AVCodecID codecId) {
    for (const CDecoderDescriptor& descriptor : CRealVideoDecoder::GetDescriptors()) {
        if (descriptor.m_codecId == codecId) {
            return descriptor;
        }
    }
    std::abort();
}

// Starts at the highest byte, so the host's byte order plays no part: the bytes 0x40, 0x01 give
// 0x01 << 8 | 0x40 = 320. The width can be at most 4.
uint32_t ReadLittleEndian(const unsigned char* bytes, int width) {
    uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) {
        value = value << 8 | bytes[i];
    }
    return value;
}

// A packet of sliceCount + 1 slice entries followed by a frame of the given size.
std::vector<uint8_t> Packet(int sliceCount, FakeRvFrame frame) {
    // One count byte plus eight bytes for each of the sliceCount + 1 entries: 9 bytes for a count
    // of 0, 25 for 2. The count has to fit in the single byte written next.
    std::vector<uint8_t> packet(static_cast<size_t>(sliceCount) * 8 + 9, 0xA5);
    packet[0] = static_cast<uint8_t>(sliceCount);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&frame);
    packet.insert(packet.end(), bytes, bytes + sizeof frame);
    return packet;
}

// A fake codec library copied into a temporary codec folder under the name the bridge loads,
// and opened by the test too, so that both see the same record.
class RealVideoDecoderTest : public testing::Test {
protected:
    // Also runs after a failed open and after a test that closed the context itself, so Close has
    // to accept both. Closing the test's library handle ends the use of the record that
    // InstallCodec returned.
    void TearDown() override {
        CDecoderRegistry::Close(m_context);
        CRealVideoDecoder::SetCodecFolder("");
        if (m_library != nullptr) {
            dlclose(m_library);
        }
    }

    // Has to come before Open. The path is the decoder's own, and dlopen yields the same loaded
    // library for the same file, so results written to the returned record take effect in the
    // calls the decoder makes.
    FakeRvRecord& InstallCodec(const char* builtLibrary, AVCodecID codecId) {
        CRealVideoDecoder::SetCodecFolder(m_folder.Path());
        const std::string path = CRealVideoDecoder::GetCodecLibraryPath(codecId);
        std::filesystem::copy_file(builtLibrary, path);
        m_library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (m_library == nullptr) {
            std::abort();
        }
        auto getRecord = reinterpret_cast<FakeRvGetRecordFn>(dlsym(m_library, "FakeRvGetRecord"));
        return *getRecord();
    }

    int Open(AVCodecID codecId, uint32_t codecTag,
             const std::vector<uint8_t>& extradata = EXTRADATA) {
        m_context.m_width = 320;
        m_context.m_height = 240;
        m_context.m_codecId = codecId;
        m_context.m_codecTag = codecTag;
        m_context.m_extradata = extradata;
        // The counter's address is only a marker, not picture memory; the release callback
        // compares it to see that the same buffer comes back. The count rises even when the
        // callback reports failure.
        m_context.m_getBuffer = [this](CDecodingContext&, CDecodedPicture& picture) {
            ++m_buffersHandedOut;
            picture.m_pBuffer = &m_buffersHandedOut;
            return m_getBufferResult;
        };
        m_context.m_releaseBuffer = [this](CDecodingContext&, CDecodedPicture& picture) {
            EXPECT_EQ(picture.m_pBuffer, &m_buffersHandedOut);
            ++m_buffersReturned;
        };
        return CDecoderRegistry::Open(m_context, DescriptorFor(codecId));
    }

    int Decode(const std::vector<uint8_t>& packet) {
        return CDecoderRegistry::Decode(m_context, m_picture, m_pictureSize, packet.data(),
                                        static_cast<int>(packet.size()));
    }

    // Usable only between a successful Open and Close; the tests expect a null pointer after a
    // failed open or a close.
    RealVideoState& State() { return *static_cast<RealVideoState*>(m_context.m_pPrivData); }

    TempDir m_folder;
    void* m_library = nullptr;
    CDecodingContext m_context;
    CDecodedPicture m_picture{};
    int m_pictureSize = 0;
    int m_getBufferResult = 0;
    int m_buffersHandedOut = 0;
    int m_buffersReturned = 0;
};

TEST(RealVideoDecoder, LibraryFileByCodecId) {
    CRealVideoDecoder::SetCodecFolder("/codecs");
    // H264 stands for an id outside the four RealVideo ones and gets the same file as RV40.
    const struct {
        AVCodecID codecId;
        const char* path;
    } cases[] = {{AV_CODEC_ID_RV10, "/codecs/drv1.so"},
                 {AV_CODEC_ID_RV20, "/codecs/drv2.so"},
                 {AV_CODEC_ID_RV30, "/codecs/drv33260.so"},
                 {AV_CODEC_ID_RV40, "/codecs/drvc.so"},
                 {AV_CODEC_ID_H264, "/codecs/drvc.so"}};
    for (const auto& c : cases) {
        EXPECT_EQ(CRealVideoDecoder::GetCodecLibraryPath(c.codecId), c.path);
    }
    CRealVideoDecoder::SetCodecFolder("");
    EXPECT_EQ(CRealVideoDecoder::GetCodecLibraryPath(AV_CODEC_ID_RV10),
              "/usr/lib/brimvale-common/Common Share/Codecs/drv1.so");
}

TEST(RealVideoDecoder, FourVideoDecodersDrawingIntoCallerBuffers) {
    const auto& descriptors = CRealVideoDecoder::GetDescriptors();
    const char* names[] = {"RealVideo10", "RealVideo20", "RealVideo30", "RealVideo40"};
    const AVCodecID ids[] = {AV_CODEC_ID_RV10, AV_CODEC_ID_RV20, AV_CODEC_ID_RV30,
                             AV_CODEC_ID_RV40};
    for (size_t i = 0; i < descriptors.size(); ++i) {
        EXPECT_STREQ(descriptors[i].m_name, names[i]);
        EXPECT_EQ(descriptors[i].m_codecId, ids[i]);
        EXPECT_EQ(descriptors[i].m_mediaType, AVMEDIA_TYPE_VIDEO);
        EXPECT_EQ(descriptors[i].m_privDataSize, sizeof(RealVideoState));
        EXPECT_EQ(descriptors[i].m_capabilities, CDecoderRegistry::CAP_DR1);
    }
}

// 0 when a second registration adds nothing and all four decoders are found.
int RegisterTwice() {
    CRealVideoDecoder::RegisterRealVideoDecoders();
    CRealVideoDecoder::RegisterRealVideoDecoders();
    CDecoderRegistry& registry = CDecoderRegistry::GetInstance();
    for (const CDecoderDescriptor& descriptor : CRealVideoDecoder::GetDescriptors()) {
        // Addresses are compared, so an equal copy of the descriptor would not do.
        if (registry.Find(descriptor.m_codecId) != &descriptor ||
            registry.FindByName(descriptor.m_name) != &descriptor) {
            return 1;
        }
    }
    return registry.Register(CRealVideoDecoder::GetDescriptors()[0]) == -1 ? 0 : 1;
}

// The registry is one instance for the whole process, so the registration runs in the death test's
// child process. The exit code carries the result out, and the registry of the other tests stays
// as it was.
TEST(RealVideoDecoderDeathTest, RegistersOncePerProcess) {
    EXPECT_EXIT(std::exit(RegisterTwice()), testing::ExitedWithCode(0), "");
}

TEST_F(RealVideoDecoderTest, InitPassesTheStreamParameters) {
    FakeRvRecord& record = InstallCodec(BRIMVALE_FAKE_RV40_CODEC, AV_CODEC_ID_RV40);
    ASSERT_EQ(Open(AV_CODEC_ID_RV40, TAG_RV40), 0);

    ASSERT_EQ(record.initCalls, 1);
    // Four 2-byte fields are followed by four of 4 bytes, 24 in all. The extradata is big-endian
    // and the parameters little-endian: the bytes 10 03 00 00 arrive as the number 0x10030000 at
    // offset 12, and 20 20 00 02 as 0x20200002 at offset 20.
    const unsigned char* params = record.initParams;
    EXPECT_EQ(ReadLittleEndian(params + 0, 2), 11u);
    EXPECT_EQ(ReadLittleEndian(params + 2, 2), 320u);
    EXPECT_EQ(ReadLittleEndian(params + 4, 2), 240u);
    EXPECT_EQ(ReadLittleEndian(params + 6, 2), 0u);
    EXPECT_EQ(ReadLittleEndian(params + 8, 4), 0u);
    EXPECT_EQ(ReadLittleEndian(params + 12, 4), 0x10030000u);
    EXPECT_EQ(ReadLittleEndian(params + 16, 4), 1u);
    EXPECT_EQ(ReadLittleEndian(params + 20, 4), 0x20200002u);
    EXPECT_EQ(record.messageCalls, 0) << "RV40 streams get no frame-size message";
    EXPECT_EQ(m_context.m_pixelFormat, AV_PIX_FMT_YUV420P);
}

TEST_F(RealVideoDecoderTest, OlderStreamsAnnounceTheirFrameSizes) {
    FakeRvRecord& record = InstallCodec(BRIMVALE_FAKE_RV40_CODEC, AV_CODEC_ID_RV30);
    record.messageResult = 7;
    EXPECT_EQ(Open(AV_CODEC_ID_RV30, TAG_RV30), 7) << "the message's result is the init result";

    ASSERT_EQ(record.messageCalls, 1);
    EXPECT_EQ(record.messageType, 0x24u);
    EXPECT_EQ(record.messageCount, 4u);
    // The context's own size comes first, then the six extradata bytes, each times four: 1 and 2
    // become 4 and 8. Together they make the four pairs that messageCount reports.
    const uint32_t expected[] = {320, 240, 4, 8, 12, 16, 20, 24};
    EXPECT_EQ(std::vector<uint32_t>(record.messageValues, record.messageValues + 8),
              std::vector<uint32_t>(std::begin(expected), std::end(expected)));
}

struct MessageCase {
    const char* name;
    uint32_t codecTag;
    // Replaces extradata[7], the low byte of the format: 0x01 turns 0x20200002 into 0x20200001.
    uint8_t lastFormatByte;
    bool sent;
};

class RealVideoDecoderMessage : public RealVideoDecoderTest,
                                public testing::WithParamInterface<MessageCase> {};

// The codec id stays RV30 throughout, so only the tag and the format byte can decide whether the
// message is sent.
TEST_P(RealVideoDecoderMessage, SentUpToRv30FromTheFormatThatCarriesFrameSizes) {
    FakeRvRecord& record = InstallCodec(BRIMVALE_FAKE_RV40_CODEC, AV_CODEC_ID_RV30);
    std::vector<uint8_t> extradata = EXTRADATA;
    extradata[7] = GetParam().lastFormatByte;
    EXPECT_EQ(Open(AV_CODEC_ID_RV30, GetParam().codecTag, extradata), 0);
    EXPECT_EQ(record.messageCalls, GetParam().sent ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Streams, RealVideoDecoderMessage,
                         testing::Values(MessageCase{"Rv30", TAG_RV30, 0x02, true},
                                         MessageCase{"Rv30OlderFormat", TAG_RV30, 0x01, false},
                                         MessageCase{"Rv20", 0x30325652, 0x03, true},
                                         MessageCase{"Rv40", TAG_RV40, 0x02, false}),
                         [](const testing::TestParamInfo<MessageCase>& info) {
                             return info.param.name;
                         });

struct LibraryCase {
    const char* name;
    const char* library; // null: no library file at all
    bool opens;
};

class RealVideoDecoderLibrary : public RealVideoDecoderTest,
                                public testing::WithParamInterface<LibraryCase> {};

// The file name is always the one for RV40, so the outcome depends on what the library contains.
// One that lacks an entry point is refused just like an absent file: -1 and no private data.
TEST_P(RealVideoDecoderLibrary, NeedsAllFiveEntryPointsUnderEitherName) {
    if (GetParam().library != nullptr) {
        InstallCodec(GetParam().library, AV_CODEC_ID_RV40);
    } else {
        // The folder is set even without a library, so that a codec installed on the machine
        // cannot be picked up instead.
        CRealVideoDecoder::SetCodecFolder(m_folder.Path());
    }
    const int result = Open(AV_CODEC_ID_RV40, TAG_RV40);
    EXPECT_EQ(result, GetParam().opens ? 0 : -1);
    EXPECT_EQ(m_context.m_pPrivData != nullptr, GetParam().opens);
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, RealVideoDecoderLibrary,
    testing::Values(LibraryCase{"Rv40Names", BRIMVALE_FAKE_RV40_CODEC, true},
                    LibraryCase{"Rv20Names", BRIMVALE_FAKE_RV20_CODEC, true},
                    LibraryCase{"WithoutHiveMessage", BRIMVALE_FAKE_RV_NO_HIVE_CODEC, false},
                    LibraryCase{"NoLibrary", nullptr, false}),
    [](const testing::TestParamInfo<LibraryCase>& info) { return info.param.name; });

TEST_F(RealVideoDecoderTest, FailedCodecInitLeavesTheDecoderClosed) {
    FakeRvRecord& record = InstallCodec(BRIMVALE_FAKE_RV40_CODEC, AV_CODEC_ID_RV40);
    // Open reports -1 rather than the codec's own -5. The record stays readable after the failure
    // because the test holds its own handle to the library.
    record.initResult = -5;
    EXPECT_EQ(Open(AV_CODEC_ID_RV40, TAG_RV40), -1);
    EXPECT_EQ(m_context.m_pPrivData, nullptr);
    EXPECT_EQ(record.freeCalls, 0) << "no codec instance was made";
}

// Codec init succeeds here, so there is an instance to end before Open returns. The two formats
// take eight of the ten bytes, which leaves two for frame sizes.
TEST_F(RealVideoDecoderTest, ShortExtradataIsRefused) {
    FakeRvRecord& record = InstallCodec(BRIMVALE_FAKE_RV40_CODEC, AV_CODEC_ID_RV30);
    // Four frame sizes announced, room for one.
    EXPECT_EQ(Open(AV_CODEC_ID_RV30, TAG_RV30, {0x10, 0x03, 0, 0, 0x20, 0x20, 0, 0x02, 1, 2}), -1);
    EXPECT_EQ(record.messageCalls, 0);
    EXPECT_EQ(record.freeCalls, 1) << "the codec instance made by init is ended";
}

TEST_F(RealVideoDecoderTest, PacketHeaderAndTimeReachTheTransform) {
    FakeRvRecord& record = InstallCodec(BRIMVALE_FAKE_RV40_CODEC, AV_CODEC_ID_RV40);
    ASSERT_EQ(Open(AV_CODEC_ID_RV40, TAG_RV40), 0);
    // Only the low 32 bits of the 100-ns time count: 2 ms here.
    m_context.m_time100ns = (int64_t{1} << 32) + 20000;
    // Kept in a variable because the checks below compare pointers into it: the transform gets the
    // packet's own memory, not a copy. The count is at 0, three 8-byte entries start at 1 and the
    // frame at 25.
    const std::vector<uint8_t> packet = Packet(2, {320, 240, 16, 128, 128});
    ASSERT_EQ(packet.size(), 25 + sizeof(FakeRvFrame));

    EXPECT_EQ(Decode(packet), static_cast<int>(packet.size()));

    EXPECT_EQ(record.transformLength, sizeof(FakeRvFrame));
    EXPECT_EQ(record.transformSliceCount, 2u);
    EXPECT_EQ(record.transformSliceTable, packet.data() + 1);
    EXPECT_EQ(record.transformData, packet.data() + 25);
    // 20000 * 100 ns is 2 ms; with the upper bits included it would be 429498 ms.
    EXPECT_EQ(record.transformTimestamp, 2u);
    EXPECT_EQ(record.transformOutput, State().m_bufferA);
}

struct PictureCase {
    const char* name;
    uint16_t width;
    uint16_t height;
    // True for 320x240 and for 160x120, which halves both sides; a picture reduced in one
    // direction only is expected in the second buffer.
    bool fromBufferA;
};

class RealVideoDecoderPicture : public RealVideoDecoderTest,
                                public testing::WithParamInterface<PictureCase> {};

TEST_P(RealVideoDecoderPicture, IsDeliveredInTheContextSize) {
    InstallCodec(BRIMVALE_FAKE_RV40_CODEC, AV_CODEC_ID_RV40);
    ASSERT_EQ(Open(AV_CODEC_ID_RV40, TAG_RV40), 0);
    const PictureCase& picture = GetParam();
    ASSERT_GT(Decode(Packet(0, {picture.width, picture.height, 50, 100, 200})), 0);

    EXPECT_EQ(m_picture.m_data[0], picture.fromBufferA ? State().m_bufferA : State().m_bufferB);
    EXPECT_EQ(m_pictureSize, static_cast<int>(sizeof(CDecodedPicture)));
    // Line sizes and rows are those of 320x240 whatever size the frame has, so smaller pictures
    // must have been enlarged. Each plane holds a single value, which scaling keeps, so one
    // unfilled sample among the 76800 of luma or the 19200 of a chroma plane fails the test.
    const int lineSizes[] = {320, 160, 160};
    const uint8_t values[] = {50, 100, 200};
    for (int plane = 0; plane < 3; ++plane) {
        EXPECT_EQ(m_picture.m_lineSize[plane], lineSizes[plane]);
        const int rows = plane == 0 ? 240 : 120;
        const uint8_t* samples = m_picture.m_data[plane];
        const std::vector<uint8_t> all(samples, samples + lineSizes[plane] * rows);
        EXPECT_EQ(all, std::vector<uint8_t>(all.size(), values[plane])) << "plane " << plane;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, RealVideoDecoderPicture,
                         testing::Values(PictureCase{"FullSize", 320, 240, true},
                                         PictureCase{"ReducedBoth", 160, 120, true},
                                         PictureCase{"ReducedHeight", 320, 120, false},
                                         PictureCase{"ReducedWidth", 160, 240, false}),
                         [](const testing::TestParamInfo<PictureCase>& info) {
                             return info.param.name;
                         });

// Zero in both result fields means success, so in those cases the packet alone has to cause the
// failure.
struct FailedDecodeCase {
    const char* name;
    std::vector<uint8_t> packet;
    int getBufferResult;
    int32_t transformResult;
};

class RealVideoDecoderFailure : public RealVideoDecoderTest,
                                public testing::WithParamInterface<FailedDecodeCase> {};

TEST_P(RealVideoDecoderFailure, DeliversNoPicture) {
    FakeRvRecord& record = InstallCodec(BRIMVALE_FAKE_RV40_CODEC, AV_CODEC_ID_RV40);
    ASSERT_EQ(Open(AV_CODEC_ID_RV40, TAG_RV40), 0);
    m_getBufferResult = GetParam().getBufferResult;
    record.transformResult = GetParam().transformResult;
    EXPECT_EQ(Decode(GetParam().packet), -1);
    EXPECT_EQ(m_pictureSize, 0);
}

// ShorterThanItsHeader begins with a count of 2, which calls for 1 + 3 * 8 = 25 header bytes, and
// has 24.
INSTANTIATE_TEST_SUITE_P(
    Packets, RealVideoDecoderFailure,
    testing::Values(FailedDecodeCase{"NoBuffer", Packet(0, {320, 240, 0, 0, 0}), -1, 0},
                    FailedDecodeCase{"TransformFails", Packet(0, {320, 240, 0, 0, 0}), 0, -3},
                    FailedDecodeCase{"PictureWiderThanTheContext", Packet(0, {640, 240, 0, 0, 0}),
                                     0, 0},
                    FailedDecodeCase{"EmptyPicture", Packet(0, {0, 240, 0, 0, 0}), 0, 0},
                    FailedDecodeCase{"ShorterThanItsHeader", std::vector<uint8_t>(24, 2), 0, 0},
                    FailedDecodeCase{"Empty", std::vector<uint8_t>{}, 0, 0}),
    [](const testing::TestParamInfo<FailedDecodeCase>& info) { return info.param.name; });

TEST_F(RealVideoDecoderTest, CloseEndsTheCodecAndReturnsTheBuffer) {
    FakeRvRecord& record = InstallCodec(BRIMVALE_FAKE_RV40_CODEC, AV_CODEC_ID_RV40);
    ASSERT_EQ(Open(AV_CODEC_ID_RV40, TAG_RV40), 0);
    // The decoder holds one buffer at a time: the second and third decodes return the first two,
    // and closing returns the last.
    for (int i = 0; i < 3; ++i) {
        ASSERT_GT(Decode(Packet(0, {320, 240, 1, 2, 3})), 0);
    }
    EXPECT_EQ(m_buffersHandedOut, 3);
    EXPECT_EQ(m_buffersReturned, 2) << "each decode returns the previous picture's buffer";

    EXPECT_EQ(CDecoderRegistry::Close(m_context), 0);

    EXPECT_EQ(m_buffersReturned, 3);
    EXPECT_EQ(record.freeCalls, 1);
    EXPECT_NE(record.freedHandle, nullptr);
    EXPECT_EQ(m_context.m_pPrivData, nullptr);
}

} // namespace
