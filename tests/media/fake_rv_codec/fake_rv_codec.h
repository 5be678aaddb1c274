// What the stand-in RealVideo codec library saw, for the bridge's tests. The tests open the same
// library file as the bridge and read this record through FakeRvGetRecord.
#pragma once

#include <cstdint>

struct FakeRvRecord {
    // Set by the test: what Init and CustomMessage return.
    int32_t initResult;
    int32_t messageResult;
    int32_t transformResult;

    int initCalls;
    unsigned char initParams[28];
    int messageCalls;
    uint32_t messageType;
    uint32_t messageCount;
    uint32_t messageValues[16];
    int transformCalls;
    uint32_t transformLength;
    uint32_t transformSliceCount;
    const uint8_t* transformSliceTable;
    const uint8_t* transformData;
    uint32_t transformTimestamp;
    uint8_t* transformOutput;
    int freeCalls;
    void* freedHandle;
};

// The compressed data the stand-in decodes: the picture size it delivers (little-endian) and
// the value of every sample of each plane.
struct FakeRvFrame {
    uint16_t width;
    uint16_t height;
    uint8_t y, u, v;
};

extern "C" FakeRvRecord* FakeRvGetRecord();
typedef FakeRvRecord* (*FakeRvGetRecordFn)();
