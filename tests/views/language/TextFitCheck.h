#pragma once

#include <QFont>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

// Whether what a page draws as text fits the room it is drawn in, checked on what the widgets
// actually paint: every widget below a root is painted, on its own, into a device that records
// each run of text (its string, font and place) and each hairline, instead of pixels. QLabel,
// buttons, line edits, item-view delegates and the custom-painted labels are all covered alike,
// since they all end in the same text-drawing call.
//
// A run of text is at fault when
// - less of it shows than its advance needs, or less of its ink than it has above and below (the
//   descenders of a line set too low): cut by the widget's edge, by a clip (the clipping that Qt's
//   drawText does for a text wider than its rectangle, or a painted shape's), or by an ancestor's
//   edge. What a scroll area hides along the way it scrolls, with its scroll bar shown, is out of
//   sight, not cut;
// - some of its characters are drawn as empty boxes: no font of the machine holds them, or the one
//   chosen for their script lacks them;
// - its ink overlaps another run's of the same widget, or it touches a hairline the widget draws
//   across it (the divider of a segmented control, for example);
// - it has been shortened with an ellipsis, and hovering it shows neither a tooltip nor a painted
//   text that holds the whole text (texts that end in an ellipsis in the translation tables
//   themselves are whole);
// - it has been shortened where it holds the program's own words or a figure: only a name, a path
//   or a version may give way, the whole of it on hover. A text is the program's own where it reads
//   as one of the translations in force; what the ellipsis leaves out must then lie inside what
//   fills that translation's placeholders (the name in "清理 %@"), whatever the tooltip says.
// A scroll area that shows its horizontal scroll bar is at fault too: the page is wider than the
// window, and what lies beyond its edge is pushed out of sight.
namespace qnt::textfit {

struct Fault {
    QString where; // the widget's class and object name, and its ancestors'
    QString text;  // the run as drawn
    QString what;  // what is wrong, with the figures
};

struct Options {
    // Whole texts that contain an ellipsis (the translations of "正在读取应用清单…" and the
    // like), as patterns that match the whole drawn text.
    std::vector<QRegularExpression> wholeTexts;
    // The translations in force, each a pattern whose placeholders are capture groups: a text
    // shortened where it reads as one of them is cut. Empty, shortened texts are judged by their
    // tooltip alone.
    std::vector<QRegularExpression> ownTexts;
    // The least room, in pixels, between a run and a hairline drawn across it.
    double hairlineGap = 2.0;
    // Pixels a run may lose to rounding before it counts as cut.
    double tolerance = 1.0;
};

// The patterns of the translations in the interface language in force whose text holds an
// ellipsis; "%@" and the numeric placeholders match anything.
[[nodiscard]] std::vector<QRegularExpression> wholeTextsWithEllipsis();

// The patterns of every translation in the interface language in force that holds a word (a
// letter or a digit outside its placeholders), for Options::ownTexts.
[[nodiscard]] std::vector<QRegularExpression> ownTexts();

// Options for the language in force: its whole texts with an ellipsis and its own texts.
[[nodiscard]] Options optionsInForce();

// Checks every widget below root (root included) that shows once root does. root must be shown
// and laid out.
[[nodiscard]] std::vector<Fault> check(QWidget& root, const Options& options);

// A run of text a widget paints itself, and where its glyphs put ink, in the widget's coordinates.
struct PaintedRun {
    QString text;
    QRectF ink;
};
[[nodiscard]] std::vector<PaintedRun> paintedRuns(QWidget& widget);

// The widgets below root that ask for the most width without children that could give it up
// (labels, buttons), widest first: where to look when a page is wider than its window.
[[nodiscard]] QString describeWidest(QWidget& root, int count = 6);

// How many glyphs of text the font, with the fallbacks the toolkit finds for it, draws as empty
// boxes: characters that no font of the machine holds, or that the font chosen for their script
// lacks (a "/" inside a run of a script no font was found for).
[[nodiscard]] int boxesIn(const QString& text, const QFont& font);

// One line per fault, for a test's failure message.
[[nodiscard]] QString describe(const std::vector<Fault>& faults);

} // namespace qnt::textfit
