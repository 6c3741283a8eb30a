#include "views/shell/Scene.h"

#include "app/AppEnvironment.h"
#include "app/DisplayPlatform.h"
#include "app/FolderPicker.h"
#include "app/QuitSignals.h"
#include "app/ScreenshotOptions.h"
#include "app/UpdaterService.h"
#include "l10n/L10n.h"
#include "platform/UserDefaults.h"
#include "views/controls/Widgets.h"
#include "views/desktop/DesktopServices.h"
#include "views/desktop/FolderPanel.h"
#include "views/desktop/ToolkitTranslations.h"
#include "views/shell/AppDelegate.h"
#include "views/shell/MainWindow.h"
#include "views/shell/MenuBarMenu.h"
#include "views/shell/QuitRequest.h"
#include "views/style/ControlStyle.h"
#include "views/style/Text.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <iostream>
#include <memory>
#include <optional>

namespace qnt::QNTarnivaleApp {

namespace {

// The updater's notice: a modal alert; true when the user chose "打开官网".
bool presentUpdaterNotice(const UpdaterService::Notice& notice) {
    const std::unique_ptr<QMessageBox> box(Widgets::alert(QString(), qs(notice.message), QApplication::activeWindow()));
    box->setIcon(QMessageBox::Information);
    box->setInformativeText(qs(notice.informativeText));
    QPushButton* open = box->addButton(qs(notice.openButton), QMessageBox::AcceptRole);
    QPushButton* close = box->addButton(qs(notice.closeButton), QMessageBox::RejectRole);
    box->setDefaultButton(close);
    box->setEscapeButton(close);
    box->exec();
    return box->clickedButton() == open;
}

} // namespace

Scene::Scene(AppState& state, const std::vector<std::string>& arguments, QObject* parent)
    : QObject(parent), m_state(state) {
    m_delegate = new AppDelegate(m_state, ScreenshotOptions::fromEnvironment(arguments), this);
    m_menu = new MenuBarMenu(
        m_state, [this] { return openWindow(); }, this);
    m_menu->setObjectName(QStringLiteral("menuBarMenu"));
}

Scene::~Scene() {
    for (MainWindow* window : MainWindow::openWindows()) {
        if (window->property("scene").value<QObject*>() == this) {
            delete window;
        }
    }
}

void Scene::start() {
    m_delegate->applicationDidFinishLaunching();
    openWindow();
    // With a tray the application outlives its windows; without one nothing could reopen them.
    QApplication::setQuitOnLastWindowClosed(!m_menu->showTrayIcon());
}

MainWindow* Scene::openWindow() {
    auto* window = new MainWindow(m_state);
    window->setProperty("scene", QVariant::fromValue<QObject*>(this));
    window->show();
    return window;
}

int exec(int& argc, char** argv) {
    std::optional<QApplication> ownApplication;
    if (QApplication::instance() == nullptr) {
        // Without a display Qt would abort with a core dump: one line saying what is missing.
        const DisplayPlatform::Situation situation = DisplayPlatform::current(argc, argv);
        if (const auto line = DisplayPlatform::missingDisplayLine(situation)) {
            std::cerr << *line << std::endl;
            return 1;
        }
        const DisplayPlatform::PlatformStart start(
            DisplayPlatform::startFailureLine(situation, DisplayPlatform::Purpose::window));
        ownApplication.emplace(argc, argv);
    }
    ControlStyle::install();
    std::vector<std::string> arguments(argv, argv + argc);
    AppEnvironment::setArguments(arguments);
    FolderPickers::setDefault(&FolderPanel::pick);
    UpdaterService::shared().setNoticePresenter(presentUpdaterNotice);
    UpdaterService::shared().setURLOpener(DesktopServices::openUrl);
    L10n::syncAppleLanguages();
    // The toolkit's own texts (a message box's standard buttons, a text field's menu) follow the
    // interface language, from the start and after each change of it.
    ToolkitTranslations::follow();
    QObject::connect(&AppState::shared(), &AppState::languageCodeChanged, qApp, [] { ToolkitTranslations::follow(); });
    Scene scene(AppState::shared(), arguments);
    // The screenshot mode starts no deletion and says how it ended in its status: a signal ends it
    // as before.
    if (!AppEnvironment::isSnapshot()) {
        QuitSignals::install([] { QuitRequest::askBySignal(AppState::shared()); });
    }
    scene.start();
    const int status = QApplication::exec();
    // The last changes are written while the application still stands: a write that fails reports
    // to it.
    UserDefaults::standard().flush();
    return status;
}

} // namespace qnt::QNTarnivaleApp
