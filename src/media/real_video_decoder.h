// Decoders "RealVideo10" to "RealVideo40" that hand RealVideo frames to the external RealVideo
// codec libraries and give back planar YUV 4:2:0 pictures in the stream's frame size. The
// conversion environment registers them only when extended decoding is on.
#pragma once

#include "media/decoder_registry.h"
#include "media/decoding_context.h"
#include "media/real_video_codec_api.h"

#include <array>
#include <string>

// The private state of one open RealVideo decoder (zero-filled when it is opened).
struct RealVideoState {
    RvCustomMessageFn m_customMessage;
    RvFreeFn m_free;
    RvHiveMessageFn m_hiveMessage; // required of the library, never called
    RvInitFn m_init;
    RvTransformFn m_transform;
    void* m_library;
    void* m_codecHandle;
    uint8_t* m_bufferA;
    uint8_t* m_bufferB;
    CDecodedPicture m_picture;
};

class CRealVideoDecoder {
public:
    // Adds the four decoders to the decoder registry, once per process.
    static void RegisterRealVideoDecoders();
    // The four descriptors, RealVideo10 to RealVideo40.
    static const std::array<CDecoderDescriptor, 4>& GetDescriptors();

    // "<folder>/drv1.so" for RV10, drv2.so for RV20, drv33260.so for RV30, drvc.so otherwise;
    // the folder is "<common files folder>/Common Share/Codecs" unless SetCodecFolder chose one.
    static std::string GetCodecLibraryPath(AVCodecID codecId);
    // Empty restores the common files folder. For tests, which bring their own codec library.
    static void SetCodecFolder(const std::string& folder);

    static int Init(CDecodingContext& context);
    static int Close(CDecodingContext& context);
    static int Decode(CDecodingContext& context, CDecodedPicture& picture, int& pictureSize,
                      const uint8_t* packet, int packetSize);

private:
    static int LoadCodecLibrary(RealVideoState& state, AVCodecID codecId);
    static int SendDimensions(const CDecodingContext& context, const RealVideoState& state);
    static int AllocateBuffers(const CDecodingContext& context, RealVideoState& state);
    static void ReleasePicture(CDecodingContext& context, RealVideoState& state);
};
