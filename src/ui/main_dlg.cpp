/*
 * Builds the main window, fills it from the configuration and keeps its controls in place as the
 * window grows. The constructor makes and connects the controls without texts; OnInitDialog then
 * fetches the language pack, the catalogue and the layout, and whatever reads a text or a place
 * needs those three pointers. A control is found by its object name, its id in decimal, which ties
 * the text table, the layout items and the resize loop together. TIMER_PROGRESS and TIMER_CAPTURE
 * both arrive through OnTimer, the first polling the run, the second counting down to an
 * unattended picture. The destructor ends the queue and the estimate before it releases the
 * configuration.
 */
#include "ui/main_dlg.h"

#include "configuration/product_config.h"
#include "configuration/ui_layout.h"
#include "platform/language_pack.h"
#include "platform/string_util.h"
#include "ui/about_dlg.h"
#include "ui/desktop.h"
#include "ui/dialog_units.h"
#include "ui/link_label.h"
#include "ui/link_list_ctrl.h"
#include "ui/message_dlg.h"
#include "ui/stop_signal_notifier.h"
#include "ui/text_format.h"
#include "ui/window_capture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QShowEvent>

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

const char* const kDialogName = "main";
// In entry order, entry n at index n - 1. The ids have a gap (1020 is followed by 1026), so they
// cannot be counted up from the first.
constexpr int kTopButtonIds[5] = {CMainDlg::IDC_TOP_BUTTON1, CMainDlg::IDC_TOP_BUTTON2,
                                  CMainDlg::IDC_TOP_BUTTON3, CMainDlg::IDC_TOP_BUTTON4,
                                  CMainDlg::IDC_TOP_BUTTON5};
// The capture waits this many ticks of TIMER_CAPTURE and takes its picture on the next one.
constexpr int kCaptureWaitTicks = 10;

// The parent owns the control and deletes it. The object name is what GetControl and resizeEvent
// go by: a control without it gets neither a text nor a place.
template <class Control> Control* MakeControl(QWidget* pParent, int nId) {
    Control* pControl = new Control(pParent);
    pControl->setObjectName(QString::number(nId));
    return pControl;
}

QLabel* MakeStatic(QWidget* pParent, int nId) {
    QLabel* pLabel = MakeControl<QLabel>(pParent, nId);
    // QLabel would otherwise detect rich text by itself, and a text with angle brackets could lose
    // part of what it says.
    pLabel->setTextFormat(Qt::PlainText);
    pLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pLabel->setWordWrap(true);
    return pLabel;
}

// A line that tells the user something they may want to copy: a reason, a file's details.
QLabel* MakeSelectableLine(QWidget* pParent, int nId, bool bWrap) {
    QLabel* pLabel = MakeStatic(pParent, nId);
    // MakeStatic has turned wrapping on; the details and the warning, which are single lines, turn
    // it off again here.
    pLabel->setWordWrap(bWrap);
    pLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return pLabel;
}

QPushButton* MakeButton(QWidget* pParent, int nId) {
    QPushButton* pButton = MakeControl<QPushButton>(pParent, nId);
    // Enter never presses a button here (it would end the dialog on other desktops).
    pButton->setAutoDefault(false);
    return pButton;
}

// The height is in pixels, as the layout's places are, while the window's own font is set in
// points. The style hint picks another sans-serif family where Arial is not installed.
QFont ArialFont(int nPixelHeight) {
    QFont font("Arial");
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(nPixelHeight);
    font.setBold(true);
    return font;
}

} // namespace

CMainDlg::CMainDlg(CDesktop& desktop, QWidget* pParent) : QDialog(pParent), m_desktop(desktop) {
    // A window the user may make larger and maximise once the layout gives its size (the layout
    // says which controls grow); the layout's size is the smallest.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setFont(QFont("MS Shell Dlg", 8));
    setWindowTitle("Brimvale");
    setWindowIcon(QIcon(":/brimvale.svg"));
    // Needs the font set above, since dialog units are measured by it. The size stays fixed at the
    // template's until ApplyWindowSize lifts the limits, and for good when the layout gives no
    // size.
    setFixedSize(CDialogUnits::ToPixels(font(), TEMPLATE_WIDTH, TEMPLATE_HEIGHT));
    // Before the connections: connect needs the control pointers, which are null until
    // CreateControls has run.
    CreateControls();
    ConnectCommands();
    ConnectKeys();
    connect(&m_progressTimer, &QTimer::timeout, this, [this] { OnTimer(TIMER_PROGRESS); });
    connect(&m_captureTimer, &QTimer::timeout, this, [this] { OnTimer(TIMER_CAPTURE); });
}

CMainDlg::~CMainDlg() {
    // A start reads the catalogue, which goes below: every run is ended and waited for first.
    m_pQueue.reset();
    m_pEstimateProbe.reset();
    // Nothing below may call IsRunning or IsEstimating: both go straight through pointers that are
    // null by now.
    OnDestroy();
}

