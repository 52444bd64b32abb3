// own
#include "main.h"
#include "about.h"
#include "frames/modernframe.h"
#include "frametest.h"
#include "lookupcombo.h"
#include "network.h"
#include "playeradd.h"
#include "score.h"
#include "scorebycategories.h"
#include "update.h"
#include "modules/dboptions.h"
#include "modules/dbplayers.h"
#include "modules/dbtasks.h"
#include "modules/painthelper.h"
#include "modules/sounds.h"
#include "sprites/basepaint.h"
#include "sprites/basesprite.h"
#include "sprites/boxnamesprite.h"
#include "sprites/targettext.h"
// Qt
#include <QAction>
#include <QDesktopServices>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>
// std
#include <cmath>

TMainForm *MainForm = nullptr;

namespace {

// Sizes are given in pixels at 120 pixels per inch; Qt's logical pixels are at 96.
int D(int designPixels)
{
    return static_cast<int>(std::lround(designPixels * 0.8));
}

const QString ReadyToStartText = QStringLiteral("Кликните по игровому полю\n\rдля начала игры");
const QString PauseCaption = QStringLiteral("Поставить на паузу");
const QString ResumeCaption = QStringLiteral("Снять с паузы");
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

// ---- pause button ----

void TPauseButton::keyPressEvent(QKeyEvent *event)
{
    // The keys aim and shoot; the button itself never reacts to them (Space would click it).
    if (OnKeyDown)
        OnKeyDown(event->key());
    if (!event->text().isEmpty() && OnKeyPress)
        OnKeyPress();
    event->accept();
}

void TPauseButton::keyReleaseEvent(QKeyEvent *event)
{
    if (OnKeyUp)
        OnKeyUp();
    event->accept();
}

void TPauseButton::focusOutEvent(QFocusEvent *event)
{
    QPushButton::focusOutEvent(event);
    if (OnExit)
        OnExit();
}

void TPauseButton::mouseReleaseEvent(QMouseEvent *event)
{
    QPushButton::mouseReleaseEvent(event);
    if (OnMouseUp)
        OnMouseUp();
}

// ---- construction ----

TMainForm::TMainForm(QWidget *parent)
    : QWidget(parent)
{
    MainForm = this;
    BoardHost = this;
    OpenUrl = [](const QString &url) { QDesktopServices::openUrl(QUrl(url)); };
    AskYesNo = [this](const QString &question) {
        return QMessageBox::question(this, QStringLiteral("Quillomar"), question, QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes;
    };
    Inform = [this](const QString &text) { QMessageBox::information(this, QStringLiteral("Quillomar"), text); };
    buildControls();
    FormCreate();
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
    setWindowTitle(QStringLiteral("Quillomar"));
    resize(D(1495), D(828));
    setMinimumSize(D(500), D(650));

    pnlGameBoard = new QFrame(this);
    pnlGameBoard->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlGameBoard->setMouseTracking(true);
    pnlGameBoard->installEventFilter(this);

    pnlSetupGameBoard = new QWidget(this);
    auto *column = new QVBoxLayout(pnlSetupGameBoard);
    column->setContentsMargins(0, 0, 0, 0);
    auto group = [&](QLayout *content) {
        auto *box = new QGroupBox(pnlSetupGameBoard);
        box->setLayout(content);
        column->addWidget(box);
    };
    auto form = [] {
        auto *layout = new QFormLayout;
        layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        return layout;
    };

    TTasksDataModule &tasks = *TasksDataModule;
    TPlayersDataModule &players = *PlayersDataModule;

    // The two players.
    cmbPlayer = new TLookupComboBox(players.qryPlayers, true, pnlSetupGameBoard);
    btnManagePlayer = new QPushButton(QStringLiteral("..."), pnlSetupGameBoard);
    btnManagePlayer->setToolTip(QStringLiteral("Добавить игрока"));
    btnManagePlayer->setFixedWidth(D(40));
    auto *firstRow = new QHBoxLayout;
    firstRow->addWidget(cmbPlayer, 1);
    firstRow->addWidget(btnManagePlayer);
    cmbPlayer2 = new TLookupComboBox(players.qryPlayers2, false, pnlSetupGameBoard);
    auto *playersForm = form();
    playersForm->addRow(QStringLiteral("Игрок 1"), firstRow);
    playersForm->addRow(QStringLiteral("Игрок 2"), cmbPlayer2);
    group(playersForm);

    // Duration, sound and the game-time bar.
    cmbTime = new TLookupComboBox(tasks.qryTime, false, pnlSetupGameBoard);
    cmbTime->setToolTip(QStringLiteral("Выберите продолжительность игры"));
    cmbSound = new TLookupComboBox(tasks.qrySound, false, pnlSetupGameBoard);
    imgTime = new QLabel(pnlSetupGameBoard);
    imgTime->setFixedSize(D(280), D(25));
    imgTime->setToolTip(QStringLiteral("Время до конца игры"));
    auto *timeForm = form();
    timeForm->addRow(QStringLiteral("Время"), cmbTime);
    timeForm->addRow(QStringLiteral("Звук"), cmbSound);
    timeForm->addRow(imgTime);
    group(timeForm);

    // Subject and task.
    cmbCategory = new TLookupComboBox(tasks.qryCategory, false, pnlSetupGameBoard);
    cmbCategory->setToolTip(QStringLiteral("Выберите предмет"));
    cmbTask = new TLookupComboBox(tasks.qryTask, false, pnlSetupGameBoard);
    cmbTask->setToolTip(QStringLiteral("Выберите категорию заданий"));
    auto *taskColumn = new QVBoxLayout;
    taskColumn->addWidget(cmbCategory);
    taskColumn->addWidget(cmbTask);
    group(taskColumn);

    // The prompt, then the search time.
    lblGameHelp = new QLabel(pnlSetupGameBoard);
    lblGameHelp->setFixedHeight(D(52));
    lblGameHelp->setAlignment(Qt::AlignCenter);
    lblGameHelp->setWordWrap(true);
    lblGameHelp->setCursor(Qt::PointingHandCursor);
    QFont helpFont = lblGameHelp->font();
    helpFont.setPointSize(helpFont.pointSize() + 3);
    helpFont.setBold(true);
    lblGameHelp->setFont(helpFont);
    lblGameHelp->setForegroundRole(QPalette::Highlight);
    lblGameHelp->setText(QStringLiteral("Кликните по игровому полю\nдля начала игры"));
    lblGameHelp->installEventFilter(this);
    column->addWidget(lblGameHelp);
    cmbTimeToSearch = new TLookupComboBox(tasks.qryTimeToSearch, false, pnlSetupGameBoard);
    cmbTimeToSearch->setToolTip(QStringLiteral("Время на поиск ответа"));
    auto *searchForm = form();
    searchForm->addRow(QStringLiteral("Время на поиск"), cmbTimeToSearch);
    group(searchForm);

    // Target kind and colour theme.
    cmbTargetTime = new TLookupComboBox(tasks.qryTargeType, false, pnlSetupGameBoard);
    cmbThem = new TLookupComboBox(tasks.qryThem, false, pnlSetupGameBoard);
    auto *lookForm = form();
    lookForm->addRow(QStringLiteral("Цель"), cmbTargetTime);
    lookForm->addRow(QStringLiteral("Цвет"), cmbThem);
    group(lookForm);
    column->addStretch(1);

    // Never visible.
    Label10 = new QLabel(QStringLiteral("Экран"), this);
    Label10->hide();
    cmbScreen = new TLookupComboBox(tasks.qryScreen, false, this);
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
    lblWebSite->setText(QString::fromLatin1(WebSiteUrl));
    lblWebSite->installEventFilter(this);

    mnuPlayer = new QMenu(this);
    mniAddPlayer = mnuPlayer->addAction(QStringLiteral("Добавить игрока"));
    mniDeletePlayer = mnuPlayer->addAction(QStringLiteral("Удалить игрока"));
    mnuPlayer->addSeparator();
    mniScoreByTask = mnuPlayer->addAction(QStringLiteral("Рекорды"));
    mniScoreByCategory = mnuPlayer->addAction(QStringLiteral("Рекорды по категориям"));
    mniScoreByCategory->setVisible(false);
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

    connect(cmbPlayer, &TLookupComboBox::Selected, this, [this] { cmbPlayerSelect(); });
    connect(cmbPlayer2, &TLookupComboBox::Selected, this, [this] { cmbPlayer2Select(); });
    for (TLookupComboBox *box : {cmbTime, cmbSound, cmbTargetTime, cmbThem, cmbScreen})
        connect(box, &TLookupComboBox::Selected, this, [this] { GameSettingsSelect(); });
    for (TLookupComboBox *box : {cmbCategory, cmbTask})
        connect(box, &TLookupComboBox::Selected, this, [this] { GameTaskSelect(); });
    connect(cmbTimeToSearch, &TLookupComboBox::Selected, this, [this] { cmbTimeToSearchSelect(); });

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
}

void TMainForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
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
    PlayersDataModule->Connect();
    PlayersDataModule->SelectCurrentPlayer();
    TasksDataModule->Connect();
    FTaskState1 = std::make_unique<TTaskState>();
    FTaskState2 = std::make_unique<TTaskState>();
    UpdateAfterPlayerChanged();
}

void TMainForm::UpdateAfterPlayerChanged()
{
    TasksDataModule->ShowGameSettings();
    UpdateAppearance();
    UpdateTasks();
}

void TMainForm::UpdateTasks()
{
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
    cmbPlayer->setFocus();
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
    if (!AskYesNo(QStringLiteral("Вы действительно хотите удалить текущего игрока?")))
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
    frmNetwork->Init();
    frmNetwork->exec();
}

void TMainForm::mnuUpdateClick()
{
    if (!frmUpdate)
        return;
    frmUpdate->Init();
    // A new catalogue stands on its first rows; the player's choices are put back on it and
    // both seats reloaded, so that the board never shows tasks of the replaced file.
    if (frmUpdate->exec() == QDialog::Accepted)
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

void TMainForm::lblWebSiteClick()
{
    OpenUrl(QString::fromLatin1(WebSiteUrl));
}

// ---- the game ----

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
    if (FStillTurnCounter >= AutoPauseLimit) {
        FStillTurnCounter = 0;
        FGameFrame->AllTimesToWhite();
        DoPauseClick();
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
    MyDelay(300);
    if (FCurrentGameState != gsGameAction)
        return;
    PlayVzvod();
    FGameFrame->TurnAllTargetsToFront();
    FGameFrame->TargetToSelect(FCurrentTargetNumber, true);
    lblGameHelp->setText(TasksDataModule->IsCorrectTarget() ? QStringLiteral("Найдите верную мишень")
                                                            : QStringLiteral("Найдите не верную мишень"));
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
    FTimeToSearchCounter = -1;
    tmrTimeToSearch->setEnabled(false);
    FCurrentGameState = gsGameAction;
    TTaskState *task = GetCurrentTaskState();
    // Taken before the answer moves the item: afterwards the same question can point at
    // another position, and the board must show the target that was to be hit.
    const int32_t correctTarget = task->GetCorrectTaskIndex();
    task->ApplyCurrentTask(AIsWin);
    task->SaveToDatabase();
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
    lblGameHelp->setText(QStringLiteral("Конец игры. Время закончилось"));
}

void TMainForm::MoveStateToReadyToStart()
{
    FCurrentGameState = gsReadyToStart;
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
        if (FPrevGameState == gsWaitingAnswer) {
            FCurrentGameState = gsGameAction;
            FGameFrame->TurnAllTargetsToFront();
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
    FCurrentGameState = gsGamePaused;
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

QColor TMainForm::GameFrameTargetColor() const
{
    return FGameFrame ? FGameFrame->GetTargetColor() : QColor(0, 0, 0);
}

void TMainForm::ReinitGameFrame()
{
    const std::string theme = TasksDataModule->GetThem();
    if (!FGameFrame || FGameFrame->GetThem() != theme) {
        for (QObject *child : pnlGameBoard->children()) {
            if (auto *sprite = qobject_cast<QWidget *>(child))
                sprite->hide();
        }
        if (FGameFrame)
            FRetiredFrames.push_back(std::move(FGameFrame));
        auto frame = std::make_unique<TModernFrame>(pnlGameBoard);
        frame->LoadAllImages(theme);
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
        if (auto *image = dynamic_cast<TSpriteImage *>(child))
            image->UpdateScale();
        else if (auto *painted = dynamic_cast<TBasePaint *>(child))
            painted->UpdateScale();
    }
}
