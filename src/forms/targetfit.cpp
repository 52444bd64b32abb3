// own
#include "targetfit.h"
#include "formkit.h"
#include "frames/modernframe.h"
#include "sprites/targettext.h"
// Qt
#include <QWidget>
// std
#include <algorithm>

namespace {

// The main window opens at D(1495) x D(828); its board panel leaves room for the settings on the
// right and a margin around (TMainForm::layoutControls).
QSize NormalBoardSize()
{
    return {D(1495) - D(8) - D(378), D(828) - D(8) - D(16)};
}

} // namespace

TTargetFit::TTargetFit()
    : FBoard(std::make_unique<QWidget>())
{
    FBoard->resize(NormalBoardSize());
    FText =
        new TTargetTextSprite(FBoard.get(), 0, 0, TModernFrame::TargetWidth, TModernFrame::TargetTextHeight, "blue");
    FText->Move(0, 0);
}

TTargetFit::~TTargetFit() = default;

bool TTargetFit::Fits(const std::string &AText)
{
    // Every character but the separators becomes one of the same width and byte length.
    std::string shape;
    shape.reserve(AText.size());
    for (size_t i = 0; i < AText.size();) {
        const auto c = static_cast<unsigned char>(AText[i]);
        const size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
        if (c == ' ' || c == ';' || c == ',')
            shape += static_cast<char>(c);
        else if (n == 1)
            shape += 'W';
        else if (n == 2)
            shape += "Ш";
        else if (n == 3)
            shape += "€";
        else
            shape += AText.substr(i, n);
        i += n;
    }
    const auto known = FShapes.find(shape);
    if (known != FShapes.end())
        return known->second;
    const auto [question, answer] = FText->FittedPixelSizes(shape, shape);
    const bool fits = std::min(question, answer) >= MinReadablePixelSize;
    FShapes.emplace(shape, fits);
    return fits;
}

TTaskFile::FitCheck TTargetFit::Check()
{
    auto fit = std::make_shared<TTargetFit>();
    return [fit](const std::string &text) { return fit->Fits(text); };
}
