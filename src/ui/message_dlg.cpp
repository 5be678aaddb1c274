#include "ui/message_dlg.h"

#include "ui/title_bar.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace {

constexpr int kMessageLeft = 15;
constexpr int kMessageTop = 10;
constexpr int kMessageWidth = 360;
// The template's buttons: 75 wide, 3 apart, the last one 10 from the right edge (lefts 149,
// 227 and 305 in the 390 wide dialog).
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 22;
constexpr int kButtonGap = 3;
constexpr int kButtonMargin = 10;
constexpr int kOuterWidth = 390;
constexpr int kBottomMargin = 5;

QFont MessageFont() {
    QFont font("Arial");
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(15);
    font.setWeight(QFont::Normal);
    return font;
}

int Bottom(const QWidget* pWidget) {
    return pWidget->y() + pWidget->height();
}

// The caption in the button's own font with the style's margin and frame around it, and never
// less than the template's width. The style is asked without the caption, since some styles
// put a floor under captioned buttons that is no need of the caption's.
int ButtonWidth(const QPushButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    if (button.autoDefault()) {
        option.features |= QStyleOptionButton::AutoDefaultButton;
    }
    const QFontMetrics metrics(button.font());
    const QSize caption(metrics.horizontalAdvance(button.text()), metrics.height());
    const QSize needed =
        button.style()->sizeFromContents(QStyle::CT_PushButton, &option, caption, &button);
    return std::max(kButtonWidth, needed.width());
}

} // namespace

CMessageDlg::CMessageDlg(QWidget* pParent) : QDialog(pParent) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFont(QFont("MS Shell Dlg", 8));
    setWindowTitle("Dialog");
    for (int i = 0; i < 3; ++i) {
        m_pButtons[i] = new QPushButton(this);
        m_pButtons[i]->setObjectName(QString::number(IDC_FIRST_BUTTON + i));
        m_pButtons[i]->setAutoDefault(false);
        connect(m_pButtons[i], &QPushButton::clicked, this, [this, i] { OnButton(i + 1); });
    }
    m_pCheckBox = new QCheckBox(this);
    m_pCheckBox->setObjectName(QString::number(IDC_CHECK_BOX));
    connect(m_pCheckBox, &QCheckBox::clicked, this, [this] { OnCheckBox(); });
    m_pMessage = new QLabel(this);
    m_pMessage->setObjectName(QString::number(IDC_MESSAGE));
    m_pMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pMessage->setTextFormat(Qt::PlainText);
    m_pMessage->setWordWrap(true);
}

void CMessageDlg::SetButtonTexts(const std::string& second, const std::string& third,
                                 const std::string& first) {
    m_strSecondButton = second;
    m_strThirdButton = third;
    m_strFirstButton = first;
}

const std::string& CMessageDlg::GetButtonText(int nButton) const {
    switch (nButton) {
    case 1:
        return m_strFirstButton;
    case 2:
        return m_strSecondButton;
    default:
        return m_strThirdButton;
    }
}

void CMessageDlg::OnInitDialog() {
    // The texts and the message's font first: the buttons and the dialog are as wide as their
    // captions and title, and the message as high as its lines in the font it is shown in.
    ApplyTexts();
    m_pMessage->setFont(MessageFont());
    LayoutControls();
}

int CMessageDlg::DoModal() {
    OnInitDialog();
    exec();
    return m_nResult;
}

int CMessageDlg::GetMessageHeight(int nTextWidth, int nTextHeight, int nLineFeeds) {
    return (nTextWidth / kMessageWidth + nLineFeeds + 3) * nTextHeight;
}

void CMessageDlg::LayoutControls() {
    // Measured as one line in the dialog's own font, line feeds counted as characters; and never
    // lower than the message wrapped in its own font needs, so no line of it hides under the
    // buttons.
    const QString message = QString::fromStdString(m_strMessage);
    const QFontMetrics metrics(font());
    const int nHeight = std::max(
        GetMessageHeight(metrics.horizontalAdvance(message), metrics.height(), message.count('\n')),
        m_pMessage->heightForWidth(kMessageWidth));
    m_pMessage->setGeometry(kMessageLeft, kMessageTop, kMessageWidth, nHeight);

    const int nButtonTop = Bottom(m_pMessage) + 5;
    const bool bFirstShown = !m_strFirstButton.empty();
    int nWidths[3];
    int nButtonsWidth = 2 * kButtonMargin - kButtonGap;
    for (int i = 0; i < 3; ++i) {
        nWidths[i] = ButtonWidth(*m_pButtons[i]);
        if (i > 0 || bFirstShown) {
            nButtonsWidth += nWidths[i] + kButtonGap;
        }
    }

    // The outer width is the template's; the frame, where the platform already knows it, comes
    // off. Longer captions or a longer title widen it.
    const int nFrameWidth = frameGeometry().width() - width();
    const int nWidth = std::max(
        {kOuterWidth - nFrameWidth, nButtonsWidth, CTitleBar::GetWindowWidth(windowTitle())});

    // Right-aligned, as in the template: a wider button grows to the left.
    int nRight = nWidth - kButtonMargin;
    for (int i = 2; i >= 0; --i) {
        m_pButtons[i]->setGeometry(nRight - nWidths[i], nButtonTop, nWidths[i], kButtonHeight);
        nRight -= nWidths[i] + kButtonGap;
    }
    int nLowest = Bottom(m_pButtons[2]);
    if (m_strCheckText.empty()) {
        m_pCheckBox->hide();
    } else {
        m_pCheckBox->setGeometry(10, nLowest + 1, kMessageWidth, 20);
        m_pCheckBox->show();
        nLowest = Bottom(m_pCheckBox);
    }
    setFixedSize(nWidth, nLowest + kBottomMargin);
    m_pButtons[0]->setVisible(bFirstShown);
}

void CMessageDlg::ApplyTexts() {
    setWindowTitle(QString::fromStdString(m_strTitle));
    m_pMessage->setText(QString::fromStdString(m_strMessage));
    m_pCheckBox->setText(QString::fromStdString(m_strCheckText));
    m_pButtons[0]->setText(QString::fromStdString(m_strFirstButton));
    m_pButtons[1]->setText(QString::fromStdString(m_strSecondButton));
    m_pButtons[2]->setText(QString::fromStdString(m_strThirdButton));
}

void CMessageDlg::OnButton(int nButton) {
    m_nResult = WithCheckBox(nButton);
    if (nButton == 3) {
        reject();
    } else {
        accept();
    }
}

void CMessageDlg::keyPressEvent(QKeyEvent* pEvent) {
    if (pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(pEvent);
}

void CMessageDlg::OnCheckBox() {
    const Qt::CheckState state = m_pCheckBox->checkState();
    if (state != Qt::PartiallyChecked) {
        m_bChecked = state == Qt::Checked;
    }
}

void CMessageDlg::closeEvent(QCloseEvent* pEvent) {
    m_nResult = WithCheckBox(3);
    QDialog::closeEvent(pEvent);
}
