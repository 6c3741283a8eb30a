#include "TextFitCheck.h"

#include "PaintedText.h"
#include "ToolTips.h"

#include "l10n/L10n.h"
#include "l10n/StringsTable.h"
#include "platform/Bundle.h"
#include "views/style/Symbols.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QLabel>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRawFont>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>

namespace qnt::textfit {

namespace {

const QChar kEllipsis(0x2026);

// One run of text as drawn: Qt draws a line in several runs where the script or the font changes
// ("アプリ" and "クリーンアップ"), which are joined again before checking.
struct Run {
    QString text;
    double start = 0; // where the run's advance begins and ends, in the widget's coordinates
    double end = 0;
    double baseline = 0;
    double top = 0;
    double bottom = 0;
    double leading = 0; // the advance of the white space at either end, which may lie outside
    double trailing = 0;
    QRectF ink;  // where its glyphs put ink: what a user sees cut, or drawn over
    QRectF area; // where drawing showed when the run was drawn: the widget, less any clip

    // Where the run's text without white space at either end lies.
    [[nodiscard]] QRectF box() const { return {start + leading, top, end - trailing - start - leading, bottom - top}; }
    [[nodiscard]] QString trimmed() const { return text.trimmed(); }
};

// The runs of text widget draws itself (not its children), as the recorder saw them: symbols of
// the icon font (pictures, not text) left out, and the pieces Qt draws one line in joined again.
std::vector<Run> runsOf(const painted_text_detail::RecordingEngine& recorded) {
    static const QString symbolFamily = Symbols::font(10).family();
    static const QRegularExpression leadingSpace(QStringLiteral("^\\s+"));
    static const QRegularExpression trailingSpace(QStringLiteral("\\s+$"));
    std::vector<Run> runs;
    for (const auto& item : recorded.runs) {
        if (item.text.isEmpty() || item.font.family() == symbolFamily) {
            continue;
        }
        const QFontMetricsF metrics(item.font);
        const double lead = metrics.horizontalAdvance(leadingSpace.match(item.text).captured()) * item.scale;
        const double trail = metrics.horizontalAdvance(trailingSpace.match(item.text).captured()) * item.scale;
        const QRectF glyphs = metrics.tightBoundingRect(item.text);
        const QRectF ink(item.baseline.x() + glyphs.left() * item.scale, item.baseline.y() + glyphs.top() * item.scale,
                         glyphs.width() * item.scale, glyphs.height() * item.scale);
        Run run{item.text,
                item.box.left(),
                item.box.right(),
                item.baseline.y(),
                item.box.top(),
                item.box.bottom(),
                lead,
                trail,
                ink,
                item.area};
        // The next piece of the same line carries on where the last one ended.
        if (!runs.empty()) {
            Run& last = runs.back();
            if (std::abs(last.baseline - run.baseline) < 0.5 && std::abs(last.end - run.start) < 0.5) {
                last.text += run.text;
                last.end = run.end;
                last.trailing = run.trailing;
                last.top = std::min(last.top, run.top);
                last.bottom = std::max(last.bottom, run.bottom);
                last.ink = last.ink.isEmpty() ? run.ink : run.ink.isEmpty() ? last.ink : last.ink.united(run.ink);
                last.area = last.area.united(run.area);
                continue;
            }
        }
        runs.push_back(run);
    }
    return runs;
}

QString whereOf(const QWidget* widget, const QWidget& root) {
    QStringList chain;
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        QString name = QString::fromLatin1(w->metaObject()->className());
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"))) {
            name += QLatin1Char('#') + w->objectName();
        }
        chain.prepend(name);
        if (w == &root || w->isWindow()) {
            break;
        }
    }
    return chain.join(QLatin1Char('/'));
}

// The viewport of a scroll area that scrolls along orientation and shows it with its scroll bar:
// what it cuts off at its edges is scrolled out of sight, not cut. Without a bar on screen nothing
// tells a user that there is more, so what lies beyond is cut.
bool scrollsAlong(const QWidget* widget, Qt::Orientation orientation) {
    const auto* area = widget ? qobject_cast<const QAbstractScrollArea*>(widget->parentWidget()) : nullptr;
    if (area == nullptr || area->viewport() != widget) {
        return false;
    }
    const QScrollBar* bar = orientation == Qt::Horizontal ? area->horizontalScrollBar() : area->verticalScrollBar();
    return bar->maximum() > 0 && bar->isVisibleTo(area);
}

