/*
 * Builds texts in one pass from left to right, copying plain characters and putting values in
 * place of placeholders. Inserted values are not scanned again, so a "%d" inside a text stays as
 * it is. The overload with one optional text makes a list of one or none of it and leaves the work
 * to the list version.
 */
#include "ui/text_format.h"

std::string CTextFormat::Fill(const std::string& format, std::optional<int> number,
                              const std::optional<std::string>& text) {
    return Fill(format, number,
                text ? std::vector<std::string>{*text} : std::vector<std::string>{});
}

std::string CTextFormat::Fill(const std::string& format, std::optional<int> number,
                              const std::vector<std::string>& texts) {
    std::string result;
    result.reserve(format.size());
    size_t nextText = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        const char next = i + 1 < format.size() ? format[i + 1] : '\0';
        if (format[i] != '%') {
            result += format[i];
        } else if (next == '%') {
            result += '%';
            ++i;
        } else if (next == 'd' && number) {
            result += std::to_string(*number);
            // Used up, so a second "%d" stays as written.
            number.reset();
            ++i;
        } else if (next == 's' && nextText < texts.size()) {
            result += texts[nextText++];
            ++i;
        } else {
            result += '%';
        }
    }
    return result;
}

std::string CTextFormat::WithoutMnemonic(const std::string& caption) {
    std::string plain;
    plain.reserve(caption.size());
    for (size_t i = 0; i < caption.size(); ++i) {
        // The marker goes; a doubled one stands for itself.
        if (caption[i] == '&' && i + 1 < caption.size()) {
            // A "&" at the very end is kept.
            ++i;
        }
        plain += caption[i];
    }
    return plain;
}
