// own
#include "gameframes.h"
#include "modernframe.h"
#include "modules/dbtasks.h"
#include "sprites/basesprite.h"
// Qt
#include <QWidget>
// std
#include <algorithm>
#include <cctype>

TGameFrames::TGameFrames(QWidget *board)
    : FBoard(board)
{
}

TGameFrames::~TGameFrames() = default;

std::unique_ptr<TAbstractFrame> TGameFrames::BuildFrame(const std::string &theme)
{
    auto frame = std::make_unique<TModernFrame>(FBoard);
    try {
        frame->LoadAllImages(theme);
    } catch (...) {
        // The sprites made before the missing picture go with the unfinished frame.
        frame->ReleaseSprites();
        throw;
    }
    return frame;
}

void TGameFrames::ReinitGameFrame()
{
    const std::string theme = TasksDataModule->GetThem();
    if (FGameFrame && FGameFrame->GetThem() == theme)
        return;
    // Built before the old frame is retired: a theme whose pictures are missing leaves the
    // board as it was.
    std::unique_ptr<TAbstractFrame> frame = BuildFrame(theme);
    if (FGameFrame) {
        for (QWidget *sprite : FGameFrame->Sprites())
            sprite->hide();
        FRetiredFrames.push_back(std::move(FGameFrame));
    }
    FGameFrame = std::move(frame);
}

void TGameFrames::ReleaseRetiredFrames()
{
    for (auto &frame : FRetiredFrames)
        frame->ReleaseSprites();
    FRetiredFrames.clear();
}

bool TGameFrames::ChosenThemeLoads(QString &refusal)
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
    refusal = QStringLiteral("Этот цвет выбрать нельзя: не хватает его картинок.\n")
        + QString::fromStdString(TPictureError(missing).what());
    return false;
}

void TGameFrames::SelectThemeByKey(const std::string &key)
{
    platform::Dataset &themes = TasksDataModule->qryThem;
    for (themes.first(); !themes.eof(); themes.next()) {
        if (themes.asString("shortKey") == key)
            return;
    }
    themes.first();
}

QString TGameFrames::ChooseLoadableTheme()
{
    platform::Dataset &themes = TasksDataModule->qryThem;
    const std::string stored = TasksDataModule->GetThem();
    const std::string missing = TModernFrame::FirstMissingPicture(stored);
    if (missing.empty())
        return QString();
    // A catalogue may bring a theme the program folder has no pictures for: the first theme
    // that has them all takes its place.
    const std::string storedName = themes.asString("shortName");
    for (themes.first(); !themes.eof(); themes.next()) {
        if (!TModernFrame::FirstMissingPicture(themes.asString("shortKey")).empty())
            continue;
        TTasksDataModule::SelectById(themes, themes.asInteger("id"));
        return QStringLiteral("Для цвета «%1» не хватает картинок, поэтому выбран цвет «%2».\n%3")
            .arg(QString::fromStdString(storedName), QString::fromStdString(themes.asString("shortName")),
                 QString::fromUtf8(TPictureError(missing).what()));
    }
    // No theme can be shown: the board cannot be built at all.
    throw TPictureError(missing);
}

void TGameFrames::FetchAhead(const std::string &theme)
{
    // The key comes from a file the user may edit, and goes into file names.
    const bool plain = !theme.empty() && theme.size() <= 40 && std::all_of(theme.begin(), theme.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
    });
    if (plain)
        TModernFrame::FetchRestingBoardAhead(theme);
}
