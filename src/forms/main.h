#pragma once

// own
#include "frames/abstractframe.h"
#include "gameplay/gamesummary.h"
#include "gameplay/gamestate.h"
#include "gameplay/taskstate.h"
#include "pausebutton.h"
#include "platform/gameclock.h"
#include "sprites/boardhost.h"
// Qt
#include <QColor>
#include <QStringList>
#include <QPushButton>
#include <QWidget>
// std
#include <functional>
#include <memory>
#include <set>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class TLookupComboBox;

// The game's window: the board on the left, the settings on the right, and the game itself.
class TMainForm : public QWidget, public TBoardHost
{
public:
    // The program's web page, opened from the web-site label and the prompt.
    static constexpr const char *WebSiteUrl = "https://quillomar.example/quillomar";
    // The option of options.db (its stringValue) that names another web page.
    static constexpr const char *WebSiteSetting = "WebSiteUrl";
    // The WebSiteUrl option, or the built-in address when it is missing or empty.
    static QString WebSiteAddress();
    static constexpr int AutoPauseLimit = 15;

    // Builds the window and runs FormCreate: opens the three databases (throws
    // platform::DbError naming a file that cannot be opened), loads both seats and the board.
    explicit TMainForm(QWidget *parent = nullptr);
    // The window alone, titled and sized but empty, for a program that shows it at once and
    // fills it with Build() while it appears on the screen.
    struct EmptyWindow {
    };
    explicit TMainForm(EmptyWindow, QWidget *parent = nullptr);
    // Builds the controls and runs FormCreate (throws as the first constructor does). On a
    // window already shown, the new controls are shown too, and notices wait for the end.
    void Build();
    ~TMainForm() override;

    // ---- the board's host ----
    void DoNextTask() override;
    TGameStateEnum CurrentGameState() const override { return FCurrentGameState; }
    QColor GameFrameTargetColor() const override;
    bool IsSoundOn() const override;
    TAbstractFrame *GameFrame() const { return FGameFrame.get(); }

    // ---- start-up and settings ----
    void FormCreate();
    void UpdateAfterPlayerChanged();
    void UpdateTasks();
    void cmbPlayerSelect();
    void cmbPlayer2Select();
    void GameSettingsSelect();
    void GameTaskSelect();
    void cmbTimeToSearchSelect();
    void btnManagePlayerClick();
    void mniAddPlayerClick();
    void mniDeletePlayerClick();
    void mniScoreByTaskClick();
    void mniScoreByCategoryClick();
    void mnuNetworkClick();
    void mnuUpdateClick();
    void mniAboutClick();
    void lblWebSiteClick();
    void btnTestFrameClick();

    // ---- the game ----
    void DoStartTurn();
    void DoFire();
    void DoFinishTurn(bool AIsWin);
    void DoPauseClick();
    void MoveStateToReadyToStart();
    void GoToday(bool IsDay);
    void tmrTimeToSearchTimer();
    void tmrGameTimeTimer();
    void pnlGameBoardMouseEnter(QObject *Sender);
    void pnlGameBoardMouseMove(QObject *Sender);
    void btnPauseKeyDown(int Key);
    void btnPauseKeyPress();
    void btnPauseKeyUp();
    void btnPauseExit();
    void btnPauseMouseUp();

    // ---- the board ----
    void ReinitGameFrame();
    void UpdateAppearance();
    void UpdatePlayerBoxes();
    void ShowTasks();
    void ShowTimes();
    void UpdateTime();
    // The task state of the seat whose turn it is.
    TTaskState *GetCurrentTaskState();
    void pnlGameBoardResize();

    // Saves the task state after a turn; when the database refuses, tells the user and keeps
    // the state to be saved with the next turn. When the players' server does not answer, the
    // game pauses after the turn instead and the kept state is saved as soon as the server
    // answers again (ServerRetryDelayMs). False when it was not saved.
    bool SaveTurn(TTaskState *task);
    // How long the window waits before the attempt-th new try to reach the players' server
    // (0 first): doubling from one second, never above half a minute.
    static int ServerRetryDelayMs(int attempt);
    // True while a turn waits for the players' server to answer again.
    bool IsWaitingForServer() const { return FServerLost; }
    // Saves the task states whose last save failed; false when one still cannot be saved.
    bool SaveUnsavedTurns();

    // Gives the keyboard to the game: the pause button during a game, the board at rest.
    void ReturnKeyboardToGame();

    // True while the first seat has a player (every player may have been removed).
    bool HasPlayer() const;

