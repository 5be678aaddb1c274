// Saves a picture of a window into an image file whose extension names the format. The main
// window calls it once in capture mode, just before it closes.
#pragma once

#include <QByteArray>

#include <string>

class QWidget;

class CWindowCapture {
public:
    // Writes nWidth x nHeight pixels from the window's outer top-left corner (its frame
    // included where the platform lets us read it); a width or height of 0 or less takes the
    // window's own size. The file is written whole or not at all; an extension without an
    // image writer writes nothing. Failures are logged, never shown.
    static void SaveWindowImage(QWidget* pWindow, int nWidth, int nHeight, const std::string& path);
    // The image writer's format for the path's extension, compared without letter case;
    // empty when the file name has no extension or no writer knows it.
    static QByteArray GetImageFormat(const std::string& path);
};
