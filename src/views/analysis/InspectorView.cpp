#include "views/analysis/InspectorView.h"

#include "app/AppState.h"
#include "l10n/Formatters.h"
#include "platform/PathUtils.h"
#include "views/controls/AppMark.h"
#include "views/controls/CapsuleLabel.h"
#include "views/controls/CategoryChip.h"
#include "views/controls/ElidedLabel.h"
#include "views/controls/EmptyHint.h"
#include "views/controls/FileIconView.h"
#include "views/controls/PathButton.h"
#include "views/controls/PermanentDeleteSheet.h"
#include "views/controls/ReflowRow.h"
#include "views/controls/RiskBadge.h"
#include "views/controls/RoundedBox.h"
#include "views/controls/Spinner.h"
#include "views/controls/StyledButton.h"
#include "views/controls/Widgets.h"
#include "views/desktop/DesktopServices.h"
#include "views/desktop/PathActions.h"
#include "views/style/AppFont.h"
#include "views/style/Painting.h"
#include "views/style/Symbols.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qnt {

namespace {

// An explanation card: a tinted rounded box with a bar along its leading edge.
class CardBox : public RoundedBox {
public:
    CardBox(QColor accent, QWidget* parent)
        : RoundedBox(9, Theme::withOpacity(accent, 0.055), parent), m_accent(accent) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        RoundedBox::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Painting::fillRounded(painter, QRectF(1, 8, 2.5, std::max(0, height() - 16)), 1.5,
                              Theme::withOpacity(m_accent, 0.55));
    }

private:
    QColor m_accent;
};

// The rich text of an explanation card: the plain text with 1.5 points between its lines.
QString cardHtml(const QString& text) {
    return QString("<div style=\"-qt-line-height-type:line-distance; line-height:1.5px;\">%1</div>")
        .arg(text.toHtmlEscaped().replace('\n', "<br/>"));
}

struct ImpactLook {
    const char* icon;
    QColor accent;
};

ImpactLook impactLook(SafetyLevel safety) {
    switch (safety) {
    case SafetyLevel::safe:
        return {"checkmark.shield.fill", Theme::positive()};
    case SafetyLevel::caution:
        return {"exclamationmark.triangle.fill", Theme::warning()};
    case SafetyLevel::dangerous:
        return {"exclamationmark.octagon.fill", Theme::danger()};
    case SafetyLevel::system:
        break;
    }
    return {"lock.fill", Theme::neutral()};
}

} // namespace

InspectorView::InspectorView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state) {
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    connect(&m_state, &AppState::changed, this, &InspectorView::refresh);
    refresh();
}

FileNode::Ptr InspectorView::node() const {
    return m_state.selectedNode() ? m_state.selectedNode() : m_state.currentNode();
}

QString InspectorView::deleteMessage(const FileNode& node, const DirectoryInfo& info) {
    return deleteMessage(node, node.path(), info);
}

QString InspectorView::deleteMessage(const FileNode& node, const std::string& nodePath, const DirectoryInfo& info) {
    QStringList paragraphs{oneLine(nodePath), qs(node.sizeAndCountText())};
    if (!node.contentUnread() && node.holdsUnreadContent) {
        paragraphs << qs(L10n::t("其中有无法读取的内容，实际的大小和文件数可能更大。"));
    }
    if (node.isDirectory) {
        paragraphs << qs(L10n::t("会连同整个文件夹一起移到废纸篓。"));
    }
    paragraphs << qs(info.impact);
    return paragraphs.join("\n\n");
}

InspectorView::Signature InspectorView::signature() const {
    Signature s;
    const FileNode::Ptr n = node();
    if (n) {
        s.node = n.get();
        s.size = n->size;
        s.fileCount = n->fileCount;
        s.dirCount = n->dirCount;
        s.attached = !n->parent.expired();
    }
    s.isDeleting = m_state.isDeleting();
    s.permanentEnabled = m_state.permanentDeleteEnabled();
    s.appsLoaded = m_state.appsLoaded();
    s.language = m_state.languageCode();
    s.verdicts = m_state.shownVerdicts();
    return s;
}

