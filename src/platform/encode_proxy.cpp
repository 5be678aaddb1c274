/*
 * Turns XML into a zlib-compressed byte string with a short header and back, in memory or by way
 * of a file. Encode and Decode add the file access and its error codes; the format work is in
 * EncodeBytes and DecodeBytes. Decoding checks the header field by field, then inflates with a
 * running check against the size cap and the stated length, and hands over the XML once the last
 * check has passed. No state is kept between calls.
 */
#include "platform/encode_proxy.h"

#include "platform/file_util.h"

#include <cerrno>
#include <cstdint>
#include <limits>
#include <zlib.h>

namespace {

constexpr char kMagic[4] = {'B', 'V', 'P', 'F'};
constexpr unsigned char kVersion = 1;
// Magic (4) + version (1) + length (4), so the length field starts at offset 5.
constexpr size_t kHeaderSize = 9;
constexpr size_t kChunk = 64 * 1024;

uint32_t ReadBigEndian(const std::string& bytes, size_t offset) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        // The cast matters: a byte of 0x80 or more held in a signed char would be sign-extended
        // and set the higher bits. Bytes 00 01 02 03 give 66051.
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    }
    return value;
}

// Inflates in chunks so that a damaged length field cannot make us reserve gigabytes up front;
// output beyond the stated length is an error at once.
int Inflate(const unsigned char* input, size_t inputSize, uint32_t statedLength, std::string& xml) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        return CEncodeProxy::ERR_INFLATE;
    }
    stream.next_in = const_cast<unsigned char*>(input);
    stream.avail_in = static_cast<uInt>(inputSize);
    std::string out;
    int rc = Z_OK;
    // Input that runs out before the stream's end brings Z_BUF_ERROR, so a cut-off stream leaves
    // the loop instead of spinning in it.
    while (rc == Z_OK) {
        const size_t before = out.size();
        out.resize(before + kChunk);
        stream.next_out = reinterpret_cast<unsigned char*>(out.data() + before);
        stream.avail_out = static_cast<uInt>(kChunk);
        rc = inflate(&stream, Z_NO_FLUSH);
        // Drops the part of the chunk that inflate left unfilled, so out.size() is the true output
        // so far and passes a limit by one chunk at most.
        out.resize(before + (kChunk - stream.avail_out));
        // A crafted stream could promise gigabytes; no product file is larger than a text file
        // may be.
        if (out.size() > CFileUtil::MAX_READ_SIZE) {
            inflateEnd(&stream);
            return CEncodeProxy::ERR_TOO_LARGE;
        }
        if (out.size() > statedLength) {
            inflateEnd(&stream);
            return CEncodeProxy::ERR_LENGTH;
        }
    }
    const size_t unused = stream.avail_in;
    inflateEnd(&stream);
    if (rc != Z_STREAM_END) {
        return CEncodeProxy::ERR_INFLATE;
    }
    if (unused != 0) {
        return CEncodeProxy::ERR_TRAILING;
    }
    // Output that is too long was caught in the loop, so this finds output that is too short.
    if (out.size() != statedLength) {
        return CEncodeProxy::ERR_LENGTH;
    }
    xml = std::move(out);
    return 0;
}

} // namespace

int CEncodeProxy::Decode(const std::string& path, std::string& xml) const {
    std::string bytes;
    if (!CFileUtil::ReadWholeFile(path, bytes)) {
        return errno == EFBIG                       ? ERR_TOO_LARGE
               : errno == EISDIR || errno == EINVAL ? ERR_NOT_REGULAR
                                                    : ERR_READ;
    }
    return DecodeBytes(bytes, xml);
}

int CEncodeProxy::Encode(const std::string& xml, const std::string& path) const {
    const std::string bytes = EncodeBytes(xml);
    // Even empty XML encodes to more than the nine header bytes, so an empty result can only mean
    // failure.
    if (bytes.empty()) {
        return ERR_TOO_LARGE;
    }
    return CFileUtil::WriteFileAtomic(path, bytes) ? 0 : ERR_WRITE;
}

std::string CEncodeProxy::DescribeError(int result) {
    switch (result) {
    case 0:
        return "no error";
    case ERR_READ:
        return "the file is missing or cannot be read";
    case ERR_TRUNCATED:
        return "the file is shorter than its header";
    case ERR_MAGIC:
        return "the file is not an encoded product configuration";
    case ERR_VERSION:
        return "the file has a format version this program does not read";
    case ERR_INFLATE:
        return "the compressed data is damaged or cut short";
    case ERR_LENGTH:
        return "the data is not as long as the file's header says";
    case ERR_TRAILING:
        return "there are stray bytes after the compressed data";
    case ERR_WRITE:
        return "the file cannot be written";
    case ERR_TOO_LARGE:
        return "the file or the XML it holds is larger than a product configuration may be";
    case ERR_NOT_REGULAR:
        return "it is not a regular file";
    default:
        return "error " + std::to_string(result);
    }
}

int CEncodeProxy::DecodeBytes(const std::string& bytes, std::string& xml) {
    if (bytes.size() < kHeaderSize) {
        return ERR_TRUNCATED;
    }
    if (bytes.compare(0, 4, kMagic, 4) != 0) {
        return ERR_MAGIC;
    }
    if (static_cast<unsigned char>(bytes[4]) != kVersion) {
        return ERR_VERSION;
    }
    const size_t payload = bytes.size() - kHeaderSize;
    // avail_in is a uInt, and a larger payload would be cut by the cast in Inflate. Files read by
    // Decode stay far below this; byte strings passed in directly need not.
    if (payload > std::numeric_limits<uInt>::max()) {
        return ERR_INFLATE;
    }
    return Inflate(reinterpret_cast<const unsigned char*>(bytes.data() + kHeaderSize), payload,
                   ReadBigEndian(bytes, 5), xml);
}

std::string CEncodeProxy::EncodeBytes(const std::string& xml) {
    if (xml.size() > CFileUtil::MAX_READ_SIZE) {
        return "";
    }
    // Capacity going into compress2, the true compressed size coming out; bytes is cut to it
    // afterwards.
    uLongf deflatedSize = compressBound(static_cast<uLong>(xml.size()));
    std::string bytes(kHeaderSize + deflatedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(bytes.data() + kHeaderSize), &deflatedSize,
                  reinterpret_cast<const Bytef*>(xml.data()), static_cast<uLong>(xml.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        return "";
    }
    bytes.resize(kHeaderSize + deflatedSize);
    bytes.replace(0, 4, kMagic, 4);
    bytes[4] = static_cast<char>(kVersion);
    const auto length = static_cast<uint32_t>(xml.size());
    for (size_t i = 0; i < 4; ++i) {
        // Highest byte first, as ReadBigEndian expects: a length of 1000 (0x3E8) is stored as 00
        // 00 03 E8. The cap above keeps the length within 32 bits.
        bytes[5 + i] = static_cast<char>((length >> (8 * (3 - i))) & 0xFF);
    }
    return bytes;
}
