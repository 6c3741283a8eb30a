/*
 * Builds the program's main window. The constructor registers the window in a list that lasts
 * until its destructor runs, builds the menu commands, builds the RootView content and sets the
 * default size. Content identity is the language code plus the font scale. State signals and
 * changes in the settings folder queue a single check that rebuilds the content only when that
 * identity differs. WindowPicking chooses the largest window over the size limits, and AppDelegate
 * and MenuBarMenu use it too. A close that would end the program during a deletion goes through
 * QuitRequest.
 */
#include "views/shell/MainWindow.h"

#include "app/UpdaterService.h"
#include "l10n/L10n.h"
#include "platform/UserDefaults.h"
#include "views/shell/QuitRequest.h"
#include "views/shell/RootView.h"
#include "views/style/Text.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>

namespace qnt {

namespace {

// A function-local static exists on first use. It holds raw pointers, which the destructor
// removes.
QList<MainWindow*>& registry() {
    static QList<MainWindow*> windows;
    return windows;
}

struct CommandRow {
    const char* name;
    QKeySequence shortcut;
};

} // namespace

namespace WindowPicking {
// The limits are strict: a frame exactly 900 wide is rejected. For example, frames 1340×840,
// 1400×900 and 900×1000 give index 1, because 1,260,000 is larger than 1,125,600 and the third
// frame fails the width limit. The > comparison keeps the first of equal areas.
std::optional<std::size_t> largestMainCandidate(const std::vector<QRect>& frames) {
    std::optional<std::size_t> best;
    qint64 bestArea = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const QRect& frame = frames[i];
        if (frame.width() <= 900 || frame.height() <= 500) {
            continue;
        }
        // The product is widened to 64 bits so that a large frame cannot overflow int.
        const qint64 area = qint64(frame.width()) * frame.height();
        if (!best || area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    return best;
}
} // namespace WindowPicking

MainWindow::MainWindow(AppState& state, QWidget* parent) : QMainWindow(parent), m_state(state) {
    // Closing deletes the window, and the destructor then takes it out of the registry.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(identifier());
    registry().append(this);
    // The commands must exist first, because buildContent calls retranslateCommands, which looks
    // up the actions in m_fileMenu.
    buildCommands();
    buildContent();
    setContentSize(QSize(defaultWidth, defaultHeight));

    connect(&m_state, &AppState::languageCodeChanged, this, &MainWindow::scheduleIdentityCheck);
    connect(&m_state, &AppState::changed, this, &MainWindow::scheduleIdentityCheck);
    // "fontScale" may be written anywhere in the program; every write replaces the settings file.
    m_settingsWatcher = new QFileSystemWatcher(this);
    const QString settingsFolder =
        QFileInfo(QFile::decodeName(QByteArray::fromStdString(UserDefaults::standard().filePath()))).absolutePath();
    // The folder is watched, not the file, so any change in it triggers a check. A folder that
    // does not exist is not watched, and then only state signals start a check.
    if (QFileInfo(settingsFolder).isDir()) {
        m_settingsWatcher->addPath(settingsFolder);
    }
    connect(m_settingsWatcher, &QFileSystemWatcher::directoryChanged, this, &MainWindow::scheduleIdentityCheck);
}

MainWindow::~MainWindow() {
    registry().removeAll(this);
}

QList<MainWindow*> MainWindow::openWindows() {
    return registry();
}

// For example, "zh-Hans" with 115 gives "zh-Hans-115".
QString MainWindow::identityFor(const std::string& languageCode, std::int64_t fontScale) {
    return qs(languageCode) + "-" + QString::number(fontScale);
}

std::int64_t MainWindow::storedFontScale() {
    // Only whether the key exists decides; a stored 0 stays 0, and only a missing key gives 115.
    return UserDefaults::standard().object("fontScale") ? UserDefaults::standard().integer("fontScale") : 115;
}

void MainWindow::setContentSize(const QSize& size) {
    // A window not yet shown reports its menu bar as hidden, so the size hint is counted then too.
    // For example, 1340×840 with a 24-pixel bar resizes the window to 1340×864.
    const int menuHeight = menuBar()->isVisible() || !isVisible() ? menuBar()->sizeHint().height() : 0;
    resize(size.width(), size.height() + menuHeight);
    if (QWidget* content = centralWidget()) {
        content->resize(size);
    }
}

void MainWindow::buildContent() {
    m_identity = identityFor(m_state.languageCode(), storedFontScale());
    auto* root = new RootView(m_state);
    root->setObjectName(QStringLiteral("rootView"));
    root->setLocale(QLocale(qs(m_state.languageCode())));
    root->setMinimumSize(minimumWidth, minimumHeight);
    // A rebuild keeps the current content size; only the first build uses the default.
    const QSize size = centralWidget() != nullptr ? centralWidget()->size() : QSize(defaultWidth, defaultHeight);
    // The old content is hidden at once but deleted later, so code still running inside it during
    // this call stays valid.
    if (QWidget* old = takeCentralWidget()) {
        old->hide();
        old->deleteLater();
    }
    setCentralWidget(root);
    root->resize(size);
    setWindowTitle(qs(L10n::t("QNTarnivale")));
    retranslateCommands();
}

void MainWindow::scheduleIdentityCheck() {
    // Any number of signals in one pass of the event loop cause only one queued refresh.
    if (m_checkPending) {
        return;
    }
    m_checkPending = true;
    QMetaObject::invokeMethod(this, &MainWindow::refreshIdentity, Qt::QueuedConnection);
}

void MainWindow::refreshIdentity() {
    // The flag is cleared first, so a change during the rebuild can queue another check.
    m_checkPending = false;
    if (identityFor(m_state.languageCode(), storedFontScale()) == m_identity) {
        return;
    }
    buildContent();
}

void MainWindow::buildCommands() {
    m_fileMenu = menuBar()->addMenu(QString());
    // A row with a null name stands for a separator.
    const CommandRow rows[] = {
        {"openFolder", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"rescan", QKeySequence(Qt::CTRL | Qt::Key_R)},
        {nullptr, {}},
        {"showAnalysis", QKeySequence(Qt::CTRL | Qt::Key_1)},
        {"showApps", QKeySequence(Qt::CTRL | Qt::Key_2)},
        {nullptr, {}},
        {"checkForUpdates", {}},
        {nullptr, {}},
        // Spelled out rather than the standard key: a platform without a theme (offscreen) has none.
        {"quit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
    };
    for (const CommandRow& row : rows) {
        if (row.name == nullptr) {
            m_fileMenu->addSeparator();
            continue;
        }
        auto* action = m_fileMenu->addAction(QString());
        action->setObjectName(row.name);
        action->setShortcut(row.shortcut);
        // Shortcuts work wherever the focus is inside this window, also while the menu bar is hidden.
        action->setShortcutContext(Qt::WindowShortcut);
        // Adding the action to the window makes its shortcut work even when the menu bar is
        // hidden.
        addAction(action);
    }
    // The lambdas capture the state, not the window, and the connections end when the window is
    // destroyed.
    AppState* state = &m_state;
    connect(command("openFolder"), &QAction::triggered, this, [state] { state->chooseFolderAndScan(); });
    connect(command("rescan"), &QAction::triggered, this, [state] {
        // Rescan falls back to choosing a folder when no scan root has been set yet.
        if (const auto root = state->scanRootURL()) {
            state->performScan(*root);
        } else {
            state->chooseFolderAndScan();
        }
    });
    connect(command("showAnalysis"), &QAction::triggered, this,
            [state] { state->setSection(AppState::Section::analysis); });
    connect(command("showApps"), &QAction::triggered, this, [state] { state->setSection(AppState::Section::apps); });
    connect(command("checkForUpdates"), &QAction::triggered, this, [] { UpdaterService::shared().checkForUpdates(); });
    // QuitRole lets the platform move this action to its standard application menu.
    command("quit")->setMenuRole(QAction::QuitRole);
    // The whole application ends, also where the tray menu would keep it running without windows.
    connect(command("quit"), &QAction::triggered, this, [state] { QuitRequest::ask(*state); });
}

void MainWindow::retranslateCommands() {
    m_fileMenu->setTitle(qs(L10n::t("文件")));
    command("openFolder")->setText(qs(L10n::t("打开文件夹…")));
    command("rescan")->setText(qs(L10n::t("重新扫描")));
    command("showAnalysis")->setText(qs(L10n::t("空间分析")));
    command("showApps")->setText(qs(L10n::t("应用清理")));
    command("checkForUpdates")->setText(qs(L10n::t("检查更新…")));
    command("quit")->setText(qs(L10n::t("退出")));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Only a close that would end the program during a deletion is held back; ignoring the event
    // keeps the window open while QuitRequest shows its notice.
    if (m_state.isDeleting() && closingEndsTheApplication()) {
        event->ignore();
        QuitRequest::ask(m_state);
        return;
    }
    QMainWindow::closeEvent(event);
}

bool MainWindow::closingEndsTheApplication() const {
    // When the last window's closing does not quit the application, for example with a tray,
    // closing one never ends the program.
    if (!QApplication::quitOnLastWindowClosed()) {
        return false;
    }
    for (const MainWindow* other : registry()) {
        if (other != this && other->isVisible()) {
            return false;
        }
    }
    return true;
}

QAction* MainWindow::command(const QString& name) const {
    // The lookup is by object name and returns null when no action has that name; the names come
    // from buildCommands.
    return m_fileMenu->findChild<QAction*>(name);
}

} // namespace qnt
