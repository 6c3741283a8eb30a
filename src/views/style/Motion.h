#pragma once

#include <QColor>
#include <QEasingCurve>

// The timing curves of the interface's animations and the in-between colours they pass through.
namespace qnt::Motion {

// The standard ease-out and ease-in-out timing curves: the cubic Béziers with the control
// points (0, 0), (0.58, 1) and (0.42, 0), (0.58, 1).
[[nodiscard]] QEasingCurve easeOut();
[[nodiscard]] QEasingCurve easeInOut();

// Where a damped spring let go at rest at 0 stands `seconds` later on its way to 1. `response`
// is the period in seconds of the undamped spring and `dampingFraction` (0 < f < 1) the share of
// critical damping, so the spring overshoots 1 a little before it settles. 0 at 0 seconds.
[[nodiscard]] double springPosition(double seconds, double response, double dampingFraction);

// The colour `fraction` (0...1) of the way from `from` to `to`, mixed with alpha premultiplied so
// that a fade to or from a translucent colour does not darken in between; exactly `from` at 0 and
// exactly `to` at 1.
[[nodiscard]] QColor blend(const QColor& from, const QColor& to, double fraction);

} // namespace qnt::Motion
