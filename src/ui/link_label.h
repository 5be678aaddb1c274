// A static text that reports clicks, as the window's home link (control 1032) needs.
#pragma once

#include <QLabel>

class QMouseEvent;

class CLinkLabel : public QLabel {
    Q_OBJECT

public:
    explicit CLinkLabel(QWidget* pParent = nullptr) : QLabel(pParent) {}

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
};
