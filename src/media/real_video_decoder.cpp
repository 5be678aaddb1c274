/*
 * Bridges the decoder registry to RealVideo libraries loaded with dlopen. The four descriptors
 * share the Init, Close and Decode callbacks, which keep their data in one RealVideoState inside
 * the context. Init comes first: it loads the library, opens the codec, may announce frame sizes
 * and allocates two picture buffers. Decode splits a packet into slice table and data, has the
 * library write into the first buffer, enlarges a reduced picture with the help of the second, and
 * returns plane pointers into the one holding the result. Close undoes this and also cleans up
 * when Init fails halfway.
 */
#include "media/real_video_decoder.h"

#include "media/yuv_scaler.h"
#include "platform/app_util.h"
#include "platform/simple_logger.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
}

#include <cstring>
#include <dlfcn.h>
#include <mutex>

namespace {

// The codec tag "RV30": older streams up to it announce their frame sizes in a message.
constexpr uint32_t TAG_RV30 = 0x30335652;
constexpr uint32_t FORMAT_WITH_DIMENSIONS = 0x20200002;
// Init reads two 32-bit words from the extradata, at bytes 0 and 4, so anything shorter is refused
// before the reads.
constexpr size_t INIT_EXTRADATA_BYTES = 8;
constexpr int MAX_DIMENSION = 0xFFFF; // the init parameters carry 16-bit sizes

// Guards g_codecFolder, which every decoder in the process shares.
std::mutex g_folderMutex;
std::string g_codecFolder;

// The cast relies on m_pPrivData pointing to a block of the size that Describe puts in the
// descriptor.
RealVideoState& StateOf(CDecodingContext& context) {
    return *static_cast<RealVideoState*>(context.m_pPrivData);
}

// Does no bounds check: the caller must make sure that offset + 3 lies inside bytes. The bytes 20
// 20 00 02 (hex) give 0x20200002, just enough to meet FORMAT_WITH_DIMENSIONS.
uint32_t ReadBigEndian32(const std::vector<uint8_t>& bytes, size_t offset) {
    return static_cast<uint32_t>(bytes[offset]) << 24 |
           static_cast<uint32_t>(bytes[offset + 1]) << 16 |
           static_cast<uint32_t>(bytes[offset + 2]) << 8 | static_cast<uint32_t>(bytes[offset + 3]);
}

// A full-size Y plane plus two quarter-size chroma planes: 320 x 240 takes 76800 * 3 / 2 = 115200
// bytes.
size_t PictureBytes(const CDecodingContext& context) {
    return static_cast<size_t>(context.m_width) * static_cast<size_t>(context.m_height) * 3 / 2;
}

// Each entry point is exported under the RV20 name by some libraries and the RV40 name by others.
void* ResolveEntryPoint(void* library, const char* suffix) {
    void* symbol = dlsym(library, (std::string("RV20toYUV420") + suffix).c_str());
    if (symbol == nullptr) {
        symbol = dlsym(library, (std::string("RV40toYUV420") + suffix).c_str());
    }
    return symbol;
}

template <typename Fn> bool Resolve(void* library, const char* suffix, Fn& entryPoint) {
    entryPoint = reinterpret_cast<Fn>(ResolveEntryPoint(library, suffix));
    return entryPoint != nullptr;
}

constexpr CDecoderDescriptor Describe(const char* name, AVCodecID codecId) {
    return CDecoderDescriptor{name,
                              AVMEDIA_TYPE_VIDEO,
                              codecId,
                              sizeof(RealVideoState),
                              &CRealVideoDecoder::Init,
                              &CRealVideoDecoder::Close,
                              &CRealVideoDecoder::Decode,
                              CDecoderRegistry::CAP_DR1};
}

const std::array<CDecoderDescriptor, 4> g_descriptors{
    Describe("RealVideo10", AV_CODEC_ID_RV10), Describe("RealVideo20", AV_CODEC_ID_RV20),
    Describe("RealVideo30", AV_CODEC_ID_RV30), Describe("RealVideo40", AV_CODEC_ID_RV40)};

} // namespace

void CRealVideoDecoder::RegisterRealVideoDecoders() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        for (const CDecoderDescriptor& descriptor : g_descriptors) {
            CDecoderRegistry::GetInstance().Register(descriptor);
        }
    });
}

const std::array<CDecoderDescriptor, 4>& CRealVideoDecoder::GetDescriptors() {
    return g_descriptors;
}

std::string CRealVideoDecoder::GetCodecLibraryPath(AVCodecID codecId) {
    std::string folder;
    {
        // The folder is copied under the lock, so the path is built without holding it.
        std::lock_guard<std::mutex> lock(g_folderMutex);
        folder = g_codecFolder;
    }
    if (folder.empty()) {
        folder = CAppUtil::GetCommonFileFolder() + "/Common Share/Codecs";
    }
    switch (codecId) {
    case AV_CODEC_ID_RV10:
        return folder + "/drv1.so";
    case AV_CODEC_ID_RV20:
        return folder + "/drv2.so";
    case AV_CODEC_ID_RV30:
        return folder + "/drv33260.so";
    default:
        return folder + "/drvc.so";
    }
}

