/*
 * Builds the tray icon's menu. The constructor creates a QMenu with no parent, which this object
 * deletes itself. It fills the menu from a table in which null names stand for separators, and
 * each action changes the state and then brings a main window forward. retranslate sets the item
 * texts and runs again on every language change. showTrayIcon creates the icon lazily and gives it
 * this same menu. mainWindow picks the largest qualifying window from the MainWindow registry
 * through WindowPicking, and bringMainWindowForward falls back to the opener when none qualifies.
 */
#include "views/shell/MenuBarMenu.h"

#include "l10n/L10n.h"
#include "views/shell/MainWindow.h"
#include "views/shell/QuitRequest.h"
#include "views/style/Symbols.h"
#include "views/style/Text.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qnt {

namespace {

// The symbol is painted into a transparent 64×64 pixmap in the palette's window-text color as it
// is at the time of the call, so a later palette change does not recolor icons already made.
QIcon symbolIcon(std::string_view symbol) {
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    Symbols::paint(painter, QRectF(0, 0, 64, 64), symbol, QApplication::palette().color(QPalette::WindowText), 48);
    return QIcon(pixmap);
}

} // namespace

MenuBarMenu::MenuBarMenu(AppState& state, WindowOpener openWindow, QObject* parent)
    : QObject(parent), m_state(state), m_openWindow(std::move(openWindow)), m_menu(new QMenu) {
    struct Item {
        const char* name;
        const char* symbol;
        std::function<void()> action;
    };
    AppState* s = &m_state;
    // For each section this returns its own closure, which switches the section and then raises
    // the window.
    const auto showSection = [this, s](AppState::Section section) {
        return [this, s, section] {
            s->setSection(section);
            bringMainWindowForward();
        };
    };
    const Item items[] = {
        {"open", "macwindow", [this] { bringMainWindowForward(); }},
        {nullptr, nullptr, {}},
        {"scan", "magnifyingglass",
         [this, s] {
             s->chooseFolderAndScan();
             bringMainWindowForward();
         }},
        {"apps", "trash.fill",
         [this, s] {
             // This action also starts loadApps, so the apps page has its list.
             s->setSection(AppState::Section::apps);
             s->loadApps(false);
             bringMainWindowForward();
         }},
        {nullptr, nullptr, {}},
        {"settings", "gearshape.fill", showSection(AppState::Section::settings)},
        {"about", "info.circle", showSection(AppState::Section::about)},
        {nullptr, nullptr, {}},
        {"sponsor", "heart", showSection(AppState::Section::sponsor)},
        {nullptr, nullptr, {}},
        {"quit", "power",
         [this, s] {
             // The notice that the program waits for a deletion shows over the window.
             if (s->isDeleting()) {
                 bringMainWindowForward();
             }
             QuitRequest::ask(*s);
         }},
    };
    for (const Item& entry : items) {
        if (entry.name == nullptr) {
            m_menu->addSeparator();
            continue;
        }
        QAction* action = m_menu->addAction(symbolIcon(entry.symbol), QString());
        action->setObjectName(entry.name);
        // The connection uses this object as context, so it ends when the menu object is
        // destroyed.
        connect(action, &QAction::triggered, this, entry.action);
    }
    retranslate();
    connect(&m_state, &AppState::languageCodeChanged, this, &MenuBarMenu::retranslate);
}

MenuBarMenu::~MenuBarMenu() {
    delete m_menu;
}

QAction* MenuBarMenu::item(const QString& name) const {
    return m_menu->findChild<QAction*>(name);
}

void MenuBarMenu::retranslate() {
    // item looks the actions up by name, so these names must match the table in the constructor.
    const auto set = [this](const char* name, const std::string& text) { item(name)->setText(qs(text)); };
    set("open", L10n::t("打开 QNTarnivale"));
    set("scan", L10n::t("扫描"));
    set("apps", L10n::t("应用清理"));
    set("settings", L10n::t("设置"));
    set("about", L10n::t("关于"));
    set("sponsor", L10n::t("赞助"));
    set("quit", L10n::t("退出"));
    // The tray may not exist yet; showTrayIcon sets the tooltip itself when it creates the tray.
    if (m_tray != nullptr) {
        m_tray->setToolTip(qs(L10n::t("QNTarnivale")));
    }
}

bool MenuBarMenu::showTrayIcon() {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        return false;
    }
    // The icon is created once; later calls only show it again.
    if (m_tray == nullptr) {
        m_tray = new QSystemTrayIcon(symbolIcon("internaldrive"), this);
        m_tray->setObjectName(QStringLiteral("trayIcon"));
        // The tray shows the same menu that item() searches, and ownership stays with this object.
        m_tray->setContextMenu(m_menu);
        m_tray->setToolTip(qs(L10n::t("QNTarnivale")));
    }
    m_tray->show();
    return true;
}

MainWindow* MenuBarMenu::mainWindow() {
    const QList<MainWindow*> windows = MainWindow::openWindows();
    std::vector<QRect> frames;
    frames.reserve(windows.size());
    for (MainWindow* window : windows) {
        // A window with no central widget gets an empty rect and is never picked.
        frames.push_back(window->centralWidget() != nullptr ? window->frameGeometry() : QRect());
    }
    const auto index = WindowPicking::largestMainCandidate(frames);
    return index ? windows[static_cast<qsizetype>(*index)] : nullptr;
}

void MenuBarMenu::bringMainWindowForward() {
    MainWindow* window = mainWindow();
    // A window smaller than the limits counts as none, so in that case a new window is opened even
    // though one exists.
    if (window == nullptr && m_openWindow) {
        window = m_openWindow();
    }
    if (window == nullptr) {
        return;
    }
    if (window->isMinimized()) {
        // Only the minimized bit is cleared, so a maximized or full-screen state survives the
        // restore.
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    }
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace qnt
