#include "ui/link_label.h"

#include <QMouseEvent>

void CLinkLabel::mouseReleaseEvent(QMouseEvent* pEvent) {
    // A press that is dragged off the text and released elsewhere is no click.
    if (pEvent->button() == Qt::LeftButton && rect().contains(pEvent->position().toPoint())) {
        emit clicked();
    }
    QLabel::mouseReleaseEvent(pEvent);
}
