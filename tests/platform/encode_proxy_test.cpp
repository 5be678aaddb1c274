/*
 * Fixes the byte format of the encoded product XML and how CEncodeProxy reports damage to it.
 * Deflate and Header build the format with zlib alone, so the tests compare against bytes the
 * class did not make and can put a false header before a valid stream. Intact text makes the round
 * trip through a file; damaged bytes go to DecodeBytes, while missing, cut, oversized and
 * non-regular files go to Decode. A failure is told by its code, with the caller's string left
 * alone, and DescribeError turns the code into words.
 */
#include "platform/encode_proxy.h"

#include "platform/file_util.h"

#include "support/test_support.h"
#include "support/unreadable_file.h"

#include <gtest/gtest.h>
#include <set>
#include <zlib.h>

namespace {

using testsupport::TempDir;
using testsupport::WriteTextFile;

// The title holds UTF-8 bytes above 0x7F, so the length in the header counts bytes, not
// characters.
const std::string kXml = "<?xml version=\"1.0\"?>\n<product name=\"Brimvale\">\n"
                         "  <profile title=\"MP4 \xc3\xa9t\xc3\xa9\" ext=\"mp4\"/>\n</product>\n";

// The buffer starts at zlib's worst-case size; compress2 then stores the real size in the same
// variable, and the string is cut to it. Level 9 has to match the encoder's, since one test
// compares the streams byte for byte.
std::string Deflate(const std::string& text) {
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size,
              reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()), 9);
    out.resize(size);
    return out;
}

// Writes the length from the highest byte down, so 0x1234 becomes 00 00 12 34. With four magic
// bytes and one version byte the header is 9 bytes long, the offset at which the tests split off
// the stream.
std::string Header(const char* magic, char version, uint32_t length) {
    std::string header(magic, 4);
    header += version;
    for (int shift = 24; shift >= 0; shift -= 8) {
        header += static_cast<char>((length >> shift) & 0xFF);
    }
    return header;
}

TEST(EncodeProxy, TheEncodedFormIsMagicVersionBigEndianLengthAndAZlibStream) {
    const std::string bytes = CEncodeProxy::EncodeBytes(kXml);
    EXPECT_EQ(bytes.substr(0, 9), Header("BVPF", 1, static_cast<uint32_t>(kXml.size())));
    EXPECT_EQ(bytes.substr(9), Deflate(kXml));
}

TEST(EncodeProxy, EncodeAndDecodeRoundTripThroughAFile) {
    TempDir dir;
    const CEncodeProxy proxy;
    // The rounds share one file, so each Encode also has to replace what the one before it left.
    // The "stale" text shows that Decode replaces the string and does not append to it.
    for (const std::string& xml : {kXml, std::string(), std::string(200000, 'x')}) {
        ASSERT_EQ(proxy.Encode(xml, dir.File("pfile.cf")), 0);
        std::string decoded = "stale";
        ASSERT_EQ(proxy.Decode(dir.File("pfile.cf"), decoded), 0);
        EXPECT_EQ(decoded, xml);
    }
    EXPECT_LT(proxy.Encode(kXml, dir.File("missing/pfile.cf")), 0);
}

TEST(EncodeProxy, DecodeRefusesEveryDamagedForm) {
    const std::string good = CEncodeProxy::EncodeBytes(kXml);
    const auto length = static_cast<uint32_t>(kXml.size());
    std::string badChecksum = good;
    // A zlib stream ends in its Adler-32 checksum, so changing the last byte spoils the checksum
    // while the compressed data stays intact.
    badChecksum.back() = static_cast<char>(badChecksum.back() ^ 0x55);
    // The checks run in order: size, magic, version, stream, then length. Plain XML is long enough
    // for a header and so fails at the magic. Cutting 5 bytes takes the 4-byte checksum and one
    // byte of data. A huge promised length before a small stream is reported as a length error.
    const struct {
        const char* name;
        std::string bytes;
        int code;
    } cases[] = {
        {"empty", "", CEncodeProxy::ERR_TRUNCATED},
        {"header cut", good.substr(0, 7), CEncodeProxy::ERR_TRUNCATED},
        {"wrong magic", "BVPX" + good.substr(4), CEncodeProxy::ERR_MAGIC},
        {"plain xml", kXml, CEncodeProxy::ERR_MAGIC},
        {"version 0", Header("BVPF", 0, length) + good.substr(9), CEncodeProxy::ERR_VERSION},
        {"version 2", Header("BVPF", 2, length) + good.substr(9), CEncodeProxy::ERR_VERSION},
        {"no stream", good.substr(0, 9), CEncodeProxy::ERR_INFLATE},
        {"stream cut", good.substr(0, good.size() - 5), CEncodeProxy::ERR_INFLATE},
        {"bad checksum", badChecksum, CEncodeProxy::ERR_INFLATE},
        {"trailing bytes", good + "junk", CEncodeProxy::ERR_TRAILING},
        {"length too short", Header("BVPF", 1, length - 1) + good.substr(9),
         CEncodeProxy::ERR_LENGTH},
        {"length too long", Header("BVPF", 1, length + 1) + good.substr(9),
         CEncodeProxy::ERR_LENGTH},
        {"huge length", Header("BVPF", 1, 0xFFFFFFFFu) + good.substr(9), CEncodeProxy::ERR_LENGTH},
    };
    for (const auto& c : cases) {
        std::string xml = "untouched";
        EXPECT_EQ(CEncodeProxy::DecodeBytes(c.bytes, xml), c.code) << c.name;
        EXPECT_EQ(xml, "untouched") << c.name;
    }
    // Damage inside the stream shows as an inflate or a length error, whichever zlib meets first.
    for (size_t at = 9; at < good.size(); at += 7) {
        std::string damaged = good;
        // XOR with a nonzero value changes the byte whatever it was, so no round tests an intact
        // stream by accident.
        damaged[at] = static_cast<char>(damaged[at] ^ 0x55);
        std::string xml;
        EXPECT_LT(CEncodeProxy::DecodeBytes(damaged, xml), 0) << "byte " << at;
    }
}