void CRealVideoDecoder::SetCodecFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(g_folderMutex);
    g_codecFolder = folder;
}

int CRealVideoDecoder::Init(CDecodingContext& context) {
    RealVideoState& state = StateOf(context);
    state.m_codecHandle = nullptr;
    state.m_bufferA = nullptr;
    state.m_bufferB = nullptr;
    const std::vector<uint8_t>& extradata = context.m_extradata;
    // Nothing has been acquired yet, so this failure returns without Close. The upper limit keeps
    // the casts to uint16_t below from cutting off the size.
    if (extradata.size() < INIT_EXTRADATA_BYTES || context.m_width <= 0 || context.m_height <= 0 ||
        context.m_width > MAX_DIMENSION || context.m_height > MAX_DIMENSION) {
        return -1;
    }
    RvInitParams params{};
    params.m_version = 11;
    params.m_width = static_cast<uint16_t>(context.m_width);
    params.m_height = static_cast<uint16_t>(context.m_height);
    params.m_subFormat = ReadBigEndian32(extradata, 0);
    params.m_one = 1;
    params.m_format = ReadBigEndian32(extradata, 4);

    // A failed init releases whatever it had acquired: no one calls close after it.
    if (LoadCodecLibrary(state, context.m_codecId) != 0) {
        Close(context);
        return -1;
    }
    int result = state.m_init(&params, &state.m_codecHandle);
    if (result < 0) {
        // After a failed init the handle is not passed to the library's Free; clearing it makes
        // Close skip that call.
        state.m_codecHandle = nullptr;
        Close(context);
        return -1;
    }
    // Tags compare as numbers whose lowest byte is the first character: "RV20" is 0x30325652 and
    // passes, "RV40" is 0x30345652 and skips the message. When the message is sent, its result
    // replaces that of init and decides whether Init goes on.
    if (context.m_codecTag <= TAG_RV30 && params.m_format >= FORMAT_WITH_DIMENSIONS) {
        result = SendDimensions(context, state);
    }
    if (result < 0 || AllocateBuffers(context, state) != 0) {
        Close(context);
        return -1;
    }
    state.m_picture = CDecodedPicture{};
    context.m_pixelFormat = AV_PIX_FMT_YUV420P;
    return result;
}

