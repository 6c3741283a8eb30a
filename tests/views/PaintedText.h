#pragma once

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPointF>
#include <QString>
#include <QStringList>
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

// A paint engine that draws nothing and writes down every text item it is handed, mapped to the
// coordinates of the widget being rendered.
class RecordingEngine final : public QPaintEngine {
public:
    struct Run {
        QString text;
        QPointF baseline;
    };

    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override {
        if (state.state() & QPaintEngine::DirtyTransform) {
            m_transform = state.transform();
        }
    }
    void drawTextItem(const QPointF& point, const QTextItem& item) override {
        runs.push_back({item.text(), m_transform.map(point)});
    }
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    [[nodiscard]] Type type() const override { return QPaintEngine::User; }

    std::vector<Run> runs;

private:
    QTransform m_transform;
};

// An image of the widget's size (for its metrics) whose painting goes to the recording engine.
class RecordingDevice final : public QImage {
public:
    explicit RecordingDevice(QSize size) : QImage(size, QImage::Format_ARGB32_Premultiplied) {}
    [[nodiscard]] QPaintEngine* paintEngine() const override { return &engine; }
    mutable RecordingEngine engine;
};

} // namespace painted_text_detail

// The lines of text the widget paints, top to bottom: the runs on one baseline joined left to
// right.
inline QStringList paintedLines(QWidget& widget) {
    painted_text_detail::RecordingDevice device(widget.size().expandedTo(QSize(1, 1)));
    {
        QPainter painter(&device);
        widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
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
