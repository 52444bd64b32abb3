// own
#include "main.h"
#include "formkit.h"
#include "about.h"
#include "frames/modernframe.h"
#include "frametest.h"
#include "lookupcombo.h"
#include "mytasks.h"
#include "summarybox.h"
#include "network.h"
#include "plaintext.h"
#include "playeradd.h"
#include "score.h"
#include "scorebycategories.h"
#include "update.h"
#include "modules/dboptions.h"
#include "modules/dbplayers.h"
#include "modules/dbtasks.h"
#include "sprites/painthelper.h"
#include "effects/sounds.h"
#include "platform/browser.h"
#include "platform/dberror.h"
#include "platform/pgsession.h"
#include "sprites/basepaint.h"
#include "sprites/basesprite.h"
#include "sprites/boxnamesprite.h"
#include "sprites/targettext.h"
// Qt
#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
// std
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

TMainForm *MainForm = nullptr;

namespace {

const QString ReadyToStartText = QStringLiteral("Кликните по игровому полю\nдля начала игры");
const QString PauseCaption = QStringLiteral("Поставить на паузу");
const QString ResumeCaption = QStringLiteral("Снять с паузы");
const QString PausedText = QStringLiteral("Пауза");
// Two short lines, as the prompt's box holds.
const QString PausedHelp = QStringLiteral("Пауза. Кликните по полю\nили «Снять с паузы»");
const QString AutoPausedText = QStringLiteral("Пауза\nПятнадцать ходов подряд прошли без ответа.\n"
                                              "Чтобы играть дальше, кликните по игровому полю.");
const QString AutoPausedHelp = QStringLiteral("Пауза: 15 ходов без ответа\nКликните по игровому полю");
// The board speaks to the child; the prompt below it, and the hint of both, to the teacher.
const QString ServerLostText = QStringLiteral("Подождите, связь с сервером восстанавливается…\n"
                                              "Твой ответ не потеряется.");
const QString ServerLostHelp = QStringLiteral("Нет связи с сервером игроков; ответ\nсохранится, когда связь вернётся");
const QString ServerBackText = QStringLiteral("Пауза\nСвязь с сервером вернулась, ответ сохранён.\n"
                                              "Чтобы играть дальше, кликните по игровому полю.");
const QString NoPlayerText = QStringLiteral("Добавьте игрока: кнопка «...» рядом с именем");

enum Side { LeftBox, RightBox, CenterBox };

} // namespace

// Marks a handler of the window as running; replaced frames are released when the outermost
// one ends, since a frame may be in use by a sequence suspended in a nested dispatch.
class TMainForm::Sequence
{
public:
    explicit Sequence(TMainForm &form)
        : m_form(form)
    {
        ++m_form.FSequenceDepth;
    }
    ~Sequence()
    {
        if (--m_form.FSequenceDepth == 0)
            m_form.ReleaseRetiredFrames();
    }

private:
    TMainForm &m_form;
};

// ---- construction ----

TMainForm::TMainForm(QWidget *parent)
    : TMainForm(EmptyWindow{}, parent)
{
    Build();
}

TMainForm::TMainForm(EmptyWindow, QWidget *parent)
    : QWidget(parent)
{
    MainForm = this;
    BoardHost = this;
    OpenUrl = [this](const QString &url) {
        if (!platform::OpenInBrowser(url))
            Inform(platform::NoBrowserMessage(url));
    };
    AskYesNo = [this](const QString &question) { return AskYesNoPlain(this, QStringLiteral("Quillomar"), question); };
    Inform = [this](const QString &text) { InformPlain(this, QStringLiteral("Quillomar"), text); };
    setWindowTitle(QStringLiteral("Quillomar"));
    resize(D(1495), D(828));
    // The smallest window in which the board stays wide enough to read the targets and the
    // pause button keeps clear of the web address.
    setMinimumSize(D(1090), D(720));
}

void TMainForm::Build()
{
    buildControls();
    FormCreate();
    FBuilt = true;
    if (!isVisible())
        return;
    // Widgets made inside a shown window stay hidden until shown one by one; those hidden on
    // purpose stay hidden.
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow() && !child->testAttribute(Qt::WA_WState_ExplicitShowHide))
            child->show();
    }
    deliverPendingNotices();
}

TMainForm::~TMainForm()
{
    if (BoardHost == this)
        BoardHost = nullptr;
    if (MainForm == this)
        MainForm = nullptr;
}

