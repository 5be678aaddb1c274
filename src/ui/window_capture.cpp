/*
 * Paints a window into an image and writes it in the format the file name asks for.
 * SaveWindowImage settles the format first, so a name without a usable one costs no grab.
 * GrabWindow then prefers the screen's view, frame included, and falls back to the widget's own
 * drawing.
 */
#include "ui/window_capture.h"

#include "platform/simple_logger.h"

#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPixmap>
#include <QSaveFile>
#include <QScreen>
#include <QWidget>

namespace {

void LogCapture(const std::string& text) {
    CSimpleLogger::GetInstance()->Logger("Window capture: " + text, LOG_LEVEL_INFO, false, false);
}

// The frame belongs to the window manager; only a screen grab sees it, and not every platform
// offers one. The client area alone is always there.
QPixmap GrabFrame(QWidget* pWindow, const QSize& size) {
    const QRect frame = pWindow->frameGeometry();
    QScreen* pScreen = pWindow->screen();
    // Equal rectangles mean no frame is reported, so a screen grab would add nothing.
    if (frame == pWindow->geometry() || pScreen == nullptr) {
        return QPixmap();
    }
    // The grab counts from the screen's corner: a frame at x 2000 on a screen starting at 1920 is
    // taken from 80.
    const QPoint origin = frame.topLeft() - pScreen->geometry().topLeft();
    return pScreen->grabWindow(0, origin.x(), origin.y(), size.width(), size.height());
}

QImage GrabWindow(QWidget* pWindow, const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    // A new QImage has undefined pixels, and a requested size larger than the window leaves some
    // uncovered.
    image.fill(pWindow->palette().color(QPalette::Window));
    QPainter painter(&image);
    const QPixmap frame = GrabFrame(pWindow, size);
    if (!frame.isNull()) {
        painter.drawPixmap(0, 0, frame);
    } else {
        // Keeps the client area where it sits inside the frame, whose place stays in the
        // background colour.
        const QPoint clientOffset =
            pWindow->geometry().topLeft() - pWindow->frameGeometry().topLeft();
        painter.drawPixmap(clientOffset, pWindow->grab());
    }
    return image;
}

} // namespace

QByteArray CWindowCapture::GetImageFormat(const std::string& path) {
    const QString name = QFileInfo(QString::fromStdString(path)).fileName();
    const qsizetype nDot = name.lastIndexOf('.');
    if (nDot < 0) {
        return QByteArray();
    }
    const QByteArray extension = name.mid(nDot + 1).toLower().toLatin1();
    return !extension.isEmpty() && QImageWriter::supportedImageFormats().contains(extension)
               ? extension
               : QByteArray();
}

void CWindowCapture::SaveWindowImage(QWidget* pWindow, int nWidth, int nHeight,
                                     const std::string& path) {
    const QByteArray format = GetImageFormat(path);
    if (format.isEmpty()) {
        LogCapture("no image format for \"" + path + "\"");
        return;
    }
    const QSize size =
        nWidth > 0 && nHeight > 0 ? QSize(nWidth, nHeight) : pWindow->frameGeometry().size();
    const QImage image = GrabWindow(pWindow, size);
    QSaveFile file(QString::fromStdString(path));
    QImageWriter writer(&file, format);
    // Only commit() puts the file under its name; after an earlier failure QSaveFile discards what
    // was written.
    if (!file.open(QIODevice::WriteOnly) || !writer.write(image) || !file.commit()) {
        LogCapture("could not write \"" + path + "\"");
    }
}