void InspectorView::refresh() {
    // The state announces every change (scan progress included); the content is rebuilt only
    // when something it shows is different.
    const Signature now = signature();
    if (m_shown && *m_shown == now) {
        return;
    }
    std::optional<Signature> shown = std::exchange(m_shown, now);
    std::optional<PlaceVerdict> verdict;
    if (m_awaitingVerdict && shown) {
        shown->verdicts = now.verdicts;
        if (*shown == now && verdictCame(verdict)) {
            return;
        }
    }
    rebuild(std::move(verdict));
}

bool InspectorView::verdictCame(std::optional<PlaceVerdict>& verdict) {
    // Built before the verdict, the panel explained the item where it was asked for and refused
    // nothing: a verdict that says the same leaves all of it standing (a deep item's panel costs a
    // while to build), and only lets its deletion go ahead.
    const FileNode::Ptr n = node();
    verdict = n ? m_state.shownProtection(n, n->path()) : std::nullopt;
    if (!verdict || verdict->reason || !verdict->place.empty()) {
        return false;
    }
    m_awaitingVerdict = false;
    const bool deleting = m_state.isDeleting();
    for (QAbstractButton* button : {m_trashButton.data(), m_permanentButton.data()}) {
        if (button != nullptr) {
            button->setEnabled(!deleting);
        }
    }
    return true;
}

void InspectorView::rebuild(std::optional<PlaceVerdict> judged) {
    Widgets::discard(m_layout, m_content);
    m_awaitingVerdict = false;
    const FileNode::Ptr n = node();
    if (!n) {
        m_content = new EmptyHint("sidebar.squares.right", "选择一个项目", std::string("查看它的用途和删除影响"), this);
        m_content->setObjectName(QStringLiteral("emptyHint"));
    } else {
        m_content = content(n, std::move(judged));
    }
    Widgets::place(m_layout, m_content);
}

QWidget* InspectorView::content(const FileNode::Ptr& node, std::optional<PlaceVerdict> known) {
    const InstalledApp* owner = m_state.owningApp(*node);
    // The path is built once for the whole panel (for a folder deep in a long chain it is a walk
    // over every folder above) and shared by its actions rather than copied into each: a deep
    // path is hundreds of kilobytes. There the place is judged on a worker: until it is known,
    // nothing is refused here and the deletion's buttons wait for it.
    const auto sharedPath = std::make_shared<const std::string>(node->path());
    const std::string& nodePath = *sharedPath;
    const std::optional<PlaceVerdict> judged = known ? std::move(known) : m_state.shownProtection(node, nodePath);
    m_awaitingVerdict = !judged;
    const PlaceVerdict protection = judged.value_or(PlaceVerdict{});
    const std::optional<std::string>& reason = protection.reason;
    // Where the deletion found the item to be another place too, that place is what is explained:
    // a file seen through a bind of "/etc" is a system file, not an ordinary one.
    const std::string path = protection.place.empty() ? nodePath : protection.place;
    const std::string name = protection.place.empty() ? node->name : PathUtils::lastComponent(protection.place);
    const auto figures =
        node->holdsUnreadContent ? DirectoryKnowledge::Figures::lowerBounds : DirectoryKnowledge::Figures::whole;
    const DirectoryInfo info = DirectoryKnowledge::localized(
        DirectoryKnowledge::describe(path, name, node->isDirectory, owner ? std::optional(owner->name) : std::nullopt,
                                     node->fileCount, node->size, figures));
    const SafetyLevel actionSafety =
        DirectoryKnowledge::localized(
            DirectoryKnowledge::describe(path, name, node->isDirectory, std::nullopt, node->fileCount, node->size))
            .safety;

    auto* whole = new QWidget(this);
    auto* column = new QVBoxLayout(whole);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QScrollArea* scroll = Widgets::verticalScrollArea(whole);
    auto* inner = new QWidget(scroll);
    inner->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto* parts = new QVBoxLayout(inner);
    parts->setContentsMargins(14, 14, 14, 14);
    parts->setSpacing(13);
    parts->addWidget(header(node, sharedPath, inner));
    parts->addWidget(stats(*node, inner));

    auto* chips = new QHBoxLayout();
    chips->setSpacing(6);
    chips->addWidget(new CategoryChip(info.category, inner));
    chips->addWidget(new RiskBadge(info.safety, true, inner));
    if (reason) {
        auto* badge = new CapsuleLabel(qs(L10n::t("受保护")), AppFont::make(9.5, AppFont::Weight::medium),
                                       {Theme::secondary(), Theme::withOpacity(Theme::label(), 0.06)}, inner);
        badge->setSymbol("lock.fill", 8);
        badge->setObjectName(QStringLiteral("protectedBadge"));
        chips->addWidget(badge);
    }
    chips->addStretch(1);
    parts->addLayout(chips);

    parts->addWidget(infoCard(qs(L10n::t("这是什么")), qs(info.summary), "info.circle.fill", Theme::accent(), inner));
    // Where the deletion refuses the item, deleting it does nothing but say why: the card says that
    // refusal, never a move to the Trash the button beside it will not make.
    const ImpactLook look = impactLook(reason ? SafetyLevel::system : info.safety);
    QWidget* impact =
        infoCard(qs(L10n::t("删除会有什么影响")), qs(reason ? *reason : info.impact), look.icon, look.accent, inner);
    impact->setObjectName(QStringLiteral("impactCard"));
    parts->addWidget(impact);
    if (owner) {
        parts->addWidget(ownerRow(*owner, inner));
    }
    parts->addStretch(1);
    scroll->setWidget(inner);
    column->addWidget(scroll, 1);
    column->addWidget(Widgets::divider(Qt::Horizontal, whole));
    column->addWidget(actionBar(node, sharedPath, info, reason, actionSafety, judged.has_value(), whole));
    return whole;
}

