/*
 * Builds a fixed-size box with the parent window's icon, two lines of text and an OK button. The
 * constructor does all the work: it reads the texts from the language pack by id and does not keep
 * the pack afterwards. The widgets belong to the dialog and go with it.
 */
#include "ui/about_dlg.h"

#include "platform/language_pack.h"
#include "platform/product_version.h"
#include "ui/dialog_units.h"
#include "ui/text_format.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// With the plain format Qt does not look for markup, so a "<b>" in a text is shown as typed.
QLabel* MakeText(const QString& text, QWidget* pParent) {
    QLabel* pLabel = new QLabel(text, pParent);
    pLabel->setTextFormat(Qt::PlainText);
    return pLabel;
}

} // namespace

CAboutDlg::CAboutDlg(const CLanguagePack& pack, QWidget* pParent) : QDialog(pParent) {
    const auto text = [&pack](int nTextId) {
        return QString::fromStdString(pack.GetValueString(nTextId));
    };
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // Must come before the size is worked out at the end, which measures this font.
    setFont(QFont("MS Shell Dlg", 8));
    setWindowTitle(text(IDS_ABOUT_TITLE));

    QLabel* pIcon = new QLabel(this);
    const QIcon icon = pParent != nullptr ? pParent->windowIcon() : QIcon();
    if (!icon.isNull()) {
        pIcon->setPixmap(icon.pixmap(32, 32));
    }
    QVBoxLayout* pTexts = new QVBoxLayout;
    pTexts->addWidget(MakeText(QString::fromStdString(CTextFormat::Fill(
                                   pack.GetValueString(IDS_ABOUT_VERSION), std::nullopt,
                                   std::string(CProductVersion::GetVersion()))),
                               this));
    pTexts->addWidget(MakeText(text(IDS_ABOUT_LINE), this));

    QPushButton* pOk = new QPushButton(text(IDS_ABOUT_OK), this);
    pOk->setObjectName("1");
    pOk->setDefault(true);
    connect(pOk, &QPushButton::clicked, this, &QDialog::accept);

    QHBoxLayout* pRow = new QHBoxLayout(this);
    pRow->addWidget(pIcon, 0, Qt::AlignTop);
    pRow->addLayout(pTexts, 1);
    pRow->addWidget(pOk, 0, Qt::AlignTop);
    // The template size is a minimum, and longer translations widen the box through sizeHint. With
    // base units of 6 by 13 pixels, 235 by 55 units come to 353 by 89 pixels.
    setFixedSize(CDialogUnits::ToPixels(font(), 235, 55).expandedTo(sizeHint()));
}
