#include "ui/text_format.h"

std::string CTextFormat::Fill(const std::string& format, std::optional<int> number,
                              const std::optional<std::string>& text) {
    std::string result;
    result.reserve(format.size());
    bool bTextUsed = !text.has_value();
    for (size_t i = 0; i < format.size(); ++i) {
        const char next = i + 1 < format.size() ? format[i + 1] : '\0';
        if (format[i] != '%') {
            result += format[i];
        } else if (next == '%') {
            result += '%';
            ++i;
        } else if (next == 'd' && number) {
            result += std::to_string(*number);
            number.reset();
            ++i;
        } else if (next == 's' && !bTextUsed) {
            result += *text;
            bTextUsed = true;
            ++i;
        } else {
            result += '%';
        }
    }
    return result;
}