// The part of widget, in its own coordinates, that its ancestors up to root (or its window) leave
// visible. Along the way a scroll area scrolls, what lies beyond its viewport is scrolled out of
// sight, not cut: from the first such viewport (the widget itself, for an item view) upwards,
// that direction is no longer narrowed.
QRectF visibleRect(const QWidget* widget, const QWidget& root) {
    constexpr double far = 1e6;
    bool sideways = !scrollsAlong(widget, Qt::Horizontal);
    bool upDown = !scrollsAlong(widget, Qt::Vertical);
    double left = sideways ? 0 : -far;
    double right = sideways ? widget->width() : far;
    double top = upDown ? 0 : -far;
    double bottom = upDown ? widget->height() : far;
    for (const QWidget* w = widget; w != &root && !w->isWindow(); w = w->parentWidget()) {
        const QWidget* parent = w->parentWidget();
        if (parent == nullptr) {
            break;
        }
        sideways = sideways && !scrollsAlong(parent, Qt::Horizontal);
        upDown = upDown && !scrollsAlong(parent, Qt::Vertical);
        const QPointF offset = widget->mapFrom(parent, QPoint(0, 0));
        if (sideways) {
            left = std::max(left, offset.x());
            right = std::min(right, offset.x() + parent->width());
        }
        if (upDown) {
            top = std::max(top, offset.y());
            bottom = std::min(bottom, offset.y() + parent->height());
        }
    }
    return {QPointF(left, top), QPointF(right, bottom)};
}

// Where drawing showed for a run: the clip it was drawn under, within the widget; a viewport's own
// edges, along the way it scrolls, hide rows scrolled away rather than cut them.
QRectF drawnArea(const QWidget* widget, const Run& run) {
    constexpr double far = 1e6;
    QRectF area = run.area;
    if (scrollsAlong(widget, Qt::Horizontal)) {
        area.setLeft(area.left() <= 0 ? -far : area.left());
        area.setRight(area.right() >= widget->width() ? far : area.right());
    }
    if (scrollsAlong(widget, Qt::Vertical)) {
        area.setTop(area.top() <= 0 ? -far : area.top());
        area.setBottom(area.bottom() >= widget->height() ? far : area.bottom());
    }
    return area;
}

// Whether tip holds the whole of a text drawn shortened: every piece around the ellipsis, in
// order, and more than them.
bool holdsWholeOnOneLine(const QString& tip, const QString& drawn) {
    qsizetype from = 0;
    for (const QString& piece : drawn.split(kEllipsis)) {
        const QString trimmed = piece.trimmed();
        if (trimmed.isEmpty()) {
            continue;
        }
        const qsizetype at = tip.indexOf(trimmed, from);
        if (at < 0) {
            return false;
        }
        from = at + trimmed.size();
    }
    return true;
}

// A tooltip may break a long path over lines after its "/": read with those breaks taken out, it
// still holds the whole text.
bool holdsWhole(const QString& tip, const QString& drawn) {
    if (tip.isEmpty() || tip == drawn) {
        return false;
    }
    return holdsWholeOnOneLine(tip, drawn) || holdsWholeOnOneLine(QString(tip).remove(QLatin1Char('\n')), drawn);
}

// The text that tip holds whole, of a text drawn shortened: the shortest run of its lines that
// holds it, read with or without a space where a line breaks (a hover box breaks a long name at its
// spaces or inside a word); empty when it holds none.
QString wholeIn(const QString& tip, const QString& drawn) {
    if (!holdsWhole(tip, drawn)) {
        return {};
    }
    const QStringList lines = tip.split(QLatin1Char('\n'));
    QString shortest;
    for (qsizetype first = 0; first < lines.size(); ++first) {
        for (qsizetype last = first; last < lines.size(); ++last) {
            for (const QString& joint : {QStringLiteral(" "), QString()}) {
                const QString candidate = lines.mid(first, last - first + 1).join(joint).trimmed();
                if (candidate != drawn && holdsWholeOnOneLine(candidate, drawn) &&
                    (shortest.isEmpty() || candidate.size() < shortest.size())) {
                    shortest = candidate;
                }
            }
        }
    }
    return shortest;
}

// Where in whole the ellipsis of drawn stands for what it leaves out: from the end of the piece
// before it to the start of the piece after it.
std::pair<qsizetype, qsizetype> leftOut(const QString& whole, const QString& drawn) {
    const QStringList pieces = drawn.split(kEllipsis);
    const QString before = pieces.first().trimmed();
    const QString after = pieces.size() > 1 ? pieces.last().trimmed() : QString();
    const qsizetype at = before.isEmpty() ? 0 : whole.indexOf(before);
    const qsizetype from = at < 0 ? 0 : at + before.size();
    const qsizetype end = after.isEmpty() ? whole.size() : whole.lastIndexOf(after);
    return {from, std::max(from, end < 0 ? whole.size() : end)};
}

