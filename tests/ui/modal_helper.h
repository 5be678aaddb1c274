// Acts on the modal dialog that the next call opens, from inside its own event loop.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

// Once the event loop of the next modal dialog runs, calls act with that dialog.
inline void WhenModalShown(std::function<void(QWidget*)> act) {
    QTimer::singleShot(0, [act] { act(QApplication::activeModalWidget()); });
}
