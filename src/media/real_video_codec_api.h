// The calling interface of the external RealVideo codec libraries (drv1.so, drv2.so,
// drv33260.so, drvc.so) as the RealVideo bridge calls it: the records it passes and the entry
// points it resolves. Plain C layout with this platform's default calling convention.
#pragma once

#include <cstdint>

extern "C" {

#pragma pack(push, 1)
// 28 bytes, little-endian, as the codec's init reads them.
struct RvInitParams {
    uint16_t m_version; // 11
    uint16_t m_width;
    uint16_t m_height;
    uint16_t m_reserved0;
    uint32_t m_reserved1;
    uint32_t m_subFormat; // extradata bytes 0-3, big-endian
    uint32_t m_one;       // 1
    uint32_t m_format;    // extradata bytes 4-7, big-endian
    uint32_t m_reserved2;
};
#pragma pack(pop)
static_assert(sizeof(RvInitParams) == 28);

struct RvCustomMessage {
    uint32_t m_type; // RV_MESSAGE_SET_DIMENSIONS
    uint32_t m_count;
    uint32_t* m_values; // 2 * m_count values
};

struct RvTransformIn {
    uint32_t m_dataLength;
    uint32_t m_reserved0;
    uint32_t m_sliceCount; // the packet's first byte
    const uint8_t* m_sliceTable;
    uint32_t m_reserved1;
    uint32_t m_timestamp; // milliseconds
};

struct RvTransformOut {
    uint32_t m_reserved[3];
    uint32_t m_width;
    uint32_t m_height;
};

typedef int32_t (*RvInitFn)(RvInitParams* params, void** handle);
typedef int32_t (*RvCustomMessageFn)(RvCustomMessage* message, void* handle);
typedef int32_t (*RvTransformFn)(const uint8_t* data, uint8_t* output, RvTransformIn* in,
                                 RvTransformOut* out, void* handle);
typedef int32_t (*RvFreeFn)(void* handle);
typedef int32_t (*RvHiveMessageFn)(void* message, void* handle);
}

constexpr uint32_t RV_MESSAGE_SET_DIMENSIONS = 0x24;
