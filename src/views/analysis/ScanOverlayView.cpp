/*
 * Builds the scanning card shown over the analysis page and keeps it in step with AppState. From
 * top to bottom, the constructor lays out a spinner disc, the title and root path, the current
 * path, a wait note, a box of four figures, and a cancel button with a footnote. It then connects
 * AppState::changed to refresh and calls refresh once. Each refresh reads the wait flag and the
 * progress again, and while the scan waits for a deletion it swaps the path and figures for the
 * wait note. The file-local Card, FiguresBox and SpinnerDisc only paint their own backgrounds.
 */
#include "views/analysis/ScanOverlayView.h"

#include "l10n/Formatters.h"
#include "views/controls/ElidedLabel.h"
#include "views/controls/Spinner.h"
#include "views/controls/Widgets.h"
#include "views/style/AppFont.h"
#include "views/style/Painting.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>

namespace qnt {

namespace {

class Card : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The card is inset 24 at each side, 14 at the top and 34 at the bottom, leaving room for
        // the shadow, which has a blur of 24 and is offset 10 downward.
        const QRectF r = QRectF(rect()).adjusted(24, 14, -24, -34);
        Painting::shadow(painter, r, 16, QColor::fromRgbF(0, 0, 0, 0.22F), 24, 0, 10);
        Painting::fillRounded(painter, r, 16, Theme::background());
        Painting::strokeInside(painter, r, 16, Theme::withOpacity(Theme::separator(), 0.5), 0.8);
    }
};

class FiguresBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        Painting::fillRounded(painter, QRectF(rect()), 10, Theme::withOpacity(Theme::label(), 0.04));
    }
};

class SpinnerDisc : public QWidget {
public:
    explicit SpinnerDisc(QWidget* parent) : QWidget(parent) {
        // The disc is 56 by 56, and the spinner is centred in it with no margins, so the tinted
        // circle shows around it.
        setFixedSize(56, 56);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new Spinner(30, this), 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::withOpacity(Theme::accent(), 0.1));
        painter.drawEllipse(QRectF(rect()));
    }
};

double elapsedSeconds(const ScanProgress& progress) {
    // An unfinished scan has no finishedAt, so its time runs to now and grows with each refresh,
    // while a finished one keeps its final length. Example: a scan started 12.5 s ago and still
    // running gives 12.5.
    const auto end = progress.finishedAt.value_or(std::chrono::system_clock::now());
    return std::chrono::duration<double>(end - progress.startedAt).count();
}

} // namespace