// Tab follows the order of creation, so moving a line here changes the order in which the keyboard
// reaches the boxes. Most labels are not kept in a member; they are reached later by id.
void CMainDlg::CreateControls() {
    MakeStatic(this, IDC_SOURCE_LABEL);
    m_pSourceEdit = MakeControl<QLineEdit>(this, IDC_SOURCE_EDIT);
    m_pBrowseSource = MakeButton(this, IDC_BROWSE_SOURCE);
    MakeStatic(this, IDC_OUTPUT_LABEL);
    m_pOutputEdit = MakeControl<QLineEdit>(this, IDC_OUTPUT_EDIT);
    m_pBrowseOutput = MakeButton(this, IDC_BROWSE_OUTPUT);
    MakeStatic(this, IDC_PROFILE_LABEL);
    m_pSourceDetails = MakeSelectableLine(this, IDC_SOURCE_DETAILS, false);
    m_pSourceWarning = MakeSelectableLine(this, IDC_SOURCE_WARNING, false);
    QPalette warning = m_pSourceWarning->palette();
    warning.setColor(QPalette::WindowText, QColor(0xa0, 0x20, 0x00));
    m_pSourceWarning->setPalette(warning);

    m_pProfileCombo = MakeControl<QComboBox>(this, IDC_PROFILE_COMBO);
    m_pProfileCombo->setEditable(true);
    // A typed name is used as it stands; Enter must not add it to the list.
    m_pProfileCombo->setInsertPolicy(QComboBox::NoInsert);
    m_pAutoQuality = MakeControl<QCheckBox>(this, IDC_AUTO_QUALITY);
    MakeStatic(this, IDC_AUDIO_LABEL);
    m_pAudioCombo = MakeControl<QComboBox>(this, IDC_AUDIO_COMBO);
    MakeStatic(this, IDC_SUBTITLES_LABEL);
    m_pSubtitlesCombo = MakeControl<QComboBox>(this, IDC_SUBTITLES_COMBO);
    MakeStatic(this, IDC_TRIM_START_LABEL);
    m_pTrimStartEdit = MakeControl<QLineEdit>(this, IDC_TRIM_START_EDIT);
    MakeStatic(this, IDC_TRIM_END_LABEL);
    m_pTrimEndEdit = MakeControl<QLineEdit>(this, IDC_TRIM_END_EDIT);
    MakeStatic(this, IDC_FIT_SIZE_LABEL);
    m_pFitSizeCombo = MakeControl<QComboBox>(this, IDC_FIT_SIZE_COMBO);
    m_pFitSizeCombo->setEditable(true);
    // A typed size is used as it stands; Enter must not add it to the list.
    m_pFitSizeCombo->setInsertPolicy(QComboBox::NoInsert);

    m_pProgress = MakeControl<QProgressBar>(this, IDC_PROGRESS);
    m_pProgress->setRange(0, 100);
    m_pProgress->setValue(0);
    m_pProgress->setTextVisible(false);

    m_pConvertButton = MakeButton(this, IDC_CONVERT);
    m_pStatus = MakeSelectableLine(this, IDC_STATUS, true);
    m_pOpenFolder = MakeButton(this, IDC_OPEN_FOLDER);
    m_pPlay = MakeButton(this, IDC_PLAY);
    for (int i = 0; i < 5; ++i) {
        m_pTopButtons[i] = MakeButton(this, kTopButtonIds[i]);
    }

    // Not made by MakeControl, which passes the parent alone: this list needs the desktop too, so
    // its id is set as its name by hand.
    m_pAccessoryList = new CLinkListCtrl(m_desktop, this);
    m_pAccessoryList->setObjectName(QString::number(IDC_ACCESSORY_LIST));

    MakeStatic(this, IDC_SEARCH_LABEL);
    m_pSearchEdit = MakeControl<QLineEdit>(this, IDC_SEARCH_EDIT);
    m_pSearchButton = MakeButton(this, IDC_SEARCH_BUTTON);

    m_pHomeLink = new CLinkLabel(this);
    m_pHomeLink->setObjectName(QString::number(IDC_HOME_LINK));
    m_pHomeLink->setTextFormat(Qt::PlainText);
    m_pHomeLink->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_pSeparator = MakeControl<QFrame>(this, IDC_SEPARATOR);
    m_pSeparator->setFrameStyle(QFrame::Box | QFrame::Plain);
    // A plain box frame is drawn in the palette's WindowText colour, so that role is the one to
    // turn black.
    QPalette black = m_pSeparator->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    m_pSeparator->setPalette(black);

    // A label's Alt-letter goes to the box it names.
    const std::pair<int, int> buddies[] = {
        {IDC_SOURCE_LABEL, IDC_SOURCE_EDIT},        {IDC_OUTPUT_LABEL, IDC_OUTPUT_EDIT},
        {IDC_PROFILE_LABEL, IDC_PROFILE_COMBO},     {IDC_AUDIO_LABEL, IDC_AUDIO_COMBO},
        {IDC_SUBTITLES_LABEL, IDC_SUBTITLES_COMBO}, {IDC_TRIM_START_LABEL, IDC_TRIM_START_EDIT},
        {IDC_TRIM_END_LABEL, IDC_TRIM_END_EDIT},    {IDC_FIT_SIZE_LABEL, IDC_FIT_SIZE_COMBO},
        {IDC_SEARCH_LABEL, IDC_SEARCH_EDIT},
    };
    // Both controls of a pair must exist by now and the first must be a QLabel; the loop relies on
    // the table for that.
    for (const auto& [nLabelId, nBoxId] : buddies) {
        qobject_cast<QLabel*>(GetControl(nLabelId))->setBuddy(GetControl(nBoxId));
    }
}

