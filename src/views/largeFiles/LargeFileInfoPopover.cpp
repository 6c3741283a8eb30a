#include "views/largeFiles/LargeFileInfoPopover.h"

#include "views/controls/Widgets.h"
#include "views/style/Painting.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"
#include "views/style/Typography.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qnt {

namespace {

constexpr int kWidth = 300;
constexpr int kPadding = 14;

QLabel* wrapped(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    QLabel* label = Widgets::label(text, font, color, parent);
    label->setWordWrap(true);
    label->setFixedWidth(kWidth - 2 * kPadding);
    return label;
}

// A name over at most two lines, broken anywhere (names rarely have spaces), with an ellipsis when
// it needs more.
class NameText : public QWidget {
public:
    NameText(const QString& text, const QFont& font, QWidget* parent) : QWidget(parent) {
        setFont(font);
        const QFontMetricsF metrics(font);
        const double width = kWidth - 2 * kPadding;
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
    setFixedWidth(kWidth);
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

void LargeFileInfoPopover::showBelow(const QRect& anchor) {
    adjustSize();
    QPoint at(anchor.center().x() - width() / 2, anchor.bottom() + 4);
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
        if (at.y() + height() > area.bottom()) {
            at.setY(std::max(area.top(), anchor.top() - 4 - height()));
        }
    }
    move(at);
    show();
}

void LargeFileInfoPopover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    Painting::fillRounded(painter, r, 10, Theme::panel());
    Painting::strokeInside(painter, r, 10, Theme::separator(), 1);
}

} // namespace qnt
