/*
 * Walks the arguments once, tracking whether -i has passed, and sets part only when the whole list
 * was understood, so a false return leaves the caller's value alone.
 */
#include "converter/source_part.h"

bool CSourcePart::Read(const std::vector<std::string>& arguments, CTrim& part) {
    bool bInputSeen = false;
    int64_t llStart = 0;
    // Negative means no -t was seen, which keeps a length of 0 distinct from an open end.
    int64_t llLength = -1;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        const bool bHasValue = i + 1 < arguments.size();
        if (name == "-i") {
            bInputSeen = true;
        } else if (name == "-to" || (name == "-ss" && bInputSeen)) {
            return false;
        } else if (name == "-ss" || name == "-t") {
            if (!bHasValue ||
                !CTrim::ParseTime(arguments[i + 1], name == "-ss" ? llStart : llLength)) {
                return false;
            }
            ++i;
        }
    }
    part = llLength >= 0 ? CTrim::FromStartLength(llStart, llLength)
                         : CTrim::FromStartEnd(llStart, CTrim::NO_END);
    return true;
}
