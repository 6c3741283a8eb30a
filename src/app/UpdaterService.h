#pragma once

#include "platform/PropertyList.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace qnt {

// The one way the program reaches a self-update mechanism. This build carries none, so updating
// counts as configured only when the Info.plist names a feed and a signing key (both non-empty
// text) and a controller factory has been installed; otherwise a manual check tells the user
// where to download a new version. Main thread only.
class UpdaterService {
public:
    // Info.plist keys of the update feed address and its public signing key.
    static constexpr const char* feedURLKey = "SUFeedURL";
    static constexpr const char* publicKeyKey = "SUPublicEDKey";
    // The settings key of the automatic-check flag.
    static constexpr const char* automaticChecksKey = "updaterAutomaticallyChecksForUpdates";
    // Info.plist key of the download page address; the built-in address serves when it is absent.
    static constexpr const char* downloadPageKey = "QNTDownloadPageURL";
    // The download page on the maker's web site (a build setting).
    static constexpr const char* defaultDownloadPageURL = QNT_WEBSITE_ORIGIN "/download";

    // What a running updater offers: its check action (it shows its own dialogs).
    class Controller {
    public:
        virtual ~Controller() = default;
        virtual void checkForUpdates() = 0;
    };
    using ControllerFactory = std::function<std::unique_ptr<Controller>()>;

    // The notice shown when updating is not configured; returns true when the user chose the
    // first button ("打开官网").
    struct Notice {
        std::string message;
        std::string informativeText;
        std::string openButton;
        std::string closeButton;
    };
    using NoticePresenter = std::function<bool(const Notice&)>;
    using URLOpener = std::function<void(const std::string&)>;
    // Reads an Info.plist value (the program's own by default).
    using InfoReader = std::function<std::optional<PlistValue>(const std::string&)>;

    // The process's instance.
    static UpdaterService& shared();

    UpdaterService();
    UpdaterService(InfoReader info, NoticePresenter presenter, URLOpener opener);

    // The windowed application installs the real presenter and opener; a platform with an update
    // mechanism installs its factory.
    void setNoticePresenter(NoticePresenter presenter) { m_presenter = std::move(presenter); }
    void setURLOpener(URLOpener opener) { m_opener = std::move(opener); }
    void setControllerFactory(ControllerFactory factory) { m_factory = std::move(factory); }

    // Both Info.plist keys hold non-empty text; read afresh on every call.
    [[nodiscard]] bool isConfigured() const;
    [[nodiscard]] bool hasController() const { return m_controller != nullptr; }

    // Creates the controller once, when configured and a factory exists (the launch does this).
    void startIfConfigured();
    // Configured: the controller's check; otherwise the notice with its download link.
    void checkForUpdates();
    // Stores the automatic-check flag (also when not configured, where it has no effect).
    void setAutomaticallyChecksForUpdates(bool value);
    [[nodiscard]] bool automaticallyChecksForUpdates() const;

    // "<short version> (<build>)", "—" for either when missing or not text.
    [[nodiscard]] std::string currentVersionDescription() const;
    // The download page as an http(s) address with a host; nothing when it is not one.
    [[nodiscard]] std::optional<std::string> downloadPage() const;

private:
    void presentUnavailableNotice();

    InfoReader m_info;
    NoticePresenter m_presenter;
    URLOpener m_opener;
    ControllerFactory m_factory;
    std::unique_ptr<Controller> m_controller;
};

} // namespace qnt
