/*
 * Builds the interface's timing curves as single cubic Bézier segments, works out where an
 * underdamped spring stands at a given time, and mixes two colours with their alpha premultiplied.
 * The functions share no state; each call builds its curve or computes its value afresh.
 */
#include "views/style/Motion.h"

#include <QPointF>

#include <cmath>
#include <numbers>

namespace qnt::Motion {

namespace {
// QEasingCurve starts the first segment at (0, 0), so one segment ending at (1, 1) spans the whole
// animation.
QEasingCurve bezier(QPointF c1, QPointF c2) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(c1, c2, QPointF(1, 1));
    return curve;
}
} // namespace

QEasingCurve easeOut() {
    return bezier(QPointF(0, 0), QPointF(0.58, 1));
}

QEasingCurve easeInOut() {
    return bezier(QPointF(0.42, 0), QPointF(0.58, 1));
}

double springPosition(double seconds, double response, double dampingFraction) {
    const double natural = 2 * std::numbers::pi / response;
    const double decay = dampingFraction * natural;
    // Real only while 0 < f < 1. At 0 seconds, exp gives 1, cos gives 1 and sin gives 0, so the
    // result is 1 − 1 = 0.
    const double damped = natural * std::sqrt(1 - dampingFraction * dampingFraction);
    return 1 - std::exp(-decay * seconds) * (std::cos(damped * seconds) + decay / damped * std::sin(damped * seconds));
}

QColor blend(const QColor& from, const QColor& to, double fraction) {
    if (fraction <= 0) {
        return from;
    }
    if (fraction >= 1) {
        return to;
    }
    const auto mix = [fraction](double a, double b) { return a + (b - a) * fraction; };
    const double alpha = mix(from.alphaF(), to.alphaF());
    // A mixed alpha of zero would divide the channels by zero below, so it gives transparent
    // black.
    if (alpha <= 0) {
        return QColor::fromRgbF(0, 0, 0, 0);
    }
    // Example: from transparent black (alpha 0) to opaque white at 0.5. The mixed alpha is 0.5 and
    // red is (0 + 1·0.5)/0.5 = 1, so the result is half-clear white, not grey.
    const auto channel = [&](double a, double b) { return float(mix(a * from.alphaF(), b * to.alphaF()) / alpha); };
    return QColor::fromRgbF(channel(from.redF(), to.redF()), channel(from.greenF(), to.greenF()),
                            channel(from.blueF(), to.blueF()), float(alpha));
}

} // namespace qnt::Motion
