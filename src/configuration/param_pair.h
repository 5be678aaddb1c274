// One name/value entry of a parameter list, as written in the product configuration.
#pragma once

#include <string>
#include <vector>

class CParamPair {
public:
    CParamPair() = default;
    CParamPair(std::string name, std::string value)
        : m_name(std::move(name)), m_value(std::move(value)) {}

    std::string m_name;
    std::string m_value;
};

using CParamList = std::vector<CParamPair>;

// The value of the first entry whose name equals key ignoring letter case; empty text when none.
std::string FindParamValue(const CParamList& list, const std::string& key);
