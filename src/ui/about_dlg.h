// The About box: the product's name and version. The main window shows it from its context
// menu and on F1.
#pragma once

#include <QDialog>

class CLanguagePack;

class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    // Text ids of the language pack: the window's menu entry and the box's own texts.
    enum TextId {
        IDS_ABOUT_TITLE = 10180,
        IDS_ABOUT_MENU_ENTRY = 10181,
        IDS_ABOUT_VERSION = 10182,
        IDS_ABOUT_LINE = 10183,
        IDS_ABOUT_OK = 10184,
    };

    explicit CAboutDlg(const CLanguagePack& pack, QWidget* pParent = nullptr);
};
