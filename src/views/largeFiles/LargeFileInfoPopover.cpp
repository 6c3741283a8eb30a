#include "views/largeFiles/LargeFileInfoPopover.h"

#include "views/controls/Widgets.h"
#include "views/style/AppFont.h"
#include "views/style/Painting.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRegion>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qnt {

namespace {

// The width at the smallest text size; it grows with the text.
constexpr double kWidth = 300;
constexpr int kPadding = 14;
constexpr int kRadius = 10;
constexpr int kArrowHeight = 8;
constexpr double kArrowHalfWidth = 9;

int contentWidth() {
    return int(std::lround(AppFont::scaledSize(kWidth))) - 2 * kPadding;
}

QLabel* wrapped(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    QLabel* label = Widgets::label(text, font, color, parent);
    label->setWordWrap(true);
    label->setFixedWidth(contentWidth());
    return label;
}

// A name over at most two lines, broken anywhere (names rarely have spaces), with an ellipsis when
// it needs more.
class NameText : public QWidget {
public:
    NameText(const QString& text, const QFont& font, QWidget* parent) : QWidget(parent) {
        setFont(font);
        const QFontMetricsF metrics(font);
        const double width = contentWidth();
        auto lines = [&](const QString& t) {
            return metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWrapAnywhere, t).height();
        };
        m_text = text;
        if (lines(m_text) > 2 * metrics.lineSpacing() + 0.5) {
            while (m_text.size() > 1 && lines(m_text + QChar(0x2026)) > 2 * metrics.lineSpacing() + 0.5) {
                m_text.chop(1);
            }
            m_text += QChar(0x2026);
        }
        setFixedSize(int(width), int(std::ceil(lines(m_text))));
    }
    [[nodiscard]] QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font());
        painter.setPen(Theme::label());
        painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere, m_text);
    }

private:
    QString m_text;
};

} // namespace

LargeFileInfoPopover::LargeFileInfoPopover(const std::string& name, const std::optional<std::string>& ownerName,
                                           const std::string& purpose, const std::string& impact, QWidget* parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(contentWidth() + 2 * kPadding);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(8);
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* title = new NameText(oneLine(name), AppFont::make(12, AppFont::Weight::semibold), this);
    title->setObjectName("name");
    column->addWidget(title);
    if (ownerName) {
        QLabel* owner = wrapped(qs(L10n::format("关联 App：%@", {oneLineText(*ownerName)})), AppFont::make(10),
                                Theme::accent(), this);
        owner->setObjectName("owner");
        column->addWidget(owner);
    }
    const QFont heading = AppFont::make(9.5, AppFont::Weight::semibold);
    const QFont body = AppFont::make(9.5);
    column->addWidget(wrapped(qs(L10n::t("作用")), heading, Theme::secondary(), this));
    QLabel* purposeLabel = wrapped(qs(purpose), body, Theme::secondary(), this);
    purposeLabel->setObjectName("purpose");
    column->addWidget(purposeLabel);
    column->addWidget(wrapped(qs(L10n::t("删除影响")), heading, Theme::secondary(), this));
    QLabel* impactLabel = wrapped(qs(impact), body, Theme::secondary(), this);
    impactLabel->setObjectName("impact");
    column->addWidget(impactLabel);
}

void LargeFileInfoPopover::popUp(const QRect& anchor) {
    // The arrow adds the same height on either side, so the size is known before the side is.
    layout()->setContentsMargins(kPadding, kPadding + kArrowHeight, kPadding, kPadding);
    adjustSize();
    QPoint at(anchor.center().x() - width() / 2, anchor.bottom() + 1);
    m_arrowOnTop = true;
    const QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (screen == nullptr) {
        screen = this->screen();
    }
    if (screen != nullptr) {
        const QRect area = screen->availableGeometry();
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - width())));
        const int roomBelow = area.bottom() + 1 - (anchor.bottom() + 1);
        const int roomAbove = anchor.top() - area.top();
        if (height() > roomBelow && roomAbove > roomBelow) {
            m_arrowOnTop = false;
            at.setY(std::max(area.top(), anchor.top() - height()));
        }
    }
    if (!m_arrowOnTop) {
        layout()->setContentsMargins(kPadding, kPadding, kPadding, kPadding + kArrowHeight);
    }
    // Pointing at the anchor's centre, but never into the rounded corners.
    const double inset = kRadius + kArrowHalfWidth;
    m_arrowX = std::clamp(anchor.center().x() + 0.5 - at.x(), inset, width() - inset);
    move(at);
    // Without a compositing manager an X11 display shows a translucent window's clear pixels black:
    // the window is cut to its shape instead. With one, the cut changes nothing that shows.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        setMask(windowShape());
    }
    show();
}

QPainterPath LargeFileInfoPopover::outline() const {
    // The outline runs through the middle of the edge pixels, so the 1-point line stays sharp.
    QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath arrow;
    if (m_arrowOnTop) {
        body.setTop(body.top() + kArrowHeight);
        arrow.moveTo(m_arrowX - kArrowHalfWidth, body.top() + 1);
        arrow.lineTo(m_arrowX, body.top() - kArrowHeight);
        arrow.lineTo(m_arrowX + kArrowHalfWidth, body.top() + 1);
    } else {
        body.setBottom(body.bottom() - kArrowHeight);
        arrow.moveTo(m_arrowX - kArrowHalfWidth, body.bottom() - 1);
        arrow.lineTo(m_arrowX, body.bottom() + kArrowHeight);
        arrow.lineTo(m_arrowX + kArrowHalfWidth, body.bottom() - 1);
    }
    arrow.closeSubpath();
    return Painting::roundedRect(body, kRadius).united(arrow);
}

QRegion LargeFileInfoPopover::windowShape() const {
    QPainterPathStroker stroke;
    stroke.setWidth(1);
    const QPainterPath shape = outline();
    return QRegion(shape.united(stroke.createStroke(shape)).toFillPolygon().toPolygon(), Qt::WindingFill);
}

void LargeFileInfoPopover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Every pixel of the shape is opaque and every other one untouched: a display that cannot show
    // transparency leaves the latter out (the mask) and has no half-covered pixel to darken.
    const QRegion shape = windowShape();
    painter.setClipRegion(shape);
    painter.fillRect(shape.boundingRect(), Theme::panel());
    painter.strokePath(outline(), QPen(Theme::separator(), 1));
}

} // namespace qnt
