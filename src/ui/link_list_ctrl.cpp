/*
 * Shows links as list rows and opens one on a click or a key press. A row holds only the look of
 * an entry; its address and visited state sit in a CLinkItem in m_links. The two are matched by
 * id, which is the row plus one, and not by position in m_links. Mouse and keyboard both end in
 * OnClick, which opens the address, marks the record and redraws the row.
 */
#include "ui/link_list_ctrl.h"

#include "ui/desktop.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

CLinkListCtrl::CLinkListCtrl(CDesktop& desktop, QWidget* pParent)
    : QListWidget(pParent), m_desktop(desktop) {
    setFrameShape(QFrame::StyledPanel);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A link is followed, not selected.
    setSelectionMode(QAbstractItemView::NoSelection);
    connect(this, &QListWidget::clicked, this,
            [this](const QModelIndex& index) { OnClick(index.row()); });
}

void CLinkListCtrl::SetListMode() {
    setViewMode(QListView::ListMode);
    setFlow(QListView::TopToBottom);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
}

int CLinkListCtrl::AddLink(std::unique_ptr<CLinkItem> pItem) {
    // Links must be added in the order of their ids, from 1: ids 1, 2 and 3 then find 0, 1 and 2
    // rows present and land on rows 0, 1 and 2, as the lookups by row plus one expect.
    const int nIndex = std::clamp(pItem->m_nId, 0, count());
    insertItem(nIndex, QString::fromStdString(pItem->m_strText));
    m_links.push_back(std::move(pItem));
    // Rows added before InitLinkStyle are drawn by its loop, later ones here, so the two may be
    // called in either order.
    if (m_bLinkStyle) {
        DrawEntry(nIndex);
    }
    return nIndex;
}

void CLinkListCtrl::InitLinkStyle() {
    // Without tracking, Qt reports mouse moves only while a button is held, and the hand cursor
    // would not appear on hovering.
    setMouseTracking(true);
    if (!m_bLinkStyle) {
        m_linkFont = font();
        m_linkFont.setUnderline(true);
        m_bLinkStyle = true;
    }
    for (int i = 0; i < count(); ++i) {
        DrawEntry(i);
    }
}

const CLinkItem* CLinkListCtrl::FindLink(int nId) const {
    return FindRecord(nId);
}

CLinkItem* CLinkListCtrl::FindRecord(int nId) const {
    const auto found = std::find_if(m_links.begin(), m_links.end(),
                                    [nId](const auto& pLink) { return pLink->m_nId == nId; });
    return found != m_links.end() ? found->get() : nullptr;
}

void CLinkListCtrl::DrawEntry(int nIndex) {
    QListWidgetItem* pEntry = item(nIndex);
    const CLinkItem* pLink = FindRecord(nIndex + 1);
    if (pEntry == nullptr || pLink == nullptr) {
        return;
    }
    pEntry->setForeground(pLink->m_bVisited ? kVisitedColor : kLinkColor);
    pEntry->setFont(m_linkFont);
}

void CLinkListCtrl::OnClick(int nIndex) {
    CLinkItem* pLink = FindRecord(nIndex + 1);
    if (pLink == nullptr || pLink->m_strUrl.empty()) {
        return;
    }
    m_desktop.OpenAddress(pLink->m_strUrl);
    pLink->m_bVisited = true;
    DrawEntry(nIndex);
}

void CLinkListCtrl::mouseMoveEvent(QMouseEvent* pEvent) {
    // A scroll area's mouse events carry viewport coordinates, which is what indexAt takes.
    const bool bOverEntry = indexAt(pEvent->position().toPoint()).isValid();
    viewport()->setCursor(bOverEntry ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QListWidget::mouseMoveEvent(pEvent);
}

void CLinkListCtrl::keyPressEvent(QKeyEvent* pEvent) {
    const bool bFollow = pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter ||
                         pEvent->key() == Qt::Key_Space;
    // With selection turned off there is still a current row, and the keys follow that one.
    // Without a current row the key goes to the base class.
    if (bFollow && currentIndex().isValid()) {
        OnClick(currentIndex().row());
        pEvent->accept();
        return;
    }
    QListWidget::keyPressEvent(pEvent);
}
