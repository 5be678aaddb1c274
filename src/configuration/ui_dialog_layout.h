// One window of the layout file: its outer size and its controls by name. Held by CUiLayout.
#pragma once

#include "configuration/ui_item_layout.h"

#include <map>
#include <string>

class CUiDialogLayout {
public:
    // The item with exactly that name, or none.
    const CUiItemLayout* FindItem(const std::string& name) const;
    // Keeps the first item of a name; a later one with the same name is dropped.
    void AddItem(CUiItemLayout item);

    int m_nWidth = 0; // outer size in pixels, title bar and frame included
    int m_nHeight = 0;
    std::string m_strName;
    std::map<std::string, CUiItemLayout> m_items;
};