ScanOverlayView::ScanOverlayView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new Card(this);
    // The card's 460 points are its width at the smallest text size: it grows with the text, so a
    // larger size wraps and cuts no more than the smallest does. The shadow's room is fixed.
    card->setFixedWidth(int(std::lround(AppFont::scaledSize(460))) + 48);
    outer->addWidget(card, 0, Qt::AlignCenter);

    auto* column = new QVBoxLayout(card);
    // Each margin is the card's painted inset plus 28 points of padding, so the content sits 28
    // inside the drawn rounded rectangle on every side.
    column->setContentsMargins(24 + 28, 14 + 28, 24 + 28, 34 + 28);
    column->setSpacing(16);
    column->addWidget(new SpinnerDisc(card), 0, Qt::AlignHCenter);

    auto* heading = new QVBoxLayout();
    heading->setSpacing(4);
    m_title =
        Widgets::label(qs(L10n::t("正在扫描")), AppFont::make(16, AppFont::Weight::semibold), Theme::label(), card);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setAlignment(Qt::AlignCenter);
    heading->addWidget(m_title);
    m_root =
        new ElidedLabel({}, Qt::ElideMiddle, AppFont::make(10, AppFont::Weight::regular, AppFont::Design::monospaced),
                        Theme::secondary(), card);
    m_root->setAlignment(Qt::AlignCenter);
    heading->addWidget(m_root);
    column->addLayout(heading);

    m_current =
        new ElidedLabel({}, Qt::ElideMiddle, AppFont::make(9, AppFont::Weight::regular, AppFont::Design::monospaced),
                        Theme::tertiary(), card);
    m_current->setAlignment(Qt::AlignCenter);
    m_current->setMaximumWidth(int(std::lround(AppFont::scaledSize(420))));
    column->addWidget(m_current, 0, Qt::AlignHCenter);

    m_waitNote = Widgets::label(qs(L10n::t("删除结束后开始扫描，结果与磁盘上的一致。")), AppFont::make(10),
                                Theme::secondary(), card);
    m_waitNote->setObjectName(QStringLiteral("waitNote"));
    m_waitNote->setAlignment(Qt::AlignCenter);
    m_waitNote->setWordWrap(true);
    column->addWidget(m_waitNote);

    auto* figures = new FiguresBox(card);
    m_figures = figures;
    auto* row = new QHBoxLayout(figures);
    row->setContentsMargins(8, 10, 8, 10);
    row->setSpacing(0);
    // This order fixes indices 0 to 3 of m_values and m_captions, which refresh fills as file
    // count, directory count, bytes and elapsed time.
    const char* captions[] = {"文件", "目录", "已统计", "用时"};
    for (int i = 0; i < 4; ++i) {
        // A 1-by-22 separator goes before every figure but the first, so the four figures get
        // three rules.
        if (i > 0) {
            auto* rule = new QWidget(figures);
            rule->setFixedSize(1, 22);
            Widgets::fillBackground(rule, Theme::withOpacity(Theme::separator(), 0.5));
            row->addWidget(rule, 0, Qt::AlignVCenter);
        }
        // Each figure takes an equal share of the row, whatever the length of its text.
        auto* metric = new QWidget(figures);
        // The Ignored horizontal policy drops each column's size hint, so the stretch of 1 alone
        // splits the row into four equal parts.
        metric->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto* metricColumn = new QVBoxLayout(metric);
        metricColumn->setContentsMargins(0, 0, 0, 0);
        metricColumn->setSpacing(1);
        // The interface face draws every digit at one width, so a running count keeps its place
        // as it grows. A figure wider than its share shrinks to 70 % before it is cut.
        auto* value =
            new ElidedLabel({}, Qt::ElideRight, AppFont::make(12, AppFont::Weight::semibold, AppFont::Design::rounded),
                            Theme::label(), metric);
        value->setObjectName(QStringLiteral("figure"));
        value->setAlignment(Qt::AlignCenter);
        value->setMinimumScaleFactor(0.7);
        auto* caption = Widgets::label(translated(captions[i]), AppFont::make(9), Theme::tertiary(), metric);
        caption->setAlignment(Qt::AlignCenter);
        metricColumn->addWidget(value);
        metricColumn->addWidget(caption);
        row->addWidget(metric, 1);
        m_values.push_back(value);
        m_captions.push_back(caption);
    }
    column->addWidget(figures);

    auto* cancel = new QPushButton(qs(L10n::t("取消扫描")), card);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setFont(AppFont::make(11));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, [this] {
        // The token is looked up when the button is clicked, not when it is built, so the click
        // cancels whichever scan is current then; with no token the click does nothing.
        if (const auto& token = m_state.scanCancellation()) {
            token->cancel();
        }
    });
    column->addWidget(cancel, 0, Qt::AlignHCenter);
    auto* foot =
        Widgets::label(qs(L10n::t("扫描在本机进行，不会上传任何文件信息")), AppFont::make(9), Theme::tertiary(), card);
    foot->setAlignment(Qt::AlignCenter);
    // A translation longer than the card goes on over a second line.
    foot->setWordWrap(true);
    column->addWidget(foot);

    // Figures, including the elapsed time, change only when the state signals; the call just after
    // fills the labels before the first signal arrives.
    connect(&m_state, &AppState::changed, this, &ScanOverlayView::refresh);
    refresh();
}

void ScanOverlayView::refresh() {
    // Before the walk no figure means anything yet: the card says what it waits for instead.
    const bool waiting = m_state.scanWaitsForDeletion();
    m_title->setText(qs(waiting ? L10n::t("等待删除完成") : L10n::t("正在扫描")));
    m_waitNote->setVisible(waiting);
    m_current->setVisible(!waiting);
    m_figures->setVisible(!waiting);
    const ScanProgress& p = m_state.progress();
    // Without a root URL the root label is emptied rather than left showing an earlier scan's
    // folder.
    m_root->setText(m_state.scanRootURL() ? oneLine(*m_state.scanRootURL()) : QString());
    m_current->setText(oneLine(p.currentPath));
    m_values[0]->setText(qs(formattedCount(p.files)));
    m_values[1]->setText(qs(formattedCount(p.dirs)));
    // The two counts' captions agree with them ("File" over 1, "Files" over 2).
    m_captions[0]->setText(qs(L10n::format("文件", {Count::grouped(p.files)})));
    m_captions[1]->setText(qs(L10n::format("目录", {Count::grouped(p.dirs)})));
    // The last two figures are the short byte text and the elapsed time from elapsedSeconds.
    m_values[2]->setText(qs(formattedBytesShort(p.bytes)));
    m_values[3]->setText(qs(formattedDuration(elapsedSeconds(p))));
}

void ScanOverlayView::paintEvent(QPaintEvent*) {
    // No blur of what lies behind exists here: the ultra-thin material is a translucent fill.
    QPainter painter(this);
    // A 0.75-opacity background fill dims the page under the card; the Card child then paints its
    // own rounded background over it.
    painter.fillRect(rect(), Theme::withOpacity(Theme::background(), 0.75));
}

} // namespace qnt
