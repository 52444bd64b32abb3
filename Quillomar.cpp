// The program's entry: creates the program-wide objects in order and runs the event loop.

// own
#include "forms/about.h"
#include "forms/frametest.h"
#include "forms/main.h"
#include "forms/network.h"
#include "forms/playeradd.h"
#include "forms/score.h"
#include "forms/scorebycategories.h"
#include "forms/update.h"
#include "modules/cataloguecheck.h"
#include "modules/dboptions.h"
#include "modules/dbplayers.h"
#include "modules/dbtasks.h"
#include "modules/setup.h"
#include "platform/appdir.h"
#include "platform/application.h"
#include "platform/dberror.h"
#include "sprites/basepaint.h"
// Qt
#include <QMessageBox>
#include <QString>
// std
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// A start-up failure: said in a box (and on stderr, for whoever started the program from a
// terminal or a script); the program then ends.
void ReportStartupFailure(const QString &AText)
{
    std::fprintf(stderr, "%s\n", AText.toLocal8Bit().constData());
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Quillomar"), AText, QMessageBox::Ok);
    // The text names files and quotes the engine: plain text, never markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    platform::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillomar"));
    RegisterFontSubstitutions();

    auto setup = std::make_unique<TSetupDataModule>();
    SetupDataModule = setup.get();
    auto options = std::make_unique<TdtmOptions>();
    dtmOptions = options.get();
    auto players = std::make_unique<TPlayersDataModule>();
    PlayersDataModule = players.get();
    auto tasks = std::make_unique<TTasksDataModule>();
    TasksDataModule = tasks.get();

    // A catalogue that breaks the game (copied in by hand, say) is named with every reason,
    // before any of it is read into the window.
    const std::string tasksDb = platform::ExecutableDir() + "tasks.db";
    const std::vector<std::string> reasons = TCatalogueCheck(TCatalogueCheck::DefaultPicturesDir()).Check(tasksDb);
    if (!reasons.empty()) {
        ReportStartupFailure(QStringLiteral("Каталог заданий «%1» не подходит для игры:\n%2\n\n"
                                            "Верните прежний файл tasks.db (например, из новой копии программы) "
                                            "и запустите игру снова.")
                                 .arg(QString::fromStdString(tasksDb),
                                      QString::fromStdString(TCatalogueCheck::JoinReasons(reasons))));
        return 1;
    }

    std::unique_ptr<TMainForm> mainForm;
    try {
        mainForm = std::make_unique<TMainForm>();
    } catch (const platform::DbError &error) {
        ReportStartupFailure(QStringLiteral("Не удалось открыть базу данных «%1».\n\n%2\n\n"
                                            "Файл должен лежать в папке программы и быть доступен для чтения и "
                                            "записи. Верните его на место (например, из новой копии программы) и "
                                            "запустите игру снова.")
                                 .arg(QString::fromStdString(error.fileName()),
                                      QString::fromStdString(error.engineMessage())));
        return 1;
    } catch (const std::exception &error) {
        ReportStartupFailure(QString::fromUtf8(error.what()));
        return 1;
    }
    // The dialogs, hidden until asked for; the main window owns them.
    AddPlayerForm = new TAddPlayerForm(mainForm.get());
    frmScoreByCategories = new TfrmScoreByCategories(mainForm.get());
    AboutForm = new TAboutForm(mainForm.get());
    frmUpdate = new TfrmUpdate(mainForm.get());
    frmNetwork = new TfrmNetwork(mainForm.get());
    ScoreForm = new TScoreForm(mainForm.get());
    frmFrameTest = new TfrmFrameTest(mainForm.get());

    mainForm->show();
    return app.exec();
}
