#include "ui/link_label.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

CLinkLabel::CLinkLabel(QWidget* pParent) : QLabel(pParent) {
    setFocusPolicy(Qt::StrongFocus);
}

void CLinkLabel::mouseReleaseEvent(QMouseEvent* pEvent) {
    // A press that is dragged off the text and released elsewhere is no click.
    if (pEvent->button() == Qt::LeftButton && rect().contains(pEvent->position().toPoint())) {
        emit clicked();
    }
    QLabel::mouseReleaseEvent(pEvent);
}

void CLinkLabel::keyPressEvent(QKeyEvent* pEvent) {
    switch (pEvent->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        emit clicked();
        pEvent->accept();
        break;
    default:
        QLabel::keyPressEvent(pEvent);
    }
}

void CLinkLabel::paintEvent(QPaintEvent* pEvent) {
    QLabel::paintEvent(pEvent);
    if (!hasFocus()) {
        return;
    }
    // Around the text, not the whole control: a link is as wide as its words.
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = contentsRect() & fontMetrics().boundingRect(contentsRect(), alignment(), text());
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}
