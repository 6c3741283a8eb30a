/*
 * Defines the program's colours: eight fixed opaque accents, colours read from the current
 * application palette, a dark palette built from fixed values, and lookups from a category or
 * safety level to one of the accents. Nothing is cached, because each palette-based colour calls
 * QGuiApplication::palette() again, so a palette set on the application shows at the next paint.
 * Quieter label and hairline colours are the palette's window text at a lower alpha.
 */
#include "views/style/Theme.h"

#include <QGuiApplication>
#include <QPalette>

namespace qnt::Theme {

namespace {

// Builds an opaque colour from components in 0...1; the fixed accents below use it.
QColor rgb(double r, double g, double b) {
    return QColor::fromRgbF(float(r), float(g), float(b), 1.0F);
}

QPalette palette() {
    return QGuiApplication::palette();
}

bool isDark() {
    // A window colour whose lightness is below one half counts as dark, whatever palette is set.
    return palette().color(QPalette::Window).lightnessF() < 0.5;
}

// The palette's text colour at a fixed alpha: the hairline and the quieter label colours.
QColor textAt(float alpha) {
    QColor c = palette().color(QPalette::WindowText);
    c.setAlphaF(alpha);
    return c;
}

} // namespace

QColor accent() {
    return rgb(0.17, 0.51, 0.96);
}
QColor positive() {
    return rgb(0.16, 0.66, 0.38);
}
QColor warning() {
    return rgb(0.94, 0.58, 0.13);
}
QColor danger() {
    return rgb(0.90, 0.27, 0.25);
}
QColor indigo() {
    return rgb(0.26, 0.42, 0.92);
}
QColor cyan() {
    return rgb(0.08, 0.67, 0.78);
}
QColor teal() {
    return rgb(0.10, 0.62, 0.62);
}
QColor neutral() {
    return rgb(0.48, 0.52, 0.60);
}

// The semantic colours are taken from the application palette when painting. The secondary and
// tertiary label colours are the text colour at the alphas the system uses for them.
QColor background() {
    return palette().color(QPalette::Window);
}
QColor panel() {
    return palette().color(QPalette::Base);
}
QColor sidebar() {
    const QColor window = palette().color(QPalette::Window);
    // On a dark window the sidebar is 12% lighter; on a light one it is 4% darker.
    return isDark() ? window.lighter(112) : window.darker(104);
}
QColor separator() {
    // A dark window gets a stronger hairline (alpha 0.25) than a light one (0.18).
    return textAt(isDark() ? 0.25F : 0.18F);
}
QColor secondary() {
    return textAt(0.55F);
}
QColor tertiary() {
    return textAt(0.33F);
}
QColor label() {
    return palette().color(QPalette::WindowText);
}

QPalette darkPalette() {
    const QColor window(40, 40, 42);
    const QColor base(30, 30, 32);
    const QColor text(236, 236, 238);
    const QColor button(58, 58, 61);
    // Builds the palette from the button and window colours, then sets every role the dark look
    // depends on explicitly.
    QPalette p(button, window);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(46, 46, 49));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(52, 52, 55));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Highlight, accent());
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, accent());
    p.setColor(QPalette::PlaceholderText, QColor(236, 236, 238, 90));
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        // Disabled text in all three text roles is the normal text colour at alpha 100 of 255.
        p.setColor(QPalette::Disabled, role, QColor(236, 236, 238, 100));
    }
    return p;
}

QColor categoryColor(NodeCategory category) {
    // Several categories share one accent (applications, documents and user take accent(); library
    // and media take indigo()).
    switch (category) {
    case NodeCategory::system:
        return neutral();
    case NodeCategory::applications:
        return accent();
    case NodeCategory::library:
        return indigo();
    case NodeCategory::developer:
        return teal();
    case NodeCategory::media:
        return indigo();
    case NodeCategory::documents:
        return accent();
    case NodeCategory::downloads:
        return cyan();
    case NodeCategory::cloud:
        return cyan();
    case NodeCategory::trash:
        return neutral();
    case NodeCategory::caches:
        return positive();
    case NodeCategory::user:
        return accent();
    case NodeCategory::other:
        return neutral();
    }
    // Reached only by a value outside the listed enumerators.
    return neutral();
}

QColor safetyColor(SafetyLevel level) {
    switch (level) {
    case SafetyLevel::safe:
        return positive();
    case SafetyLevel::caution:
        return warning();
    case SafetyLevel::dangerous:
        return danger();
    case SafetyLevel::system:
        return neutral();
    }
    return neutral();
}

QColor withOpacity(const QColor& color, double opacity) {
    QColor c = color;
    // Multiplies rather than replaces: a colour at alpha 0.5 with opacity 0.4 ends at 0.2.
    c.setAlphaF(float(color.alphaF() * opacity));
    return c;
}

} // namespace qnt::Theme
