#pragma once

// Colour measures the legibility tests share: relative luminance and contrast ratio as WCAG
// 2.x defines them, and how a deuteranope (no green cones) sees a colour.

// Qt
#include <QColor>
#include <QImage>
#include <QRect>
// std
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace colourmath {

// An sRGB channel of 0..255 in linear light.
inline double linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Relative luminance (WCAG 2.x): 0 for black, 1 for white.
inline double luminance(const QColor &colour)
{
    return 0.2126 * linear(colour.red()) + 0.7152 * linear(colour.green()) + 0.0722 * linear(colour.blue());
}

// Contrast ratio of two luminances (WCAG 2.x): 1 for equal ones, 21 for black on white.
inline double contrast(double a, double b)
{
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

inline double contrast(const QColor &a, const QColor &b)
{
    return contrast(luminance(a), luminance(b));
}

// The luminance of a colour as a deuteranope sees it: Machado, Oliveira and Fernandes (2009),
// severity 1.0, applied to linear RGB and clamped to the displayable range.
inline double deuteranopeLuminance(const QColor &colour)
{
    static constexpr double M[3][3] = {
        {0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}};
    const std::array<double, 3> in{linear(colour.red()), linear(colour.green()), linear(colour.blue())};
    std::array<double, 3> out{};
    for (size_t i = 0; i < 3; ++i)
        out[i] = std::clamp(M[i][0] * in[0] + M[i][1] * in[1] + M[i][2] * in[2], 0.0, 1.0);
    return 0.2126 * out[0] + 0.7152 * out[1] + 0.0722 * out[2];
}

// Two fills of one graphic read as two when their lightness differs by 1.5:1 at least: about
// 12 units of CIE lightness L* at these levels, several times the one or two units an eye
// tells apart side by side, and still plain on a washed-out classroom projector. (Text asks
// 4.5:1 against its background and a graphic 3:1 against its surroundings; two touching parts
// of one bar only have to read as different parts.)
constexpr double DistinctFills = 1.5;
// A pattern that carries meaning stands out of its own fill by 3:1, as WCAG asks of the parts
// of a graphic needed to understand it (non-text contrast).
constexpr double VisiblePattern = 3.0;
// Text against what lies under it (WCAG AA for normal text).
constexpr double ReadableText = 4.5;

// The mean of measure over the pixels of area that keep(point) accepts (all by default).
inline double meanOver(const QImage &image, const QRect &area, const std::function<double(const QColor &)> &measure,
                       const std::function<bool(const QPoint &)> &keep = {})
{
    double sum = 0;
    int count = 0;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (!keep || keep(QPoint(x, y))) {
                sum += measure(image.pixelColor(x, y));
                ++count;
            }
    return count > 0 ? sum / count : 0.0;
}

// The lowest and highest of measure over an area.
inline std::pair<double, double> rangeOver(const QImage &image, const QRect &area,
                                           const std::function<double(const QColor &)> &measure)
{
    double low = 1, high = 0;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const double value = measure(image.pixelColor(x, y));
            low = std::min(low, value);
            high = std::max(high, value);
        }
    return {low, high};
}

} // namespace colourmath