// The warning line and its estimate depend on the profile, the quality box, the trim, the size
// limit and the tracks, so the connection of each ends in UpdateSourceWarning. A new input that
// changes the run needs the same call.
void CMainDlg::ConnectCommands() {
    connect(m_pBrowseSource, &QPushButton::clicked, this, [this] { OnBrowseSource(); });
    connect(m_pBrowseOutput, &QPushButton::clicked, this, [this] { OnBrowseOutput(); });
    connect(m_pOutputEdit, &QLineEdit::textChanged, this, [this] { OnOutputChange(); });
    // Enter, Tab or a click elsewhere: a typed source counts as a browsed one.
    connect(m_pSourceEdit, &QLineEdit::editingFinished, this, [this] { OnSourceEdited(); });
    connect(m_pOutputEdit, &QLineEdit::editingFinished, this,
            [this] { GiveOutputTheProfilesExtension(); });
    // Only a pick from the list counts as a selection; typing a name does not.
    connect(m_pProfileCombo, &QComboBox::activated, this,
            [this](int nIndex) { OnProfileSelChange(nIndex); });
    // A typed name counts for the offer too: a run uses whatever the box says.
    connect(m_pProfileCombo, &QComboBox::editTextChanged, this, [this] {
        UpdateAutoQualityChoice();
        UpdateSourceWarning();
    });
    connect(m_pAutoQuality, &QCheckBox::toggled, this, [this](bool bChecked) {
        OnAutoQualityToggled(bChecked);
        UpdateSourceWarning();
    });
    for (QLineEdit* pEdit : {m_pTrimStartEdit, m_pTrimEndEdit}) {
        connect(pEdit, &QLineEdit::textChanged, this, [this] {
            OnTrimEdited();
            UpdateSourceWarning();
        });
    }
    connect(m_pFitSizeCombo, &QComboBox::editTextChanged, this, [this] {
        OnFitSizeEdited();
        UpdateSourceWarning();
    });
    for (QComboBox* pTracks : {m_pAudioCombo, m_pSubtitlesCombo}) {
        connect(pTracks, &QComboBox::currentIndexChanged, this, [this] { UpdateSourceWarning(); });
    }
    // A size is remembered when it is picked or when the typed text is finished. The
    // editTextChanged connection above fires at each keystroke and would remember "7" and "70" on
    // the way to "700".
    connect(m_pFitSizeCombo, &QComboBox::activated, this, [this] { RememberFitSize(); });
    connect(m_pFitSizeCombo->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { RememberFitSize(); });
    connect(m_pConvertButton, &QPushButton::clicked, this, [this] { OnConvert(); });
    connect(&m_sourceProbeTimer, &QTimer::timeout, this, [this] { OnSourceProbeTimer(); });
    // Without this the timer would start an estimate again at every period; the poll timer below
    // is left repeating on purpose.
    m_estimateDelayTimer.setSingleShot(true);
    connect(&m_estimateDelayTimer, &QTimer::timeout, this, [this] { StartEstimate(); });
    connect(&m_estimatePollTimer, &QTimer::timeout, this, [this] { OnEstimateTimer(); });
    for (int i = 0; i < 5; ++i) {
        // The array counts from 0 and the catalogue's entries from 1: m_pTopButtons[3] reports
        // entry 4. The lambda keeps its own copy of i.
        connect(m_pTopButtons[i], &QPushButton::clicked, this, [this, i] { OnTopButton(i + 1); });
    }
    connect(m_pHomeLink, &CLinkLabel::clicked, this, [this] { OnHomeLink(); });
    connect(m_pSearchButton, &QPushButton::clicked, this, [this] { OnSearch(); });
    connect(m_pOpenFolder, &QPushButton::clicked, this, [this] { OnOpenResultFolder(); });
    connect(m_pPlay, &QPushButton::clicked, this, [this] { OnPlayResult(); });
}

