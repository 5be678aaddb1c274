#include "ui/message_dlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int kMessageLeft = 15;
constexpr int kMessageTop = 10;
constexpr int kMessageWidth = 360;
constexpr int kButtonLefts[3] = {149, 227, 305};
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 22;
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
    LayoutControls();
    ApplyTexts();
    m_pMessage->setFont(MessageFont());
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
    // Measured as one line in the dialog's own font; line feeds count as characters.
    const QString message = QString::fromStdString(m_strMessage);
    const QFontMetrics metrics(font());
    const int nHeight =
        GetMessageHeight(metrics.horizontalAdvance(message), metrics.height(), message.count('\n'));
    m_pMessage->setGeometry(kMessageLeft, kMessageTop, kMessageWidth, nHeight);

    const int nButtonTop = Bottom(m_pMessage) + 5;
    for (int i = 0; i < 3; ++i) {
        m_pButtons[i]->setGeometry(kButtonLefts[i], nButtonTop, kButtonWidth, kButtonHeight);
    }
    int nLowest = Bottom(m_pButtons[2]);
    if (m_strCheckText.empty()) {
        m_pCheckBox->hide();
    } else {
        m_pCheckBox->setGeometry(10, nLowest + 1, kMessageWidth, 20);
        m_pCheckBox->show();
        nLowest = Bottom(m_pCheckBox);
    }

    // The outer width is fixed; the frame, where the platform already knows it, comes off.
    const int nFrameWidth = frameGeometry().width() - width();
    setFixedSize(kOuterWidth - nFrameWidth, nLowest + kBottomMargin);
    m_pButtons[0]->setVisible(!m_strFirstButton.empty());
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
