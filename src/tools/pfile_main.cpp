// brimvale-pfile: turns the product configuration's XML into the encoded config/pfile.cf the
// program reads, back again, and checks an encoded file before it ships.
#include "configuration/product_config.h"
#include "platform/encode_proxy.h"
#include "platform/file_util.h"

#include <algorithm>
#include <iostream>
#include <pugixml.hpp>
#include <string>
#include <vector>

namespace {

// For a file that could not be read, decoded or written, and for a check that found a fault.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

const char* const kUsage =
    "Usage: brimvale-pfile encode IN.xml OUT.cf   encode a product configuration\n"
    "       brimvale-pfile decode IN.cf [OUT.xml] decode one (to standard output without OUT)\n"
    "       brimvale-pfile check IN.cf            decode, parse and list the profiles\n"
    "       brimvale-pfile --help                 show this text\n"
    "Exit status: 0 on success, 1 when a file is missing or not valid, 2 on wrong usage.\n";

// Hands back the exit code, so that a caller reports and leaves in one return statement.
int Fail(const std::string& message) {
    std::cerr << "brimvale-pfile: " << message << "\n";
    return kExitFailure;
}

int Usage(const std::string& message) {
    std::cerr << "brimvale-pfile: " << message << "\n" << kUsage;
    return kExitUsage;
}

int LineOfOffset(const std::string& text, ptrdiff_t offset) {
    const auto end = text.begin() + std::clamp<ptrdiff_t>(offset, 0, std::ssize(text));
    return 1 + static_cast<int>(std::count(text.begin(), end, '\n'));
}

// Empty when the XML is a product configuration we can read, else what is wrong with it.
std::string DescribeXmlProblem(const std::string& xml) {
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_buffer(xml.data(), xml.size());
    if (!result) {
        return "not well-formed XML at line " + std::to_string(LineOfOffset(xml, result.offset)) +
               ": " + result.description();
    }
    // Well-formed XML with another root element is turned down as well, so callers need only this
    // one test before they use the text.
    if (std::string(document.document_element().name()) != "config") {
        return "the document element is not <config>";
    }
    return "";
}

// The XML is examined before the encoder runs, so a faulty document leaves outPath untouched.
int Encode(const std::string& inPath, const std::string& outPath) {
    std::string xml;
    if (!CFileUtil::ReadWholeFile(inPath, xml)) {
        return Fail(inPath + ": cannot be read");
    }
    const std::string problem = DescribeXmlProblem(xml);
    if (!problem.empty()) {
        return Fail(inPath + ": " + problem);
    }
    if (CEncodeProxy().Encode(xml, outPath) != 0) {
        return Fail(outPath + ": cannot be written");
    }
    return 0;
}

// A null pOutPath means standard output. Unlike Check, this does not parse the decoded text, so a
// file that decodes to malformed XML can still be written out and looked at. When decoding fails,
// nothing is written.
int Decode(const std::string& inPath, const std::string* pOutPath) {
    std::string xml;
    const int rc = CEncodeProxy().Decode(inPath, xml);
    if (rc != 0) {
        return Fail(inPath + ": not an encoded product configuration (error " + std::to_string(rc) +
                    ")");
    }
    if (pOutPath == nullptr) {
        std::cout << xml;
        return std::cout.good() ? 0 : Fail("cannot write to standard output");
    }
    if (!CFileUtil::WriteFileAtomic(*pOutPath, xml)) {
        return Fail(*pOutPath + ": cannot be written");
    }
    return 0;
}

// Decoding and parsing stop at the first failure, since without them there is nothing to list.
// Faults in the profiles only clear bValid, so one run names them all before it returns 1. The
// listing goes to standard output and the faults to standard error.
int Check(const std::string& inPath) {
    std::string xml;
    const int rc = CEncodeProxy().Decode(inPath, xml);
    if (rc != 0) {
        return Fail(inPath + ": not an encoded product configuration (error " + std::to_string(rc) +
                    ")");
    }
    const std::string problem = DescribeXmlProblem(xml);
    if (!problem.empty()) {
        return Fail(inPath + ": " + problem);
    }
    CProductConfig config;
    config.LoadXmlText(xml);
    std::vector<std::string> titles;
    config.GetProfileTitles(titles);
    std::cout << inPath << ": " << titles.size() << " profiles\n";
    bool bValid = !titles.empty();
    if (titles.empty()) {
        std::cerr << "brimvale-pfile: " << inPath << ": no profile under <pfile>\n";
    }
    for (const auto& title : titles) {
        const std::string extension = config.GetProfileParameter("extension", title);
        std::cout << "  " << title << " [" << config.GetProfile(title)->m_type << ", ." << extension
                  << "]\n";
        // The profile has already been listed at this point, faulty or not; a missing extension
        // shows there as a bare dot before the closing bracket.
        if (title.empty() || extension.empty()) {
            std::cerr << "brimvale-pfile: " << inPath << ": profile \"" << title
                      << "\" needs a title and an extension\n";
            bValid = false;
        }
    }
    // The lookups above go by title, so a title must be unique for each profile to be reachable; a
    // repeated one fails the check.
    for (const auto& title : config.GetDuplicateTitles()) {
        std::cerr << "brimvale-pfile: " << inPath << ": duplicate profile title \"" << title
                  << "\" (only the first is used)\n";
        bValid = false;
    }
    return bValid ? 0 : kExitFailure;
}

} // namespace

int main(int argc, char** argv) {
    // The program's own name is dropped, so args[0] is the command and "encode a.xml b.cf" makes
    // three entries.
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        return Usage("no command given");
    }
    const std::string& command = args[0];
    if (command == "--help" || command == "-h") {
        std::cout << kUsage;
        return 0;
    }
    // The sizes tested here and below count the command itself. A known command with the wrong
    // number of paths matches none of the branches and ends in the usage message at the bottom.
    if (command == "encode" && args.size() == 3) {
        return Encode(args[1], args[2]);
    }
    if (command == "decode" && (args.size() == 2 || args.size() == 3)) {
        // The pointer refers into args, which lives until main returns and so outlasts the call.
        return Decode(args[1], args.size() == 3 ? &args[2] : nullptr);
    }
    if (command == "check" && args.size() == 2) {
        return Check(args[1]);
    }
    return Usage("wrong command or arguments: " + command);
}
