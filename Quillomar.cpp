// The program's entry: creates the program-wide objects in order and runs the event loop.

// own
#include "modules/dboptions.h"
#include "modules/dbplayers.h"
#include "modules/dbtasks.h"
#include "platform/dberror.h"
// Qt
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QString>
// std
#include <memory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillomar"));

    auto options = std::make_unique<TdtmOptions>();
    dtmOptions = options.get();
    auto players = std::make_unique<TPlayersDataModule>();
    PlayersDataModule = players.get();
    auto tasks = std::make_unique<TTasksDataModule>();
    TasksDataModule = tasks.get();

    try {
        dtmOptions->Connect();
        PlayersDataModule->Connect();
        PlayersDataModule->SelectCurrentPlayer();
        TasksDataModule->Connect();
        TasksDataModule->ShowGameSettings();
    } catch (const platform::DbError &error) {
        QMessageBox::critical(nullptr, QStringLiteral("Quillomar"),
                              QString::fromStdString(error.what())
                                  + QStringLiteral("\n\nПроверьте, что файл лежит рядом с программой и доступен для "
                                                   "чтения и записи, и запустите программу снова."));
        return 1;
    }

    // A plain window until the game board lands.
    QLabel window(QStringLiteral("Quillomar\n\nИгрок: %1\nПредмет: %2\nЗадание: %3")
                      .arg(QString::fromStdString(PlayersDataModule->GetFirstPlayerName()),
                           QString::fromStdString(TasksDataModule->qryCategory.asString("shortName")),
                           QString::fromStdString(TasksDataModule->qryTask.asString("shortName"))));
    window.setWindowTitle(QStringLiteral("Quillomar"));
    window.setAlignment(Qt::AlignCenter);
    window.resize(640, 400);
    window.show();
    return app.exec();
}
