// The encoded product configuration: "BVPF", version byte 1, the XML's length as 4 bytes
// big-endian, then the XML deflated with zlib. An encoding, not a secret.
#pragma once

#include <string>

class CEncodeProxy {
public:
    // 0 and the XML in xml on success; negative on a missing file, a wrong magic or version,
    // truncation, a length mismatch or an inflate error.
    int Decode(const std::string& path, std::string& xml) const;
    // Writes xml encoded to path (atomically); 0 on success, negative on failure.
    int Encode(const std::string& xml, const std::string& path) const;

    static int DecodeBytes(const std::string& bytes, std::string& xml);
    static std::string EncodeBytes(const std::string& xml);
};
