/*
 * Builds the settings page as a centred, scrolling column holding a header and seven cards, each
 * filled by one builder method taken from a table, and keeps the controls in step with AppState.
 * Controls bound to stored settings are made by settingSwitch and settingSegments: each writes a
 * user's change straight to the state and is recorded, with its key, in m_switches or m_segments.
 * After every card exists, the constructor connects the state's changed signal to sync. sync reads
 * each recorded binding back, along with the update switch, the language box, the approval notice
 * and the authorised folders. The launch-at-login switch is the exception: it follows the status
 * the login-item service reports, and only refreshLaunchAtLogin sets it.
 */
#include "views/settings/SettingsView.h"

#include "views/controls/ElidedLabel.h"
#include "views/controls/SegmentedControl.h"
#include "views/controls/StyledButton.h"
#include "views/controls/ToggleSwitch.h"
#include "views/controls/Widgets.h"
#include "views/desktop/DesktopServices.h"
#include "views/desktop/LoginItemService.h"
#include "views/settings/SettingsCard.h"
#include "views/settings/SettingsRow.h"
#include "views/style/AppFont.h"
#include "views/style/Symbols.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace qnt {

namespace {

using AppFont::Weight;

// A row of a symbol and a note that wraps, vertically centred.
QWidget* noteRow(const char* symbol, double symbolSize, const QColor& symbolColor, const QString& text,
                 const QFont& font, const QColor& color, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(Widgets::symbol(symbol, symbolSize, symbolColor, w));
    auto* label = Widgets::label(text, font, color, w);
    label->setWordWrap(true);
    // The note takes all spare width (stretch 1), so it wraps beside the fixed-size symbol instead
    // of pushing it away.
    row->addWidget(label, 1);
    return w;
}

QWidget* colorLegend(const QColor& color, const char* title, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    // An 8 by 8 label with a 4-point corner radius draws as a filled circle of the colour; HexArgb
    // keeps the colour's alpha in the style sheet.
    auto* dot = new QLabel(w);
    dot->setFixedSize(8, 8);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(color.name(QColor::HexArgb)));
    row->addWidget(dot);
    // Five entries share one row: a long translation at a large text size wraps rather than being cut.
    auto* label = Widgets::label(translated(title), AppFont::make(9.5), Theme::secondary(), w);
    label->setWordWrap(true);
    row->addWidget(label);
    return w;
}

} // namespace

// Returns AppState's own list, so the segments offer exactly the values the state defines, in the
// same order.
const std::vector<double>& SettingsView::fontScaleValues() {
    return AppState::fontScaleChoices();
}

const std::vector<double>& SettingsView::minFileSizeValues() {
    return AppState::minFileSizeChoices();
}

SettingsView::SettingsView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state) {
    // All content is laid out on the host that centeredScrollingColumn returns, not on this widget
    // directly; 760 and the 24-point margins are passed to that helper.
    QWidget* host = Widgets::centeredScrollingColumn(this, 760, QMargins(24, 24, 24, 24));
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(header(host));

    using Builder = void (SettingsView::*)(QVBoxLayout*);
    // Each entry pairs a card's untranslated title and symbol with the member function that fills
    // its content; the table's order is the page's order.
    const struct {
        const char* title;
        const char* icon;
        Builder build;
    } cards[] = {
        {"登录启动", "power", &SettingsView::residentCard},
        {"更新", "arrow.triangle.2.circlepath", &SettingsView::updateCard},
        {"语言", "globe", &SettingsView::languageCard},
        {"外观与字号", "textformat.size", &SettingsView::appearanceCard},
        {"目录授权", "folder.badge.plus", &SettingsView::authorizationCard},
        {"删除", "trash", &SettingsView::deletionCard},
        {"扫描", "magnifyingglass", &SettingsView::scanCard},
    };
    for (const auto& card : cards) {
        // The table holds keys because SettingsCard translates the title itself; the builder then
        // fills the card's content column.
        auto* box = new SettingsCard(card.title, card.icon, host);
        (this->*card.build)(box->contentLayout());
        column->addWidget(box);
    }
    column->addStretch(1);

    // Connected only after all seven cards exist, because sync dereferences m_updateSwitch,
    // m_language, m_approvalRow, m_permanentWarning and the folder widgets, which stay null until
    // their builders have run.
    connect(&m_state, &AppState::changed, this, &SettingsView::sync);
    // sync never sets the login switch, so it is read once here; sync then fills in every other
    // control.
    refreshLaunchAtLogin();
    sync();
}

