#pragma once

// own
#include "modules/taskfile.h"
// std
#include <map>
#include <memory>
#include <string>

class QWidget;
class TTargetTextSprite;

// Whether a question or an answer can be read on a target at the main window's size when it
// opens: the target's text panel fits a long text by making its font smaller, and a child cannot
// read one smaller than MinReadablePixelSize. Measured on a real target text panel, off screen.
class TTargetFit
{
public:
    // About the size of small print in a school book at the normal window size.
    static constexpr int MinReadablePixelSize = 12;

    TTargetFit();
    ~TTargetFit();
    TTargetFit(const TTargetFit &) = delete;
    TTargetFit &operator=(const TTargetFit &) = delete;

    // True when AText is drawn at a readable size both as a question and as an answer.
    bool Fits(const std::string &AText);
    // The same as a check for TTaskFile (it keeps this object alive).
    static TTaskFile::FitCheck Check();

private:
    // The board's target font is monospace: a text fits as any text of the same shape (the
    // same number of characters and the same separators where the panel may break it).
    std::map<std::string, bool> FShapes;
    std::unique_ptr<QWidget> FBoard;
    TTargetTextSprite *FText = nullptr;
};
