// A static text that reports clicks, as the window's home link (control 1032) needs. Focused, it
// follows Enter or Space as a click and shows a focus frame.
#pragma once

#include <QLabel>

class QKeyEvent;
class QMouseEvent;
class QPaintEvent;

class CLinkLabel : public QLabel {
    Q_OBJECT

public:
    explicit CLinkLabel(QWidget* pParent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;
};