QWidget* SettingsView::header(QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    column->addWidget(Widgets::label(qs(L10n::t("设置")), AppFont::make(24, Weight::bold, AppFont::Design::rounded),
                                     Theme::label(), w));
    column->addWidget(Widgets::label(qs(L10n::t("登录启动、语言、外观、目录授权、删除与扫描")), AppFont::make(11.5),
                                     Theme::secondary(), w));
    return w;
}

// The switch starts off, and only a user's click writes the setting under the key; sync later
// shows the stored value through the recorded binding.
ToggleSwitch* SettingsView::settingSwitch(const char* key, QWidget* parent) {
    auto* toggle = new ToggleSwitch(false, parent);
    toggle->setObjectName(key);
    // The key is copied into a std::string, which both the click handler and the binding read by
    // sync use.
    const std::string name = key;
    connect(toggle, &QAbstractButton::clicked, this, [this, name](bool on) { m_state.setSetting(name, on); });
    m_switches.push_back({name, toggle});
    return toggle;
}

SegmentedControl* SettingsView::settingSegments(const char* key, QStringList labels, const std::vector<double>& values,
                                                QWidget* parent) {
    auto* segments = new SegmentedControl(std::move(labels), parent);
    segments->setObjectName(key);
    segments->setDesignedWidth(300);
    const std::string name = key;
    // Only the font scale is stored as an integer; every other segmented setting is stored as a
    // double.
    const bool whole = name == "fontScale";
    connect(segments, &SegmentedControl::activated, this, [this, name, values, whole](int index) {
        // Labels and values pair up by position: choosing index 2 of the font-size control writes
        // values[2], the value for "大", so both lists must have the same length.
        const double value = values[static_cast<std::size_t>(index)];
        // The font scale is a whole percentage; the file-size threshold is a real number of megabytes.
        m_state.setSetting(name, whole ? PlistValue(static_cast<std::int64_t>(value)) : PlistValue(value));
    });
    // The values are copied into the binding, so sync can turn the stored number back into a
    // segment through SegmentedControl::indexOf.
    m_segments.push_back({name, segments, values});
    return segments;
}

