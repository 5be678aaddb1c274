/*
 * Reads the alignment and growth words of one item and works out its rectangle in a larger window.
 * ParseGrowth only sets four flags; PlaceIn applies them to a copy of the stored place, so it can
 * be asked again for each new window size.
 */
#include "configuration/ui_item_layout.h"

#include "platform/string_util.h"

#include <algorithm>
#include <vector>

namespace {

bool HasWord(const std::string& text, const char* word) {
    std::string blanks = text;
    // Leaves one separator for Split: "width,height" becomes "width height".
    std::replace(blanks.begin(), blanks.end(), ',', ' ');
    std::vector<std::string> words;
    CStringUtil::Split(blanks, " ", words, CStringUtil::SPLIT_SKIP_EMPTY, "");
    for (const std::string& each : words) {
        if (CStringUtil::EqualsNoCase(each, word)) {
            return true;
        }
    }
    return false;
}

} // namespace

UiAlign CUiItemLayout::ParseAlign(const std::string& text) {
    if (CStringUtil::EqualsNoCase(text, "right")) {
        return UI_ALIGN_RIGHT;
    }
    if (CStringUtil::EqualsNoCase(text, "center")) {
        return UI_ALIGN_CENTER;
    }
    return UI_ALIGN_LEFT;
}

void CUiItemLayout::ParseGrowth(const std::string& grow, const std::string& anchor) {
    m_bGrowWidth = HasWord(grow, "width");
    m_bGrowHeight = HasWord(grow, "height");
    m_bAnchorRight = HasWord(anchor, "right");
    m_bAnchorBottom = HasWord(anchor, "bottom");
}

CUiRect CUiItemLayout::PlaceIn(int nExtraWidth, int nExtraHeight) const {
    CUiRect rect{m_nX, m_nY, m_nWidth, m_nHeight};
    // With 50 extra pixels, an item at x 10 and 100 wide becomes 150 wide if it grows and moves to
    // x 60 if anchored right. With both flags it does both, and its right edge moves by 100.
    if (m_bGrowWidth) {
        rect.m_nWidth += nExtraWidth;
    }
    if (m_bGrowHeight) {
        rect.m_nHeight += nExtraHeight;
    }
    if (m_bAnchorRight) {
        rect.m_nX += nExtraWidth;
    }
    if (m_bAnchorBottom) {
        rect.m_nY += nExtraHeight;
    }
    return rect;
}
