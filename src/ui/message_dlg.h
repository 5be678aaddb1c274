// The modal question box with up to three buttons, laid out at run time to fit its message,
// its captions and its title. The window asks with it (update offer, refused source, failed
// start, closing during a run) through CDesktop.
#pragma once

#include <QDialog>

#include <string>

class QCheckBox;
class QCloseEvent;
class QLabel;
class QPushButton;

class CMessageDlg : public QDialog {
    Q_OBJECT

public:
    enum {
        IDC_FIRST_BUTTON = 1012,
        IDC_SECOND_BUTTON = 1013,
        IDC_THIRD_BUTTON = 1014,
        IDC_CHECK_BOX = 1015,
        IDC_MESSAGE = 1016,
    };
    // Results: 1, 2, 3 for the buttons (the close box counts as the third), 3 more when the
    // check box is ticked; -1 when the dialog ended any other way (Esc, for one).
    static constexpr int RESULT_NONE = -1;

    explicit CMessageDlg(QWidget* pParent = nullptr);

    void SetTitle(const std::string& title) { m_strTitle = title; }
    void SetMessage(const std::string& message) { m_strMessage = message; }
    // An empty first caption hides the first button; the other two are always shown.
    void SetButtonTexts(const std::string& second, const std::string& third,
                        const std::string& first);
    const std::string& GetTitle() const { return m_strTitle; }
    const std::string& GetMessage() const { return m_strMessage; }
    // nButton 1 to 3.
    const std::string& GetButtonText(int nButton) const;

    // Lays the dialog out and fills its controls; DoModal does it before it shows the dialog.
    void OnInitDialog();
    // Runs the dialog and gives its result code.
    int DoModal();
    int GetResult() const { return m_nResult; }

    // Room for the message wrapped at 360 pixels: one line per 360 pixels of its one-line
    // width, one more per line feed, and three to spare. Pixels.
    static int GetMessageHeight(int nTextWidth, int nTextHeight, int nLineFeeds);

protected:
    void closeEvent(QCloseEvent* pEvent) override;
    // Enter ends the dialog with -1, like Esc: a key press never picks a button's answer.
    void keyPressEvent(QKeyEvent* pEvent) override;

private:
    void LayoutControls();
    void ApplyTexts();
    void OnButton(int nButton);
    void OnCheckBox();
    int WithCheckBox(int nResult) const { return m_bChecked ? nResult + 3 : nResult; }

    std::string m_strMessage;
    std::string m_strCheckText; // never set: the check box stays hidden in this product
    std::string m_strTitle;
    std::string m_strFirstButton;
    std::string m_strSecondButton = "Ok";
    std::string m_strThirdButton = "Cancel";
    int m_nResult = RESULT_NONE;
    bool m_bChecked = false;
    QPushButton* m_pButtons[3];
    QCheckBox* m_pCheckBox;
    QLabel* m_pMessage;
};