TEST(EncodeProxy, DecodeOfAMissingOrCutFileFails) {
    TempDir dir;
    std::string xml;
    EXPECT_EQ(CEncodeProxy().Decode(dir.File("pfile.cf"), xml), CEncodeProxy::ERR_READ);
    EXPECT_EQ(CEncodeProxy().Decode(dir.Path(), xml), CEncodeProxy::ERR_NOT_REGULAR);
    // Twenty bytes keep the whole header and 11 bytes of the stream, so the failure comes from
    // inflating and not from the header.
    WriteTextFile(dir.File("pfile.cf"), CEncodeProxy::EncodeBytes(kXml).substr(0, 20));
    EXPECT_EQ(CEncodeProxy().Decode(dir.File("pfile.cf"), xml), CEncodeProxy::ERR_INFLATE);
}

// Neither a file in the catalogue's place that is no regular one nor a header promising more
// than a text file may hold can hang the reader or fill the memory.
TEST(EncodeProxy, OnlyARegularFileOfBoundedSizeIsDecoded) {
    TempDir dir;
    // Matched by position with kUnreadableCases, so a change of order or number there has to be
    // repeated here.
    const int results[] = {CEncodeProxy::ERR_NOT_REGULAR, CEncodeProxy::ERR_NOT_REGULAR,
                           CEncodeProxy::ERR_NOT_REGULAR, CEncodeProxy::ERR_TOO_LARGE};
    for (size_t i = 0; i < std::size(testsupport::kUnreadableCases); ++i) {
        const auto& c = testsupport::kUnreadableCases[i];
        ASSERT_TRUE(testsupport::MakeUnreadable(dir.File(c.name), c.kind)) << c.name;
        std::string xml = "kept";
        EXPECT_EQ(CEncodeProxy().Decode(dir.File(c.name), xml), results[i]) << c.name;
        EXPECT_EQ(xml, "kept") << c.name;
    }
    // A few kilobytes that inflate past the cap, under a header that promises as much.
    const std::string overTheCap(CFileUtil::MAX_READ_SIZE + 1, ' ');
    std::string xml;
    EXPECT_EQ(
        CEncodeProxy::DecodeBytes(
            Header("BVPF", 1, static_cast<uint32_t>(overTheCap.size())) + Deflate(overTheCap), xml),
        CEncodeProxy::ERR_TOO_LARGE);
    EXPECT_EQ(CEncodeProxy::EncodeBytes(std::string(CFileUtil::MAX_READ_SIZE + 1, 'x')), "");
}

// The reason a user reads when the catalogue cannot be loaded: each failure its own words.
TEST(EncodeProxy, EveryFailureHasItsOwnDescription) {
    const int codes[] = {CEncodeProxy::ERR_READ,      CEncodeProxy::ERR_TRUNCATED,
                         CEncodeProxy::ERR_MAGIC,     CEncodeProxy::ERR_VERSION,
                         CEncodeProxy::ERR_INFLATE,   CEncodeProxy::ERR_LENGTH,
                         CEncodeProxy::ERR_TRAILING,  CEncodeProxy::ERR_WRITE,
                         CEncodeProxy::ERR_TOO_LARGE, CEncodeProxy::ERR_NOT_REGULAR};
    std::set<std::string> seen;
    for (const int code : codes) {
        const std::string text = CEncodeProxy::DescribeError(code);
        // The prefix belongs to the fallback text for unknown codes, as the last check shows; a
        // code without words of its own would fail here.
        EXPECT_FALSE(text.starts_with("error ")) << code << ": " << text;
        // Inserting a text that is already in the set reports false, which exposes two codes
        // sharing one description.
        EXPECT_TRUE(seen.insert(text).second) << code << ": " << text;
    }
    EXPECT_EQ(CEncodeProxy::DescribeError(-99), "error -99");
}

} // namespace