// Besides the captions' Alt-letters: Ctrl+O browses for the source (not while a run has the
// button off), Ctrl+Q quits as the close box does.
void CMainDlg::ConnectKeys() {
    // Calling click() instead of OnBrowseSource() is what turns the shortcut off with the button,
    // because a disabled button ignores click().
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this), &QShortcut::activated, this,
            [this] { m_pBrowseSource->click(); });
    // QDialog turns close() into reject(), so the override's question about a running conversion
    // comes up here too.
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this), &QShortcut::activated, this,
            [this] { close(); });
}

// The result is true even when the catalogue could not be read; that failure shows in the disabled
// Convert button and, outside capture mode, in the message.
bool CMainDlg::OnInitDialog() {
    // DoModal tests this flag so as not to initialise twice, and OnDestroy so as to release only
    // what is fetched below.
    m_bInitialized = true;
    m_pLangPack = CLanguagePack::GetInstance();
    m_pProductConfig = CProductConfig::GetInstance();
    m_pLayout = CUiLayout::GetInstance();
    // The update check and the queue's runs work from the same registry path, so both get it
    // before OfferUpdate or a first run can need it.
    m_regMarks.SetRegPath(m_config.GetRegPath());
    m_pQueue->SetRegPath(m_config.GetRegPath());
    m_desktop.SetOpenFailureMessage(LangText(IDS_TITLE), LangText(IDS_ADDRESS_FAILED));
    ApplyTextsAndLayout();
    InitAccessoryList();
    setAcceptDrops(true);
    // Without its catalogue the window has no profile to convert with: Convert stays off, and
    // the user learns which file is damaged and why (the log has it too). An unattended capture
    // is asked nothing.
    const bool bCatalogueRead = m_pProductConfig->GetLoadResult() == 0;
    m_pConvertButton->setEnabled(bCatalogueRead);
    if (m_pLayout->IsCaptureMode()) {
        SetTimer(TIMER_CAPTURE, 1000);
    } else {
        if (!bCatalogueRead) {
            m_desktop.ShowMessageBox(
                this,
                CTextFormat::Fill(
                    LangText(IDS_CATALOGUE_UNREADABLE), std::nullopt,
                    std::vector<std::string>{m_pProductConfig->GetFilePath(),
                                             m_pProductConfig->GetLoadFailureReason()}),
                LangText(IDS_TITLE), MessageIcon::Information);
        }
        OfferUpdate();
    }
    return true;
}

// A caller may have run OnInitDialog already; the flag keeps the link list from being filled
// again. Otherwise the whole initialisation, with its message and update question, is over before
// exec() starts.
int CMainDlg::DoModal() {
    if (!m_bInitialized) {
        OnInitDialog();
    }
    return exec();
}

// Usable only between OnInitDialog and OnDestroy, while m_pLangPack is set.
std::string CMainDlg::LangText(int nTextId) const {
    return m_pLangPack->GetValueString(nTextId);
}

std::string CMainDlg::CatalogueText(const std::string& text) const {
    // "10022" is looked up as language text 10022, while "10022a" stays as written. The test for
    // empty text comes first because all_of is true of an empty range, and the unsigned char keeps
    // bytes above 127 within what isdigit accepts.
    const bool bTextId =
        !text.empty() &&
        std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
    const std::string translated = bTextId ? LangText(CStringUtil::ToInt(text, 0)) : "";
    return translated.empty() ? text : translated;
}

void CMainDlg::SetStatusText(const std::string& text) {
    SetLabelText(m_pStatus, text);
}

void CMainDlg::SetLabelText(QLabel* pLabel, const std::string& text) {
    pLabel->setText(QString::fromStdString(text));
    pLabel->setToolTip(pLabel->text());
}

// Only direct children are searched, so a widget nested inside a control cannot answer for an id.
// The result is null when no control has it.
QWidget* CMainDlg::GetControl(int nControlId) const {
    return findChild<QWidget*>(QString::number(nControlId), Qt::FindDirectChildrenOnly);
}

// Push buttons and check boxes both count as QAbstractButton. An unknown id gives a null control,
// every cast then fails and nothing happens; a combo box is passed over in the same way.
void CMainDlg::SetControlText(int nControlId, int nTextId) {
    if (nTextId <= 0) {
        return;
    }
    const QString text = QString::fromStdString(m_pLangPack->GetValueString(nTextId));
    QWidget* pControl = GetControl(nControlId);
    if (auto* pButton = qobject_cast<QAbstractButton*>(pControl)) {
        pButton->setText(text);
    } else if (auto* pLabel = qobject_cast<QLabel*>(pControl)) {
        pLabel->setText(text);
    } else if (auto* pEdit = qobject_cast<QLineEdit*>(pControl)) {
        pEdit->setText(text);
    }
}

