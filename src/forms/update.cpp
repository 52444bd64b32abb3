// own
#include "update.h"
#include "modules/dbtasks.h"
#include "modules/setup.h"
#include "platform/appdir.h"
// Qt
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
// std
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

TfrmUpdate *frmUpdate = nullptr;

namespace {

// Sizes are given in pixels at 120 pixels per inch; Qt's logical pixels are at 96.
int D(int designPixels)
{
    return static_cast<int>(std::lround(designPixels * 0.8));
}

const QString UnavailableText =
    QStringLiteral("В настоящий момент сервис обновления недоступен.\n\r\n\rПопробуйте проверить обновление позднее");
const QString SuccessText = QStringLiteral("Обновление успешно завершено!");
const QString DownloadFailedText =
    QStringLiteral("Ошибка обновления.\n\r\n\rПопробуйте выполнить обновление позднее");
const QString ReplaceFailedText =
    QStringLiteral("Ошибка обновления.\n\r\n\rПопробуйте запустить игру от имени Администратора\n\r\n\r"
                   "Если это серверный экземпляр программы, то закройте все клиентские приложения");

} // namespace

TfrmUpdate::TfrmUpdate(QWidget *parent)
    : QDialog(parent)
    , ReplaceFile(TSetupDataModule::ReplaceFile)
{
    setWindowTitle(QStringLiteral("Обновление"));
    setFixedSize(D(722), D(444));

    Bevel1 = new QFrame(this);
    Bevel1->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    Bevel1->setGeometry(D(16), D(16), D(691), D(360));

    Label1 = new QLabel(QStringLiteral("Номер вашей версии:"), this);
    Label1->move(D(33), D(40));
    Label1->adjustSize();

    dbtVersion = new QLabel(this);
    QFont bold = dbtVersion->font();
    bold.setBold(true);
    dbtVersion->setFont(bold);
    // Where the system's font is wider than the design's, the number moves right of the label.
    dbtVersion->setGeometry(std::max(D(200), Label1->geometry().right() + D(8)), D(40), D(76), D(20));

    btnCheckUpdate = new QPushButton(QStringLiteral("Проверить обновления"), this);
    btnCheckUpdate->setGeometry(D(232), D(35), D(216), D(31));

    memInfo = new QPlainTextEdit(this);
    memInfo->setReadOnly(true);
    QPalette face = memInfo->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    memInfo->setPalette(face);
    memInfo->setGeometry(D(32), D(80), D(659), D(233));

    btnUpdate = new QPushButton(QStringLiteral("Обновить"), this);
    btnUpdate->setGeometry(D(33), D(327), D(94), D(31));

    btnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    btnClose->setGeometry(D(613), D(392), D(94), D(31));

    connect(btnCheckUpdate, &QPushButton::clicked, this, [this] { btnCheckUpdateClick(); });
    connect(btnUpdate, &QPushButton::clicked, this, [this] { btnUpdateClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });

    Init();
}

void TfrmUpdate::Init()
{
    BindVersion();
    memInfo->hide();
    btnUpdate->hide();
}

void TfrmUpdate::BindVersion()
{
    platform::Dataset *list = TasksDataModule ? &TasksDataModule->qryVersion : nullptr;
    if (m_version.data() != list) {
        if (m_version)
            disconnect(m_version.data(), nullptr, this, nullptr);
        m_version = list;
        if (list) {
            connect(list, &platform::Dataset::rowsReset, this, [this] { ShowVersion(); });
            connect(list, &platform::Dataset::currentRowChanged, this, [this] { ShowVersion(); });
        }
    }
    ShowVersion();
}

void TfrmUpdate::ShowVersion()
{
    dbtVersion->setText(m_version ? QString::fromStdString(m_version->asString("dbVersion")) : QString());
}

void TfrmUpdate::ShowMessage(const QString &AText)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Quillomar"), AText, QMessageBox::Ok, this);
    box.exec();
}

void TfrmUpdate::btnCheckUpdateClick()
{
    const std::string version = dbtVersion->text().toStdString();
    const std::string info = SetupDataModule ? SetupDataModule->GetRemoteVersionInfo(version) : std::string();
    if (info.empty()) {
        ShowMessage(UnavailableText);
        return;
    }
    // The first byte is the service's verdict, the rest its message.
    memInfo->setPlainText(QString::fromUtf8(info.data() + 1, static_cast<qsizetype>(info.size() - 1)));
    memInfo->show();
    if (info[0] == '2')
        btnUpdate->show();
}

void TfrmUpdate::btnUpdateClick()
{
    const std::string body = SetupDataModule ? SetupDataModule->GetRemoteTasksDb() : std::string();
    // Beside the executable, or the user's own copy of an installed program.
    const std::string tasksDb = platform::UpdatedTasksDbPath();
    const std::string newDb = tasksDb.substr(0, tasksDb.rfind('/') + 1) + "tasks.new.db";

    // The download is written beside the catalogue and checked there; until it has proved to
    // be a whole catalogue, tasks.db and the open lists stay as they are.
    if (body.size() < TSetupDataModule::MinTasksDbSize || !TSetupDataModule::WriteFileSynced(newDb, body)
        || !TSetupDataModule::IsValidTasksDb(newDb)) {
        std::remove(newDb.c_str());
        ShowMessage(DownloadFailedText);
        return;
    }

    // Between closing and reopening the catalogue nothing may process events: a timer or a
    // click would read a closed list. The rename swaps the file in one step, so tasks.db is
    // there at every moment, old or new.
    TasksDataModule->conTasks.close();
    const bool replaced = ReplaceFile(newDb, tasksDb);
    bool reopened = true;
    try {
        TasksDataModule->Connect();
    } catch (const std::exception &) {
        reopened = false;
    }
    if (!replaced)
        std::remove(newDb.c_str());
    if (!replaced || !reopened) {
        ShowMessage(ReplaceFailedText);
        return;
    }
    ShowMessage(SuccessText);
    accept();
}

void TfrmUpdate::btnCloseClick()
{
    close();
}
