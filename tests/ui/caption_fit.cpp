/*
 * Works out from font and style metrics how much room captions and texts need, and compares that
 * with what a laid-out window gives them. Misfits does the comparing, with the three measuring
 * functions supplying the sizes. It collects a message for each problem instead of stopping at the
 * first, and it reads the widgets' current geometry, so the layout must have been done before the
 * call.
 */
#include "caption_fit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QStyle>

namespace captionfit {

int TitleWidthNeeded(const QString& title) {
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    // With a line height of 20 px, a title 200 px wide needs 200 + 8 * 20 = 360 px.
    return metrics.horizontalAdvance(title) + 8 * metrics.height();
}

int ButtonWidthNeeded(const QPushButton& button) {
    const QStyle* pStyle = button.style();
    // The button margin is added once and the frame twice, for left and right. With a margin of 6
    // and a frame of 2 that makes 10 px; an auto-default button with an indicator of 1 gets 2
    // more.
    int nMargins = pStyle->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &button) +
                   2 * pStyle->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button);
    if (button.autoDefault()) {
        nMargins += 2 * pStyle->pixelMetric(QStyle::PM_ButtonDefaultIndicator, nullptr, &button);
    }
    return QFontMetrics(button.font()).horizontalAdvance(button.text()) + nMargins;
}

QRect TextRectNeeded(const QLabel& label) {
    // The width is the label's own, which decides where lines break. The height of 1048576 px is
    // far beyond any real text, so it sets no limit and the result shows the full height needed.
    const QRect room(0, 0, label.width(), 1 << 20);
    return QFontMetrics(label.font())
        .boundingRect(room, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, label.text());
}

std::vector<std::string> Misfits(const QWidget& window) {
    std::vector<std::string> misfits;
    const QString title = window.windowTitle();
    if (window.width() < TitleWidthNeeded(title)) {
        misfits.push_back("title \"" + title.toStdString() + "\" needs " +
                          std::to_string(TitleWidthNeeded(title)) + " px, the window is " +
                          std::to_string(window.width()));
    }
    // Rectangles already visited, in window coordinates. Texts go in first, so every button is
    // compared with all of them and with the buttons before it; two texts are not compared with
    // each other.
    std::vector<QRect> places;
    for (const QLabel* pLabel : window.findChildren<QLabel*>()) {
        // isVisibleTo asks whether the label would show if the window did, so a window that is not
        // on screen can be measured too.
        if (!pLabel->isVisibleTo(&window) || !pLabel->wordWrap() || pLabel->text().isEmpty()) {
            continue;
        }
        const std::string text = "text \"" + pLabel->text().left(40).toStdString() + "...\"";
        const QRect needed = TextRectNeeded(*pLabel);
        // The width can be exceeded despite the wrapping, because a single word wider than the
        // label is not broken.
        if (needed.height() > pLabel->height() || needed.width() > pLabel->width()) {
            misfits.push_back(text + " needs " + std::to_string(needed.width()) + "x" +
                              std::to_string(needed.height()) + " px, it has " +
                              std::to_string(pLabel->width()) + "x" +
                              std::to_string(pLabel->height()));
        }
        // A widget's position is relative to its parent, so nested ones must be mapped to the
        // window before they can be compared.
        const QRect place(pLabel->mapTo(&window, QPoint(0, 0)), pLabel->size());
        if (!window.rect().contains(place)) {
            misfits.push_back(text + " reaches out of the window");
        }
        places.push_back(place);
    }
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
            // Neighbours that merely touch pass: a button 80 px wide at x 0 ends at pixel 79, and
            // one starting at 80 does not intersect it. Every overlap adds its own message.
            if (other.intersects(place)) {
                misfits.push_back("button " + caption + " lies on another button or the text");
            }
        }
        // Added only after the comparison, or the button would be found lying on itself.
        places.push_back(place);
    }
    return misfits;
}

} // namespace captionfit