void CMainDlg::ApplyTextsAndLayout() {
    ShowTitlePercent(std::nullopt);
    // Button 4 (1026) carries no caption of its own.
    for (const int nEntry : {1, 2, 3, 5}) {
        // An entry the catalogue lacks gives text id 0, which SetControlText ignores, so its
        // button keeps an empty caption.
        const CTopButton* pEntry = m_pProductConfig->GetTopButton(nEntry);
        SetControlText(kTopButtonIds[nEntry - 1], pEntry != nullptr ? pEntry->m_nameId : 0);
    }
    const std::pair<int, int> texts[] = {
        {IDC_SOURCE_LABEL, IDS_SOURCE_LABEL},
        {IDC_OUTPUT_LABEL, IDS_OUTPUT_LABEL},
        {IDC_PROFILE_LABEL, IDS_PROFILE_LABEL},
        {IDC_BROWSE_SOURCE, IDS_BROWSE_SOURCE},
        {IDC_BROWSE_OUTPUT, IDS_BROWSE_OUTPUT},
        {IDC_CONVERT, IDS_CONVERT},
        {IDC_STATUS, IDS_READY},
        {IDC_SEARCH_BUTTON, IDS_SEARCH},
        {IDC_SEARCH_LABEL, IDS_SEARCH_LABEL},
        {IDC_AUTO_QUALITY, IDS_AUTO_QUALITY},
        {IDC_AUDIO_LABEL, IDS_AUDIO_TRACKS},
        {IDC_SUBTITLES_LABEL, IDS_SUBTITLES},
        {IDC_TRIM_START_LABEL, IDS_TRIM_START},
        {IDC_TRIM_END_LABEL, IDS_TRIM_END},
        {IDC_FIT_SIZE_LABEL, IDS_FIT_SIZE},
        {IDC_OPEN_FOLDER, IDS_OPEN_FOLDER},
        {IDC_PLAY, IDS_PLAY},
    };
    for (const auto& [nControlId, nTextId] : texts) {
        SetControlText(nControlId, nTextId);
    }
    m_pAutoQuality->setToolTip(QString::fromStdString(LangText(IDS_AUTO_QUALITY_TIP)));
    for (QLineEdit* pEdit : {m_pTrimStartEdit, m_pTrimEndEdit}) {
        pEdit->setToolTip(QString::fromStdString(LangText(IDS_TRIM_TIP)));
    }
    InitHomeLink();
    ShowSearchExample();
    // The size goes before the places: PlaceControl works from the difference between the window's
    // size and m_layoutSize, which is set here.
    ApplyWindowSize();
    PlaceControls();
    FillProfileBox();
    // No source has been read yet, so an empty CMediaInfo fills the lists with their defaults
    // alone.
    FillTrackLists(CMediaInfo());
    FillFitSizeBox();
    {
        // Restoring the saved state is no click of the user's. Unblocked, toggled would run
        // OnAutoQualityToggled and the warning line's update during initialisation.
        const QSignalBlocker blocker(m_pAutoQuality);
        m_pAutoQuality->setChecked(m_config.GetAutoQuality());
    }
    // Called by hand because FillProfileBox blocks the signal that would otherwise do it, and
    // after it because the offer depends on the profile's name.
    UpdateAutoQualityChoice();
}

void CMainDlg::InitHomeLink() {
    m_linkFont = ArialFont(14);
    m_linkFont.setUnderline(true);
    m_pHomeLink->setFont(m_linkFont);
    QPalette blue = m_pHomeLink->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    m_pHomeLink->setPalette(blue);
    m_pHomeLink->setAutoFillBackground(false);
    m_pHomeLink->setCursor(Qt::PointingHandCursor);
    // Set before the focus policy, which is decided by whether this text is empty.
    m_pHomeLink->setText(QString::fromStdString(CatalogueText(m_pProductConfig->GetHomeArchor())));
    // Tab stops at the link only when there is one to follow.
    m_pHomeLink->setFocusPolicy(m_pHomeLink->text().isEmpty() ? Qt::NoFocus : Qt::StrongFocus);
}

void CMainDlg::ShowSearchExample() {
    // Real text, not a placeholder: the box's text() returns the example until the user replaces
    // it.
    m_pSearchEdit->setText(
        QString::fromStdString(CatalogueText(m_pProductConfig->GetSearchEditExample())));
}

