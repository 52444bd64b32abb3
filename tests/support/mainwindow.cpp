// own
#include "mainwindow.h"
#include "sprites/basesprite.h"
// Qt
#include <QTest>

namespace testdata {

MainWindowFixture::MainWindowFixture(Folder::Catalogue catalogue)
    : folder(catalogue)
{
}

void MainWindowFixture::chooseShortGames()
{
    execSql(folder.playersDb(),
            "UPDATE tPlayers SET timeId=1, soundId=1 WHERE id=1;"
            "INSERT INTO tTaskStates (playerId, taskId, timeToSearchId, expositionId, "
            "questionCountId) VALUES (1, 1, 3, 1, 5);");
}

void MainWindowFixture::installModules()
{
    modules = std::make_unique<Modules>(folder.path());
}

void MainWindowFixture::open()
{
    form = std::make_unique<TMainForm>();
    form->OpenUrl = [this](const QString &url) { openedUrls << url; };
    form->AskYesNo = [this](const QString &) { return answerYes; };
    form->AskName = [this](const QString &label, const QString &text) -> std::optional<QString> {
        askedNames << label + " [" + text + "]";
        if (typedNames.isEmpty())
            return std::nullopt;
        return typedNames.takeFirst();
    };
    form->Inform = [this](const QString &text) { notices << text; };
    form->resize(NormalWidth, NormalHeight);
    form->show();
}

TModernFrame &MainWindowFixture::frame() const
{
    return *static_cast<TModernFrame *>(form->GameFrame());
}

void MainWindowFixture::clickBoard()
{
    QTest::mouseClick(frame().ImgBackgroundDay, Qt::LeftButton, {}, QPoint(5, 5));
}

} // namespace testdata
