// The main window: source, destination and profile boxes, the convert button with its
// progress, the web links and the search box. CConverterApp runs it modally. Construction,
// layout and the timers are in main_dlg.cpp; the commands and the conversion run live in
// files of their own.
#pragma once

#include "configuration/app_config.h"
#include "engine/convert_controller.h"

#include <QDialog>
#include <QFont>
#include <QTimer>

#include <string>

class CDesktop;
class CLanguagePack;
class CLinkLabel;
class CLinkListCtrl;
class CProductConfig;
class CUiLayout;
class QComboBox;
class QContextMenuEvent;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QShowEvent;

class CMainDlg : public QDialog {
    Q_OBJECT

public:
    // The window's controls; each control's object name is its id in decimal, which is also
    // the name its item carries in the layout file.
    enum ControlId {
        IDC_SOURCE_EDIT = 1000,
        IDC_BROWSE_SOURCE = 1001,
        IDC_OUTPUT_EDIT = 1002,
        IDC_BROWSE_OUTPUT = 1003,
        IDC_PROFILE_COMBO = 1004,
        IDC_PROGRESS = 1006,
        IDC_CONVERT = 1007,
        IDC_SOURCE_LABEL = 1009,
        IDC_OUTPUT_LABEL = 1010,
        IDC_PROFILE_LABEL = 1011,
        IDC_STATUS = 1017,
        IDC_TOP_BUTTON1 = 1018,
        IDC_TOP_BUTTON2 = 1019,
        IDC_TOP_BUTTON3 = 1020,
        IDC_ACCESSORY_LIST = 1025,
        IDC_TOP_BUTTON4 = 1026,
        IDC_TOP_BUTTON5 = 1027,
        IDC_SEARCH_LABEL = 1028,
        IDC_SEARCH_EDIT = 1029,
        IDC_SEARCH_BUTTON = 1030,
        IDC_HOME_LINK = 1032,
        IDC_SEPARATOR = 1033,
    };
    enum TimerId { TIMER_PROGRESS = 1521, TIMER_CAPTURE = 1522 };
    static constexpr int ID_SYS_ABOUT = 16;
    // The template's size in dialog units.
    static constexpr int TEMPLATE_WIDTH = 383;
    static constexpr int TEMPLATE_HEIGHT = 280;

    explicit CMainDlg(CDesktop& desktop, QWidget* pParent = nullptr);
    ~CMainDlg() override;

    // Reads the configuration, applies texts and layout, fills the profile box and the link
    // list, then starts the capture or makes the update offer. DoModal runs it once first.
    bool OnInitDialog();
    int DoModal();

    // The control with that id, or none.
    QWidget* GetControl(int nControlId) const;
    // Sets the control's text to the language text, when nTextId is above 0.
    void SetControlText(int nControlId, int nTextId);

    void SetTimer(int nTimerId, int nPeriodMs);
    void KillTimer(int nTimerId);
    void OnTimer(int nTimerId);
    // The window's menu commands; ID_SYS_ABOUT shows the About box.
    void OnSysCommand(int nCommandId);

signals:
    // Each tick of TIMER_PROGRESS; the conversion run polls its task on it.
    void ProgressTimerTick();

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;
    void contextMenuEvent(QContextMenuEvent* pEvent) override;
    void showEvent(QShowEvent* pEvent) override;

private:
    void CreateControls();
    void ApplyTextsAndLayout();
    void InitHomeLink();
    void ShowSearchExample();
    void ApplyWindowSize();
    void PlaceControls();
    void PlaceControl(int nControlId);
    void PlaceAlignedStatic(int nControlId);
    void FillProfileBox();
    void InitAccessoryList();
    void OfferUpdate();
    void OnCaptureTick();
    void OnDestroy();

    CDesktop& m_desktop;
    CLanguagePack* m_pLangPack = nullptr;
    CProductConfig* m_pProductConfig = nullptr;
    CAppConfig m_config;
    CConvertController m_controller; // carries the registry marks too
    QProgressBar* m_pProgress = nullptr;
    bool m_bRunning = false;
    QComboBox* m_pProfileCombo = nullptr;
    CUiLayout* m_pLayout = nullptr;
    QFont m_linkFont;
    CLinkListCtrl* m_pAccessoryList = nullptr;
    CLinkLabel* m_pHomeLink = nullptr;
    QLabel* m_pStatus = nullptr;
    int m_captureTicks = 0;

    QLineEdit* m_pSourceEdit = nullptr;
    QPushButton* m_pBrowseSource = nullptr;
    QLineEdit* m_pOutputEdit = nullptr;
    QPushButton* m_pBrowseOutput = nullptr;
    QPushButton* m_pConvertButton = nullptr;
    QPushButton* m_pTopButtons[5] = {};
    QLineEdit* m_pSearchEdit = nullptr;
    QPushButton* m_pSearchButton = nullptr;
    QFrame* m_pSeparator = nullptr;
    QTimer m_progressTimer;
    QTimer m_captureTimer;
    bool m_bInitialized = false;
    bool m_bShown = false;
};
