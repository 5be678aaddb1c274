// The window's accessory link list (control 1025): entries drawn as links, blue until followed,
// purple after; one click, or Enter or Space on the current entry, opens the entry's address
// through the desktop. Filled once by CMainDlg during its initialisation.
#pragma once

#include "ui/link_item.h"

#include <QColor>
#include <QFont>
#include <QListWidget>

#include <memory>
#include <vector>

class CDesktop;
class QKeyEvent;
class QMouseEvent;

class CLinkListCtrl : public QListWidget {
    Q_OBJECT

public:
    static inline const QColor kLinkColor{0, 0, 255};
    static inline const QColor kVisitedColor{128, 0, 128};

    explicit CLinkListCtrl(CDesktop& desktop, QWidget* pParent = nullptr);

    // Entries in columns, top to bottom, as a list view in list mode shows them.
    void SetListMode();
    // Takes the record over and adds its entry at the place its id asks for; the entry's index.
    int AddLink(std::unique_ptr<CLinkItem> pItem);
    // The hand cursor over entries, one-click activation and the underlined link font.
    void InitLinkStyle();
    // The first record with that id, or none.
    const CLinkItem* FindLink(int nId) const;

protected:
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;

private:
    void OnClick(int nIndex);
    void DrawEntry(int nIndex);
    CLinkItem* FindRecord(int nId) const;

    CDesktop& m_desktop;
    std::vector<std::unique_ptr<CLinkItem>> m_links;
    QFont m_linkFont;
    bool m_bLinkStyle = false;
};