// Runs during initialisation, when the frame still measures zero, and again at the first show.
// With a layout of 800 by 600 and a frame of 10 by 30, the first pass gives a client area of 800
// by 600 and the second one of 790 by 570.
void CMainDlg::ApplyWindowSize() {
    const int nWidth = m_pLayout->GetDialogWidth(kDialogName);
    const int nHeight = m_pLayout->GetDialogHeight(kDialogName);
    // Without a size in the layout the window keeps its fixed template size, and m_layoutSize
    // stays invalid, which GetExtraSize takes as no extra space.
    if (nWidth <= 0 || nHeight <= 0) {
        return;
    }
    // The layout gives the outer size; the frame, once the platform knows it, comes off. The
    // window starts at that size and is never made smaller.
    const QSize frame = frameGeometry().size() - size();
    const QSize previous = m_layoutSize;
    m_layoutSize = QSize(nWidth, nHeight) - frame;
    setMinimumSize(m_layoutSize);
    // Lifts the upper limit that setFixedSize put on the window in the constructor; without it the
    // window could not be enlarged or maximised.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Resizes on the first pass, and later only if the window still has the size the last pass
    // gave it, so a size it was given in between is kept.
    if (!previous.isValid() || size() == previous) {
        resize(m_layoutSize);
    }
}

QSize CMainDlg::GetExtraSize() const {
    if (!m_layoutSize.isValid()) {
        return QSize(0, 0);
    }
    // Width and height are limited separately: 850 by 580 against a layout size of 800 by 600
    // gives 50 by 0.
    return (size() - m_layoutSize).expandedTo(QSize(0, 0));
}

void CMainDlg::PlaceControls() {
    for (const int nId :
         {IDC_BROWSE_SOURCE, IDC_SOURCE_EDIT, IDC_OUTPUT_EDIT, IDC_BROWSE_OUTPUT, IDC_PROFILE_COMBO,
          IDC_AUTO_QUALITY, IDC_AUDIO_COMBO, IDC_SUBTITLES_COMBO, IDC_TRIM_START_EDIT,
          IDC_TRIM_END_EDIT, IDC_FIT_SIZE_COMBO, IDC_PROGRESS, IDC_CONVERT}) {
        PlaceControl(nId);
    }
    // Tests isHidden() because isVisible() is false for every control until the window itself is
    // shown.
    if (!m_pConvertButton->isHidden()) {
        m_pConvertButton->setFont(ArialFont(16));
    }
    for (const int nId :
         {IDC_SOURCE_LABEL, IDC_SOURCE_DETAILS, IDC_OUTPUT_LABEL, IDC_PROFILE_LABEL,
          IDC_SOURCE_WARNING, IDC_AUDIO_LABEL, IDC_SUBTITLES_LABEL, IDC_TRIM_START_LABEL,
          IDC_TRIM_END_LABEL, IDC_FIT_SIZE_LABEL, IDC_STATUS}) {
        PlaceAlignedStatic(nId);
    }
    for (const int nId : {IDC_TOP_BUTTON1, IDC_TOP_BUTTON2, IDC_TOP_BUTTON3, IDC_TOP_BUTTON4,
                          IDC_TOP_BUTTON5, IDC_ACCESSORY_LIST}) {
        PlaceControl(nId);
    }
    PlaceAlignedStatic(IDC_SEARCH_LABEL);
    PlaceControl(IDC_SEARCH_EDIT);
    PlaceControl(IDC_SEARCH_BUTTON);
    PlaceAlignedStatic(IDC_HOME_LINK);
    PlaceControl(IDC_SEPARATOR);
    // In place, but shown only once a run is done.
    PlaceControl(IDC_OPEN_FOLDER);
    PlaceControl(IDC_PLAY);
    // Has to follow the two placements, which make the buttons visible; the empty path hides them
    // again.
    ShowResultButtons("");
}

bool CMainDlg::IsPlaced(int nControlId) const {
    const CUiItemLayout* pItem = m_pLayout->FindItem(kDialogName, nControlId);
    return pItem != nullptr && pItem->m_bVisible;
}

void CMainDlg::PlaceControl(int nControlId) {
    QWidget* pControl = GetControl(nControlId);
    // A control the layout does not list is hidden just like one it lists as invisible, so a new
    // control stays unseen until it has an item.
    if (!IsPlaced(nControlId)) {
        pControl->hide();
        return;
    }
    // IsPlaced has just found this item, so the pointer needs no test.
    MoveToItem(pControl, *m_pLayout->FindItem(kDialogName, nControlId));
    pControl->setVisible(true);
    pControl->update();
}

// The place is worked out afresh from the item and the present extra size, never from the
// control's current position, so repeated calls do not add up.
void CMainDlg::MoveToItem(QWidget* pControl, const CUiItemLayout& item) {
    const QSize extra = GetExtraSize();
    const CUiRect rect = item.PlaceIn(extra.width(), extra.height());
    pControl->setGeometry(rect.m_nX, rect.m_nY, rect.m_nWidth, rect.m_nHeight);
}

