#include "configuration/ui_item_layout.h"

#include "platform/string_util.h"

UiAlign CUiItemLayout::ParseAlign(const std::string& text) {
    if (CStringUtil::EqualsNoCase(text, "right")) {
        return UI_ALIGN_RIGHT;
    }
    if (CStringUtil::EqualsNoCase(text, "center")) {
        return UI_ALIGN_CENTER;
    }
    return UI_ALIGN_LEFT;
}
