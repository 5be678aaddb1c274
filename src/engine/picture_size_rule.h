// What picture sizes a video encoder takes: whether a side must be even (4:2:0 chroma halves
// it) and the smallest picture it writes so that a decoder reads it back. The frame geometry
// rounds sizes by it and the conversion start refuses a picture below it.
#pragma once

#include <string>

class CPictureSizeRule {
public:
    // The rule of the encoder named as -vcodec names it; an encoder not listed takes any size.
    static CPictureSizeRule For(const std::string& encoder);

    // The size made acceptable by dropping an odd side's last pixel.
    void RoundDown(int& nWidth, int& nHeight) const;
    // After RoundDown: whether the encoder writes a picture of that size that decodes.
    bool IsLargeEnough(int nWidth, int nHeight) const;

    bool m_bEvenWidth = false;
    bool m_bEvenHeight = false;
    int m_nMinWidth = 1;
    int m_nMinHeight = 1;
};