void CMainDlg::resizeEvent(QResizeEvent* pEvent) {
    QDialog::resizeEvent(pEvent);
    // There is no layout before OnInitDialog and none after OnDestroy.
    if (m_pLayout == nullptr) {
        return;
    }
    // Every control the layout shows follows the window's size as its item says.
    for (QWidget* pControl : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        bool bIsId = false;
        // A child whose name is no number is not a layout control; bIsId tells that failure apart
        // from a real 0.
        const int nId = pControl->objectName().toInt(&bIsId);
        const CUiItemLayout* pItem = bIsId ? m_pLayout->FindItem(kDialogName, nId) : nullptr;
        // Goes by the layout's flag, not by whether the control is showing now: Open folder and
        // Play are moved while hidden and so are in the right place when a run's end shows them.
        if (pItem != nullptr && pItem->m_bVisible) {
            MoveToItem(pControl, *pItem);
        }
    }
}

void CMainDlg::PlaceAlignedStatic(int nControlId) {
    PlaceControl(nControlId);
    auto* pLabel = qobject_cast<QLabel*>(GetControl(nControlId));
    const CUiItemLayout* pItem = m_pLayout->FindItem(kDialogName, nControlId);
    if (pLabel->isHidden() || pItem == nullptr) {
        return;
    }
    Qt::Alignment horizontal;
    if (pItem->m_nAlign == UI_ALIGN_RIGHT) {
        horizontal = Qt::AlignRight;
    } else if (pItem->m_nAlign == UI_ALIGN_CENTER) {
        horizontal = Qt::AlignHCenter;
    } else {
        // Left is what CreateControls has already set, so it needs no change.
        return;
    }
    // Only the horizontal part is replaced; the label stays aligned to the top.
    pLabel->setAlignment((pLabel->alignment() & ~Qt::AlignHorizontal_Mask) | horizontal);
    pLabel->update();
}

void CMainDlg::FillProfileBox() {
    std::vector<std::string> titles;
    m_pProductConfig->GetProfileTitles(titles);
    std::string name = CStringUtil::Trim(m_config.GetLastProfileItem());
    // With no remembered profile the catalogue's first title is proposed. It is taken in catalogue
    // order, before the sort below, so it need not be the first one in the list.
    if (name.empty() && !titles.empty()) {
        name = titles.front();
    }
    // Filling the box is no choice of the user's: no item is selected and no change reported.
    const QSignalBlocker blocker(m_pProfileCombo);
    // Each entry's tooltip is its description in the user's language.
    for (const auto& title : titles) {
        m_pProfileCombo->addItem(QString::fromStdString(title));
        const CProfileItem* pProfile = m_pProductConfig->GetProfile(title);
        m_pProfileCombo->setItemData(
            m_pProfileCombo->count() - 1,
            QString::fromStdString(pProfile->GetDescription(m_pLangPack->GetLanguage())),
            Qt::ToolTipRole);
    }
    // Sorting moves whole items, so each tooltip stays with its title.
    m_pProfileCombo->model()->sort(0);
    // Adding to an empty combo box selects the first entry. Clearing that selection also empties
    // the edit line, which is why the name is set after it.
    m_pProfileCombo->setCurrentIndex(-1);
    m_pProfileCombo->setEditText(QString::fromStdString(name));
}

// Meant to run once: it only adds entries, so a second call would show each link twice.
void CMainDlg::InitAccessoryList() {
    m_pAccessoryList->SetListMode();
    for (const CAccessoryItem& link : m_pProductConfig->GetAccessories()) {
        m_pAccessoryList->AddLink(
            std::make_unique<CLinkItem>(link.m_index, CatalogueText(link.m_archor), link.m_url));
    }
    m_pAccessoryList->InitLinkStyle();
}

void CMainDlg::OfferUpdate() {
    std::string updateUrl;
    CRegistryMarks& marks = m_regMarks;
    // Either sign is enough to stay quiet: a result of 0, or no address to open.
    if (marks.CheckUpdateDue(updateUrl) == 0 || updateUrl.empty()) {
        return;
    }
    // The second button carries IDS_ACCEPT here, so 2 means yes. Declining or closing the question
    // saves no date in this method.
    if (AskWithMessageDlg(IDS_UPDATE_TITLE, IDS_UPDATE_MESSAGE, IDS_ACCEPT, IDS_DECLINE) == 2) {
        m_desktop.OpenAddress(updateUrl);
        marks.SaveLastUpdateDate();
    }
}

int CMainDlg::AskWithMessageDlg(int nTitleId, int nMessageId, int nSecondId, int nThirdId,
                                int nReasonId) {
    return AskWithMessageText(LangText(nTitleId),
                              nReasonId > 0 ? LangText(nReasonId) + "\n\n" + LangText(nMessageId)
                                            : LangText(nMessageId),
                              LangText(nSecondId), LangText(nThirdId));
}

