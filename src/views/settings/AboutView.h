#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QAbstractButton;

namespace qnt {

// The about page: the logo, name, version and tagline, the four links of the maker (web site,
// contact address, privacy policy, component licences) and the privacy statement. It reads no
// application state; its only action is handing a link to the desktop's URL handler.
class AboutView : public QWidget {
    Q_OBJECT
public:
    // Hands a link to whatever opens it (the desktop's default handler in the program).
    using URLOpener = std::function<void(const std::string& url)>;

    struct Link {
        std::string title;  // translation key; the first two contain the host name or the address
        std::string symbol; // symbol name
        std::string url;    // the text the row builds its link from
    };

    explicit AboutView(URLOpener opener = {}, QWidget* parent = nullptr);

    // The bundle's "CFBundleShortVersionString" when it is text, else "1.0.0".
    [[nodiscard]] static std::string version();
    // The four rows for a web site origin and a contact address, in the page's order.
    [[nodiscard]] static std::vector<Link> links(const std::string& websiteOrigin, const std::string& contactAddress);
    // The rows of this build's own endpoints (build settings).
    [[nodiscard]] static std::vector<Link> links();

    // One row of the links card: the whole row opens the link when its text forms a valid URL
    // and does nothing otherwise.
    [[nodiscard]] static QAbstractButton* linkRow(const Link& link, URLOpener opener, QWidget* parent);

private:
    QWidget* header(QWidget* parent);
};

} // namespace qnt
