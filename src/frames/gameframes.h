#pragma once

// Qt
#include <QString>
// std
#include <memory>
#include <string>
#include <vector>

class QWidget;
class TAbstractFrame;

// The board's frame in the chosen colour theme (TasksDataModule->qryThem): built anew when the
// theme changes, the frame it replaces kept until no sequence may still hold it; and the way
// back to a theme whose pictures are all in the program folder.
class TGameFrames
{
public:
    // The frames' sprites go on the board panel, which owns them.
    explicit TGameFrames(QWidget *board);
    ~TGameFrames();
    TGameFrames(const TGameFrames &) = delete;
    TGameFrames &operator=(const TGameFrames &) = delete;

    // The frame on the board; null before the first ReinitGameFrame.
    TAbstractFrame *GameFrame() const { return FGameFrame.get(); }
    // Makes a frame of the chosen theme current when the board shows another theme or none; the
    // frame it replaces is hidden and kept until ReleaseRetiredFrames. A theme whose pictures
    // are missing leaves the board as it was: TPictureError naming the picture.
    void ReinitGameFrame();
    // Deletes the sprites of the replaced frames.
    void ReleaseRetiredFrames();
    // True when the chosen theme has all its pictures; otherwise the choice goes back to the
    // board's theme and refusal tells the user which picture is missing.
    bool ChosenThemeLoads(QString &refusal);
    // Makes the first theme with all its pictures current when the chosen one lacks some, and
    // returns the notice that says so (empty when the chosen theme has them); TPictureError
    // when no theme has its pictures.
    static QString ChooseLoadableTheme();
    // Starts decoding the pictures of a theme's resting board ahead of the first build; a
    // theme key that cannot be a theme's (empty, or with other than letters, digits, '-' and
    // '_') starts nothing.
    static void FetchAhead(const std::string &theme);

private:
    // A frame of the theme, or TPictureError naming a picture that could not be loaded.
    std::unique_ptr<TAbstractFrame> BuildFrame(const std::string &theme);
    static void SelectThemeByKey(const std::string &key);

    QWidget *FBoard;
    std::unique_ptr<TAbstractFrame> FGameFrame;
    std::vector<std::unique_ptr<TAbstractFrame>> FRetiredFrames;
};