int CMainDlg::AskWithMessageText(const std::string& title, const std::string& message,
                                 const std::string& second, const std::string& third) {
    // Owned by the window, so the window manager keeps the question above it.
    CMessageDlg dlg(this);
    dlg.SetTitle(title);
    dlg.SetMessage(message);
    // No first caption: that button stays hidden.
    dlg.SetButtonTexts(second, third, "");
    // The code names the button, not its wording: 2 is whatever caption was passed as second. The
    // dialog lives on the stack and is gone when this returns.
    return m_desktop.RunMessageDlg(dlg);
}

// Setting a timer that already runs restarts it with the new period, since each id has a single
// QTimer. Other ids are ignored.
void CMainDlg::SetTimer(int nTimerId, int nPeriodMs) {
    if (nTimerId == TIMER_PROGRESS) {
        m_progressTimer.start(nPeriodMs);
    } else if (nTimerId == TIMER_CAPTURE) {
        m_captureTimer.start(nPeriodMs);
    }
}

void CMainDlg::KillTimer(int nTimerId) {
    if (nTimerId == TIMER_PROGRESS) {
        m_progressTimer.stop();
    } else if (nTimerId == TIMER_CAPTURE) {
        m_captureTimer.stop();
    }
}

void CMainDlg::OnTimer(int nTimerId) {
    if (nTimerId == TIMER_PROGRESS) {
        UpdateProgress();
    } else if (nTimerId == TIMER_CAPTURE) {
        OnCaptureTick();
    }
}

void CMainDlg::OnCaptureTick() {
    // OnInitDialog sets a period of 1000 ms: ticks 1 to 10 only count and tick 11 takes the
    // picture, about eleven seconds after the start.
    if (m_captureTicks < kCaptureWaitTicks) {
        ++m_captureTicks;
        return;
    }
    // Stopped before anything else, so no further tick can arrive while the picture is being
    // taken.
    KillTimer(TIMER_CAPTURE);
    // A question still open (a refused source named on the command line, say) would keep an
    // unattended run waiting for ever: it is closed, as its close box would.
    if (QWidget* pQuestion = QApplication::activeModalWidget(); pQuestion && pQuestion != this) {
        pQuestion->close();
    }
    CWindowCapture::SaveWindowImage(this, m_pLayout->GetDialogWidth(kDialogName),
                                    m_pLayout->GetDialogHeight(kDialogName),
                                    m_pLayout->GetScreenFile());
    // Unattended: no question, even with a run going (the controller ends it).
    QDialog::reject();
}

void CMainDlg::OnSysCommand(int nCommandId) {
    // The low four bits are masked off, as is usual for Windows system commands, so 16 to 31 all
    // open the About box and 32 does not.
    if ((nCommandId & ~0xF) == ID_SYS_ABOUT) {
        CAboutDlg about(*m_pLangPack, this);
        about.exec();
    }
}

// Keys get here once the focused control has passed them up. QDialog's own handling would press a
// default button on Enter and reject the dialog on Esc, so both are accepted here and kept from
// it.
void CMainDlg::keyPressEvent(QKeyEvent* pEvent) {
    switch (pEvent->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter runs the search from the search box and does nothing anywhere else.
        if (focusWidget() == m_pSearchEdit) {
            m_pSearchButton->click();
        }
        pEvent->accept();
        break;
    case Qt::Key_F1:
        OnSysCommand(ID_SYS_ABOUT);
        pEvent->accept();
        break;
    case Qt::Key_Escape:
        // A stray Esc must not quit, nor stop a run: it closes popups, which take it first.
        pEvent->accept();
        break;
    default:
        QDialog::keyPressEvent(pEvent);
    }
}

void CMainDlg::contextMenuEvent(QContextMenuEvent* pEvent) {
    QMenu menu(this);
    menu.addAction(QString::fromStdString(LangText(CAboutDlg::IDS_ABOUT_MENU_ENTRY)), this,
                   [this] { OnSysCommand(ID_SYS_ABOUT); });
    // exec() returns only after the menu has closed, so the menu can live on the stack.
    menu.exec(pEvent->globalPos());
}

void CMainDlg::showEvent(QShowEvent* pEvent) {
    QDialog::showEvent(pEvent);
    // Only a shown window knows its frame; the outer size is the layout's.
    if (!m_bShown && m_pLayout != nullptr) {
        // When this changes the size, resizeEvent moves the controls, so PlaceControls need not
        // run again.
        ApplyWindowSize();
    }
    // Set at the first show even without a layout; a window restored or shown again later keeps
    // the size the user gave it.
    m_bShown = true;
}

void CMainDlg::OnDestroy() {
    // A window that was never initialised has fetched none of the three instances and must not
    // release them.
    if (!m_bInitialized) {
        return;
    }
    CLanguagePack::Release();
    CProductConfig::Release();
    CUiLayout::ReleaseInstance();
    // Cleared because the instances may be gone after the release; resizeEvent and showEvent test
    // m_pLayout before using it.
    m_pLangPack = nullptr;
    m_pProductConfig = nullptr;
    m_pLayout = nullptr;
}