void SettingsView::residentCard(QVBoxLayout* content) {
    // The content layout already sits inside its card, so parentWidget() is the card, and it owns
    // every widget the builder makes.
    QWidget* card = content->parentWidget();
    // Not made through settingSwitch: its value is the login-item service's status, not a stored
    // setting, so it stays out of m_switches and sync leaves it alone.
    m_loginSwitch = new ToggleSwitch(false, card);
    m_loginSwitch->setObjectName("launchAtLogin");
    // The switch only asks; what it shows afterwards is the status the service reports.
    connect(m_loginSwitch, &QAbstractButton::clicked, this, [this](bool on) { setLaunchAtLogin(on); });
    content->addWidget(new SettingsRow("登录时启动", "通过 SMAppService 注册为登录项；关闭主窗口后仍可从菜单栏打开。",
                                       m_loginSwitch, card));

    // sync sets this row's visibility: it is shown only while the service's status is
    // requiresApproval.
    m_approvalRow = new QWidget(card);
    m_approvalRow->setObjectName("loginApproval");
    auto* row = new QHBoxLayout(m_approvalRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(7);
    row->addWidget(Widgets::symbol("exclamationmark.triangle.fill", 11, Theme::warning(), m_approvalRow));
    row->addWidget(Widgets::label(qs(L10n::t("登录项需要在系统设置中批准。")), AppFont::make(9.5), Theme::secondary(),
                                  m_approvalRow));
    QToolButton* open =
        Widgets::textButton(qs(L10n::t("打开设置")), AppFont::make(9.5), Theme::accent(), m_approvalRow);
    // The button asks the desktop to open the system's login items settings by URL.
    connect(open, &QToolButton::clicked, this,
            [] { DesktopServices::openUrl("x-apple.systempreferences:com.apple.LoginItems-Settings.extension"); });
    row->addWidget(open);
    row->addStretch(1);
    content->addWidget(m_approvalRow);
}

void SettingsView::refreshLaunchAtLogin() {
    // requiresApproval counts as on, so the switch stays on while the notice row asks for
    // approval; every other status shows off.
    const auto status = LoginItemService::mainApp().status();
    m_loginSwitch->setOn(status == LoginItemService::Status::enabled ||
                         status == LoginItemService::Status::requiresApproval);
}

void SettingsView::setLaunchAtLogin(bool on) {
    const LoginItemService service = LoginItemService::mainApp();
    // Both calls return an optional error: empty means success, and otherwise it holds the
    // system's reason.
    const auto error = on ? service.registerItem() : service.unregisterItem();
    if (error) {
        m_state.setAlertMessage(L10n::format("登录项设置失败：%@", {*error}));
    } else {
        m_state.showToast(on ? L10n::t("已注册为登录项") : L10n::t("已取消登录时启动"));
    }
    // Refreshed on success and on failure alike, so a refused registration puts the switch back to
    // the real status.
    refreshLaunchAtLogin();
}

void SettingsView::updateCard(QVBoxLayout* content) {
    QWidget* card = content->parentWidget();
    // Bound through the state's own accessors rather than settingSwitch; sync sets it from
    // automaticallyChecksForUpdates().
    m_updateSwitch = new ToggleSwitch(false, card);
    m_updateSwitch->setObjectName("automaticallyChecksForUpdates");
    connect(m_updateSwitch, &QAbstractButton::clicked, this,
            [this](bool on) { m_state.setAutomaticallyChecksForUpdates(on); });
    content->addWidget(new SettingsRow(
        "自动检查更新", "每天在后台检查一次新版本；下载与安装默认需要你确认。关闭后仍可从应用菜单手动检查。",
        m_updateSwitch, card));

    auto* row = new QHBoxLayout();
    // The version text is read once, when the card is built; sync never changes it.
    row->addWidget(Widgets::label(qs(m_state.currentVersionDescription()),
                                  AppFont::make(10.5, Weight::regular, AppFont::Design::monospaced), Theme::secondary(),
                                  card));
    row->addStretch(1);
    auto* check = new StyledButton(qs(L10n::t("检查更新…")), SecondaryButtonStyle{true}, card);
    check->setObjectName("checkForUpdates");
    connect(check, &QAbstractButton::clicked, this, [this] { m_state.checkForUpdates(); });
    row->addWidget(check);
    content->addLayout(row);
}

void SettingsView::languageCard(QVBoxLayout* content) {
    QWidget* card = content->parentWidget();
    m_language = new QComboBox(card);
    m_language->setObjectName("language");
    m_language->setFixedWidth(180);
    m_language->setFont(AppFont::make(11.5));
    for (AppLanguage language : AppLanguages::allCases()) {
        // Each item also carries the raw value, but the handler and sync both go by position in
        // allCases(), so the item order must follow that list.
        m_language->addItem(qs(AppLanguages::displayName(language)), qs(AppLanguages::rawValue(language)));
    }
    connect(m_language, &QComboBox::activated, this, [this](int index) {
        const auto& all = AppLanguages::allCases();
        // Rejects -1 and any index past the list before the language is chosen.
        if (index >= 0 && static_cast<std::size_t>(index) < all.size()) {
            m_state.setLanguage(all[static_cast<std::size_t>(index)]);
        }
    });
    content->addWidget(
        new SettingsRow("界面语言", "切换语言后应用会自动重启；界面完整支持 8 种语言。", m_language, card));
}

void SettingsView::appearanceCard(QVBoxLayout* content) {
    QWidget* card = content->parentWidget();
    auto* segments =
        settingSegments("fontScale", {qs(L10n::t("紧凑")), qs(L10n::t("标准")), qs(L10n::t("大")), qs(L10n::t("特大"))},
                        fontScaleValues(), card);
    content->addWidget(
        new SettingsRow("界面字体大小", "所有界面文字会按比例缩放；修改后立即生效，不需要重启。", segments, card));
    content->addWidget(Widgets::divider(Qt::Horizontal, card));

    auto* legend = new QVBoxLayout();
    legend->setSpacing(8);
    legend->addWidget(
        Widgets::label(qs(L10n::t("颜色语义")), AppFont::make(10, Weight::semibold), Theme::secondary(), card));
    // The five legend entries share one row; the trailing stretch keeps them packed at the leading
    // edge.
    auto* entries = new QHBoxLayout();
    entries->setSpacing(14);
    entries->addWidget(colorLegend(Theme::positive(), "安全 / 空间充足", card));
    entries->addWidget(colorLegend(Theme::accent(), "普通信息", card));
    entries->addWidget(colorLegend(Theme::warning(), "需要注意", card));
    entries->addWidget(colorLegend(Theme::danger(), "危险 / 空间紧张", card));
    entries->addWidget(colorLegend(Theme::neutral(), "系统 / 废弃", card));
    entries->addStretch(1);
    legend->addLayout(entries);
    content->addLayout(legend);
}

void SettingsView::authorizationCard(QVBoxLayout* content) {
    QWidget* card = content->parentWidget();
    auto* column = new QVBoxLayout();
    column->setSpacing(8);
    auto* countRow = new QHBoxLayout();
    countRow->addWidget(
        Widgets::label(qs(L10n::t("已授权目录")), AppFont::make(11.5, Weight::medium), Theme::label(), card));
    countRow->addStretch(1);
    // The count starts empty; sync writes it.
    m_folderCount = Widgets::label(QString(), AppFont::make(10), Theme::secondary(), card);
    m_folderCount->setObjectName("folderCount");
    countRow->addWidget(m_folderCount);
    column->addLayout(countRow);
    auto* note = Widgets::label(qs(L10n::t("已授权目录用于书签管理。非沙盒版可直接访问磁盘，无需授权即可扫描。")),
                                AppFont::make(10), Theme::tertiary(), card);
    note->setWordWrap(true);
    column->addWidget(note);

    // The hint and the folder list are alternatives: sync shows the hint when there are no folders
    // and the list otherwise.
    m_folderHint = noteRow("exclamationmark.triangle.fill", 10, Theme::warning(),
                           qs(L10n::t("尚未添加任何目录书签。可添加常用目录以便快速访问。")), AppFont::make(10),
                           Theme::secondary(), card);
    m_folderHint->setObjectName("folderHint");
    column->addWidget(m_folderHint);
    m_folderList = new QWidget(card);
    m_folderList->setObjectName("folderList");
    m_folderRows = new QVBoxLayout(m_folderList);
    m_folderRows->setContentsMargins(0, 0, 0, 0);
    m_folderRows->setSpacing(4);
    column->addWidget(m_folderList);

    auto* add = new StyledButton(qs(L10n::t("添加授权目录…")), SecondaryButtonStyle{true}, card);
    add->setObjectName("addFolder");
    add->setSymbol("plus");
    // Adding is left to the state; this view only shows the folders that sync reads from the
    // state.
    connect(add, &QAbstractButton::clicked, this, [this] { m_state.addAuthorizedDirectory(); });
    column->addWidget(add, 0, Qt::AlignLeft);
    content->addLayout(column);
}

void SettingsView::showFolders(const std::vector<BookmarkStore::AuthorizedDirectory>& folders) {
    // Skips the rebuild when the same folders are already shown as that many rows, so an unrelated
    // change keeps the rows as they are. On the first sync with no folders, both lists are empty
    // and 0 rows matches 0, so nothing is built.
    if (folders == m_shownFolders && m_folderRows->count() == static_cast<int>(folders.size())) {
        return;
    }
    m_shownFolders = folders;
    // A remove button may be the sender of the change that brought us here.
    Widgets::discardAll(m_folderRows);
    for (const auto& folder : folders) {
        auto* row = new QWidget(m_folderList);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(6);
        h->addWidget(Widgets::symbol("folder.fill", 10, Theme::accent(), row));
        // The path as its bytes decode; it is never turned back into a path.
        auto* path =
            new ElidedLabel(oneLine(folder.url), Qt::ElideMiddle,
                            AppFont::make(9.5, Weight::regular, AppFont::Design::monospaced), Theme::secondary(), row);
        path->setObjectName("folderPath");
        h->addWidget(path, 1);
        QToolButton* remove =
            Widgets::textButton(Symbols::ligature("xmark.circle.fill"), Symbols::font(11), Theme::tertiary(), row);
        remove->setObjectName("removeFolder");
        // The folder is captured by value, so the handler still names the right folder after
        // m_shownFolders is replaced.
        connect(remove, &QToolButton::clicked, this, [this, folder] { m_state.removeAuthorizedDirectory(folder); });
        h->addWidget(remove);
        m_folderRows->addWidget(row);
    }
}

void SettingsView::deletionCard(QVBoxLayout* content) {
    QWidget* card = content->parentWidget();
    // settingSwitch binds each of this card's three switches to its key, so sync sets them from
    // the stored settings.
    content->addWidget(
        new SettingsRow("启用永久删除（危险）",
                        "开启后，删除菜单会多出「永久删除」。它绕过废纸篓，需要输入 DELETE 二次确认，且无法恢复。",
                        settingSwitch("enablePermanentDelete", card), card));
    // Starts shown; sync shows it only while the state reports permanent delete as enabled.
    m_permanentWarning = noteRow("exclamationmark.triangle.fill", 11, Theme::danger(),
                                 qs(L10n::t("永久删除已启用。建议只在确认项目不需要时使用，重要数据请先备份。")),
                                 AppFont::make(10), Theme::danger(), card);
    m_permanentWarning->setObjectName("permanentWarning");
    content->addWidget(m_permanentWarning);
    content->addWidget(Widgets::divider(Qt::Horizontal, card));
    content->addWidget(new SettingsRow("删除时自动退出应用", "卸载应用时，QNTarnivale 会请求退出正在运行的目标应用。",
                                       settingSwitch("autoQuitApps", card), card));
    content->addWidget(new SettingsRow(
        "允许管理员权限删除", "删除系统目录（如 /Library/Caches）时，使用管理员权限执行。需要您在系统弹窗中确认。",
        settingSwitch("allowAdminDelete", card), card));
    content->addWidget(Widgets::divider(Qt::Horizontal, card));
    content->addWidget(noteRow("checkmark.shield.fill", 11, Theme::positive(),
                               qs(L10n::t("默认删除仍会先移到废纸篓，可在废纸篓中恢复。仅可删除已授权目录内的项目。")),
                               AppFont::make(10.5), Theme::secondary(), card));
}

void SettingsView::scanCard(QVBoxLayout* content) {
    QWidget* card = content->parentWidget();
    // The size choices are literal labels, the same in every language.
    auto* segments = settingSegments("minFileSizeMB", {"256 KB", "1 MB", "4 MB", "16 MB"}, minFileSizeValues(), card);
    content->addWidget(new SettingsRow("最小显示文件大小",
                                       "更小的文件会计入目录总量，但不单独显示。修改后需要重新扫描。", segments, card));
    content->addWidget(Widgets::divider(Qt::Horizontal, card));
    // What this build really walks with: the scanner's own descriptor-relative directory reads.
    auto* engine =
        Widgets::label(QStringLiteral("DiskScanner · openat + getdents64"),
                       AppFont::make(10.5, Weight::medium, AppFont::Design::monospaced), Theme::secondary(), card);
    engine->setObjectName("scanEngine");
    content->addWidget(new SettingsRow("扫描引擎", "基于 macOS fts 系统调用，单线程遍历，不联网。", engine, card));
    content->addWidget(Widgets::divider(Qt::Horizontal, card));

    auto* row = new QHBoxLayout();
    row->addWidget(Widgets::label(qs(L10n::t("清空当前扫描结果")), AppFont::make(11), Theme::label(), card));
    row->addStretch(1);
    // With autoDefault off, it never becomes a default button that the Return key would press.
    auto* clear = new QPushButton(qs(L10n::t("清除")), card);
    clear->setObjectName("clearScan");
    clear->setFont(AppFont::make(11));
    clear->setAutoDefault(false);
    // The results are cleared at once; this view asks for no confirmation first.
    connect(clear, &QPushButton::clicked, this, [this] { m_state.clearScanResults(); });
    row->addWidget(clear);
    content->addLayout(row);
}

void SettingsView::sync() {
    // The controls report only the user's own changes (clicked, activated), so setting them here
    // writes nothing back.
    for (const auto& bound : m_switches) {
        bound.control->setOn(m_state.boolSetting(bound.key));
    }
    for (const auto& bound : m_segments) {
        // The stored number is looked up in the same values the control writes, so a value written
        // by a click selects that same segment again.
        bound.control->setSelectedIndex(SegmentedControl::indexOf(bound.values, m_state.numberSetting(bound.key)));
    }
    m_permanentWarning->setVisible(m_state.permanentDeleteEnabled());
    m_updateSwitch->setOn(m_state.automaticallyChecksForUpdates());
    const auto& languages = AppLanguages::allCases();
    const auto shown = std::find(languages.begin(), languages.end(), m_state.language());
    // A stored language that isn't in allCases() gives index -1, which leaves the combo box with
    // no selection.
    m_language->setCurrentIndex(shown == languages.end() ? -1 : static_cast<int>(shown - languages.begin()));
    // The login-item status is queried again on every sync, so each state change also refreshes
    // the approval notice.
    m_approvalRow->setVisible(LoginItemService::mainApp().status() == LoginItemService::Status::requiresApproval);

    const std::int64_t count = m_state.authorizedDirectoryCount();
    m_folderCount->setText(qs(L10n::format("%@ 个", {Count::plain(count)})));
    m_folderHint->setVisible(count == 0);
    m_folderList->setVisible(count != 0);
    // With a count of 0 the folder list isn't read at all: the hint shows, the list hides, and
    // showFolders gets an empty list, which builds nothing when no rows exist.
    showFolders(count == 0 ? std::vector<BookmarkStore::AuthorizedDirectory>{} : m_state.authorizedDirectories());
}

} // namespace qnt
