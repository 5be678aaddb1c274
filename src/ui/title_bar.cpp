/*
 * Measures a title in the bold application font, without any window: 300 pixels of text with
 * 20-pixel lines give 460.
 */
#include "ui/title_bar.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QString>

namespace {

constexpr int kFrameRoomLines = 8;

} // namespace

QFont CTitleBar::GetFont() {
    QFont font = QApplication::font();
    font.setBold(true);
    return font;
}

int CTitleBar::GetWindowWidth(const QString& title) {
    const QFontMetrics metrics(GetFont());
    return metrics.horizontalAdvance(title) + kFrameRoomLines * metrics.height();
}
