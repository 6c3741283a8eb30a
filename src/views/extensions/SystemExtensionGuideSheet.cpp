/*
 * Shows a modal guide for removing one system extension: a header with its name, a scrolling body
 * with a warning, three numbered steps, the terminal command and notes, and a reflowing bar of
 * buttons. The extension record is kept by value and read by every builder. The constructor builds
 * the header, body and button bar in that order into the sheet's column. The command comes from
 * uninstallCommand(): the body shows it shortened, and copyCommand() puts it whole on the
 * clipboard. Return or Enter anywhere accepts the sheet.
 */
#include "views/extensions/SystemExtensionGuideSheet.h"

#include "platform/ShellQuote.h"
#include "views/controls/ElidedLabel.h"
#include "views/controls/ReflowRow.h"
#include "views/controls/RoundedBox.h"
#include "views/controls/StyledButton.h"
#include "views/controls/SymbolTile.h"
#include "views/controls/Widgets.h"
#include "views/desktop/DesktopServices.h"
#include "views/extensions/ExtensionsView.h"
#include "views/style/AppFont.h"
#include "views/style/Painting.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace qnt {

namespace {

using AppFont::Design;
using AppFont::Weight;

// The trailing space separates the prefix from the team identifier appended after it.
constexpr std::string_view kCommandPrefix = "sudo systemextensionsctl uninstall ";

// A tinted box around a symbol and a wrapping text: the warning and the pending notice.
QWidget* noteBox(const char* symbol, const QString& text, QWidget* parent) {
    auto* box = new RoundedBox(8, Theme::withOpacity(Theme::warning(), 0.08), parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 9, 10, 9);
    row->setSpacing(8);
    // The symbol is top-aligned so it stays beside the first line when the text wraps.
    row->addWidget(Widgets::symbol(symbol, 11, Theme::warning(), box), 0, Qt::AlignTop);
    row->addWidget(ExtensionsView::note(text, AppFont::make(10), Theme::secondary(), {}, box), 1);
    return box;
}

// The step number on its tinted circle.
class StepBadge : public QWidget {
public:
    // The fixed 20-by-20 size matches the circle and the text rectangle painted below.
    StepBadge(int number, QWidget* parent) : QWidget(parent), m_number(number) { setFixedSize(20, 20); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::withOpacity(Theme::accent(), 0.12));
        painter.drawEllipse(QRectF(0, 0, 20, 20));
        painter.setFont(AppFont::make(9, Weight::bold, Design::rounded));
        painter.setPen(Theme::accent());
        painter.drawText(QRectF(0, 0, 20, 20), Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
};

QWidget* step(int number, const char* title, const std::string& text, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new StepBadge(number, w), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(3);
    // Only the title is translated here; the step text arrives already translated from the caller.
    texts->addWidget(Widgets::label(translated(title), AppFont::make(10.5, Weight::semibold), Theme::label(), w));
    texts->addWidget(ExtensionsView::note(qs(text), AppFont::make(9.5), Theme::secondary(), {}, w));
    row->addLayout(texts, 1);
    return w;
}

// The text cut to at most two lines of the given width: whole when it fits, else shortened in the
// middle; the break between the lines falls wherever the first line is full.
QString twoLines(const QString& text, const QFont& font, double width) {
    const QFontMetricsF metrics(font);
    auto firstLineLength = [&](const QString& s) {
        qsizetype n = 0;
        // Counts how many leading characters fit the width, at least one, so that a single
        // character wider than the width still makes progress.
        while (n < s.size() && metrics.horizontalAdvance(s.left(n + 1)) <= width) {
            ++n;
        }
        return std::max<qsizetype>(n, 1);
    };
    QString shown = text;
    // Each pass tests the current candidate, then elides the full text to a room one average
    // character narrower: with width 100 and an average character width of 6, the candidates are
    // the whole text, then elisions to 200, 194, 188 and so on, until the remainder after the
    // first line fits.
    for (double room = 2 * width; room > 0; room -= metrics.averageCharWidth()) {
        const qsizetype cut = firstLineLength(shown);
        if (cut >= shown.size() || metrics.horizontalAdvance(shown.mid(cut)) <= width) {
            // A text that fits on one line comes back unchanged; otherwise a newline is inserted
            // where the first line breaks.
            return cut >= shown.size() ? shown : shown.left(cut) + QLatin1Char('\n') + shown.mid(cut);
        }
        shown = elided(metrics, text, Qt::ElideMiddle, room);
    }
    // If no room down to zero yields two lines, the text is elided to a single line of the width.
    return elided(metrics, text, Qt::ElideMiddle, width);
}

// The command in the box: as much as two lines show, refitted whenever the width changes.
class CommandText : public QLabel {
public:
    CommandText(QString full, QWidget* parent) : QLabel(parent), m_full(std::move(full)) {
        setFont(AppFont::make(9.5, Weight::regular, Design::monospaced));
        Widgets::setColor(this, Theme::label());
        setTextFormat(Qt::PlainText);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        // With a horizontal policy of Ignored, the label's long text never widens the sheet; the
        // layout gives it whatever width is free.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // The full command is set first; the first resize replaces it with the fitted form.
        setText(m_full);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        const QString shown = twoLines(m_full, font(), width());
        // Setting the text only when the fit changes leaves the label untouched on resizes that
        // keep the same fit.
        if (shown != text()) {
            setText(shown);
        }
    }

private:
    QString m_full;
};

} // namespace

bool SystemExtensionGuideSheet::isPlainIdentifier(std::string_view identifier) {
    if (identifier.empty()) {
        return false;
    }
    for (char c : identifier) {
        // Only ASCII letters, digits, dot, underscore and hyphen count as plain; any other byte, a
        // space or a non-ASCII one included, fails.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '_' || c == '-';
        if (!plain) {
            return false;
        }
    }
    return true;
}

std::string SystemExtensionGuideSheet::uninstallCommand(const SystemExtensionInfo& item) {
    // The identifiers come from a system tool's output; pasted into a terminal under sudo, any
    // shell syntax in them would run as well. Plain ones keep the familiar unquoted form.
    if (isPlainIdentifier(item.teamID) && isPlainIdentifier(item.bundleID)) {
        // For team ABC123 and bundle com.vendor.ext this gives sudo systemextensionsctl uninstall
        // ABC123 com.vendor.ext.
        return std::string(kCommandPrefix) + item.teamID + " " + item.bundleID;
    }
    // When either identifier is not plain, an empty one included, both are passed through
    // ShellQuote::quoted.
    return std::string(kCommandPrefix) + ShellQuote::quoted(item.teamID) + " " + ShellQuote::quoted(item.bundleID);
}

std::string SystemExtensionGuideSheet::quitStepText(const SystemExtensionInfo& item) {
    if (item.appName) {
        return L10n::format("请在活动监视器或 Dock 中完全退出 %@，避免扩展被占用。", {oneLineText(*item.appName)});
    }
    return L10n::t("请先退出所有可能使用该扩展的 App。");
}

SystemExtensionGuideSheet::SystemExtensionGuideSheet(SystemExtensionInfo item, QWidget* parent)
    : QDialog(parent), m_item(std::move(item)) {
    QVBoxLayout* column = Widgets::sheetColumn(this, QSize(660, 620), qs(L10n::t("系统扩展卸载引导")));
    column->addWidget(header());
    column->addWidget(Widgets::divider(Qt::Horizontal, this));
    // Only the body stretches, so the header and the button bar keep their natural heights.
    column->addWidget(body(), 1);
    column->addWidget(Widgets::divider(Qt::Horizontal, this));
    column->addWidget(buttonBar());
}

QWidget* SystemExtensionGuideSheet::header() {
    auto* w = new QWidget(this);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(18, 16, 18, 14);
    row->setSpacing(12);
    row->addWidget(new SymbolTile("puzzlepiece.extension.fill", 18, Theme::warning(), 38, 10, 0.12, w));
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    titles->addWidget(Widgets::label(qs(L10n::t("系统扩展卸载引导")),
                                     AppFont::make(15, Weight::semibold, Design::rounded), Theme::label(), w));
    titles->addWidget(
        new ElidedLabel(oneLine(m_item.name), Qt::ElideRight, AppFont::make(10.5), Theme::secondary(), w));
    row->addLayout(titles, 1);
    return w;
}

QWidget* SystemExtensionGuideSheet::body() {
    QScrollArea* scroll = Widgets::verticalScrollArea(this);
    auto* content = new QWidget(scroll);
    scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(14);

    auto* identity = new QHBoxLayout();
    const QFont mono = AppFont::make(9, Weight::regular, Design::monospaced);
    // The bundle identifier takes the spare width and is elided in the middle, keeping both its
    // start and its end; the version beside it keeps its full width.
    identity->addWidget(new ElidedLabel(oneLine(m_item.bundleID), Qt::ElideMiddle, mono, Theme::tertiary(), content),
                        1);
    identity->addWidget(Widgets::label(oneLine(m_item.version), mono, Theme::tertiary(), content));
    column->addLayout(identity);

    // clang-format off
    const QString warning = qs(L10n::t("卸载系统扩展可能影响网络、安全、驱动或外设功能。请确认你知道该扩展属于哪个 App，并先备份重要数据。"));
    const std::string settingsStep = L10n::t("打开 系统设置 → 通用 → 登录项与扩展 → 扩展，找到对应分类，关闭或移除该扩展。");
    const std::string commandStep = L10n::t("如果系统设置没有提供移除按钮，可在终端执行下面的命令。命令需要管理员权限，执行后通常需要重启。");
    const QString pending = qs(L10n::t("该扩展已处于“待卸载”状态，重启 Mac 后系统会完成移除。"));
    const QString footer = qs(L10n::t("系统扩展由 macOS 和扩展提供方共同管理。QNTarnivale 只提供引导，不会直接删除扩展文件，也不会停用 SIP。"));
    // clang-format on
    column->addWidget(noteBox("exclamationmark.triangle.fill", warning, content));
    column->addWidget(step(1, "先退出使用该扩展的 App", quitStepText(m_item), content));
    column->addWidget(step(2, "在系统设置中关闭或移除", settingsStep, content));
    column->addWidget(step(3, "必要时使用命令行卸载", commandStep, content));

    auto* commandBox = new RoundedBox(8, Theme::withOpacity(Qt::black, 0.28),
                                      Theme::withOpacity(Theme::separator(), 0.6), 0.7, content);
    auto* commandRow = new QHBoxLayout(commandBox);
    commandRow->setContentsMargins(10, 9, 10, 9);
    // The label shows the same command that copyCommand puts on the clipboard, but shortened to
    // two lines.
    auto* command = new CommandText(qs(uninstallCommand(m_item)), commandBox);
    command->setObjectName(QStringLiteral("commandLabel"));
    commandRow->addWidget(command, 1);
    column->addWidget(commandBox);

    // The pending notice is added only for an extension whose record reports a pending uninstall.
    if (m_item.isPendingUninstall()) {
        column->addWidget(noteBox("arrow.clockwise.circle.fill", pending, content));
    }
    column->addWidget(ExtensionsView::note(footer, AppFont::make(9.5), Theme::tertiary(), {}, content));
    // The trailing stretch keeps the content at the top when it is shorter than the scroll area.
    column->addStretch(1);
    return scroll;
}

QWidget* SystemExtensionGuideSheet::buttonBar() {
    // The links to Finder and System Settings at the leading edge, copy and done at the trailing
    // one; where a long language at a large text size leaves no room for all four in the sheet's
    // width, the trailing pair goes under the leading one, every label whole.
    auto* bar = new ReflowRow(this);
    bar->layout()->setContentsMargins(16, 12, 16, 12);
    bar->setSpacing(8, 8);
    // Each call makes a margin-free group widget in the bar and returns its row layout; the widget
    // itself is reached again through parentWidget().
    const auto group = [bar] {
        auto* w = new QWidget(bar);
        auto* row = new QHBoxLayout(w);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        return row;
    };
    QHBoxLayout* links = group();
    auto* reveal = new QPushButton(qs(L10n::t("在 Finder 中显示 App")), links->parentWidget());
    reveal->setObjectName(QStringLiteral("revealButton"));
    auto* settings = new QPushButton(qs(L10n::t("打开系统设置")), links->parentWidget());
    for (QPushButton* button : {reveal, settings}) {
        button->setFont(AppFont::make(11));
        // Without auto-default, a focused push button ignores Return and lets it reach the sheet's
        // keyPressEvent, which accepts.
        button->setAutoDefault(false);
        links->addWidget(button);
    }
    // Revealing needs an app path: the button is disabled without one, and the click handler
    // checks again.
    reveal->setEnabled(m_item.appPath.has_value());
    connect(reveal, &QAbstractButton::clicked, this, [this] {
        if (m_item.appPath) {
            DesktopServices::revealInFileManager(*m_item.appPath);
        }
    });
    connect(settings, &QAbstractButton::clicked, this, [] { ExtensionsView::openLoginItemsSettings(); });
    bar->addPart(links->parentWidget());
    // The stretch between the two groups pushes copy and done to the trailing edge while both
    // groups share a row.
    bar->addStretch();
    QHBoxLayout* actions = group();
    m_copy = new StyledButton(qs(L10n::t("复制卸载命令")), SecondaryButtonStyle{true}, actions->parentWidget());
    m_copy->setObjectName(QStringLiteral("copyButton"));
    connect(m_copy, &QAbstractButton::clicked, this, &SystemExtensionGuideSheet::copyCommand);
    actions->addWidget(m_copy);
    auto* done =
        new StyledButton(qs(L10n::t("完成")), PrimaryButtonStyle{Theme::accent(), true}, actions->parentWidget());
    done->setObjectName(QStringLiteral("doneButton"));
    connect(done, &QAbstractButton::clicked, this, &QDialog::accept);
    actions->addWidget(done);
    bar->addPart(actions->parentWidget(), Qt::AlignRight);
    return bar;
}

void SystemExtensionGuideSheet::copyCommand() {
    DesktopServices::copyToClipboard(uninstallCommand(m_item));
    // The button text changes to confirm the copy; updateGeometry lets the bar measure the button
    // again for the new label's width.
    m_copy->setText(qs(L10n::t("已复制")));
    m_copy->updateGeometry();
}

void SystemExtensionGuideSheet::keyPressEvent(QKeyEvent* event) {
    // Return closes the sheet as "完成" does, whatever has the focus.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Accepting here, ahead of QDialog's own handling, bypasses any default-button lookup;
        // every other key, Escape among them, still goes to QDialog.
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace qnt
