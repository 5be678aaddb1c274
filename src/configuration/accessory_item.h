// One accessory link of the product configuration, shown in the window's link list.
#pragma once

#include <string>

class CAccessoryItem {
public:
    int m_index = 0;      // position among the accessory links, counting from 1
    std::string m_archor; // the link text
    std::string m_url;
};
