#pragma once

#include "app/AppState.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QFileSystemWatcher;

namespace qnt {

class RootView;

// A main window: the root view as content (named "rootView"), the program's commands in the menu
// bar, and the content identity (interface language + "-" + font scale). When the identity changes
// the whole content is built anew, so every text and font follows; the shared state survives.
// Quitting, and closing the window where that ends the program, wait for a running deletion
// (QuitRequest).
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int defaultWidth = 1340;
    static constexpr int defaultHeight = 840;
    static constexpr int minimumWidth = 1120;
    static constexpr int minimumHeight = 720;

    // Opens with content of the default size; deleted when closed.
    explicit MainWindow(AppState& state, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The window group's identifier.
    [[nodiscard]] static QString identifier() { return QStringLiteral("main"); }
    // Every main window that exists, in the order they were opened.
    [[nodiscard]] static QList<MainWindow*> openWindows();

    // The identity for a language code and a font scale in percent ("zh-Hans-115").
    [[nodiscard]] static QString identityFor(const std::string& languageCode, std::int64_t fontScale);
    // The stored "fontScale" (115 when it has no value).
    [[nodiscard]] static std::int64_t storedFontScale();

    // Sets the content (not the frame) to the size.
    void setContentSize(const QSize& size);

public slots:
    // Rebuilds the content when the identity is no longer the one it was built for. The old
    // content is released later, so a page that triggered the change is never deleted under
    // its own feet.
    void refreshIdentity();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Whether the program ends with this window: no tray keeps it running and no other main
    // window is shown.
    [[nodiscard]] bool closingEndsTheApplication() const;
    // The command actions, found by object name: "openFolder", "rescan", "showAnalysis",
    // "showApps", "checkForUpdates".
    [[nodiscard]] QAction* command(const QString& name) const;
    void buildContent();
    void buildCommands();
    void retranslateCommands();
    void scheduleIdentityCheck();

    AppState& m_state;
    QString m_identity;
    QMenu* m_fileMenu = nullptr;
    QFileSystemWatcher* m_settingsWatcher = nullptr;
    bool m_checkPending = false;
};

namespace WindowPicking {
// The index of the window to treat as the main one among frames in window order: frames wider
// than 900 and taller than 500 only, the largest area, the first of equal areas. Nothing when no
// frame qualifies.
[[nodiscard]] std::optional<std::size_t> largestMainCandidate(const std::vector<QRect>& frames);
} // namespace WindowPicking

} // namespace qnt