void TMainForm::buildControls()
{
    pnlGameBoard = new QFrame(this);
    pnlGameBoard->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlGameBoard->setMouseTracking(true);
    // At rest the board takes the keys: Space or Enter starts the game as a click does.
    pnlGameBoard->setFocusPolicy(Qt::ClickFocus);
    pnlGameBoard->installEventFilter(this);

    // Over the board, above its sprites; clicks go through to the board.
    lblPauseNotice = new QLabel(this);
    lblPauseNotice->setTextFormat(Qt::PlainText);
    lblPauseNotice->setAlignment(Qt::AlignCenter);
    lblPauseNotice->setWordWrap(true);
    lblPauseNotice->setAttribute(Qt::WA_TransparentForMouseEvents);
    lblPauseNotice->setStyleSheet(QStringLiteral("QLabel { background-color: rgba(0, 0, 0, 170); color: white; "
                                                 "border-radius: 12px; padding: 12px; }"));
    QFont noticeFont = lblPauseNotice->font();
    noticeFont.setPointSize(noticeFont.pointSize() + 8);
    noticeFont.setBold(true);
    lblPauseNotice->setFont(noticeFont);
    lblPauseNotice->hide();

    buildSettingsPanel();

    // Never visible.
    Label10 = new QLabel(QStringLiteral("Экран"), this);
    Label10->hide();
    cmbScreen = new TLookupComboBox(TasksDataModule->qryScreen, false, this);
    cmbScreen->hide();
    btnTestFrame = new QPushButton(QStringLiteral("btnTestFrame"), this);
    btnTestFrame->hide();

    btnPause = new TPauseButton(PauseCaption, this);
    btnPause->hide();
    btnPause->OnKeyDown = [this](int key) { btnPauseKeyDown(key); };
    btnPause->OnKeyPress = [this] { btnPauseKeyPress(); };
    btnPause->OnKeyUp = [this] { btnPauseKeyUp(); };
    btnPause->OnExit = [this] { btnPauseExit(); };
    btnPause->OnMouseUp = [this] { btnPauseMouseUp(); };

    lblWebSite = new QLabel(this);
    lblWebSite->setAlignment(Qt::AlignCenter);
    lblWebSite->setCursor(Qt::PointingHandCursor);
    QFont linkFont = lblWebSite->font();
    linkFont.setUnderline(true);
    lblWebSite->setFont(linkFont);
    lblWebSite->setForegroundRole(QPalette::Highlight);
    lblWebSite->setTextFormat(Qt::PlainText);
    lblWebSite->installEventFilter(this);

    mnuPlayer = new QMenu(this);
    mniAddPlayer = mnuPlayer->addAction(QStringLiteral("Добавить игрока"));
    mniDeletePlayer = mnuPlayer->addAction(QStringLiteral("Удалить игрока"));
    mnuPlayer->addSeparator();
    mniScoreByTask = mnuPlayer->addAction(QStringLiteral("Рекорды"));
    mniScoreByCategory = mnuPlayer->addAction(QStringLiteral("Рекорды по категориям"));
    mniScoreByCategory->setVisible(false);
    // The teacher's own tasks; the lists are read again when they changed.
    connect(mnuPlayer->addAction(QStringLiteral("Мои задания")), &QAction::triggered, this, [this] {
        if (ShowMyTasks(this))
            UpdateAfterPlayerChanged();
    });
    mnuPlayer->addSeparator();
    mnuNetwork = mnuPlayer->addAction(QStringLiteral("Сеть"));
    mnuPlayer->addSeparator();
    mnuUpdate = mnuPlayer->addAction(QStringLiteral("Обновление"));
    mnuPlayer->addSeparator();
    mniAbout = mnuPlayer->addAction(QStringLiteral("О программе"));
    // The dialogs are made after the main window; an item works once its dialog exists.
    connect(mnuPlayer, &QMenu::aboutToShow, this, [this] {
        mniAddPlayer->setEnabled(AddPlayerForm);
        mniScoreByTask->setEnabled(ScoreForm);
        mniScoreByCategory->setEnabled(frmScoreByCategories);
        mnuNetwork->setEnabled(frmNetwork);
        mnuUpdate->setEnabled(frmUpdate);
        mniAbout->setEnabled(AboutForm);
    });
    connect(mniAddPlayer, &QAction::triggered, this, [this] { mniAddPlayerClick(); });
    connect(mniDeletePlayer, &QAction::triggered, this, [this] { mniDeletePlayerClick(); });
    connect(mniScoreByTask, &QAction::triggered, this, [this] { mniScoreByTaskClick(); });
    connect(mniScoreByCategory, &QAction::triggered, this, [this] { mniScoreByCategoryClick(); });
    connect(mnuNetwork, &QAction::triggered, this, [this] { mnuNetworkClick(); });
    connect(mnuUpdate, &QAction::triggered, this, [this] { mnuUpdateClick(); });
    connect(mniAbout, &QAction::triggered, this, [this] { mniAboutClick(); });
    connect(btnTestFrame, &QPushButton::clicked, this, [this] { btnTestFrameClick(); });
    btnManagePlayer->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(btnManagePlayer, &QPushButton::customContextMenuRequested, this,
            [this](const QPoint &at) { mnuPlayer->popup(btnManagePlayer->mapToGlobal(at)); });
    connect(btnManagePlayer, &QPushButton::clicked, this, [this] { btnManagePlayerClick(); });

    // After a choice the keyboard goes back to the game, so that Space shoots (or starts)
    // instead of opening the box again.
    auto onSelected = [this](TLookupComboBox *box, void (TMainForm::*handler)()) {
        connect(box, &TLookupComboBox::Selected, this, [this, handler] {
            (this->*handler)();
            ReturnKeyboardToGame();
        });
    };
    onSelected(cmbPlayer, &TMainForm::cmbPlayerSelect);
    onSelected(cmbPlayer2, &TMainForm::cmbPlayer2Select);
    for (TLookupComboBox *box : {cmbTime, cmbSound, cmbTargetTime, cmbThem, cmbScreen})
        onSelected(box, &TMainForm::GameSettingsSelect);
    for (TLookupComboBox *box : {cmbCategory, cmbTask})
        onSelected(box, &TMainForm::GameTaskSelect);
    onSelected(cmbTimeToSearch, &TMainForm::cmbTimeToSearchSelect);

    tmrTimeToSearch = platform::GameClock::current().createTimer([this] {
        Sequence sequence(*this);
        tmrTimeToSearchTimer();
    });
    tmrTimeToSearch->setInterval(1000);
    tmrGameTime = platform::GameClock::current().createTimer([this] {
        Sequence sequence(*this);
        tmrGameTimeTimer();
    });
    tmrGameTime->setInterval(1000);

    layoutControls();
}

