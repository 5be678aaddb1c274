#include "ui/dialog_units.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>

namespace {

// Rounded n * numerator / denominator, as the template arithmetic has it.
int MulDiv(int n, int numerator, int denominator) {
    return (n * numerator + denominator / 2) / denominator;
}

} // namespace

QSize CDialogUnits::ToPixels(const QFont& dialogFont, int nUnitsX, int nUnitsY) {
    // The average width is taken over the 52 Latin letters, rounded to whole pixels.
    const QFontMetrics metrics(dialogFont);
    const QString letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const int nBaseX = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
    const int nBaseY = metrics.height();
    return QSize(MulDiv(nUnitsX, nBaseX, 4), MulDiv(nUnitsY, nBaseY, 8));
}
