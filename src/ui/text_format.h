// Fills the placeholders of a language text ("Converting... %d%%") without handing the text to
// printf: a translation is data, and a stray conversion in it must never read a missing
// argument. The main window formats its status texts with it.
#pragma once

#include <optional>
#include <string>
#include <vector>

class CTextFormat {
public:
    // The first "%d" becomes number and the first "%s" becomes text, when given; "%%" becomes
    // "%". Every other '%' and any placeholder without its value stay as written.
    static std::string Fill(const std::string& format, std::optional<int> number,
                            const std::optional<std::string>& text);
    // As Fill, with the "%s" placeholders taking texts in their order.
    static std::string Fill(const std::string& format, std::optional<int> number,
                            const std::vector<std::string>& texts);
    // A caption as plain text, for a title: "&Source file:" -> "Source file:", "&&" -> "&".
    static std::string WithoutMnemonic(const std::string& caption);
};
