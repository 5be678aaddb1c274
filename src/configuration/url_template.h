// Web addresses built from the product configuration's search templates. The argument is
// percent-encoded and only the first "%s" is filled, so a template is never treated as a format.
#pragma once

#include <string>

// Every byte except the unreserved A-Z a-z 0-9 - . _ ~ becomes %XX (upper-case hex).
std::string PercentEncode(const std::string& text);

// The template with its first "%s" replaced by the encoded argument; everything else as written.
std::string FillUrlTemplate(const std::string& urlTemplate, const std::string& argument);
