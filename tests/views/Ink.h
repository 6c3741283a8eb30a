#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

// What a widget draws, read back onto a transparent canvas: without the window background that
// a grab lays under it, the widget's ink is every pixel with some opacity, and a background the
// widget paints itself shows as ink too.
namespace ink {

// The widget and its children as drawn, not premultiplied.
inline QImage grabbed(QWidget& widget) {
    const double ratio = widget.devicePixelRatioF();
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The smallest rectangle holding every pixel of at least minAlpha opacity; empty when none.
inline QRect bounds(const QImage& image, int minAlpha = 64) {
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) >= minAlpha) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

// The runs of opaque pixels along row y, as [first, last] column pairs, left to right.
inline std::vector<std::pair<int, int>> rowRuns(const QImage& image, int y, int minAlpha = 128) {
    std::vector<std::pair<int, int>> runs;
    int start = -1;
    for (int x = 0; x <= image.width(); ++x) {
        const bool on = x < image.width() && qAlpha(image.pixel(x, y)) >= minAlpha;
        if (on && start < 0) {
            start = x;
        } else if (!on && start >= 0) {
            runs.emplace_back(start, x - 1);
            start = -1;
        }
    }
    return runs;
}

// The height of the ink of the last thing drawn on a line of text: the right-most run of columns
// that hold ink. A digit stands nearly as tall as the line's ink, an ellipsis's dot does not.
inline int lastGlyphHeight(const QImage& image, int minAlpha = 64) {
    const auto columnHasInk = [&](int x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qAlpha(image.pixel(x, y)) >= minAlpha) {
                return true;
            }
        }
        return false;
    };
    int x = image.width() - 1;
    while (x >= 0 && !columnHasInk(x)) {
        --x;
    }
    const int right = x;
    while (x >= 0 && columnHasInk(x)) {
        --x;
    }
    if (right < 0) {
        return 0;
    }
    return bounds(image.copy(x + 1, 0, right - x, image.height()), minAlpha).height();
}

// The visible pixels whose colour lies farther than tolerance (in any channel) from color:
// text and symbols drawn in one colour leave none, a frame or a panel behind them does.
inline int pixelsNotIn(const QImage& image, const QColor& color, int tolerance = 40, int minAlpha = 96) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) < minAlpha) {
                continue;
            }
            if (std::abs(qRed(p) - color.red()) > tolerance || std::abs(qGreen(p) - color.green()) > tolerance ||
                std::abs(qBlue(p) - color.blue()) > tolerance) {
                ++count;
            }
        }
    }
    return count;
}

} // namespace ink
