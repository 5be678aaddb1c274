// How wide a window must be for the window manager to show its whole title. The message dialog
// and the plain message boxes of the Qt desktop size themselves by it.
#pragma once

class QFont;
class QString;

class CTitleBar {
public:
    // The application font in bold: window managers draw titles in the desktop's font, and
    // most of them bold, which is the wider of the two.
    static QFont GetFont();
    // The title's advance in that font plus eight of its line heights, room for the window
    // icon and up to three frame buttons (minimise, maximise, close) with their spacing.
    // Pixels of the window's width.
    static int GetWindowWidth(const QString& title);
};