// Whether the letters of text from `from` to `to`, which an ellipsis left out, hold the program's
// own words, read as each translation in force that text reads as; nothing where it reads as none.
// A reading leaves its words out where a letter left out lies outside its placeholders, or inside a
// placeholder filled with the program's own words in turn ("当前保留规则：%@" with a rule's title).
// One reading that leaves only names out ("清理 %@" with a folder's name) is enough to allow it.
std::optional<bool> ownWordsLeftOut(const QString& text, qsizetype from, qsizetype to, const Options& options,
                                    int depth = 0) {
    std::optional<bool> leftOut;
    for (const QRegularExpression& pattern : options.ownTexts) {
        const QRegularExpressionMatch match = pattern.match(text);
        if (!match.hasMatch()) {
            continue;
        }
        const auto inPlaceholder = [&](qsizetype i) {
            for (int group = 1; group <= match.lastCapturedIndex(); ++group) {
                if (i >= match.capturedStart(group) && i < match.capturedEnd(group)) {
                    return true;
                }
            }
            return false;
        };
        bool words = false;
        for (qsizetype i = from; i < to && !words; ++i) {
            words = text.at(i).isLetterOrNumber() && !inPlaceholder(i);
        }
        // A sentence inside a sentence, no deeper: a name seldom reads as one, never as one in one.
        for (int group = 1; group <= match.lastCapturedIndex() && !words && depth < 1; ++group) {
            const qsizetype start = std::max(from, match.capturedStart(group));
            const qsizetype end = std::min(to, match.capturedEnd(group));
            if (start < end) {
                words = ownWordsLeftOut(match.captured(group), start - match.capturedStart(group),
                                        end - match.capturedStart(group), options, depth + 1)
                            .value_or(false);
            }
        }
        if (!words) {
            return false;
        }
        leftOut = true;
    }
    return leftOut;
}

// Why a text shown shortened, whole, is one that may not give way: a figure, or the program's own
// words where the ellipsis leaves out letters of them (ownWordsLeftOut). Empty for a name, a path
// or a version.
QString ownWordsCut(const QString& whole, const QString& drawn, const Options& options) {
    static const QRegularExpression figure(QStringLiteral("^(?=.*\\d)[\\d\\s.,:'\\x{2019}]+(\\p{L}{1,3}|%)?$"));
    if (figure.match(whole).hasMatch()) {
        return QStringLiteral("a figure shortened: \"%1\"").arg(whole);
    }
    const auto [from, to] = leftOut(whole, drawn);
    return ownWordsLeftOut(whole, from, to, options).value_or(false)
               ? QStringLiteral("the program's own words shortened: \"%1\"").arg(whole)
               : QString();
}

