#include "ui/qt_desktop.h"

#include "platform/string_util.h"
#include "ui/message_dlg.h"
#include "ui/title_bar.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QScreen>
#include <QSpacerItem>
#include <QStringList>
#include <QUrl>

#include <vector>

namespace {

// Qt's own file dialog starts small enough that a long name or a deep folder does not show; it
// starts at least this large, as far as the screen allows.
constexpr int kFileDialogWidth = 900;
constexpr int kFileDialogHeight = 600;

void GiveRoom(QFileDialog& dialog) {
    QSize room(kFileDialogWidth, kFileDialogHeight);
    if (const QScreen* pScreen = dialog.screen()) {
        room = room.boundedTo(pScreen->availableGeometry().size());
    }
    dialog.resize(dialog.sizeHint().expandedTo(room));
}

std::string RunFileDialog(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return "";
    }
    return dialog.selectedFiles().last().toStdString();
}

} // namespace

void CQtDesktop::ShowMessageBox(QWidget* pOwner, const std::string& text,
                                const std::string& caption, MessageIcon icon) {
    QMessageBox box(
        icon == MessageIcon::Information ? QMessageBox::Information : QMessageBox::NoIcon,
        QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::Ok, pOwner);
    // An address or a file name in the text can be copied from it.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The box fits itself to its text and leaves too little room for a longer title, which the
    // window manager would then cut. A strut across the box's grid makes it wide enough.
    if (auto* pGrid = qobject_cast<QGridLayout*>(box.layout())) {
        pGrid->addItem(new QSpacerItem(CTitleBar::GetWindowWidth(box.windowTitle()), 0,
                                       QSizePolicy::Fixed, QSizePolicy::Minimum),
                       pGrid->rowCount(), 0, 1, pGrid->columnCount());
    }
    box.exec();
}

std::vector<std::string> CQtDesktop::GetOpenFileNames(QWidget* pOwner, const std::string& title,
                                                      const std::string& folder,
                                                      const std::string& filter, bool bMultiple) {
    QFileDialog dialog(pOwner, QString::fromStdString(title), QString::fromStdString(folder),
                       ToQtFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(bMultiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    GiveRoom(dialog);
    std::vector<std::string> chosen;
    if (dialog.exec() == QDialog::Accepted) {
        for (const QString& file : dialog.selectedFiles()) {
            chosen.push_back(file.toStdString());
        }
    }
    return chosen;
}

std::string CQtDesktop::GetSaveFileName(QWidget* pOwner, const std::string& title,
                                        const std::string& folder, const std::string& name,
                                        const std::string& filter, const std::string& nameLabel) {
    QFileDialog dialog(pOwner, QString::fromStdString(title), QString::fromStdString(folder),
                       ToQtFilter(filter));
    PrepareSaveDialog(dialog, name, nameLabel);
    return RunFileDialog(dialog);
}

void CQtDesktop::PrepareSaveDialog(QFileDialog& dialog, const std::string& name,
                                   const std::string& nameLabel) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A taken name is never replaced, so "replace it?" would ask about something that never
    // happens.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!name.empty()) {
        dialog.selectFile(QString::fromStdString(name));
    }
    if (!nameLabel.empty()) {
        dialog.setLabelText(QFileDialog::FileName, QString::fromStdString(nameLabel));
    }
    GiveRoom(dialog);
}

int CQtDesktop::RunMessageDlg(CMessageDlg& dlg) {
    return dlg.DoModal();
}

bool CQtDesktop::OpenFolder(const std::string& folder) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
}

bool CQtDesktop::OpenFile(const std::string& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

QString CQtDesktop::ToQtFilter(const std::string& filter) {
    std::vector<std::string> pieces;
    CStringUtil::Split(filter, "|", pieces, CStringUtil::SPLIT_SKIP_EMPTY, "");
    QStringList entries;
    for (size_t i = 0; i < pieces.size(); i += 2) {
        // A label without its patterns stands for itself.
        const std::string& patterns = i + 1 < pieces.size() ? pieces[i + 1] : pieces[i];
        const QString qtPatterns = QString::fromStdString(patterns).replace(';', ' ');
        entries << QString::fromStdString(pieces[i]) + " (" + qtPatterns + ")";
    }
    return entries.join(";;");
}

bool CQtDesktop::OpenUrl(const std::string& address) {
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
}
