// One of the window's five top link buttons, from the product configuration. The caption is a
// language-pack text id; the window opens the address on a click.
#pragma once

#include <string>

class CTopButton {
public:
    int m_index = 0;  // 1 to 5, the button's place
    int m_nameId = 0; // language text id of the caption
    std::string m_url;
};
