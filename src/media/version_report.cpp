/*
 * Builds the --version text from the numbers that the loaded FFmpeg libraries report at run time,
 * rather than from the version macros of their headers.
 */
#include "media/version_report.h"

#include "platform/product_version.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

std::string CVersionReport::FormatLibraryVersion(unsigned version) {
    // The number packs major, minor and micro as major << 16 | minor << 8 | micro: 0x3B1B64 splits
    // into 59, 27 and 100.
    return std::to_string(AV_VERSION_MAJOR(version)) + "." +
           std::to_string(AV_VERSION_MINOR(version)) + "." +
           std::to_string(AV_VERSION_MICRO(version));
}

std::string CVersionReport::DescribeLibraries() {
    return "libavformat " + FormatLibraryVersion(avformat_version()) + ", libavcodec " +
           FormatLibraryVersion(avcodec_version()) + ", libavutil " +
           FormatLibraryVersion(avutil_version());
}

std::string CVersionReport::GetText(const std::string& program) {
    return program + " (Brimvale) " + CProductVersion::GetVersion() + "\n" + DescribeLibraries() +
           "\n";
}