void TMainForm::layoutControls()
{
    const int w = width();
    const int h = height();
    // The board takes all growth; the settings, the pause button and the web address keep
    // their distance from the right (and bottom) edge.
    pnlGameBoard->setGeometry(D(8), D(8), std::max(w - D(8) - D(378), 1), std::max(h - D(8) - D(16), 1));
    pnlSetupGameBoard->setGeometry(w - D(368), D(8), D(360), D(696));
    btnPause->setGeometry(w - D(367), D(625), D(192), D(31));
    lblWebSite->setGeometry(w - D(373), h - D(45), D(364), D(29));
    const QRect board = pnlGameBoard->geometry();
    const int noticeW = std::min(board.width() - D(40), D(640));
    const int noticeH = std::min(board.height() - D(40), D(200));
    lblPauseNotice->setGeometry(board.center().x() - noticeW / 2, board.center().y() - noticeH / 2, noticeW, noticeH);
    lblPauseNotice->raise();
}

void TMainForm::Notify(const QString &text)
{
    // Before the window is shown and built (at start-up) a notice waits for it.
    if (isVisible() && FBuilt)
        Inform(text);
    else
        FPendingNotices << text;
}

void TMainForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (FBuilt)
        deliverPendingNotices();
}

void TMainForm::deliverPendingNotices()
{
    if (FPendingNotices.isEmpty())
        return;
    QTimer::singleShot(0, this, [this] {
        const QStringList notices = std::exchange(FPendingNotices, {});
        for (const QString &text : notices)
            Inform(text);
    });
}

void TMainForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // An empty window shown before Build() has nothing to lay out yet.
    if (pnlGameBoard)
        layoutControls();
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == pnlGameBoard) {
        if (event->type() == QEvent::Resize)
            pnlGameBoardResize();
        else if (event->type() == QEvent::Enter)
            pnlGameBoardMouseEnter(pnlGameBoard);
        else if (event->type() == QEvent::MouseMove)
            pnlGameBoardMouseMove(pnlGameBoard);
        else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)
                && (FCurrentGameState == gsReadyToStart || FCurrentGameState == gsGamePaused)) {
                DoNextTask();
                return true;
            }
        }
    } else if ((watched == lblWebSite || watched == lblGameHelp) && event->type() == QEvent::MouseButtonRelease) {
        lblWebSiteClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- start-up and settings ----

void TMainForm::FormCreate()
{
    FGreenColor = QColor(6, 176, 37);
    dtmOptions->Connect();
    lblWebSite->setText(WebSiteAddress());
    PlayersDataModule->Connect();
    PlayersDataModule->SelectCurrentPlayer();
    TasksDataModule->Connect();
    for (const platform::SqlConnection *connection :
         {&dtmOptions->conOptions, &PlayersDataModule->conPlayers, &TasksDataModule->conTasks}) {
        if (!connection->warning().empty())
            Notify(QString::fromStdString(connection->warning()));
    }
    FTaskState1 = std::make_unique<TTaskState>();
    FTaskState2 = std::make_unique<TTaskState>();
    UpdateAfterPlayerChanged();
}

void TMainForm::UpdateAfterPlayerChanged()
{
    TasksDataModule->ShowGameSettings();
    ChooseLoadableTheme();
    UpdateAppearance();
    UpdateTasks();
}

void TMainForm::UpdateTasks()
{
    SaveUnsavedTurns();
    const int32_t task = TasksDataModule->qryTask.asInteger("id");
    FTaskState1->LoadFromDatabase(PlayersDataModule->qryPlayers.asInteger("id"), task);
    FTaskState1->ShowLevel();
    FTaskState2->LoadFromDatabase(PlayersDataModule->qryPlayers2.asInteger("id"), task);
    UpdatePlayerBoxes();
    UpdateTime();
    MoveStateToReadyToStart();
}

bool TMainForm::HasPlayer() const
{
    return !PlayersDataModule->qryPlayers.isEmpty();
}

void TMainForm::cmbPlayerSelect()
{
    Sequence sequence(*this);
    PlayersDataModule->SaveCurrentPlayer();
    cmbPlayer->hide();
    FTimerSecCounter = 0;
    UpdateAfterPlayerChanged();
    cmbPlayer->show();
}

void TMainForm::ReturnKeyboardToGame()
{
    if (btnPause->isVisible())
        btnPause->setFocus();
    else
        pnlGameBoard->setFocus();
}

void TMainForm::cmbPlayer2Select()
{
    Sequence sequence(*this);
    TasksDataModule->SaveGameSettings();
    FTaskState2->LoadFromDatabase(PlayersDataModule->qryPlayers2.asInteger("id"),
                                  TasksDataModule->qryTask.asInteger("id"));
    FTaskState2->GenerateDeskStage();
    MoveStateToReadyToStart();
}

void TMainForm::GameSettingsSelect()
{
    Sequence sequence(*this);
    ChosenThemeLoads();
    TasksDataModule->SaveGameSettings();
    UpdateTime();
    UpdateAppearance();
    MoveStateToReadyToStart();
}

void TMainForm::GameTaskSelect()
{
    Sequence sequence(*this);
    TasksDataModule->SaveGameSettings();
    if (TasksDataModule->qryTask.asInteger("id") != FTaskState1->TaskId())
        UpdateTasks();
}

void TMainForm::cmbTimeToSearchSelect()
{
    Sequence sequence(*this);
    FTaskState1->SaveToDatabase();
    MoveStateToReadyToStart();
}

void TMainForm::btnManagePlayerClick()
{
    mnuPlayer->popup(QCursor::pos());
}

void TMainForm::mniAddPlayerClick()
{
    if (AddPlayerForm)
        AddPlayerForm->exec();
}

void TMainForm::mniDeletePlayerClick()
{
    if (!HasPlayer())
        return;
    const QString name = QString::fromStdString(PlayersDataModule->GetFirstPlayerName());
    if (!AskYesNo(QStringLiteral("Удалить игрока «%1»? Его результаты останутся в рекордах.").arg(name)))
        return;
    PlayersDataModule->RemoveCurrentPlayer();
    cmbPlayerSelect();
    if (!HasPlayer()) {
        Inform(QStringLiteral("Игроков больше нет. Чтобы играть, добавьте игрока: кнопка «...» рядом с именем, "
                              "пункт «Добавить игрока»."));
        mniAddPlayerClick();
    }
}

void TMainForm::mniScoreByTaskClick()
{
    if (!ScoreForm)
        return;
    ScoreForm->Reload();
    ScoreForm->exec();
}

void TMainForm::mniScoreByCategoryClick()
{
    if (!frmScoreByCategories)
        return;
    frmScoreByCategories->Reload();
    frmScoreByCategories->exec();
}

void TMainForm::mnuNetworkClick()
{
    if (!frmNetwork)
        return;
    // A kept answer belongs to the players database it was played on.
    if (!SaveUnsavedTurns()) {
        if (FServerLost)
            Inform(QStringLiteral("Последний ответ ещё ждёт связи с сервером базы данных игроков. Окно «Сеть» "
                                  "откроется, когда он сохранится."));
        return;
    }
    frmNetwork->Init();
    frmNetwork->exec();
    if (frmNetwork->PlayersReconnected()) {
        PlayersDataModule->SelectCurrentPlayer();
        UpdateAfterPlayerChanged();
    }
}

void TMainForm::mnuUpdateClick()
{
    if (!frmUpdate)
        return;
    const int connects = TasksDataModule->ConnectCount();
    frmUpdate->Init();
    frmUpdate->exec();
    // A reopened catalogue, new or (after a refused replacement) the old one, stands on its
    // first rows; the player's choices are put back on it and both seats reloaded, so that
    // the board never shows tasks of the replaced file and no first row is stored as a choice.
    if (TasksDataModule->ConnectCount() != connects)
        UpdateAfterPlayerChanged();
}

void TMainForm::mniAboutClick()
{
    if (AboutForm)
        AboutForm->exec();
}

void TMainForm::btnTestFrameClick()
{
    if (frmFrameTest)
        frmFrameTest->show();
}

QString TMainForm::WebSiteAddress()
{
    const std::string stored = dtmOptions ? dtmOptions->GetStringSetting(WebSiteSetting) : std::string();
    return QString::fromStdString(stored.empty() ? std::string(WebSiteUrl) : stored);
}

void TMainForm::lblWebSiteClick()
{
    OpenUrl(WebSiteAddress());
}

// ---- the game ----
//
// The game's steps wait (MyDelay, the frame's animations) and those waits run the event loop:
// a click, a key, a tick or a change of settings can run in the middle of a step, nested in
// it, and take the game into another state. So every step sets gsGameAction before its first
// wait and, after every wait, goes on only while the state is still the one it expects; the
// code that changed the state has already set the board up for its own state.

void TMainForm::DoNextTask()
{
    Sequence sequence(*this);
    // A click on a paused board resumes it; a pause the player takes while this click's
    // own turn start is still running must not be undone when the click is finished.
    const bool wasPaused = FCurrentGameState == gsGamePaused;
    // The click shows the player is there: a turn it starts never pauses by itself.
    FStillTurnCounter = 0;
    if (FCurrentGameState == gsReadyToStart) {
        if (!HasPlayer()) {
            // Without a player there is nobody to play: the board asks for one.
            lblGameHelp->setText(NoPlayerText);
            mniAddPlayerClick();
        } else {
            btnPause->setText(PauseCaption);
            btnPause->show();
            btnPause->setFocus();
            // A game begins with its clock at zero (a new player starts the clock anew).
            if (FTimerSecCounter == 0)
                FGameSummary.Start(FTaskState1.get(),
                                   PlayersDataModule->IsOnePlayerOnly() ? nullptr : FTaskState2.get());
            DoStartTurn();
        }
    } else if (FCurrentGameState == gsWaitingAnswer) {
        DoFire();
    }
    if (wasPaused && FCurrentGameState == gsGamePaused)
        DoPauseClick();
    FStillTurnCounter = 0;
}

void TMainForm::DoStartTurn()
{
    // No new board while an answer waits for the players' server.
    if (FServerLost) {
        FGameFrame->AllTimesToWhite();
        FCurrentGameState = gsGameAction;
        DoPauseClick();
        return;
    }
    if (FStillTurnCounter >= AutoPauseLimit) {
        FStillTurnCounter = 0;
        FGameFrame->AllTimesToWhite();
        FAutoPaused = true;
        DoPauseClick();
        FAutoPaused = false;
        return;
    }
    FCurrentGameState = gsGameAction;
    if (!PlayersDataModule->IsOnePlayerOnly()) {
        // The active player in the centre box, the other one on his side.
        const bool first = FCurrentPlayerNumber == 1;
        ShowPlayerBox(first ? LeftBox : RightBox, false);
        ShowPlayerBox(CenterBox, true);
        FGameFrame->ImgBoxPlayer_Center->SetPlayerName(first ? PlayersDataModule->GetFirstPlayerName()
                                                             : PlayersDataModule->GetSecondPlayerName());
        TPaintHelper::OutPlayerProgressAtBox(FGameFrame->ImgBoxProgress_Center, *SeatState(FCurrentPlayerNumber));
    }
    FCurrentTargetNumber = 2;
    FGameFrame->TargetToSelect(2, false);
    platform::GameClock::current().processEvents();
    if (FCurrentGameState != gsGameAction)
        return;
    MyDelay(300);
    if (FCurrentGameState != gsGameAction)
        return;
    PlayVzvod();
    FGameFrame->TurnAllTargetsToFront();
    if (FCurrentGameState != gsGameAction)
        return;
    FGameFrame->TargetToSelect(FCurrentTargetNumber, true);
    ShowSearchPrompt();
    FTimeToSearchCounter = -1;
    tmrTimeToSearch->setEnabled(true);
    tmrGameTime->setEnabled(true);
    GetCurrentTaskState()->GenerateDeskStage();
    ShowTasks();
    FCurrentGameState = gsWaitingAnswer;
}

void TMainForm::DoFire()
{
    FCurrentGameState = gsGameAction;
    FTimeToSearchCounter = -1;
    tmrTimeToSearch->setEnabled(false);
    TTaskState *task = GetCurrentTaskState();
    PlayVystrel();
    DoFinishTurn(task->GetCorrectTaskIndex() == FCurrentTargetNumber);
}

void TMainForm::DoFinishTurn(bool AIsWin)
{
    // A shot stops the search counter before it comes here; a turn whose time ran out comes
    // with the counter still running.
    const bool unanswered = FTimeToSearchCounter >= 0;
    FTimeToSearchCounter = -1;
    tmrTimeToSearch->setEnabled(false);
    FCurrentGameState = gsGameAction;
    TTaskState *task = GetCurrentTaskState();
    // Taken before the answer moves the item: afterwards the same question can point at
    // another position, and the board must show the target that was to be hit.
    const int32_t correctTarget = task->GetCorrectTaskIndex();
    FGameSummary.Turn(FCurrentPlayerNumber, *task, AIsWin, unanswered);
    task->ApplyCurrentTask(AIsWin);
    SaveTurn(task);
    if (AIsWin) {
        MyDelay(200);
        if (FCurrentGameState != gsGameAction)
            return;
        FGameFrame->FallDownTarget(FCurrentTargetNumber);
        if (FCurrentGameState != gsGameAction)
            return;
        MyDelay(300);
        if (FCurrentGameState != gsGameAction)
            return;
    }
    FGameFrame->TurnAllTargetsToBack();
    FGameFrame->HideAllCrosses();
    FGameFrame->AllTimesToWhite();
    UpdatePlayerBoxes();
    if (PlayersDataModule->IsOnePlayerOnly())
        FCurrentPlayerNumber = 1;
    else
        FCurrentPlayerNumber = FCurrentPlayerNumber == 1 ? 2 : 1;
    platform::GameClock::current().processEvents();
    MyDelay(1000);
    if (FCurrentGameState != gsGameAction)
        return;
    if (!AIsWin) {
        FGameFrame->ShowOneTarget(correctTarget);
        if (FCurrentGameState != gsGameAction)
            return;
    }
    DoStartTurn();
}

bool TMainForm::SaveTurn(TTaskState *task)
{
    // The answer stays in the task state, which is saved whole: a turn that could not be
    // saved goes into the file with the next save that succeeds, and is counted once.
    try {
        task->SaveToDatabase();
        FUnsavedStates.erase(task);
        return true;
    } catch (const platform::DbError &error) {
        FUnsavedStates.insert(task);
        if (error.isConnectionFault()) {
            ServerLost(QString::fromStdString(error.what()));
            return false;
        }
        Inform(QStringLiteral("Ответ не удалось сохранить; он сохранится со следующим ответом.\n")
               + QString::fromStdString(error.what()));
        return false;
    }
}

int TMainForm::ServerRetryDelayMs(int attempt)
{
    // Short enough that every computer of a room sees the server back within five seconds of
    // its first answer; a refused connection costs the server next to nothing.
    constexpr int FirstMs = 1000;
    constexpr int LongestMs = 4000;
    int delay = FirstMs;
    for (int i = 0; i < attempt && delay < LongestMs; ++i)
        delay *= 2;
    return std::min(delay, LongestMs);
}

void TMainForm::ServerLost(const QString &details)
{
    if (!FServerLost) {
        FServerLost = true;
        FServerRetries = 0;
    }
    // The server's name and the driver's words, for the teacher who points at the notice.
    if (!details.isEmpty()) {
        lblPauseNotice->setToolTip(PlainToolTip(details));
        lblGameHelp->setToolTip(PlainToolTip(details));
    }
    if (!tmrServerRetry)
        tmrServerRetry = platform::GameClock::current().createTimer([this] { RetryServer(); });
    tmrServerRetry->setInterval(ServerRetryDelayMs(FServerRetries));
    tmrServerRetry->setEnabled(true);
    if (FCurrentGameState == gsGamePaused) {
        lblPauseNotice->setText(ServerLostText);
        lblGameHelp->setText(ServerLostHelp);
    }
}

void TMainForm::ServerDetailsGone()
{
    lblPauseNotice->setToolTip(QString());
    lblGameHelp->setToolTip(QString());
}

void TMainForm::RetryServer()
{
    tmrServerRetry->setEnabled(false);
    if (FServerProbing)
        return;
    // Whether the server answers is asked away from the window: a server whose network drops
    // packets keeps the question waiting up to the connect timeout, and the window stays alive.
    FServerProbing = true;
    auto answers = std::make_shared<bool>(false);
    platform::GameClock::current().runAside(
        [uri = PlayersDataModule->conPlayers.serverUri(), answers] { *answers = platform::PgSession::Answers(uri); },
        [this, answers] {
            FServerProbing = false;
            if (!*answers) {
                ++FServerRetries;
                ServerLost();
                return;
            }
            SaveKeptTurns();
        },
        this);
}

void TMainForm::SaveKeptTurns()
{
    const std::set<TTaskState *> unsaved = FUnsavedStates;
    try {
        // The whole task state is saved: a turn whose first save did reach the server before
        // the connection broke is not counted twice.
        for (TTaskState *task : unsaved) {
            task->SaveToDatabase();
            FUnsavedStates.erase(task);
        }
    } catch (const platform::DbError &error) {
        if (error.isConnectionFault()) {
            ++FServerRetries;
            ServerLost(QString::fromStdString(error.what()));
            return;
        }
        // The server answers again but refuses the save: said as any failed save is.
        FServerLost = false;
        ServerDetailsGone();
        if (FCurrentGameState == gsGamePaused) {
            lblPauseNotice->setText(PausedText);
            lblGameHelp->setText(PausedHelp);
        }
        Inform(QStringLiteral("Ответ не удалось сохранить; он сохранится со следующим ответом.\n")
               + QString::fromStdString(error.what()));
        return;
    }
    FServerLost = false;
    FServerRetries = 0;
    ServerDetailsGone();
    if (FCurrentGameState == gsGamePaused) {
        lblPauseNotice->setText(ServerBackText);
        lblGameHelp->setText(PausedHelp);
    }
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    if (!FUnsavedStates.empty() && !SaveUnsavedTurns()
        && !AskYesNo(QStringLiteral("Последний ответ ещё не сохранён в базе данных игроков. "
                                    "Закрыть игру и потерять его?"))) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

bool TMainForm::SaveUnsavedTurns()
{
    const std::set<TTaskState *> unsaved = FUnsavedStates;
    for (TTaskState *task : unsaved) {
        if (!SaveTurn(task))
            return false;
    }
    return true;
}

void TMainForm::tmrTimeToSearchTimer()
{
    // Outside an awaited answer a tick has nothing to count: counting on would light lamps
    // past the end of the strip.
    if (FCurrentGameState != gsWaitingAnswer) {
        tmrTimeToSearch->setEnabled(false);
        return;
    }
    ++FTimeToSearchCounter;
    if (FTimeToSearchCounter < TasksDataModule->TimeToSearchInSec())
        FGameFrame->TimeToGreen(FTimeToSearchCounter);
    platform::GameClock::current().processEvents();
    if (FCurrentGameState != gsWaitingAnswer)
        return;
    if (FTimeToSearchCounter >= TasksDataModule->TimeToSearchInSec() - 1) {
        ++FStillTurnCounter;
        PlayTimeLastSound();
        tmrTimeToSearch->setEnabled(false);
        DoFinishTurn(false);
    } else {
        PlayTimeSound(FTimeToSearchCounter);
    }
}

void TMainForm::tmrGameTimeTimer()
{
    if (FCurrentGameState != gsWaitingAnswer) {
        if (FCurrentGameState != gsGameAction)
            tmrGameTime->setEnabled(false);
        return;
    }
    ++FTimerSecCounter;
    UpdateTime();
    if (static_cast<int64_t>(TasksDataModule->qryTime.asInteger("id")) * 60 < FTimerSecCounter)
        GoToday(false);
}

void TMainForm::GoToday(bool IsDay)
{
    // The choices are locked at the end of the game; the prompt and the game-time bar on the
    // same panel stay readable.
    for (QWidget *control : pnlSetupGameBoard->findChildren<QWidget *>()) {
        if (control != lblGameHelp && control != imgTime && !qobject_cast<QGroupBox *>(control))
            control->setEnabled(IsDay);
    }
    if (IsDay) {
        FGameFrame->ShowTurn2ForAllTargets();
        FGameFrame->HideAllCrosses();
        FCurrentPlayerNumber = 1;
        return;
    }
    tmrGameTime->setEnabled(false);
    tmrTimeToSearch->setEnabled(false);
    btnPause->hide();
    FCurrentGameState = gsGameAction;
    UpdatePlayerBoxes();
    FGameFrame->HideAllCrosses();
    FGameFrame->AllTimesToWhite();
    for (int32_t i = 0; i < TAbstractFrame::TargetCount; ++i)
        FGameFrame->FallDownTarget(i);
    FCurrentGameState = gsGameFinished;
    lblPauseNotice->hide();
    lblGameHelp->setText(QStringLiteral("Конец игры. Время закончилось"));
    if (FGameSummary.Started())
        ShowGameSummary(
            this,
            FGameSummary.Finish(PlayersDataModule->GetFirstPlayerName(), PlayersDataModule->GetSecondPlayerName()));
}

void TMainForm::MoveStateToReadyToStart()
{
    FCurrentGameState = gsReadyToStart;
    lblPauseNotice->hide();
    lblGameHelp->setText(HasPlayer() ? ReadyToStartText : NoPlayerText);
    tmrGameTime->setEnabled(false);
    tmrTimeToSearch->setEnabled(false);
    btnPause->hide();
    UpdatePlayerBoxes();
    FGameFrame->ShowTurn2ForAllTargets();
    FGameFrame->HideAllCrosses();
    ShowTimes();
}

void TMainForm::DoPauseClick()
{
    Sequence sequence(*this);
    if (FCurrentGameState == gsGamePaused) {
        btnPause->setText(PauseCaption);
        lblPauseNotice->hide();
        ShowSearchPrompt();
        if (FPrevGameState == gsWaitingAnswer) {
            FCurrentGameState = gsGameAction;
            FGameFrame->TurnAllTargetsToFront();
            if (FCurrentGameState != gsGameAction)
                return;
            FGameFrame->TargetToSelect(FCurrentTargetNumber, true);
            FCurrentGameState = gsWaitingAnswer;
            tmrTimeToSearchTimer();
        } else {
            DoStartTurn();
        }
        // Only a game that goes on needs its clocks; the nested work may have paused it,
        // ended the turn or gone back to the start meanwhile.
        if (FCurrentGameState == gsWaitingAnswer) {
            tmrTimeToSearch->setEnabled(true);
            tmrGameTime->setEnabled(true);
        }
        return;
    }
    if (FCurrentGameState == gsReadyToStart || FCurrentGameState == gsGameFinished) {
        btnPause->hide();
        return;
    }
    btnPause->setText(ResumeCaption);
    tmrTimeToSearch->setEnabled(false);
    tmrGameTime->setEnabled(false);
    FPrevGameState = FCurrentGameState;
    FCurrentGameState = gsGameAction;
    FGameFrame->TurnAllTargetsToBack();
    // A change of settings while the targets turned has brought the board to rest.
    if (FCurrentGameState != gsGameAction)
        return;
    FCurrentGameState = gsGamePaused;
    // The board itself says it is paused, and why when the game paused by itself.
    lblPauseNotice->setText(FServerLost ? ServerLostText : FAutoPaused ? AutoPausedText : PausedText);
    lblPauseNotice->show();
    lblPauseNotice->raise();
    lblGameHelp->setText(FServerLost ? ServerLostHelp : FAutoPaused ? AutoPausedHelp : PausedHelp);
}

void TMainForm::ShowSearchPrompt()
{
    lblGameHelp->setText(TasksDataModule->IsCorrectTarget() ? QStringLiteral("Найдите верную мишень")
                                                            : QStringLiteral("Найдите неверную мишень"));
}

void TMainForm::pnlGameBoardMouseEnter(QObject *Sender)
{
    if (FCurrentGameState != gsWaitingAnswer)
        return;
    for (int32_t i = 0; i < TAbstractFrame::TargetCount; ++i) {
        const size_t k = static_cast<size_t>(i);
        if (Sender == FGameFrame->ImgTarget_Front_Arr[k] || Sender == FGameFrame->ImgTarget_Text_Arr[k])
            FCurrentTargetNumber = i;
    }
    FGameFrame->TargetToSelect(FCurrentTargetNumber, true);
}

void TMainForm::pnlGameBoardMouseMove(QObject *Sender)
{
    pnlGameBoardMouseEnter(Sender);
}

void TMainForm::btnPauseKeyDown(int Key)
{
    Sequence sequence(*this);
    FIsControlKeyPressed = true;
    if (FCurrentGameState != gsWaitingAnswer)
        return;
    switch (Key) {
    case Qt::Key_Left:
        if (FCurrentTargetNumber > 0)
            --FCurrentTargetNumber;
        FGameFrame->TargetToSelect(FCurrentTargetNumber, true);
        break;
    case Qt::Key_Right:
        if (FCurrentTargetNumber < TAbstractFrame::TargetCount - 1)
            ++FCurrentTargetNumber;
        FGameFrame->TargetToSelect(FCurrentTargetNumber, true);
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        DoFire();
        break;
    default:
        break;
    }
}

void TMainForm::btnPauseKeyPress()
{
    FIsControlKeyPressed = true;
}

void TMainForm::btnPauseKeyUp()
{
    FIsControlKeyPressed = true;
}

void TMainForm::btnPauseExit()
{
    if (FIsControlKeyPressed && btnPause->isVisible())
        btnPause->setFocus();
    FIsControlKeyPressed = false;
}

void TMainForm::btnPauseMouseUp()
{
    DoPauseClick();
}

// ---- the board ----

bool TMainForm::IsSoundOn() const
{
    return TasksDataModule && TasksDataModule->IsSoundOk();
}

QColor TMainForm::GameFrameTargetColor() const
{
    return FGameFrame ? FGameFrame->GetTargetColor() : QColor(0, 0, 0);
}

std::unique_ptr<TAbstractFrame> TMainForm::BuildFrame(const std::string &theme)
{
    auto frame = std::make_unique<TModernFrame>(pnlGameBoard);
    try {
        frame->LoadAllImages(theme);
    } catch (...) {
        // The sprites made before the missing picture go with the unfinished frame.
        frame->ReleaseSprites();
        throw;
    }
    return frame;
}

void TMainForm::ReinitGameFrame()
{
    const std::string theme = TasksDataModule->GetThem();
    if (!FGameFrame || FGameFrame->GetThem() != theme) {
        // Built before the old frame is retired: a theme whose pictures are missing leaves
        // the board as it was.
        std::unique_ptr<TAbstractFrame> frame = BuildFrame(theme);
        if (FGameFrame) {
            for (QWidget *sprite : FGameFrame->Sprites())
                sprite->hide();
            FRetiredFrames.push_back(std::move(FGameFrame));
        }
        FGameFrame = std::move(frame);
        if (FSequenceDepth == 0)
            ReleaseRetiredFrames();
    }
    for (size_t i = 0; i < TAbstractFrame::TargetCount; ++i) {
        TSpriteImage *front = FGameFrame->ImgTarget_Front_Arr[i];
        TTargetTextSprite *text = FGameFrame->ImgTarget_Text_Arr[i];
        front->OnMouseEnter = [this, front] { pnlGameBoardMouseEnter(front); };
        front->OnMouseMove = [this, front] { pnlGameBoardMouseMove(front); };
        text->OnMouseEnter = [this, text] { pnlGameBoardMouseEnter(text); };
        text->OnMouseMove = [this, text] { pnlGameBoardMouseMove(text); };
    }
}

bool TMainForm::ChosenThemeLoads()
{
    const std::string theme = TasksDataModule->GetThem();
    if (FGameFrame && FGameFrame->GetThem() == theme)
        return true;
    const std::string missing = TModernFrame::FirstMissingPicture(theme);
    if (missing.empty())
        return true;
    // The choice goes back to the theme on the board, and so is never stored.
    if (FGameFrame)
        SelectThemeByKey(FGameFrame->GetThem());
    Inform(QStringLiteral("Этот цвет выбрать нельзя: не хватает его картинок.\n")
           + QString::fromStdString(TPictureError(missing).what()));
    return false;
}

void TMainForm::SelectThemeByKey(const std::string &key)
{
    platform::Dataset &themes = TasksDataModule->qryThem;
    for (themes.first(); !themes.eof(); themes.next()) {
        if (themes.asString("shortKey") == key)
            return;
    }
    themes.first();
}

void TMainForm::ChooseLoadableTheme()
{
    platform::Dataset &themes = TasksDataModule->qryThem;
    const std::string stored = TasksDataModule->GetThem();
    const std::string missing = TModernFrame::FirstMissingPicture(stored);
    if (missing.empty())
        return;
    // A catalogue may bring a theme the program folder has no pictures for: the first theme
    // that has them all takes its place.
    const std::string storedName = themes.asString("shortName");
    for (themes.first(); !themes.eof(); themes.next()) {
        if (!TModernFrame::FirstMissingPicture(themes.asString("shortKey")).empty())
            continue;
        TTasksDataModule::SelectById(themes, themes.asInteger("id"));
        Notify(QStringLiteral("Для цвета «%1» не хватает картинок, поэтому выбран цвет «%2».\n%3")
                   .arg(QString::fromStdString(storedName), QString::fromStdString(themes.asString("shortName")),
                        QString::fromUtf8(TPictureError(missing).what())));
        return;
    }
    // No theme can be shown: the board cannot be built at all.
    throw TPictureError(missing);
}

void TMainForm::ReleaseRetiredFrames()
{
    for (auto &frame : FRetiredFrames)
        frame->ReleaseSprites();
    FRetiredFrames.clear();
}

void TMainForm::UpdateAppearance()
{
    ReinitGameFrame();
    GoToday(true);
}

void TMainForm::ShowPlayerBox(int side, bool visible)
{
    TAbstractFrame &frame = *FGameFrame;
    QWidget *sprites[3][3] = {
        {frame.ImgBox_Left, frame.ImgBoxPlayer_Left, frame.ImgBoxProgress_Left},
        {frame.ImgBox_Right, frame.ImgBoxPlayer_Right, frame.ImgBoxProgress_Right},
        {frame.ImgBox_Center, frame.ImgBoxPlayer_Center, frame.ImgBoxProgress_Center},
    };
    for (QWidget *sprite : sprites[side])
        sprite->setVisible(visible);
}

void TMainForm::UpdatePlayerBoxes()
{
    tmrTimeToSearch->setEnabled(false);
    FGameFrame->HideAllCrosses();
    if (PlayersDataModule->IsOnePlayerOnly()) {
        ShowPlayerBox(LeftBox, false);
        ShowPlayerBox(RightBox, false);
        ShowPlayerBox(CenterBox, true);
        FGameFrame->ImgBoxPlayer_Center->SetPlayerName(PlayersDataModule->GetFirstPlayerName());
        TPaintHelper::OutPlayerProgressAtBox(FGameFrame->ImgBoxProgress_Center, *FTaskState1);
    } else {
        ShowPlayerBox(LeftBox, true);
        ShowPlayerBox(RightBox, true);
        ShowPlayerBox(CenterBox, false);
        FGameFrame->ImgBoxPlayer_Left->SetPlayerName(PlayersDataModule->GetFirstPlayerName());
        FGameFrame->ImgBoxPlayer_Right->SetPlayerName(PlayersDataModule->GetSecondPlayerName());
        TPaintHelper::OutPlayerProgressAtBox(FGameFrame->ImgBoxProgress_Left, *FTaskState1);
        TPaintHelper::OutPlayerProgressAtBox(FGameFrame->ImgBoxProgress_Right, *SecondSeatState());
    }
}

void TMainForm::ShowTasks()
{
    TTaskState *task = GetCurrentTaskState();
    for (int32_t i = 0; i < TAbstractFrame::TargetCount; ++i) {
        const std::string answer = task->GetDeskTaskAnswer(i);
        const std::string question = task->GetDeskTaskQuestion(i);
        FGameFrame->ImgTarget_Text_Arr[static_cast<size_t>(i)]->SetQuestionAnswer(question, answer);
    }
}

void TMainForm::ShowTimes()
{
    FGameFrame->LoadTimesImages(TasksDataModule->qryTimeToSearch.asInteger("id"));
    FGameFrame->AllTimesToWhite();
}

void TMainForm::UpdateTime()
{
    const int32_t minutes = TasksDataModule->qryTime.asInteger("id");
    QImage bar(imgTime->size(), QImage::Format_RGB32);
    QPainter painter(&bar);
    DrawRectangle(painter, RectLTRB(0, 0, bar.width(), bar.height()), QColor(QRgb(TPaintHelper::BackgroundRgb)),
                  QColor(QRgb(TPaintHelper::BorderRgb)));
    if (FTimerSecCounter > 0 && minutes > 0) {
        const double share = static_cast<double>(FTimerSecCounter) / (minutes * 60.0);
        const int right = RoundHalfEven(bar.width() * share);
        DrawRectangle(painter, RectLTRB(1, 1, std::min(right - 1, bar.width()), bar.height() - 1), FGreenColor,
                      FGreenColor);
    }
    painter.end();
    imgTime->setPixmap(QPixmap::fromImage(bar));
}

TTaskState *TMainForm::SecondSeatState()
{
    const int32_t second = PlayersDataModule->qryPlayers2.asInteger("id");
    if (second > 0 && second == FTaskState1->PlayerId())
        return FTaskState1.get();
    return FTaskState2.get();
}

TTaskState *TMainForm::SeatState(int32_t seat)
{
    return seat == 1 ? FTaskState1.get() : SecondSeatState();
}

TTaskState *TMainForm::GetCurrentTaskState()
{
    return SeatState(FCurrentPlayerNumber);
}

void TMainForm::pnlGameBoardResize()
{
    for (QObject *child : pnlGameBoard->children()) {
        if (auto *sprite = dynamic_cast<TBoardSprite *>(child))
            sprite->UpdateScale();
    }
}