// What a widget paints anew while the pointer rests on point (a tooltip it draws itself), as lines:
// the lines it paints then and not before.
QString hoverTextAt(QWidget* widget, QPoint point) {
    const QStringList before = paintedLines(*widget);
    QMouseEvent move(QEvent::MouseMove, QPointF(point), QPointF(widget->mapToGlobal(point)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    QStringList added;
    for (const QString& line : paintedLines(*widget)) {
        if (!before.contains(line)) {
            added << line;
        }
    }
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
    return added.join(QLatin1Char('\n'));
}

bool isWhole(const QString& text, const Options& options) {
    return std::any_of(options.wholeTexts.begin(), options.wholeTexts.end(),
                       [&](const QRegularExpression& pattern) { return pattern.match(text).hasMatch(); });
}

QString px(double value) {
    return QString::number(value, 'f', 1);
}

void checkWidget(QWidget* widget, QWidget& root, const Options& options, std::vector<Fault>& faults) {
    painted_text_detail::RecordingDevice device(widget->size());
    const painted_text_detail::RecordingEngine& recorded =
        painted_text_detail::record(*widget, device, QWidget::RenderFlags());
    static const QString symbolFamily = Symbols::font(10).family();
    for (const auto& item : recorded.runs) {
        if (item.text.trimmed().isEmpty() || item.font.family() == symbolFamily || !item.box.intersects(item.area)) {
            continue;
        }
        if (const int boxes = boxesIn(item.text, item.font); boxes > 0) {
            faults.push_back({whereOf(widget, root), item.text,
                              QStringLiteral("%1 characters drawn as empty boxes in %2")
                                  .arg(boxes)
                                  .arg(item.font.families().join(QLatin1Char(',')))});
        }
    }
    const std::vector<Run> runs = runsOf(recorded);
    if (runs.empty()) {
        return;
    }
    const QRectF span = visibleRect(widget, root);
    const QString where = whereOf(widget, root);

    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Run& run = runs[i];
        const QRectF box = run.box();
        const QString text = run.trimmed();
        if (text.isEmpty()) {
            continue;
        }
        // A run out of sight above or below (a row scrolled away) is not looked at.
        if (std::min(box.bottom(), run.area.bottom()) <= std::max(box.top(), run.area.top())) {
            continue;
        }
        const QRectF area = drawnArea(widget, run);
        // Sideways, what the clips and the ancestors leave of its advance.
        const double left = std::max({box.left(), area.left(), span.left()});
        const double right = std::min({box.right(), area.right(), span.right()});
        const double shown = std::max(0.0, right - left);
        const QRectF visible(left, box.top(), shown, box.height());
        if (shown < box.width() - options.tolerance) {
            faults.push_back(
                {where, text, QStringLiteral("cut: needs %1 px, shows %2 px").arg(px(box.width()), px(shown))});
            continue;
        }
        // Up and down, what they leave of its ink: the descenders of a line too low for its font.
        const double shownTop = std::max(area.top(), span.top());
        const double shownBottom = std::min(area.bottom(), span.bottom());
        if (!run.ink.isEmpty() &&
            (run.ink.top() < shownTop - options.tolerance || run.ink.bottom() > shownBottom + options.tolerance)) {
            faults.push_back({where, text,
                              QStringLiteral("cut: its ink spans %1 to %2 px, shows %3 to %4 px")
                                  .arg(px(run.ink.top()), px(run.ink.bottom()), px(shownTop), px(shownBottom))});
            continue;
        }
        for (std::size_t j = i + 1; j < runs.size(); ++j) {
            const QRectF both = run.ink.intersected(runs[j].ink);
            if (!runs[j].trimmed().isEmpty() && both.width() > options.tolerance && both.height() > 0.5) {
                faults.push_back({where, text,
                                  QStringLiteral("drawn over \"%1\" by %2 by %3 px")
                                      .arg(runs[j].trimmed(), px(both.width()), px(both.height()))});
            }
        }
        for (const QLineF& line : recorded.hairlines) {
            const double top = std::min(line.y1(), line.y2());
            const double bottom = std::max(line.y1(), line.y2());
            const double gap = line.x1() < box.center().x() ? box.left() - line.x1() : line.x1() - box.right();
            if (bottom > box.top() && top < box.bottom() && gap < options.hairlineGap) {
                faults.push_back(
                    {where, text, QStringLiteral("%1 px from a hairline drawn across it").arg(px(std::max(gap, 0.0)))});
            }
        }
        if (text.contains(kEllipsis) && !isWhole(text, options)) {
            const QPoint point = visible.center().toPoint();
            const QString tip = toolTipAt(widget, point);
            QString whole = wholeIn(tip, text);
            if (whole.isEmpty()) {
                whole = wholeIn(hoverTextAt(widget, point), text);
            }
            if (whole.isEmpty()) {
                faults.push_back({where, text,
                                  tip.isEmpty()
                                      ? QStringLiteral("shortened, no tooltip")
                                      : QStringLiteral("shortened, the tooltip \"%1\" lacks the whole text").arg(tip)});
            } else if (const QString cut = ownWordsCut(whole, text, options); !cut.isEmpty()) {
                faults.push_back({where, text, cut});
            }
        }
    }
}

QRegularExpression patternOf(const QString& text) {
    static const QRegularExpression placeholder(QStringLiteral("%(@|\\.\\d+f|%)"));
    QString pattern = QStringLiteral("^");
    qsizetype at = 0;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        pattern += QRegularExpression::escape(text.mid(at, match.capturedStart() - at));
        pattern += match.captured() == QLatin1String("%%") ? QStringLiteral("%") : QStringLiteral("(.*)");
        at = match.capturedEnd();
    }
    pattern += QRegularExpression::escape(text.mid(at)) + QStringLiteral("$");
    return QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption);
}

