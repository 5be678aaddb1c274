// Where one control of a window sits, whether it is shown and how its text is aligned, as the
// layout file (config/ui.xml) gives it, and how it follows a window made larger than the file's
// size. Held by CUiDialogLayout.
#pragma once

#include <string>

enum UiAlign {
    UI_ALIGN_LEFT = 1,
    UI_ALIGN_RIGHT = 2,
    UI_ALIGN_CENTER = 3,
};

struct CUiRect {
    int m_nX = 0;
    int m_nY = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
};

class CUiItemLayout {
public:
    // "right" and "center" in any letter case; anything else is left.
    static UiAlign ParseAlign(const std::string& text);
    // The words of a "grow" value ("width", "height") and of an "anchor" value ("right",
    // "bottom"), separated by blanks or commas, in any letter case; other words mean nothing.
    void ParseGrowth(const std::string& grow, const std::string& anchor);

    // The item's place in a window nExtraWidth and nExtraHeight pixels larger than the layout's:
    // a growing side takes the extra pixels, an anchored item moves by them; the rest stays.
    CUiRect PlaceIn(int nExtraWidth, int nExtraHeight) const;

    std::string m_strName; // the control id in decimal, e.g. "1000"
    int m_nX = 0;          // pixels, in the window's client coordinates
    int m_nY = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    bool m_bAutoWrapped = true; // kept with the item; no control uses it
    bool m_bVisible = true;
    UiAlign m_nAlign = UI_ALIGN_LEFT;
    bool m_bGrowWidth = false;
    bool m_bGrowHeight = false;
    bool m_bAnchorRight = false;
    bool m_bAnchorBottom = false;
};
