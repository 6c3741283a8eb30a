// The program's state and its window's pages on the offscreen platform, made the way the program
// makes them, for the tools that watch the program at work on a real folder.
#pragma once

#include "app/AppServices.h"
#include "app/AppState.h"
#include "platform/FreedMemory.h"
#include "platform/UserDefaults.h"
#include "views/largeFiles/LargeFilesView.h"
#include "views/shell/RootView.h"
#include "views/style/ControlStyle.h"

#include <QApplication>

#include <functional>
#include <optional>

namespace qnt::bench {

class OffscreenWindow {
public:
    // The application object, the state (with the services given, the program's own unless a
    // benchmark watches one of them), and the window's content at the window's size, shown. The
    // user's settings are read, never written.
    OffscreenWindow(int& argc, char** argv, const std::function<AppServices()>& services = {}) : m_app(argc, argv) {
        ControlStyle::install();
        UserDefaults::standard().keepChangesInMemory();
        if (services) {
            m_state.emplace(services());
        } else {
            m_state.emplace();
        }
        m_root.emplace(*m_state);
        m_root->resize(1340, 840);
        m_root->show();
    }

    [[nodiscard]] AppState& state() { return *m_state; }
    // The window's content, where the pages are found by their object names.
    [[nodiscard]] RootView& root() { return *m_root; }
    // Whether the large-files page shows its spinner: it is still collecting its list.
    [[nodiscard]] bool largeFilesListing() const {
        const auto* page = m_root->findChild<LargeFilesView*>();
        const QWidget* spinner = page ? page->findChild<QWidget*>(QStringLiteral("spinner")) : nullptr;
        return spinner != nullptr && spinner->isVisibleTo(page);
    }

private:
    // What the program does first, before the application object exists.
    struct ProgramStart {
        ProgramStart() {
            FreedMemory::holdThresholds();
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
    };

    ProgramStart m_start;
    QApplication m_app;
    std::optional<AppState> m_state;
    std::optional<RootView> m_root;
};

} // namespace qnt::bench
