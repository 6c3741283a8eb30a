#pragma once

#include <QFont>
#include <QImage>
#include <QLineF>
#include <QPaintEngine>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTextItem>
#include <QTransform>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

// What a widget draws as text, read the way a user reads the screen: each run of glyphs it paints
// (with its children), where its baseline lies, and the lines those runs make up. Text laid out on
// two lines is painted as runs on two baselines, so a line count here is what the user sees, not
// what a label was given.

namespace painted_text_detail {

// A paint engine that draws nothing and writes down every text item it is handed, and every
// vertical hairline, in the coordinates of the device being painted. Declaring every feature keeps
// QPainter from emulating any: each call arrives as made.
class RecordingEngine final : public QPaintEngine {
public:
    struct Run {
        QString text;
        QFont font;
        QPointF baseline; // where the run starts on its baseline
        QRectF box;       // the run's advance by its ascent and descent
        QRectF area;      // where drawing showed when the run was drawn: the device, less any clip
        double scale = 1; // device pixels per pixel of the run's own font
    };

    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawTextItem(const QPointF& point, const QTextItem& item) override {
        const QTransform transform = painter()->deviceTransform();
        const QRectF logical(point.x(), point.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        const QRectF box = transform.mapRect(logical);
        QRectF area(QPointF(0, 0), QSizeF(painter()->device()->width(), painter()->device()->height()));
        if (painter()->hasClipping()) {
            area = area.intersected(transform.mapRect(painter()->clipBoundingRect()));
        }
        runs.push_back(
            {item.text(), item.font(), transform.map(point), box, area, box.width() / std::max(logical.width(), 1e-9)});
    }
    void drawLines(const QLineF* lines, int count) override {
        const QTransform transform = painter()->deviceTransform();
        for (int i = 0; i < count; ++i) {
            const QLineF line = transform.map(lines[i]);
            if (std::abs(line.dx()) < 0.5 && std::abs(line.dy()) > 4) {
                hairlines.push_back(line);
            }
        }
    }
    void drawLines(const QLine* lines, int count) override {
        for (int i = 0; i < count; ++i) {
            const QLineF line(lines[i]);
            drawLines(&line, 1);
        }
    }
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    [[nodiscard]] Type type() const override { return QPaintEngine::User; }

    std::vector<Run> runs;
    std::vector<QLineF> hairlines;
};

// An image of the widget's size (for its metrics) whose painting goes to the recording engine.
class RecordingDevice final : public QImage {
public:
    explicit RecordingDevice(QSize size) : QImage(size, QImage::Format_ARGB32_Premultiplied) {}
    [[nodiscard]] QPaintEngine* paintEngine() const override { return &engine; }
    mutable RecordingEngine engine;
};

// What widget paints (with its children unless flags leave them out), recorded.
inline const RecordingEngine& record(QWidget& widget, RecordingDevice& device,
                                     QWidget::RenderFlags flags = QWidget::DrawChildren) {
    QPainter painter(&device);
    widget.render(&painter, QPoint(), QRegion(), flags);
    return device.engine;
}

} // namespace painted_text_detail

// The lines of text the widget paints, top to bottom: the runs on one baseline joined left to
// right.
inline QStringList paintedLines(QWidget& widget) {
    painted_text_detail::RecordingDevice device(widget.size().expandedTo(QSize(1, 1)));
    painted_text_detail::record(widget, device);
    std::map<long, std::vector<std::pair<double, QString>>> lines;
    for (const auto& run : device.engine.runs) {
        // Runs of one line share their baseline; half a pixel apart is the same line.
        lines[std::lround(run.baseline.y() * 2)].emplace_back(run.baseline.x(), run.text);
    }
    QStringList texts;
    for (auto& [y, runs] : lines) {
        std::stable_sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        QString line;
        for (const auto& [x, text] : runs) {
            line += text;
        }
        texts << line;
    }
    return texts;
}