std::vector<std::pair<std::string, std::string>> tableEntries(const std::string& code) {
    const auto folder = Bundle::pathForResource(code, "lproj");
    if (!folder) {
        return {};
    }
    std::ifstream in(*folder + "/Localizable.strings", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return StringsTable::parseEntries(bytes.str());
}

// Every key of the translation tables: the source language's table need not hold every key;
// together the tables do.
std::set<std::string> translationKeys() {
    std::set<std::string> keys;
    for (const AppLanguage language : AppLanguages::allCases()) {
        const auto code = AppLanguages::code(language);
        if (!code) {
            continue;
        }
        for (const auto& [key, value] : tableEntries(*code)) {
            keys.insert(key);
        }
    }
    return keys;
}

// Whether text holds a letter or a digit outside its placeholders.
bool holdsWords(const QString& text) {
    static const QRegularExpression placeholder(QStringLiteral("%(@|\\.\\d+f|%)"));
    const QString words = QString(text).remove(placeholder);
    return std::any_of(words.begin(), words.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

} // namespace

int boxesIn(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int boxes = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QList<quint32> glyphs = run.glyphIndexes();
        // Where no font at all takes the run's script, the toolkit draws it with a stand-in of no
        // size that has nothing but boxes, the run's "_", "." and "/" too.
        if (run.rawFont().pixelSize() <= 0) {
            boxes += int(glyphs.size());
            continue;
        }
        const QList<QPointF> advances = run.rawFont().advancesForGlyphIndexes(glyphs);
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            // Glyph 0 is a font's "missing" box; a character that takes no room is not drawn at all.
            boxes += glyphs[i] == 0 && i < advances.size() && advances[i].x() > 0 ? 1 : 0;
        }
    }
    return boxes;
}

std::vector<QRegularExpression> wholeTextsWithEllipsis() {
    std::vector<QRegularExpression> patterns;
    for (const std::string& key : translationKeys()) {
        const QString text = QString::fromStdString(L10n::t(key));
        if (text.contains(kEllipsis)) {
            patterns.push_back(patternOf(text));
        }
    }
    return patterns;
}

std::vector<QRegularExpression> ownTexts() {
    std::vector<QRegularExpression> patterns;
    for (const std::string& key : translationKeys()) {
        const QString text = QString::fromStdString(L10n::t(key));
        if (holdsWords(text)) {
            patterns.push_back(patternOf(text));
        }
    }
    return patterns;
}

Options optionsInForce() {
    Options options;
    options.wholeTexts = wholeTextsWithEllipsis();
    options.ownTexts = ownTexts();
    return options;
}

std::vector<Fault> check(QWidget& root, const Options& options) {
    std::vector<Fault> faults;
    // Guarded: a tooltip is a child window of the widget it was shown for, and goes before the
    // next one is asked for.
    QList<QPointer<QWidget>> widgets{&root};
    for (QWidget* child : root.findChildren<QWidget*>()) {
        widgets.append(child);
    }
    for (QWidget* widget : widgets) {
        if (widget == nullptr) {
            continue;
        }
        if (widget != &root && (!widget->isVisibleTo(&root) || widget->isWindow())) {
            continue;
        }
        if (widget->width() <= 0 || widget->height() <= 0) {
            continue;
        }
        checkWidget(widget, root, options, faults);
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(widget);
            area != nullptr && scrollsAlong(area->viewport(), Qt::Horizontal)) {
            faults.push_back({whereOf(area, root), QString(),
                              QStringLiteral("scrolls sideways: %1 px lie beyond its edge")
                                  .arg(area->horizontalScrollBar()->maximum())});
        }
    }
    return faults;
}

std::vector<PaintedRun> paintedRuns(QWidget& widget) {
    painted_text_detail::RecordingDevice device(widget.size());
    std::vector<PaintedRun> painted;
    for (const Run& run : runsOf(painted_text_detail::record(widget, device, QWidget::RenderFlags()))) {
        if (!run.trimmed().isEmpty()) {
            painted.push_back({run.trimmed(), run.ink});
        }
    }
    return painted;
}

QString describeWidest(QWidget& root, int count) {
    QList<QWidget*> leaves;
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        if (widget->isVisibleTo(&root) && !widget->isWindow() && widget->findChildren<QWidget*>().isEmpty()) {
            leaves.append(widget);
        }
    }
    std::sort(leaves.begin(), leaves.end(), [](const QWidget* l, const QWidget* r) {
        return l->minimumSizeHint().width() > r->minimumSizeHint().width();
    });
    QStringList lines{QStringLiteral("widest parts:")};
    for (const QWidget* widget : leaves.mid(0, count)) {
        const auto* label = qobject_cast<const QLabel*>(widget);
        lines << QStringLiteral("%1 px %2 %3")
                     .arg(widget->minimumSizeHint().width())
                     .arg(whereOf(widget, root),
                          label ? QLatin1Char('"') + label->text() + QLatin1Char('"') : QString());
    }
    return lines.join(QLatin1Char('\n'));
}

QString describe(const std::vector<Fault>& faults) {
    QStringList lines;
    for (const Fault& fault : faults) {
        lines << QStringLiteral("%1: \"%2\" %3").arg(fault.where, fault.text, fault.what);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace qnt::textfit
