/*
 * Stores a window's items in a map keyed by their names and looks them up there.
 */
#include "configuration/ui_dialog_layout.h"

#include <utility>

const CUiItemLayout* CUiDialogLayout::FindItem(const std::string& name) const {
    const auto it = m_items.find(name);
    return it != m_items.end() ? &it->second : nullptr;
}

void CUiDialogLayout::AddItem(CUiItemLayout item) {
    // Copied first, because the item itself is moved into the map together with its name.
    std::string name = item.m_strName;
    m_items.emplace(std::move(name), std::move(item));
}
