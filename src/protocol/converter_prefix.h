// convert's own lines on its output begin so, which tells them from ffmpeg's: its reasons and its
// choice of quality. convert writes them; the engine's runner reads the words after it.
#pragma once

#include <string_view>

inline constexpr std::string_view CONVERTER_PREFIX = "convert: ";
