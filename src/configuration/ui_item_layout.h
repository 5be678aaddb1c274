// Where one control of a window sits, whether it is shown and how its text is aligned, as the
// layout file (config/ui.xml) gives it. Held by CUiDialogLayout.
#pragma once

#include <string>

enum UiAlign {
    UI_ALIGN_LEFT = 1,
    UI_ALIGN_RIGHT = 2,
    UI_ALIGN_CENTER = 3,
};

class CUiItemLayout {
public:
    // "right" and "center" in any letter case; anything else is left.
    static UiAlign ParseAlign(const std::string& text);

    std::string m_strName; // the control id in decimal, e.g. "1000"
    int m_nX = 0;          // pixels, in the window's client coordinates
    int m_nY = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    bool m_bAutoWrapped = true; // kept with the item; no control uses it
    bool m_bVisible = true;
    UiAlign m_nAlign = UI_ALIGN_LEFT;
};
