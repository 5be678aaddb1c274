// What a question window needs so that nothing of it is cut: each button as wide as its
// caption, the window as wide as its title. Measured independently of the code under test.
#pragma once

#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QRect;
class QString;
class QWidget;

namespace captionfit {

// The title rule: the window is at least as wide as the title in the bold application font
// (window managers draw titles bold in the desktop font) plus eight of that font's line
// heights, room for the window icon and three frame buttons.
int TitleWidthNeeded(const QString& title);
// The caption in the button's own font, with the style's margin and frame on either side.
int ButtonWidthNeeded(const QPushButton& button);
// The room a word-wrapped text needs at the label's width, in the label's font.
QRect TextRectNeeded(const QLabel& label);
// What does not fit in a laid-out window, one line each: the title, a visible button's caption,
// a wrapped text that needs more room than its label has, a button or a text outside the window,
// a button on another button or on a text. Empty when everything fits.
std::vector<std::string> Misfits(const QWidget& window);

} // namespace captionfit
