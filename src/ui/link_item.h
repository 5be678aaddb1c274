// One entry of the window's accessory link list: its caption, its address and whether the user
// has followed it. Owned by CLinkListCtrl.
#pragma once

#include <string>
#include <utility>

class CLinkItem {
public:
    CLinkItem(int nId, std::string text, std::string url)
        : m_nId(nId), m_strText(std::move(text)), m_strUrl(std::move(url)) {}
    virtual ~CLinkItem() = default;

    int m_nId;               // 1-based; the entry's list index plus one
    bool m_bVisited = false; // set once the address has been opened
    std::string m_strText;
    std::string m_strUrl; // may be empty: the entry then ignores clicks
};