// On failure the library may stay open in state.m_library; Init then calls Close, which unloads
// it. RTLD_NOW makes unresolved functions fail here instead of during decoding, and RTLD_LOCAL
// keeps the libraries' like-named exports out of each other's symbol lookup.
int CRealVideoDecoder::LoadCodecLibrary(RealVideoState& state, AVCodecID codecId) {
    state.m_library = dlopen(GetCodecLibraryPath(codecId).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (state.m_library == nullptr) {
        return -1;
    }
    const bool resolved = Resolve(state.m_library, "CustomMessage", state.m_customMessage) &&
                          Resolve(state.m_library, "Free", state.m_free) &&
                          Resolve(state.m_library, "HiveMessage", state.m_hiveMessage) &&
                          Resolve(state.m_library, "Init", state.m_init) &&
                          Resolve(state.m_library, "Transform", state.m_transform);
    return resolved ? 0 : -1;
}

// The frame sizes the stream may use: the context's size, then the pairs that the extradata
// lists from byte 8 on, in units of 4 pixels. Returns the message's result, -1 when the
// extradata is too short to hold them.
int CRealVideoDecoder::SendDimensions(const CDecodingContext& context,
                                      const RealVideoState& state) {
    const std::vector<uint8_t>& extradata = context.m_extradata;
    // The low three bits give 1 to 8 sizes, so at most 16 values, which is what the array holds.
    // With count 3 the loop reads bytes 8 to 11, hence the minimum of 2 * 3 + 6 = 12 bytes. A byte
    // of 44 stands for 176 pixels.
    const uint32_t count = (extradata[1] & 7u) + 1;
    if (extradata.size() < 2 * count + 6) {
        return -1;
    }
    std::array<uint32_t, 16> values{};
    values[0] = static_cast<uint32_t>(context.m_width);
    values[1] = static_cast<uint32_t>(context.m_height);
    for (uint32_t i = 2; i < 2 * count; ++i) {
        values[i] = static_cast<uint32_t>(extradata[i + 6]) * 4;
    }
    RvCustomMessage message{RV_MESSAGE_SET_DIMENSIONS, count, values.data()};
    return state.m_customMessage(&message, state.m_codecHandle);
}

int CRealVideoDecoder::AllocateBuffers(const CDecodingContext& context, RealVideoState& state) {
    const size_t bytes = PictureBytes(context);
    state.m_bufferA = static_cast<uint8_t*>(av_malloc(bytes));
    state.m_bufferB = static_cast<uint8_t*>(av_malloc(bytes));
    // One buffer may have been allocated even so; it stays in the state for Init's call to Close
    // to free.
    if (state.m_bufferA == nullptr || state.m_bufferB == nullptr) {
        return -1;
    }
    // Black until the first picture arrives.
    const size_t luma = static_cast<size_t>(context.m_width) * context.m_height;
    for (uint8_t* buffer : {state.m_bufferA, state.m_bufferB}) {
        std::memset(buffer, 0, luma);
        // 128 is neutral chroma; zeros there would show as green. The luma / 2 bytes cover the U
        // and V planes together.
        std::memset(buffer + luma, 128, luma / 2);
    }
    return 0;
}

int CRealVideoDecoder::Decode(CDecodingContext& context, CDecodedPicture& picture, int& pictureSize,
                              const uint8_t* packet, int packetSize) {
    RealVideoState& state = StateOf(context);
    if (packet == nullptr || packetSize < 1) {
        return -1;
    }
    const int sliceCount = packet[0];
    // One count byte, then 8 * (sliceCount + 1) bytes of slice table, then the coded data. A first
    // byte of 2 gives 1 + 24 = 25 header bytes, so the data starts at packet + 25.
    const int headerSize = sliceCount * 8 + 9;
    if (packetSize < headerSize) {
        return -1;
    }

    // The previous picture goes back before a new one is requested, so the state holds one at a
    // time and a caller must be done with the last picture before decoding again.
    ReleasePicture(context, state);
    if (!context.m_getBuffer || context.m_getBuffer(context, state.m_picture) < 0) {
        // Clears whatever the failed callback left behind, so that no later ReleasePicture hands
        // it back.
        state.m_picture = CDecodedPicture{};
        CSimpleLogger::GetInstance()->Logger("get_buffer() failed", LOG_LEVEL_ERROR, false, false);
        return -1;
    }

    RvTransformIn in{static_cast<uint32_t>(packetSize - headerSize),
                     0,
                     static_cast<uint32_t>(sliceCount),
                     packet + 1,
                     0,
                     static_cast<uint32_t>(context.m_time100ns) / 10000u};
    RvTransformOut out{};
    // On failure the picture just obtained stays in the state; the next Decode or Close releases
    // it.
    if (state.m_transform(packet + headerSize, state.m_bufferA, &in, &out, state.m_codecHandle) <
        0) {
        return -1;
    }

    uint8_t* result = state.m_bufferA;
    const uint32_t width = static_cast<uint32_t>(context.m_width);
    const uint32_t height = static_cast<uint32_t>(context.m_height);
    if (out.m_width != width || out.m_height != height) {
        // The buffers have the context's size: only reduced pictures can be enlarged into it.
        if (out.m_width == 0 || out.m_height == 0 || out.m_width > width || out.m_height > height) {
            return -1;
        }
        // For a 320 x 240 stream, a 160 x 120 result is scaled in both directions and ends up in
        // m_bufferA again; a 160 x 240 result ends up in m_bufferB.
        result = CYuvScaler::ScalePicture(
            state.m_bufferA, state.m_bufferB, static_cast<int>(out.m_width),
            static_cast<int>(out.m_height), context.m_width, context.m_height);
    }
    // Points the planes into the result buffer without copying pixels, so the next Decode may
    // overwrite them. Alignment 1 matches rows stored without padding. m_pBuffer is left alone,
    // since ReleasePicture needs it.
    av_image_fill_arrays(state.m_picture.m_data, state.m_picture.m_lineSize, result,
                         context.m_pixelFormat, context.m_width, context.m_height, 1);
    picture = state.m_picture;
    // A nonzero size tells that a picture came out, and the return value reports the whole packet
    // as consumed.
    pictureSize = static_cast<int>(sizeof(CDecodedPicture));
    return packetSize;
}

int CRealVideoDecoder::Close(CDecodingContext& context) {
    RealVideoState& state = StateOf(context);
    // The codec must be freed before dlclose, because m_free points into the library. Each pointer
    // is cleared once released, so a second Close finds nothing left to free.
    if (state.m_codecHandle != nullptr && state.m_free != nullptr) {
        state.m_free(state.m_codecHandle);
    }
    state.m_codecHandle = nullptr;
    av_free(state.m_bufferA);
    av_free(state.m_bufferB);
    state.m_bufferA = nullptr;
    state.m_bufferB = nullptr;
    if (state.m_library != nullptr) {
        dlclose(state.m_library);
        state.m_library = nullptr;
    }
    ReleasePicture(context, state);
    return 0;
}

void CRealVideoDecoder::ReleasePicture(CDecodingContext& context, RealVideoState& state) {
    if (state.m_picture.m_pBuffer != nullptr && context.m_releaseBuffer) {
        context.m_releaseBuffer(context, state.m_picture);
    }
    // Reset even when nothing was released, so the same buffer cannot be given back twice.
    state.m_picture = CDecodedPicture{};
}
