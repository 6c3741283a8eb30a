#include "views/systemData/SystemDataView.h"

#include "app/AppEnvironment.h"
#include "l10n/Formatters.h"
#include "views/controls/CapsuleLabel.h"
#include "views/controls/ElidedLabel.h"
#include "views/controls/IconButton.h"
#include "views/controls/PanelCard.h"
#include "views/controls/RiskBadge.h"
#include "views/controls/RoundedBox.h"
#include "views/controls/Spinner.h"
#include "views/controls/StyledButton.h"
#include "views/controls/SymbolTile.h"
#include "views/controls/Widgets.h"
#include "views/desktop/Platform.h"
#include "views/style/Painting.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"
#include "views/style/Typography.h"
#include "views/systemData/SystemDataCleanupSheet.h"
#include "views/systemData/SystemDataSupport.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

namespace qnt {

namespace {

using AppFont::Design;
using AppFont::Weight;
namespace SD = SystemDataSupport;

constexpr const char* timeMachineSettings = "x-apple.systempreferences:com.apple.Time-Machine-Settings.extension";

// A filled circle, moved down by a top padding so it sits beside the first line of a text.
class Dot : public QWidget {
public:
    Dot(QColor colour, double diameter, double top, QWidget* parent)
        : QWidget(parent), m_colour(std::move(colour)), m_diameter(diameter), m_top(top) {
        setFixedSize(int(std::ceil(diameter)), int(std::ceil(diameter + top)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
        painter.drawEllipse(QRectF(0, m_top, m_diameter, m_diameter));
    }

private:
    QColor m_colour;
    double m_diameter;
    double m_top;
};

// A capsule track with a filled share: the progress of the measurement, and the size bar of a
// location.
class ShareBar : public QWidget {
public:
    ShareBar(double filledWidth, std::optional<double> fraction, QColor fill, QColor track, QSize size, QWidget* parent)
        : QWidget(parent), m_filledWidth(filledWidth), m_fraction(fraction), m_fill(std::move(fill)),
          m_track(std::move(track)) {
        if (size.width() > 0) {
            setFixedSize(size);
        } else {
            setFixedHeight(size.height());
            setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        }
    }
    [[nodiscard]] double filledWidth() const {
        return m_fraction ? std::clamp(*m_fraction, 0.0, 1.0) * width() : m_filledWidth;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        Painting::fillCapsule(painter, r, m_track);
        const double w = filledWidth();
        if (w > 0) {
            Painting::fillCapsule(painter, QRectF(0, 0, w, r.height()), m_fill);
        }
    }

private:
    double m_filledWidth;
    std::optional<double> m_fraction;
    QColor m_fill;
    QColor m_track;
};

QLabel* wrapped(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* l = Widgets::label(text, font, colour, parent);
    l->setWordWrap(true);
    // Wide as its row allows, and as tall as its lines at that width.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    l->setSizePolicy(policy);
    return l;
}

QLabel* text(const std::string& shown, const QFont& font, const QColor& colour, QWidget* parent) {
    return Widgets::label(qs(shown), font, colour, parent);
}

// A small text on a capsule filled with the label colour at a low opacity.
CapsuleLabel* quietCapsule(const QString& text, const QFont& font, QSizeF padding, QWidget* parent) {
    return new CapsuleLabel(
        text, font, CapsuleLabel::Look{Theme::tertiary(), Theme::withOpacity(Theme::label(), 0.06), padding}, parent);
}

// A bullet of the explainer card.
QWidget* explainerBullet(const std::string& shown, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new Dot(Theme::withOpacity(Theme::accent(), 0.6), 4, 5, w), 0, Qt::AlignTop);
    row->addWidget(wrapped(qs(shown), AppFont::make(10), Theme::secondary(), w), 1, Qt::AlignTop);
    return w;
}

// One row of the storage-categories card.
QWidget* categoryRow(const QColor& colour, const std::string& title, SafetyLevel safety, const std::string& body,
                     QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(10);
    row->addWidget(new Dot(colour, 7, 5, w), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    auto* titleLine = new QHBoxLayout();
    titleLine->setSpacing(6);
    titleLine->addWidget(text(title, AppFont::make(10.5, Weight::semibold), Theme::label(), w));
    titleLine->addWidget(new RiskBadge(safety, true, w));
    titleLine->addStretch(1);
    column->addLayout(titleLine);
    column->addWidget(wrapped(qs(body), AppFont::make(9.5), Theme::secondary(), w));
    row->addLayout(column, 1);
    return w;
}

// One column of the suggestions card.
QWidget* suggestionColumn(const std::string& title, const QColor& colour, const std::vector<std::string>& items,
                          QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* head = new QHBoxLayout();
    head->setSpacing(5);
    head->addWidget(new Dot(colour, 6, 0, w));
    head->addWidget(text(title, AppFont::make(10, Weight::semibold), Theme::label(), w));
    head->addStretch(1);
    column->addLayout(head);
    for (const auto& item : items) {
        auto* line = new QHBoxLayout();
        line->setSpacing(5);
        line->addWidget(Widgets::label(QStringLiteral("·"), AppFont::make(10), Theme::tertiary(), w), 0, Qt::AlignTop);
        line->addWidget(wrapped(qs(item), AppFont::make(9.5), Theme::secondary(), w), 1, Qt::AlignTop);
        column->addLayout(line);
    }
    column->addStretch(1);
    return w;
}

PanelCard* namedCard(const char* name, double padding, int spacing, QWidget* parent) {
    auto* card = new PanelCard(padding, parent);
    card->setObjectName(QString::fromLatin1(name));
    card->contentLayout()->setSpacing(spacing);
    return card;
}

QVBoxLayout* slotIn(QVBoxLayout* column, QWidget* parent, QWidget** holder = nullptr) {
    auto* host = new QWidget(parent);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    column->addWidget(host);
    if (holder) {
        *holder = host;
    }
    return layout;
}

} // namespace

SystemDataView::SystemDataView(AppState& state, QWidget* parent)
    : QWidget(parent), m_state(state), m_lastScanning(state.systemDataScanning()),
      m_lastAuthorizedCount(state.authorizedDirectoryCount()), m_home(AppState::realHomeDirectory()) {
    Widgets::fillBackground(this, Theme::background());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Header: fixed above the scrolling column.
    m_header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(20, 14, 20, 14);
    headerRow->setSpacing(12);
    headerRow->addLayout(Widgets::pageTitles(
        qs(L10n::t("系统数据")), qs(L10n::t("拆开 macOS 的“System Data”和“macOS”，看看里面到底是什么")), m_header));
    headerRow->addStretch(1);
    auto* trailingHost = new QWidget(m_header);
    m_headerSlot = new QVBoxLayout(trailingHost);
    m_headerSlot->setContentsMargins(0, 0, 0, 0);
    headerRow->addWidget(trailingHost);
    outer->addWidget(m_header);
    outer->addWidget(Widgets::divider(Qt::Horizontal, this));

    // The scrolling column, at most 1060 wide and centred.
    auto* body = new QWidget(this);
    outer->addWidget(body, 1);
    QWidget* host = Widgets::centredScrollingColumn(body, 1060, QMargins(20, 20, 20, 20));
    m_scroll = body->findChild<QScrollArea*>();
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    m_scanningSlot = slotIn(column, host);
    column->addWidget(explainerCard(host));
    column->addWidget(categoriesCard(host));
    m_snapshotsSlot = slotIn(column, host);
    slotIn(column, host, &m_contributorsSlot);
    m_contributorsSlot->setObjectName(QStringLiteral("contributors"));
    column->addWidget(suggestionsCard(host));
    column->addStretch(1);

    // Progress comes twice per location: redrawing is coalesced into one per turn of the event
    // loop, and only the parts that show what changed are built again.
    connect(&m_state, &AppState::systemDataProgressChanged, this, [this] { schedule(headerPart | scanningPart); });
    connect(&m_state, &AppState::systemDataScanningChanged, this, [this] {
        schedule(headerPart | scanningPart | contributorsPart);
        scanningChanged();
    });
    connect(&m_state, &AppState::systemDataContributorsChanged, this, [this] { schedule(contributorsPart); });
    connect(&m_state, &AppState::systemDataSnapshotsChanged, this, [this] { schedule(snapshotsPart); });
    // The locate buttons follow the scan tree.
    connect(&m_state, &AppState::rootNodeChanged, this, [this] { schedule(contributorsPart); });
    connect(&m_state, &AppState::authorizedDirectoryCountChanged, this, [this] {
        if (m_state.authorizedDirectoryCount() != m_lastAuthorizedCount) {
            m_lastAuthorizedCount = m_state.authorizedDirectoryCount();
            if (isVisible()) {
                runGate();
            }
        }
    });
    m_dirty = headerPart | scanningPart | snapshotsPart | contributorsPart;
    refresh();
}

SystemDataView::~SystemDataView() = default;

SystemDataCleanupSheet* SystemDataView::cleanupSheet() const {
    return m_sheet;
}

void SystemDataView::setShowMissing(bool on) {
    if (m_showMissing != on) {
        m_showMissing = on;
        schedule(contributorsPart);
    }
}

void SystemDataView::schedule(unsigned parts) {
    const bool queued = m_dirty != 0;
    m_dirty |= parts;
    if (!queued) {
        QTimer::singleShot(0, this, &SystemDataView::refresh);
    }
}

void SystemDataView::refresh() {
    const unsigned parts = m_dirty;
    m_dirty = 0;
    if (parts & headerPart) {
        Widgets::discard(m_headerSlot, m_headerTrailing);
        m_headerTrailing = headerTrailing(m_headerSlot->parentWidget());
        Widgets::place(m_headerSlot, m_headerTrailing);
    }
    if (parts & scanningPart) {
        Widgets::discard(m_scanningSlot, m_scanning);
        m_scanning = nullptr;
        m_scanningSlot->parentWidget()->setVisible(m_state.systemDataScanning());
        if (m_state.systemDataScanning()) {
            m_scanning = makeScanningCard(m_scanningSlot->parentWidget());
            Widgets::place(m_scanningSlot, m_scanning);
        }
    }
    if (parts & snapshotsPart) {
        Widgets::discard(m_snapshotsSlot, m_snapshots);
        m_snapshots = makeSnapshotsCard(m_snapshotsSlot->parentWidget());
        Widgets::place(m_snapshotsSlot, m_snapshots);
    }
    if (parts & contributorsPart) {
        auto* slot = static_cast<QVBoxLayout*>(m_contributorsSlot->layout());
        Widgets::discard(slot, m_contributors);
        m_contributors = contributorsContent(m_contributorsSlot);
        Widgets::place(slot, m_contributors);
    }
}

// Automatic start, staging hooks.

void SystemDataView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) {
        return;
    }
    m_lastScanning = m_state.systemDataScanning();
    runGate();
    if (AppEnvironment::stagingFlag("TARNIVALE_SNAPSHOT_SCROLL")) {
        QTimer::singleShot(m_scrollDelay, this, &SystemDataView::scrollToContributors);
    }
}

void SystemDataView::runGate() {
    const bool authorised = m_state.previewAuthorizationOverride || m_state.isPathAuthorized(m_home + "/Library") ||
                            m_state.isPathAuthorized(m_home);
    if (authorised) {
        m_state.scanSystemData(false);
    }
}

void SystemDataView::scanningChanged() {
    const bool scanning = m_state.systemDataScanning();
    if (scanning == m_lastScanning) {
        return; // the state announces unchanged values too
    }
    m_lastScanning = scanning;
    if (scanning || !isVisible() || m_didAutoOpenCleanup ||
        !AppEnvironment::stagingFlag("TARNIVALE_SNAPSHOT_SYSDATA_CLEANUP")) {
        return;
    }
    const auto& list = m_state.systemDataContributors();
    auto found = std::find_if(list.begin(), list.end(), [](const auto& c) { return c.id == "user-caches"; });
    if (found != list.end()) {
        m_didAutoOpenCleanup = true;
        openCleanup(*found);
    }
}

void SystemDataView::scrollToContributors() {
    if (QWidget* canvas = m_scroll->widget()) {
        canvas->layout()->activate();
        m_scroll->verticalScrollBar()->setValue(m_contributorsSlot->mapTo(canvas, QPoint(0, 0)).y());
    }
}

// Actions.

void SystemDataView::openCleanup(const SystemDataContributor& contributor) {
    if (m_sheet) {
        return;
    }
    m_cleanupContributor = contributor;
    auto* sheet = new SystemDataCleanupSheet(m_state, contributor, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [this] { m_cleanupContributor.reset(); });
    m_sheet = sheet;
    sheet->open();
}

void SystemDataView::locate(const SystemDataContributor& contributor) {
    const FileNode::Ptr node = m_state.findNode(contributor.path);
    if (!node) {
        return;
    }
    // Switching the section replaces this page (later, once control is back in the event loop).
    m_state.setSection(AppState::Section::analysis);
    if (node->isDirectory) {
        m_state.goTo(node);
    } else if (FileNode::Ptr parent = node->parent.lock()) {
        m_state.goTo(parent);
        m_state.setSelectedNode(node);
    }
}

// Header and scanning card.

QWidget* SystemDataView::headerTrailing(QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(7);
    if (m_state.systemDataScanning()) {
        const auto& progress = m_state.systemDataProgress();
        row->addWidget(new Spinner(14, w));
        row->addWidget(Widgets::label(
            qs(L10n::format("扫描中 %@/%@", {std::to_string(progress.completed),
                                             std::to_string(std::max<std::int64_t>(progress.total, 1))})),
            AppFont::make(10.5), Theme::secondary(), w));
        auto* cancel = new QPushButton(qs(L10n::t("取消")), w);
        cancel->setObjectName(QStringLiteral("cancelButton"));
        cancel->setFont(AppFont::make(10.5));
        cancel->setCursor(Qt::PointingHandCursor);
        connect(cancel, &QPushButton::clicked, this, [this] {
            if (const auto& token = m_state.systemDataCancellation()) {
                token->cancel();
            }
        });
        row->addSpacing(5);
        row->addWidget(cancel);
    } else {
        auto* rescan = new StyledButton(qs(L10n::t("重新扫描")), SecondaryButtonStyle{true}, w);
        rescan->setObjectName(QStringLiteral("rescanButton"));
        rescan->setSymbol("arrow.clockwise");
        connect(rescan, &QAbstractButton::clicked, this, [this] { m_state.scanSystemData(true); });
        row->addWidget(rescan);
    }
    return w;
}

QWidget* SystemDataView::makeScanningCard(QWidget* parent) {
    const auto& progress = m_state.systemDataProgress();
    const std::int64_t total = std::max<std::int64_t>(progress.total, 1);
    auto* card = namedCard("scanningCard", 12, 6, parent);
    auto* column = card->contentLayout();
    auto* row = new QHBoxLayout();
    row->addWidget(Widgets::label(progress.currentTitle.empty()
                                      ? qs(L10n::t("准备扫描…"))
                                      : qs(L10n::format("正在统计：%@", {progress.currentTitle})),
                                  AppFont::make(10.5, Weight::medium), Theme::label(), card));
    row->addStretch(1);
    row->addWidget(Widgets::label(qs(std::to_string(progress.completed) + "/" + std::to_string(total)),
                                  AppFont::make(9.5, Weight::regular, Design::rounded), Theme::secondary(), card));
    column->addLayout(row);
    const double fraction =
        progress.total >= 1 ? static_cast<double>(progress.completed) / static_cast<double>(progress.total) : 0.0;
    column->addWidget(
        new ShareBar(0, fraction, Theme::accent(), Theme::withOpacity(Theme::label(), 0.08), QSize(0, 5), card));
    return card;
}

// Fixed cards.

QWidget* SystemDataView::explainerCard(QWidget* parent) {
    auto* card = namedCard("explainerCard", 16, 10, parent);
    auto* column = card->contentLayout();
    auto* head = new QHBoxLayout();
    head->setSpacing(7);
    head->addWidget(Widgets::symbol("questionmark.circle.fill", 12, Theme::accent(), card));
    head->addWidget(
        text(L10n::t("System Data 不是一个目录"), AppFont::make(13, Weight::semibold), Theme::label(), card));
    head->addStretch(1);
    column->addLayout(head);
    // clang-format off
    const std::string explanation = L10n::t("macOS 设置里的“macOS / System Data / Documents / Developer”来自 Spotlight 元数据与 APFS 统计，并不是磁盘上真实存在的几个文件夹。System Data 是一个兜底分类：凡是没被归入文档、应用、媒体等类别的数据，都会落在这里。");
    // clang-format on
    auto* body = wrapped(qs(explanation), AppFont::make(11), Theme::secondary(), card);
    body->setText(QStringLiteral("<div style='line-height:%1px'>%2</div>")
                      .arg(QFontMetricsF(body->font()).height() + 2)
                      .arg(body->text().toHtmlEscaped()));
    body->setTextFormat(Qt::RichText);
    column->addWidget(body);
    auto* bullets = new QHBoxLayout();
    bullets->setSpacing(18);
    for (const std::string& bullet :
         {L10n::t("缓存、日志、应用支持文件、沙盒容器"), L10n::t("APFS 本地快照与“可清除”空间"),
          L10n::t("Xcode 缓存、iOS 备份、虚拟机镜像、云盘缓存")}) {
        bullets->addWidget(explainerBullet(bullet, card), 1, Qt::AlignTop);
    }
    column->addLayout(bullets);
    auto* note = new QHBoxLayout();
    note->setSpacing(6);
    note->addWidget(Widgets::symbol("info.circle", 9, Theme::tertiary(), card), 0, Qt::AlignTop);
    // clang-format off
    const std::string footnote = L10n::t("本页按路径求和，和系统设置的数字不会完全一致：快照、克隆文件、可清除空间和 Spotlight 分类方式都会造成差异。");
    // clang-format on
    note->addWidget(wrapped(qs(footnote), AppFont::make(9.5), Theme::tertiary(), card), 1);
    column->addLayout(note);
    return card;
}

QWidget* SystemDataView::categoriesCard(QWidget* parent) {
    auto* card = namedCard("categoriesCard", 0, 0, parent);
    auto* column = card->contentLayout();
    auto* head = new QWidget(card);
    auto* headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(16, 11, 16, 11);
    headRow->addWidget(
        text(L10n::t("macOS 存储分类怎么理解"), AppFont::make(12.5, Weight::semibold), Theme::label(), head));
    headRow->addStretch(1);
    headRow->addWidget(text(L10n::t("对照系统设置里的存储条"), AppFont::make(9.5), Theme::tertiary(), head));
    column->addWidget(head);
    column->addWidget(Widgets::divider(Qt::Horizontal, card));

    const QColor grey = QColor::fromRgbF(0.55, 0.55, 0.55);
    const struct {
        QColor colour;
        std::string title;
        SafetyLevel safety;
        std::string text;
    } rows[] = {
        {grey, L10n::t("macOS"), SafetyLevel::system,
         L10n::t("系统卷、密封系统快照、系统自带应用、dyld 缓存。受 SIP 保护，不能手动删除；通过系统更新回收。")},
        {grey, L10n::t("系统数据"), SafetyLevel::caution,
         L10n::t("兜底分类：缓存、应用数据、容器、快照、备份、虚拟机镜像、云盘缓存、系统日志等。本页把它拆开。")},
        {Theme::warning(), L10n::t("应用程序"), SafetyLevel::caution,
         L10n::t("已安装的 App 本体。可以在“应用清理”中卸载，并选择性清理关联文件。")},
        {Theme::danger(), L10n::t("文档"), SafetyLevel::caution,
         L10n::t("个人文稿，以及被 Spotlight 归为文档的应用数据。删除前请确认。")},
        {Theme::positive(), L10n::t("开发"), SafetyLevel::safe,
         L10n::t("Xcode 缓存、归档、模拟器、真机调试符号。DerivedData / DeviceSupport 可以安全重建。")},
        {QColor::fromRgbF(0.95, 0.78, 0.20), L10n::t("废纸篓"), SafetyLevel::safe,
         L10n::t("废纸篓。清空废纸篓才会真正释放空间。")},
    };
    const std::size_t count = std::size(rows);
    for (std::size_t i = 0; i < count; ++i) {
        column->addWidget(categoryRow(rows[i].colour, rows[i].title, rows[i].safety, rows[i].text, card));
        if (i + 1 < count) {
            column->addWidget(Widgets::insetDivider(44, card));
        }
    }
    return card;
}

QWidget* SystemDataView::suggestionsCard(QWidget* parent) {
    auto* card = namedCard("suggestionsCard", 16, 10, parent);
    auto* column = card->contentLayout();
    column->addWidget(text(L10n::t("怎么处理这些空间？"), AppFont::make(12.5, Weight::semibold), Theme::label(), card));
    auto* row = new QHBoxLayout();
    row->setSpacing(18);
    row->addWidget(suggestionColumn(L10n::t("可以安全清理"), Theme::positive(),
                                    {L10n::t("用户缓存"), L10n::t("Xcode DerivedData"), L10n::t("真机调试符号"),
                                     L10n::t("Homebrew 缓存"), L10n::t("系统日志"), L10n::t("清空废纸篓")},
                                    card),
                   1, Qt::AlignTop);
    row->addWidget(suggestionColumn(L10n::t("需要确认"), Theme::warning(),
                                    {L10n::t("Application Support"), L10n::t("沙盒容器"), L10n::t("iOS 本地备份"),
                                     L10n::t("Docker / OrbStack"), L10n::t("Ollama / LM Studio 模型")},
                                    card),
                   1, Qt::AlignTop);
    row->addWidget(
        suggestionColumn(L10n::t("不要手动删"), Theme::danger(),
                         {L10n::t("/private/var/vm 交换文件"), L10n::t("邮件 / 信息数据库"),
                          L10n::t("iCloud 云盘与云盘缓存"), L10n::t("Group Containers"), L10n::t("系统缓存与系统扩展")},
                         card),
        1, Qt::AlignTop);
    column->addLayout(row);
    return card;
}

// Snapshots.

QWidget* SystemDataView::makeSnapshotsCard(QWidget* parent) {
    const auto& snapshots = m_state.systemDataSnapshots();
    auto* card = namedCard("snapshotsCard", 16, 9, parent);
    auto* column = card->contentLayout();
    auto* head = new QHBoxLayout();
    head->setSpacing(7);
    head->addWidget(Widgets::symbol("camera.aperture", 12, Theme::teal(), card));
    head->addWidget(text(L10n::t("APFS 本地快照"), AppFont::make(12.5, Weight::semibold), Theme::label(), card));
    if (!snapshots.empty()) {
        auto* count =
            quietCapsule(qs(std::to_string(snapshots.size())), AppFont::make(9.5, Weight::medium), QSizeF(5, 1), card);
        count->setObjectName(QStringLiteral("snapshotCount"));
        head->addWidget(count);
    }
    head->addStretch(1);
    auto* settings = Widgets::textButton(qs(L10n::t("Time Machine 设置")), AppFont::make(9.5), Theme::accent(), card);
    connect(settings, &QAbstractButton::clicked, this, [] { Platform::openUrl(timeMachineSettings); });
    head->addWidget(settings);
    column->addLayout(head);

    if (snapshots.empty()) {
        column->addWidget(text(L10n::t("未发现本地快照。"), AppFont::make(10), Theme::tertiary(), card));
        return card;
    }
    // clang-format off
    const std::string note = L10n::t("这些快照可能占用大量空间，也会被 macOS 计入 APFS 的可清除空间。系统更新快照通常不可手动删除；Time Machine 本地快照会由系统在空间紧张时自动回收。");
    // clang-format on
    column->addWidget(wrapped(qs(note), AppFont::make(10), Theme::secondary(), card));
    const std::size_t listed = std::min(snapshots.size(), SD::listedSnapshots);
    for (std::size_t i = 0; i < listed; ++i) {
        const LocalSnapshot& snapshot = snapshots[i];
        auto* row = new QWidget(card);
        row->setObjectName(QStringLiteral("snapshot"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(7);
        line->addWidget(Widgets::symbol("clock.arrow.circlepath", 9, Theme::tertiary(), row));
        auto* kind = Widgets::label(translated(snapshot.kind), AppFont::make(9.5, Weight::medium), Theme::label(), row);
        kind->setFixedWidth(120);
        line->addWidget(kind);
        line->addWidget(new ElidedLabel(qs(snapshot.name), Qt::ElideMiddle,
                                        AppFont::make(9, Weight::regular, Design::monospaced), Theme::tertiary(), row),
                        1);
        column->addWidget(row);
    }
    if (snapshots.size() > SD::listedSnapshots) {
        auto* more =
            Widgets::label(qs(L10n::format("…另有 %@ 个", {Count::plain(snapshots.size() - SD::listedSnapshots)})),
                           AppFont::make(9), Theme::tertiary(), card);
        more->setObjectName(QStringLiteral("moreSnapshots"));
        column->addWidget(more);
    }
    return card;
}

// Contributors.

QWidget* SystemDataView::contributorsContent(QWidget* parent) {
    const auto& list = m_state.systemDataContributors();
    auto* w = new QWidget(parent);
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* head = new QHBoxLayout();
    head->addWidget(text(L10n::t("System Data 明细"), AppFont::make(12.5, Weight::semibold), Theme::label(), w));
    auto* sources = Widgets::label(qs(L10n::format("%@ 个来源", {Count::plain(SD::visibleCount(list, m_showMissing))})),
                                   AppFont::make(9.5), Theme::tertiary(), w);
    sources->setObjectName(QStringLiteral("sourceCount"));
    head->addWidget(sources);
    if (SD::missingCount(list) >= 1) {
        auto* toggle = new QCheckBox(qs(L10n::t("显示不存在项")), w);
        toggle->setObjectName(QStringLiteral("showMissing"));
        toggle->setFont(AppFont::make(9));
        toggle->setChecked(m_showMissing);
        connect(toggle, &QCheckBox::toggled, this, &SystemDataView::setShowMissing);
        head->addWidget(toggle);
    }
    head->addStretch(1);
    auto* total = Widgets::label(qs(L10n::format("已统计 %@", {formattedBytesShort(SD::measuredTotal(list))})),
                                 AppFont::make(10, Weight::semibold, Design::rounded), Theme::secondary(), w);
    total->setObjectName(QStringLiteral("measuredTotal"));
    head->addWidget(total);
    column->addLayout(head);
    column->addWidget(text(L10n::t("部分路径相互包含（例如用户缓存与 Homebrew 缓存），合计不能简单相加。"),
                           AppFont::make(9.5), Theme::tertiary(), w));

    const std::int64_t largest = SD::maxSize(list);
    const QLocale locale(qs(L10n::effectiveCode()));
    for (const auto& group : SD::grouped(list, m_showMissing)) {
        auto* box = new QWidget(w);
        box->setObjectName(QStringLiteral("group:") + qs(group.category));
        auto* groupColumn = new QVBoxLayout(box);
        groupColumn->setContentsMargins(0, 4, 0, 0);
        groupColumn->setSpacing(5);
        groupColumn->addWidget(Widgets::label(locale.toUpper(translated(group.category)),
                                              AppFont::make(9.5, Weight::semibold), Theme::tertiary(), box));
        for (const auto& contributor : group.locations) {
            groupColumn->addWidget(contributorRow(contributor, largest, box));
        }
        column->addWidget(box);
    }
    return w;
}

QWidget* SystemDataView::contributorRow(const SystemDataContributor& contributor, std::int64_t largest,
                                        QWidget* parent) {
    auto* row = new RoundedBox(8, Theme::panel(), Theme::withOpacity(Theme::separator(), 0.35), 0.6, parent);
    row->setObjectName(QStringLiteral("contributor:") + qs(contributor.id));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(10, 6, 10, 6);
    line->setSpacing(10);
    const QColor tint = Theme::categoryColor(SD::category(contributor.category));
    line->addWidget(new SymbolTile(std::string(SD::icon(contributor.category)), 11, tint, 24, 6, 0.1, row));

    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* titleLine = new QHBoxLayout();
    titleLine->setSpacing(5);
    titleLine->addWidget(
        Widgets::label(qs(SD::localizedTitle(contributor)), AppFont::make(10.5, Weight::medium), Theme::label(), row));
    titleLine->addWidget(new RiskBadge(contributor.safety, true, row));
    if (contributor.requiresAdmin) {
        auto* admin = quietCapsule(qs(L10n::t("管理员")), AppFont::make(8.5), QSizeF(4, 1.5), row);
        admin->setObjectName(QStringLiteral("adminBadge"));
        titleLine->addWidget(admin);
    }
    if (contributor.isProtected) {
        auto* lock = Widgets::symbol("lock.fill", 7, Theme::tertiary(), row);
        lock->setObjectName(QStringLiteral("lockBadge"));
        titleLine->addWidget(lock);
    }
    titleLine->addStretch(1);
    texts->addLayout(titleLine);
    auto* path = new ElidedLabel(qs(SD::displayPath(contributor.path, m_home)), Qt::ElideMiddle,
                                 AppFont::make(9, Weight::regular, Design::monospaced), Theme::tertiary(), row);
    path->setObjectName(QStringLiteral("path"));
    texts->addWidget(path);
    const QString explanation = qs(SD::localizedExplanation(contributor));
    auto* explained = new ElidedLabel(explanation, Qt::ElideRight, AppFont::make(9.5), Theme::secondary(), row);
    explained->setToolTip(explanation);
    texts->addWidget(explained);
    line->addLayout(texts, 1);
    line->addSpacing(8);

    auto* sizes = new QVBoxLayout();
    sizes->setSpacing(2);
    auto* size = Widgets::label(qs(SD::sizeText(contributor, m_state.systemDataScanning())),
                                AppFont::make(10.5, Weight::semibold, Design::rounded), Theme::label(), row);
    size->setObjectName(QStringLiteral("size"));
    size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sizes->addWidget(size, 0, Qt::AlignRight);
    auto* bar = new ShareBar(SD::barFillWidth(contributor.size, largest, 100), std::nullopt,
                             Theme::withOpacity(Theme::safetyColor(contributor.safety), 0.65),
                             Theme::withOpacity(Theme::label(), 0.05), QSize(100, 4), row);
    bar->setObjectName(QStringLiteral("bar"));
    sizes->addWidget(bar, 0, Qt::AlignRight);
    line->addLayout(sizes);

    if (contributor.canOpenInFinder && !contributor.isProtected && contributor.id != "trash") {
        auto* clean = new IconButton("trash", "查看子项并清理", Theme::secondary(), row);
        clean->setObjectName(QStringLiteral("cleanButton"));
        connect(clean, &QAbstractButton::clicked, this, [this, contributor] { openCleanup(contributor); });
        line->addWidget(clean);
    }
    auto* reveal = new IconButton("folder", "在 Finder 中显示", Theme::secondary(), row);
    reveal->setObjectName(QStringLiteral("revealButton"));
    connect(reveal, &QAbstractButton::clicked, this, [p = contributor.path] { Platform::revealInFileManager(p); });
    line->addWidget(reveal);
    if (m_state.findNode(contributor.path)) {
        auto* locateButton = new IconButton("chart.pie", "在空间分析中定位", Theme::secondary(), row);
        locateButton->setObjectName(QStringLiteral("locateButton"));
        connect(locateButton, &QAbstractButton::clicked, this, [this, contributor] { locate(contributor); });
        line->addWidget(locateButton);
    }
    return row;
}

} // namespace qnt
