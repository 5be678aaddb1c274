// Turns the dialog units that window templates are measured in into pixels for a dialog font:
// x by a quarter of the average character width, y by an eighth of the character height.
// The windows use it for their template sizes.
#pragma once

#include <QSize>

class QFont;

class CDialogUnits {
public:
    static QSize ToPixels(const QFont& dialogFont, int nUnitsX, int nUnitsY);
};
