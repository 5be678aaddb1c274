/*
 * Scans a parameter list in order; an entry with an empty value looks like none.
 */
#include "configuration/param_pair.h"

#include "platform/string_util.h"

std::string FindParamValue(const CParamList& list, const std::string& key) {
    for (const auto& pair : list) {
        if (CStringUtil::EqualsNoCase(pair.m_name, key)) {
            return pair.m_value;
        }
    }
    return "";
}
