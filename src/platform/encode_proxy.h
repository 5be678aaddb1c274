// The encoded product configuration: "BVPF", version byte 1, the XML's length as 4 bytes
// big-endian, then the XML deflated with zlib. An encoding, not a secret.
#pragma once

#include <string>

class CEncodeProxy {
public:
    static constexpr int ERR_READ = -1;         // the file is missing or cannot be read
    static constexpr int ERR_TRUNCATED = -2;    // shorter than its header
    static constexpr int ERR_MAGIC = -3;        // not "BVPF"
    static constexpr int ERR_VERSION = -4;      // a version this build does not know
    static constexpr int ERR_INFLATE = -5;      // a damaged or cut-off deflate stream
    static constexpr int ERR_LENGTH = -6;       // the XML is not as long as the header says
    static constexpr int ERR_TRAILING = -7;     // bytes after the end of the deflate stream
    static constexpr int ERR_WRITE = -8;        // the encoded file could not be written
    static constexpr int ERR_TOO_LARGE = -9;    // the file or its XML is over the size cap
    static constexpr int ERR_NOT_REGULAR = -10; // a folder, a FIFO or a device, not a file

    // 0 and the XML in xml on success; negative on a missing file or one that is not regular, a
    // wrong magic or version, truncation, a length mismatch, an inflate error, or a file or XML
    // larger than CFileUtil::MAX_READ_SIZE.
    int Decode(const std::string& path, std::string& xml) const;
    // Writes xml encoded to path (atomically); 0 on success, negative on failure.
    int Encode(const std::string& xml, const std::string& path) const;
    // What a result of Decode or Encode means, in words for a message or the log.
    static std::string DescribeError(int result);

    // The same on bytes in memory; xml is left alone on failure.
    static int DecodeBytes(const std::string& bytes, std::string& xml);
    // Empty when the XML is larger than CFileUtil::MAX_READ_SIZE, which a decoder would refuse.
    static std::string EncodeBytes(const std::string& xml);
};