QWidget* InspectorView::header(const FileNode::Ptr& node, const SharedPath& nodePath, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new FileIconView(node, 38, box), 0, Qt::AlignTop);
    auto* text = new QVBoxLayout();
    text->setSpacing(3);
    text->addWidget(new ElidedLabel(oneLine(node->displayName()), Qt::ElideMiddle,
                                    AppFont::make(14, AppFont::Weight::semibold), Theme::label(), box));
    auto* path = new PathButton(oneLine(*nodePath), 2, Theme::secondary(), box);
    path->setObjectName(QStringLiteral("pathButton"));
    connect(path, &QAbstractButton::clicked, this, [this, nodePath] { copyPathWithNotice(m_state, *nodePath); });
    text->addWidget(path);
    text->addStretch(1);
    row->addLayout(text, 1);
    return box;
}

QWidget* InspectorView::stats(const FileNode& node, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("stats"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(stat(qs(L10n::t("占用")), qs(node.sizeText()), box), 1);
    // What could not be read is not counted: a folder's own counts are unknown then, and those of
    // a folder holding it below are lower bounds.
    const auto count = [&node](std::int64_t n) {
        if (node.contentUnread()) {
            return qs(L10n::t("未知"));
        }
        return qs(node.countText(n));
    };
    // The captions agree with the numbers under them ("File" over 1, "Files" over 2).
    row->addWidget(stat(qs(L10n::format("文件", {Count::grouped(node.fileCount)})), count(node.fileCount), box), 1);
    if (node.isDirectory) {
        row->addWidget(stat(qs(L10n::format("子目录", {Count::grouped(node.dirCount)})), count(node.dirCount), box), 1);
    } else {
        row->addWidget(stat(qs(L10n::t("类型")), oneLine(node.kindLabel()), box, StatValue::words), 1);
    }
    return box;
}

QWidget* InspectorView::stat(const QString& title, const QString& value, QWidget* parent, StatValue kind) {
    auto* cell = new RoundedBox(8, Theme::withOpacity(Theme::label(), 0.035), parent);
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(9, 7, 9, 7);
    column->setSpacing(2);
    QLabel* titleLabel = Widgets::label(title, AppFont::make(9.5), Theme::tertiary(), cell);
    titleLabel->setObjectName(QStringLiteral("statTitle"));
    column->addWidget(titleLabel);
    const QFont valueFont = AppFont::make(13, AppFont::Weight::semibold, AppFont::Design::rounded);
    // The three cells share the row equally, whatever their values' lengths.
    if (kind == StatValue::words) {
        QLabel* shown = Widgets::wordWrapLabel(value, valueFont, Theme::label(), cell);
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        shown->setSizePolicy(policy);
        column->addWidget(shown);
    } else {
        // A figure (with "至少" before it, for a folder not read whole) is never cut: it shrinks a
        // little, then wraps between its words, and the cell grows taller.
        auto* shown = new ElidedLabel(value, Qt::ElideRight, valueFont, Theme::label(), cell);
        shown->setMinimumScaleFactor(0.8);
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        shown->setSizePolicy(policy);
        shown->setWrapsInsteadOfCutting(true);
        column->addWidget(shown);
    }
    // A cell beside a taller one (a kind on two lines) keeps its texts at the top.
    column->addStretch(1);
    return cell;
}

QWidget* InspectorView::infoCard(const QString& title, const QString& text, const std::string& icon,
                                 const QColor& accent, QWidget* parent) {
    auto* card = new CardBox(accent, parent);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(5);
    auto* head = new QHBoxLayout();
    head->setSpacing(5);
    head->addWidget(Widgets::symbol(icon, 10, accent, card));
    head->addWidget(Widgets::label(title, AppFont::make(10, AppFont::Weight::semibold), Theme::secondary(), card));
    head->addStretch(1);
    column->addLayout(head);
    QLabel* body = Widgets::label(QString(), AppFont::make(10.5), Theme::secondary(), card);
    body->setTextFormat(Qt::RichText);
    body->setText(cardHtml(text));
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::NoTextInteraction);
    column->addWidget(body);
    return card;
}

