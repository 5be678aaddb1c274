// The main window: source, destination and profile boxes, the convert button with its
// progress, the web links and the search box. CConverterApp runs it modally. Construction,
// layout and the timers are in main_dlg.cpp; the source, destination, profile and web commands
// in main_dlg_commands.cpp; what the window read of the chosen source in main_dlg_source.cpp; the
// conversion run in main_dlg_convert.cpp, the queue of several files in main_dlg_queue.cpp. The
// runs themselves belong to the engine's queue: the window drives it and polls it, and keeps no run
// state of its own.
#pragma once

#include "configuration/app_config.h"
#include "configuration/registry_marks.h"
#include "engine/batch_plan.h"
#include "engine/conversion_queue.h"
#include "ui/estimate_probe.h"
#include "ui/source_probe.h"

#include <QDialog>
#include <QFont>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CDesktop;
class CLanguagePack;
class CLinkLabel;
class CLinkListCtrl;
class CProductConfig;
class CStopSignalNotifier;
class CUiLayout;
class QCheckBox;
class QComboBox;
class QContextMenuEvent;
class QDragEnterEvent;
class QDropEvent;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QResizeEvent;
class QShowEvent;
class CUiItemLayout;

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
        IDC_AUTO_QUALITY = 1034,
        IDC_AUDIO_LABEL = 1035,
        IDC_AUDIO_COMBO = 1036,
        IDC_SUBTITLES_LABEL = 1037,
        IDC_SUBTITLES_COMBO = 1038,
        IDC_TRIM_START_LABEL = 1045,
        IDC_TRIM_START_EDIT = 1046,
        IDC_TRIM_END_LABEL = 1047,
        IDC_TRIM_END_EDIT = 1048,
        IDC_SOURCE_DETAILS = 1049,
        IDC_SOURCE_WARNING = 1050,
        IDC_OPEN_FOLDER = 1051,
        IDC_PLAY = 1052,
        IDC_FIT_SIZE_LABEL = 1053,
        IDC_FIT_SIZE_COMBO = 1054,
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

    // Source, destination, profile and web commands (main_dlg_commands.cpp).
    void OnBrowseSource();
    // Several existing files offer the queue; otherwise, or when the user declines it, takes
    // the first path that names an existing file; folders and the rest are ignored.
    void OnDropFiles(const std::vector<std::string>& paths);
    // Checks the extension, proposes the output path and remembers the source's folder.
    void AcceptSource(const std::string& path);
    // The source box lost the focus or took Enter: a new existing file there is accepted.
    void OnSourceEdited();
    // The files named on the command line: a message names those that do not exist, and the
    // rest are taken as a drop.
    void OpenCommandLineFiles(const std::vector<std::string>& paths);
    // The output path proposed for source: beside it, by the free-name rule.
    std::string ProposeOutputPath(const std::string& source) const;
    // Opens in the output's folder with its name filled in.
    void OnBrowseOutput();
    // A typed or chosen output ends in the profile's extension, and the status says so when it
    // had another.
    void GiveOutputTheProfilesExtension();
    void OnOutputChange();
    void OnProfileSelChange(int nIndex);
    std::string GetProfileName() const;
    // The profile box's profile's extension, empty when the catalogue has no such profile.
    std::string GetProfileExtension() const;
    // The automatic quality box is offered only for a profile with a crf to search; its state
    // is remembered in the settings file.
    void UpdateAutoQualityChoice();
    bool ProfileSuitsAutoQuality() const;
    void OnAutoQualityToggled(bool bChecked);
    // What the next run's quality comes from.
    QualityChoice GetQualityChoice() const;
    // The audio and subtitle lists (main_dlg_tracks.cpp): the defaults and the tracks of media.
    void FillTrackLists(const CMediaInfo& media);
    // What the window read of the source (main_dlg_source.cpp), off the window's thread: the
    // details line, the warning when the profile cannot use it, and (with bFillTracks) the track
    // lists, shown by the timer once read.
    void StartSourceProbe(const std::string& source, bool bFillTracks);
    void OnSourceProbeTimer();
    // A typed source that cannot be one: the details line says why, at once.
    void ShowUnusableSource(const std::string& source, const CRunReason& reason);
    // The warning line: why the profile in the box cannot convert the source read, or else the
    // estimate of the run's size and time once the choice has stood still for a moment.
    void UpdateSourceWarning();
    // The estimate (main_dlg_estimate.cpp), off the window's thread like the reading: any change
    // of the choice stops the one under way and waits for the choice to settle before the next;
    // a run starting stops it too. The delay's and the poll's timers call the two below.
    void StartEstimate();
    void OnEstimateTimer();
    // An estimate is under way, its line saying so.
    bool IsEstimating() const { return m_pEstimateProbe->IsRunning(); }
    // The tracks the next run keeps, as the two lists say.
    CTrackRequest GetTrackRequest() const;
    // The part of the source to convert (main_dlg_trim.cpp): the Start and End boxes, empty for
    // the whole file, are checked as they are typed; a box that holds no time, or an end that is
    // not after the start, is marked. ReadTrim: empty text when the part can be asked for (trim
    // then holds it), else why not in the user's language.
    void OnTrimEdited();
    std::string ReadTrim(CTrim& trim) const;
    // Empties both boxes: a part belongs to the source it was typed for.
    void ClearTrim();
    // The size limit (main_dlg_fit_size.cpp): the "Fit in" box, empty for no limit, with the
    // common limits in its list, is checked as it is typed (a text that is no size is marked)
    // and a size is remembered once picked, typed and left, or converted with. ReadFitSize:
    // empty text when llBytes holds the limit (0: none), else why not in the user's language.
    void OnFitSizeEdited();
    void RememberFitSize();
    std::string ReadFitSize(long long& llBytes) const;
    void ShowOpenFailure(const std::string& extension);
    // The chosen path, or empty text when cancelled. The filter is in "label|patterns|" form.
    std::vector<std::string> ShowOpenFileDialog(const std::string& title, const std::string& folder,
                                                const std::string& filter, bool bMultiple);
    // Opens in folder with name filled in; never asks whether to replace a file.
    std::string ShowSaveFileDialog(const std::string& title, const std::string& folder,
                                   const std::string& name, const std::string& filter);
    // nEntry 1 to 5: the top-button entry of that index.
    void OnTopButton(int nEntry);
    void OnHomeLink();
    void OnSearch();

    // The queue (main_dlg_queue.cpp): asks whether to convert all of paths with the profile;
    // true when the user said yes. The files join the queue behind a run already going.
    bool OfferQueue(const std::vector<std::string>& paths);
    // More than one file in the queue: the window tells each one's turn and sums them up.
    bool IsQueueRunning() const { return IsRunning() && m_pQueue->GetItems().size() > 1; }

    // The conversion run (main_dlg_convert.cpp): the convert button starts a run or stops it.
    void OnConvert();
    bool ValidateInputs();
    // The button's caption and the inputs follow whether a run is active.
    void SetRunning(bool bRunning);
    // One tick of TIMER_PROGRESS: the queue is polled, and the bar and the status follow it
    // until every file has ended.
    void UpdateProgress();
    // Converting, or starting to, or files waiting their turn: the convert button stops it.
    bool IsRunning() const { return m_pQueue->IsActive(); }
    // The source is being read and the run set up, away from the window's thread.
    bool IsStarting() const;

    // The result of the last run (main_dlg_result.cpp): its folder in the file manager, the file
    // in the desktop's player; without either, a message shows the path to copy.
    void OnOpenResultFolder();
    void OnPlayResult();

    // The close box and Ctrl+Q (Esc does not quit): while a conversion runs, asks first whether
    // to stop it and quit.
    void reject() override;
    // From now on SIGTERM, SIGHUP and SIGINT end the window through OnStopSignal.
    void StopOnSignals();
    // A logout or a closed terminal: the run is stopped, as Stop does, and the window closes
    // without a question; open dialogs close first.
    void OnStopSignal(int nSignal);

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;
    void contextMenuEvent(QContextMenuEvent* pEvent) override;
    void showEvent(QShowEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;

private:
    // Text ids of the language pack.
    enum TextId {
        IDS_TITLE = 10000,
        IDS_SOURCE_LABEL = 10001,
        IDS_BROWSE_SOURCE = 10002,
        IDS_OUTPUT_LABEL = 10003,
        IDS_BROWSE_OUTPUT = 10004,
        IDS_PROFILE_LABEL = 10005,
        IDS_CONVERT = 10007,
        IDS_STOP = 10008,
        IDS_DECLINE = 10011,
        IDS_NO_SOURCE_CAPTION = 10012,
        IDS_READY = 10014,
        IDS_SEARCH_LABEL = 10022,
        IDS_SEARCH = 10024,
        IDS_CONVERTING = 10025,
        IDS_REFUSED = 10027,
        IDS_UPDATE_TITLE = 10028,
        IDS_UPDATE_MESSAGE = 10029,
        IDS_CANNOT_CONVERT = 10030,
        IDS_OPEN_FAIL_MESSAGE = 10031,
        IDS_START_FAIL_MESSAGE = 10032,
        IDS_ACCEPT = 10033,
        IDS_FAILED = 10034,
        IDS_QUIT_TITLE = 10035,
        IDS_QUIT_MESSAGE = 10036,
        IDS_CONVERTING_TIME_LEFT = 10037,
        IDS_STOP_AND_QUIT = 10038,
        IDS_KEEP_CONVERTING = 10039,
        IDS_FINISHED_SHORT_SOURCE = 10045,
        IDS_CATALOGUE_UNREADABLE = 10046,
        IDS_REFUSED_CANNOT_OPEN = 10050,
        IDS_REFUSED_NO_STREAM_INFO = 10051,
        IDS_REFUSED_NO_AUDIO = 10052,
        IDS_REFUSED_NO_VIDEO = 10053,
        IDS_UNKNOWN_PROFILE = 10054,
        IDS_STARTING = 10055,
        IDS_ADDRESS_FAILED = 10056,
        IDS_NAME_NOT_UTF8 = 10057,
        IDS_QUEUE_QUESTION = 10060,
        IDS_QUEUE_ALL = 10061,
        IDS_QUEUE_FIRST = 10062,
        IDS_QUEUE_TITLE = 10063,
        IDS_QUEUE_PROGRESS = 10064,
        IDS_QUEUE_PROGRESS_LEFT = 10065,
        IDS_QUEUE_SUMMARY = 10066,
        IDS_QUEUE_OPEN_FOLDER = 10067,
        IDS_QUEUE_OPEN = 10068,
        IDS_QUEUE_SKIPPED = 10069,
        IDS_AUTO_QUALITY = 10070,
        IDS_AUTO_QUALITY_TIP = 10071,
        IDS_REFUSED_NO_AUTO_QUALITY = 10072,
        IDS_FINISHED_AUTO_QUALITY = 10073,
        IDS_STOPPING = 10074,
        IDS_STOPPED = 10075,
        IDS_QUEUE_CANCELLED = 10076,
        IDS_TRIM_START = 10110,
        IDS_TRIM_END = 10111,
        IDS_TRIM_TIP = 10112,
        IDS_REASON_TRIM_START_PAST_END = 10113,
        IDS_REASON_TRIM_END_BEFORE_START = 10114,
        IDS_TRIM_BAD_START = 10115,
        IDS_TRIM_BAD_END = 10116,
        // A reason's text for each code whose refusal has no text above.
        IDS_REASON_SOURCE_MISSING = 10080,
        IDS_REASON_SOURCE_NOT_REGULAR = 10081,
        IDS_REASON_SOURCE_UNREADABLE = 10082,
        IDS_REASON_CONVERTER_NOT_STARTED = 10083,
        IDS_REASON_CONVERTER_KILLED = 10084,
        IDS_REASON_FFMPEG_NOT_FOUND = 10085,
        IDS_REASON_FFMPEG_FAILED = 10086,
        IDS_REASON_FFMPEG_SIGNALLED = 10087,
        IDS_REASON_OUTPUT_FOLDER_MISSING = 10088,
        IDS_REASON_OUTPUT_FOLDER_NOT_WRITABLE = 10089,
        IDS_REASON_OUTPUT_NAME_TOO_LONG = 10090,
        IDS_REASON_DISK_FULL = 10091,
        IDS_REASON_WRITE_FAILED = 10092,
        IDS_REASON_OUTPUT_INCOMPLETE = 10093,
        IDS_REASON_OUTPUT_UNUSABLE = 10094,
        IDS_REASON_BAD_ARGUMENTS = 10095,
        IDS_REASON_OTHER = 10096,
        IDS_REASON_OUTPUT_IS_INPUT = 10097,
        IDS_REASON_SOURCE_PLAYLIST = 10098,
        IDS_REASON_FFMPEG_NOT_STARTED = 10099,
        IDS_REASON_FFMPEG_EXIT_STATUS = 10100,
        IDS_REASON_FILE_SIZE_LIMIT = 10101,
        IDS_REASON_FILE_TOO_LARGE = 10102,
        IDS_REASON_OUTPUT_NAME_REFUSED = 10103,
        IDS_REASON_DISK_IO_ERROR = 10104,
        IDS_REASON_NO_FREE_NAME = 10105,
        IDS_REASON_SAMPLES_FAILED = 10106,
        IDS_REASON_CONVERTER_EXITED = 10107,
        IDS_REASON_PICTURE_TOO_SMALL = 10108,
        IDS_AUDIO_TRACKS = 10120,
        IDS_AUDIO_AS_FORMAT_ALLOWS = 10121,
        IDS_TRACK = 10122,
        IDS_SUBTITLES = 10123,
        IDS_SUBTITLES_KEEP = 10124,
        IDS_SUBTITLES_NONE = 10125,
        IDS_SUBTITLES_BURN = 10126,
        IDS_REFUSED_NO_AUDIO_TRACK = 10127,
        IDS_REFUSED_NO_SUBTITLE_TRACK = 10128,
        IDS_REASON_OUTPUT_TRACK_MISSING = 10129,
        IDS_READING_SOURCE = 10130,
        IDS_WARN_NO_SOUND = 10140,
        IDS_WARN_NO_PICTURE = 10141,
        IDS_CHOOSE_OUTPUT = 10142,
        IDS_SAVED_AS = 10160,
        IDS_SAVED_AS_RENAMED = 10161,
        IDS_OPEN_FOLDER = 10162,
        IDS_PLAY = 10163,
        IDS_NO_FILE_MANAGER = 10164,
        IDS_NO_PLAYER = 10165,
        IDS_TITLE_PERCENT = 10166,
        IDS_SAVE_NAME_LABEL = 10230,
        IDS_OUTPUT_EXTENSION_CHANGED = 10231,
        IDS_NO_SUCH_FILE = 10232,
        IDS_NO_SUCH_FILES = 10233,
        IDS_TRACK_KIND_AUDIO = 10197,
        IDS_TRACK_KIND_SUBTITLE = 10198,
        IDS_REASON_SIZE_LIMIT_TOO_SMALL = 10250,
        IDS_REASON_NO_SIZE_LIMIT = 10251,
        IDS_REASON_SOUND_LIMIT_TOO_SMALL = 10252,
        IDS_REASON_OVER_SIZE_LIMIT = 10253,
        IDS_FIT_SIZE = 10270,
        IDS_FIT_SIZE_TIP = 10271,
        IDS_FIT_SIZE_BAD = 10272,
        IDS_FIT_SIZE_WITH_AUTO_QUALITY = 10273,
        IDS_REASON_ESTIMATE_FAILED = 10290,
        IDS_ESTIMATING = 10300,
        IDS_ESTIMATE = 10301,
        IDS_ESTIMATE_FITS = 10302,
        IDS_ESTIMATE_TWO_PASSES = 10303,
    };

    void CreateControls();
    void ConnectCommands();
    void ConnectKeys();
    void ApplyTextsAndLayout();
    void InitHomeLink();
    void ShowSearchExample();
    void ApplyWindowSize();
    // How much larger than the layout's size the window is now; nothing is ever less.
    QSize GetExtraSize() const;
    void PlaceControls();
    // The layout lists the control as shown.
    bool IsPlaced(int nControlId) const;
    void PlaceControl(int nControlId);
    // Moves the control to its item's place at the window's present size.
    void MoveToItem(QWidget* pControl, const CUiItemLayout& item);
    void PlaceAlignedStatic(int nControlId);
    void FillProfileBox();
    void FillFitSizeBox();
    void MarkFitSize();
    // The tooltips, and the status once, say what a limit does to automatic quality.
    void UpdateFitSizeNote();
    // A limit that is no size refuses the start, in a message and the status; false then.
    bool TakeFitSize(long long& llBytes);
    void InitAccessoryList();
    void OfferUpdate();
    void OnCaptureTick();
    void OnDestroy();
    std::string LangText(int nTextId) const;
    // A text of the product configuration as the user reads it: one written as a number is the
    // language text of that id (the catalogue names the file filters, the search example and
    // the links so); any other, or an id the pack lacks, stays as written.
    std::string CatalogueText(const std::string& text) const;
    // A question in the message dialog with two buttons, after the reason's text when one is
    // given; its result code (2: the second).
    int AskWithMessageDlg(int nTitleId, int nMessageId, int nSecondId, int nThirdId,
                          int nReasonId = 0);
    int AskWithMessageText(const std::string& title, const std::string& message,
                           const std::string& second, const std::string& third);
    // The status keeps whole what it is given: a long text wraps, and its tooltip has all of it.
    void SetStatusText(const std::string& text);
    // A line's text, and its tooltip for when the line is too short to show all of it.
    static void SetLabelText(QLabel* pLabel, const std::string& text);
    void ShowSourceDetails();
    std::string SourceWarning() const;
    // Stops the estimate under way, and with bWanted waits for the choice to settle first.
    void ScheduleEstimate(bool bWanted);
    void CancelEstimate();
    // The run's parameters as a conversion of the choice would get them; false when the boxes
    // hold no choice that can be converted.
    bool ReadEstimateChoice(std::string& profile, CProfileParams& params) const;
    void ShowEstimate(const CSizeEstimate& estimate);
    // Whether the source's format is what refused the start: then a web search may help.
    bool IsFormatTheProblem(const CRunReason& reason, const std::string& source) const;
    bool ConfirmStopAndQuit();
    // Adds the jobs (and the files set aside) to the queue and starts the first when idle.
    void QueueJobs(const std::vector<CBatchJob>& jobs, const std::vector<std::string>& skipped);
    void ShowProgress();
    void ShowSingleEnd(const CQueueItem& item);
    void ShowFinished(const CQueueItem& item);
    // "Saved as NAME.", and that the name was changed when a free one replaced it.
    std::string SavedText(const CQueueItem& item) const;
    // Open folder and Play, for the output at path; hidden (empty path) when a run starts or
    // the source changes. The layout may leave them out.
    void ShowResultButtons(const std::string& path);
    void OpenFolderShowingPath(const std::string& folder);
    // The window's title, with the percentage while a file converts.
    void ShowTitlePercent(std::optional<int> percent);
    void ShowStartRefusal(const CRunReason& reason, const std::string& source);
    void ShowQueueSummary();
    // The boxes show the queue's file being converted, as if the user had chosen it.
    void ShowQueuedFile(size_t nItem);
    std::string QueueStatus(size_t nItem, int nPercent,
                            const std::optional<int>& secondsLeft) const;
    // A reason in the user's language: each code's text with its values.
    std::string ReasonText(const CRunReason& reason) const;
    // Whether a reason is one of a start refused before the converter ran.
    static bool IsStartRefusal(const CRunReason& reason);
    // The file name of path, without its folder.
    static std::string NameOf(const std::string& path);

    CDesktop& m_desktop;
    CLanguagePack* m_pLangPack = nullptr;
    CProductConfig* m_pProductConfig = nullptr;
    CAppConfig m_config;
    CRegistryMarks m_regMarks; // the update check's; each run marks its own attempts
    QProgressBar* m_pProgress = nullptr;
    // One slot: the files run one after another. Made with the window, ended before the
    // catalogue and the language pack are released.
    std::unique_ptr<CConversionQueue> m_pQueue = std::make_unique<CConversionQueue>(1);
    // When the Convert button last started a run: the second click of a double-click is no Stop. A
    // drop starts no click, so a Stop right after one counts.
    std::chrono::steady_clock::time_point m_startClicked;
    size_t m_nShownItem = SIZE_MAX;  // the queue's file the boxes show
    std::string m_strAcceptedSource; // the source the boxes were last prepared for
    QComboBox* m_pProfileCombo = nullptr;
    QCheckBox* m_pAutoQuality = nullptr;
    QComboBox* m_pAudioCombo = nullptr;
    QComboBox* m_pSubtitlesCombo = nullptr;
    CSourceProbe m_sourceProbe;
    QTimer m_sourceProbeTimer;
    bool m_bProbeFillsTracks = false;
    CSourceReading m_sourceReading; // the source last read; no source before the first
    // Ended before the catalogue is released, as the queue is: an estimate starts a converter.
    std::unique_ptr<CEstimateProbe> m_pEstimateProbe = std::make_unique<CEstimateProbe>();
    QTimer m_estimateDelayTimer; // single shot: the choice has settled
    QTimer m_estimatePollTimer;
    QLabel* m_pSourceDetails = nullptr;
    QLabel* m_pSourceWarning = nullptr;
    QLineEdit* m_pTrimStartEdit = nullptr;
    QLineEdit* m_pTrimEndEdit = nullptr;
    QComboBox* m_pFitSizeCombo = nullptr;
    bool m_bLimitOverridesQuality = false; // a limit and automatic quality are both set
    CUiLayout* m_pLayout = nullptr;
    QFont m_linkFont;
    CLinkListCtrl* m_pAccessoryList = nullptr;
    CLinkLabel* m_pHomeLink = nullptr;
    QLabel* m_pStatus = nullptr;
    QPushButton* m_pOpenFolder = nullptr;
    QPushButton* m_pPlay = nullptr;
    std::string m_strResultPath; // the output the two buttons are for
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
    std::unique_ptr<CStopSignalNotifier> m_pStopSignals;
    bool m_bInitialized = false;
    bool m_bShown = false;
    QSize m_layoutSize; // the layout's size of the client area, the window's smallest; invalid
                        // when the layout gives none
};
