#include "caption_fit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPushButton>
#include <QRect>
#include <QStyle>

namespace captionfit {

int TitleWidthNeeded(const QString& title) {
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(title) + 8 * metrics.height();
}

int ButtonWidthNeeded(const QPushButton& button) {
    const QStyle* pStyle = button.style();
    int nMargins = pStyle->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &button) +
                   2 * pStyle->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button);
    if (button.autoDefault()) {
        nMargins += 2 * pStyle->pixelMetric(QStyle::PM_ButtonDefaultIndicator, nullptr, &button);
    }
    return QFontMetrics(button.font()).horizontalAdvance(button.text()) + nMargins;
}

std::vector<std::string> Misfits(const QWidget& window) {
    std::vector<std::string> misfits;
    const QString title = window.windowTitle();
    if (window.width() < TitleWidthNeeded(title)) {
        misfits.push_back("title \"" + title.toStdString() + "\" needs " +
                          std::to_string(TitleWidthNeeded(title)) + " px, the window is " +
                          std::to_string(window.width()));
    }
    std::vector<QRect> places;
    for (const QPushButton* pButton : window.findChildren<QPushButton*>()) {
        if (!pButton->isVisibleTo(&window)) {
            continue;
        }
        const std::string caption = "\"" + pButton->text().toStdString() + "\"";
        if (pButton->width() < ButtonWidthNeeded(*pButton)) {
            misfits.push_back("button " + caption + " needs " +
                              std::to_string(ButtonWidthNeeded(*pButton)) + " px, it is " +
                              std::to_string(pButton->width()));
        }
        const QRect place(pButton->mapTo(&window, QPoint(0, 0)), pButton->size());
        if (!window.rect().contains(place)) {
            misfits.push_back("button " + caption + " reaches out of the window");
        }
        for (const QRect& other : places) {
            if (other.intersects(place)) {
                misfits.push_back("button " + caption + " lies on another button");
            }
        }
        places.push_back(place);
    }
    return misfits;
}

} // namespace captionfit