QWidget* InspectorView::ownerRow(const InstalledApp& owner, QWidget* parent) {
    auto* box = new RoundedBox(9, Theme::withOpacity(Theme::label(), 0.035), parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(9, 9, 9, 9);
    row->setSpacing(9);
    if (const QIcon icon = m_state.appIcon(owner.url); !icon.isNull()) {
        auto* image = new QLabel(box);
        image->setFixedSize(24, 24);
        image->setPixmap(icon.pixmap(QSize(24, 24), devicePixelRatioF()));
        row->addWidget(image);
    } else {
        row->addWidget(new AppMark(24, box));
    }
    auto* text = new QVBoxLayout();
    text->setSpacing(1);
    text->addWidget(Widgets::label(qs(L10n::format("被「%@」使用", {oneLineText(owner.name)})),
                                   AppFont::make(10.5, AppFont::Weight::medium), Theme::label(), box));
    text->addWidget(new ElidedLabel(oneLine(owner.bundleID.empty() ? owner.url : owner.bundleID), Qt::ElideRight,
                                    AppFont::make(9, AppFont::Weight::regular, AppFont::Design::monospaced),
                                    Theme::tertiary(), box));
    row->addLayout(text, 1);
    QToolButton* show = Widgets::textButton(qs(L10n::t("查看")), AppFont::make(10), Theme::accent(), box);
    const std::string bundlePath = owner.url;
    // Leaving the section replaces this page: the action holds the state, not the view.
    AppState* state = &m_state;
    connect(show, &QToolButton::clicked, this, [state, bundlePath, owner] {
        state->setSelectedAppID(bundlePath);
        state->setSection(AppState::Section::apps);
        state->selectApp(owner);
    });
    row->addWidget(show);
    return box;
}

QWidget* InspectorView::actionBar(const FileNode::Ptr& node, const SharedPath& nodePath, const DirectoryInfo& info,
                                  const std::optional<std::string>& reason, SafetyLevel actionSafety, bool judged,
                                  QWidget* parent) {
    // Finder at the leading edge, the deletion's controls at the trailing one; in a panel too
    // narrow for both (long words at a large text size), the controls go under Finder, whole.
    auto* bar = new ReflowRow(parent);
    Widgets::fillBackground(bar, Theme::panel());
    bar->layout()->setContentsMargins(12, 9, 12, 9);
    bar->setSpacing(8, 6);

    // The toolkit's own word for the file manager, not a translation key.
    auto* finder = new StyledButton("Finder", SecondaryButtonStyle{true}, bar);
    finder->setObjectName(QStringLiteral("finderButton"));
    finder->setSymbol("folder");
    connect(finder, &QAbstractButton::clicked, this, [nodePath] { DesktopServices::revealInFileManager(*nodePath); });
    bar->addPart(finder);
    bar->addStretch();

    auto* actions = new QWidget(bar);
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const bool deleting = m_state.isDeleting();
    if (deleting) {
        auto* spinner = new Spinner(14, actions);
        spinner->setObjectName(QStringLiteral("spinner"));
        row->addWidget(spinner);
    }
    if (reason) {
        // Wrapped in the room the bar leaves it beside Finder, or under Finder where a word of it
        // does not fit there.
        QLabel* reasonLabel = Widgets::wordWrapLabel(qs(*reason), AppFont::make(9.5), Theme::tertiary(), actions);
        reasonLabel->setObjectName(QStringLiteral("reasonLabel"));
        row->addWidget(reasonLabel);
        bar->addPart(actions, Qt::AlignRight, ReflowRow::Need::least);
        return bar;
    }
    auto* trash = new StyledButton(qs(L10n::t("移到废纸篓")),
                                   PrimaryButtonStyle{Theme::safetyColor(actionSafety), true}, actions);
    trash->setObjectName(QStringLiteral("trashButton"));
    trash->setSymbol("trash");
    trash->setEnabled(!deleting && judged);
    m_trashButton = trash;
    // The message is set when asked for: it holds the whole path, a deep one costs a while.
    connect(trash, &QAbstractButton::clicked, this,
            [this, node, nodePath, info] { confirmTrash(node, deleteMessage(*node, *nodePath, info)); });
    row->addWidget(trash);

    if (m_state.permanentDeleteEnabled()) {
        QToolButton* more =
            Widgets::textButton(Symbols::ligature("ellipsis.circle"), Symbols::font(13), Theme::tertiary(), actions);
        more->setObjectName(QStringLiteral("permanentButton"));
        Widgets::setPlainToolTip(more, qs(L10n::t("永久删除…")));
        more->setEnabled(!deleting && judged);
        m_permanentButton = more;
        connect(more, &QToolButton::clicked, this, [this, node] { confirmPermanent(node); });
        row->addWidget(more);
    }
    bar->addPart(actions, Qt::AlignRight);
    return bar;
}

void InspectorView::confirmTrash(const FileNode::Ptr& node, const QString& message) {
    QMessageBox* alert = Widgets::openTrashAlert(qs(L10n::t("移到废纸篓？")), message, window(), this,
                                                 [this, node] { m_state.trashNode(node, false); });
    alert->setObjectName(QStringLiteral("deleteConfirm"));
}

void InspectorView::confirmPermanent(const FileNode::Ptr& node) {
    PermanentDeleteItem item;
    item.name = node->displayName();
    item.path = node->path();
    // What the deletion frees: blocks another name of a file keeps stay on disk, and the sheet says so.
    item.keptByOtherNames = node->bytesKeptByOtherNames();
    item.size = node->size - item.keptByOtherNames;
    item.atLeast = node->holdsUnreadContent;
    // The sheet belongs to the window and may outlive this page: it holds the state, not the view.
    AppState* state = &m_state;
    auto* sheet = new PermanentDeleteSheet(
        oneLine(item.path), {item}, [state, node] { state->trashNode(node, true); }, window());
    sheet->setObjectName(QStringLiteral("permanentSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

} // namespace qnt