    // ---- controls ----
    QFrame *pnlGameBoard = nullptr;
    QWidget *pnlSetupGameBoard = nullptr;
    TPauseButton *btnPause = nullptr;
    QLabel *lblWebSite = nullptr;
    // "Пауза" on the board while the game is paused.
    QLabel *lblPauseNotice = nullptr;
    QPushButton *btnTestFrame = nullptr;
    QLabel *Label10 = nullptr;
    TLookupComboBox *cmbScreen = nullptr;
    TLookupComboBox *cmbPlayer = nullptr;
    QPushButton *btnManagePlayer = nullptr;
    TLookupComboBox *cmbPlayer2 = nullptr;
    TLookupComboBox *cmbTime = nullptr;
    TLookupComboBox *cmbSound = nullptr;
    QLabel *imgTime = nullptr;
    TLookupComboBox *cmbCategory = nullptr;
    TLookupComboBox *cmbTask = nullptr;
    QLabel *lblGameHelp = nullptr;
    TLookupComboBox *cmbTimeToSearch = nullptr;
    TLookupComboBox *cmbTargetTime = nullptr;
    TLookupComboBox *cmbThem = nullptr;
    QMenu *mnuPlayer = nullptr;
    QAction *mniAddPlayer = nullptr;
    QAction *mniDeletePlayer = nullptr;
    QAction *mniScoreByTask = nullptr;
    QAction *mniScoreByCategory = nullptr;
    QAction *mnuNetwork = nullptr;
    QAction *mnuUpdate = nullptr;
    QAction *mniAbout = nullptr;
    std::unique_ptr<platform::GameTimer> tmrTimeToSearch;
    std::unique_ptr<platform::GameTimer> tmrGameTime;

    // The game's state below is the window's own; this is what the tests read of it. The
    // window itself does not use it.
    class TestAccess
    {
    public:
        explicit TestAccess(const TMainForm &form)
            : m_form(form)
        {
        }
        // Seconds of the game counted so far (a tick a second while an answer is awaited).
        int32_t TimerSecCounter() const { return m_form.FTimerSecCounter; }
        // The seat whose turn it is: 1 or 2.
        int32_t CurrentPlayerNumber() const { return m_form.FCurrentPlayerNumber; }
        // The target aimed at, 0 to 4.
        int32_t CurrentTargetNumber() const { return m_form.FCurrentTargetNumber; }
        // Ticks of the turn's search time so far; -1 before the first.
        int32_t TimeToSearchCounter() const { return m_form.FTimeToSearchCounter; }
        // Turns in a row whose search time ran out; the game pauses by itself at AutoPauseLimit.
        int32_t StillTurnCounter() const { return m_form.FStillTurnCounter; }
        // The first seat's task state.
        const TTaskState &TaskState1() const { return *m_form.FTaskState1; }

    private:
        const TMainForm &m_form;
    };

private:
    // ---- state ----
    int32_t FTimerSecCounter = 0;
    int32_t FCurrentPlayerNumber = 1;
    int32_t FCurrentTargetNumber = 2;
    int32_t FTimeToSearchCounter = -1;
    QColor FGreenColor;
    std::unique_ptr<TTaskState> FTaskState1;
    std::unique_ptr<TTaskState> FTaskState2;
    TGameStateEnum FPrevGameState = gsReadyToStart;
    TGameStateEnum FCurrentGameState = gsReadyToStart;
    bool FIsControlKeyPressed = false;
    int32_t FStillTurnCounter = 0;
    // Set while the game pauses by itself after too many unanswered turns.
    bool FAutoPaused = false;
    // What each seat did in this game, shown when its time runs out.
    TGameSummary FGameSummary;

public:
    // What the window does outside itself; tests replace these.
    std::function<void(const QString &url)> OpenUrl;
    std::function<bool(const QString &question)> AskYesNo;
    std::function<void(const QString &text)> Inform;

    // Tells the user something through Inform, once the window is shown.
    void Notify(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A turn that is not saved yet is not given up without asking.
    void closeEvent(QCloseEvent *event) override;

private:
    class Sequence;
    // Shows the notices that waited for the window, once the event loop runs.
    void deliverPendingNotices();
    friend class Sequence;

    void buildControls();
    // Builds the settings panel and its boxes (in settingspanel.cpp).
    void buildSettingsPanel();
    void layoutControls();
    // The second seat's task state; the first seat's when both seats name one player, so
    // that one copy of the progress takes every answer.
    TTaskState *SecondSeatState();
    TTaskState *SeatState(int32_t seat);
    void ShowPlayerBox(int side, bool visible);
    void UpdateGameHelp();
    void ReleaseRetiredFrames();
    // A frame of the theme, or TPictureError naming a picture that could not be loaded.
    std::unique_ptr<TAbstractFrame> BuildFrame(const std::string &theme);
    // True when the chosen theme has all its pictures; otherwise the choice goes back to the
    // board's theme and the user is told which picture is missing.
    bool ChosenThemeLoads();
    // Makes the first theme with all its pictures current when the chosen one lacks some, with
    // a notice; TPictureError when no theme has its pictures.
    void ChooseLoadableTheme();
    void SelectThemeByKey(const std::string &key);
    void ShowSearchPrompt();

    std::unique_ptr<TAbstractFrame> FGameFrame;
    // Replaced frames, released once no sequence that may still hold them is running.
    std::vector<std::unique_ptr<TAbstractFrame>> FRetiredFrames;
    int FSequenceDepth = 0;
    QStringList FPendingNotices;
    bool FBuilt = false;
    std::set<TTaskState *> FUnsavedStates;

    // The players' server stopped answering: schedules the next try; details (the failure's
    // text) become the notices' hint for the teacher.
    void ServerLost(const QString &details = QString());
    // The server answers again: the hint goes.
    void ServerDetailsGone();
    // Asks whether the server answers again, and if so saves the kept turns.
    void RetryServer();
    void SaveKeptTurns();
    bool FServerLost = false;
    bool FServerProbing = false;
    int FServerRetries = 0;
    std::unique_ptr<platform::GameTimer> tmrServerRetry;
};

extern TMainForm *MainForm;
