#pragma once

#include "app/AppState.h"
#include "services/BTMScanner.h"
#include "services/ExtensionsScanner.h"
#include "views/controls/CapsuleLabel.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class QCheckBox;
class QLabel;
class QMessageBox;
class QScrollArea;
class QVBoxLayout;

namespace qnt {

class BTMCard;
class SystemExtensionGuideSheet;

// The read-only inventory of what the system starts or loads for the user: system extensions,
// kernel extensions, launch agents and daemons with the login items inside applications, and the
// Background Task Management records (read with administrator rights on request). Nothing here
// deletes, moves, disables or writes anything: its actions show information, read again, open the
// settings pane, reveal a file, open the uninstall guide or hand an application to the apps page.
//
// The page keeps its own state, which starts afresh with every new page: the inventory it read
// itself (a generation counter drops superseded reads), the toggles, the BTM records and the open
// dialog or sheet.
class ExtensionsView : public QWidget {
    Q_OBJECT
public:
    // The item whose cleanup dialog is shown: a launch item or a BTM record.
    struct PendingCleanup {
        std::variant<BackgroundItem, BTMItem> item;
        // "bg:" or "btm:" followed by the item's id.
        [[nodiscard]] std::string id() const;
        // The dialog's title, translated and filled with the item's label or the record's name.
        [[nodiscard]] std::string title() const;
    };

    // The settings pane of login items and extensions (there is none on this platform: the
    // desktop's handler opens nothing).
    static constexpr const char* loginItemsSettingsURL =
        "x-apple.systempreferences:com.apple.LoginItems-Settings.extension";
    // Screenshot staging, read when the page is shown.
    static constexpr const char* showUnloadedVariable = "TARNIVALE_SNAPSHOT_SHOW_UNLOADED";
    static constexpr const char* btmFileVariable = "TARNIVALE_BTM_FILE";
    static constexpr const char* scrollToBTMVariable = "TARNIVALE_SNAPSHOT_SCROLL_BTM";

    explicit ExtensionsView(AppState& state, QWidget* parent = nullptr);
    ~ExtensionsView() override;

    // The page's state.
    [[nodiscard]] AppState& state() const { return m_state; }
    [[nodiscard]] const ExtensionScanResult& result() const { return m_result; }
    // An inventory read is in flight (the page's own flag, not the tree scan's).
    [[nodiscard]] bool isScanning() const { return m_isScanning; }
    [[nodiscard]] bool showApple() const { return m_showApple; }
    void setShowApple(bool value);
    [[nodiscard]] bool showUnloadedKexts() const { return m_showUnloadedKexts; }
    void setShowUnloadedKexts(bool value);
    // Shows the cleanup dialog for the item (nothing closes it).
    void setPendingCleanup(std::optional<PendingCleanup> value);
    // Opens the uninstall guide for the extension (nothing closes it).
    void setGuideItem(std::optional<SystemExtensionInfo> value);
    [[nodiscard]] const std::vector<BTMItem>& btmItems() const { return m_btmItems; }
    [[nodiscard]] bool btmLoading() const { return m_btmLoading; }
    [[nodiscard]] const std::optional<std::string>& btmError() const { return m_btmError; }

    // Derived lists, computed on every read.
    // The background items shown: all while showApple, else the non-Apple ones; in result order.
    [[nodiscard]] std::vector<BackgroundItem> backgroundItems() const;
    // The non-Apple background items, whatever showApple says.
    [[nodiscard]] int nonAppleBackgroundCount() const;
    // The kernel extensions shown: all while showUnloadedKexts, else the loaded ones.
    [[nodiscard]] std::vector<KernelExtensionInfo> visibleKernelExtensions() const;

    // Operations.
    // Starts an inventory read; only the latest read's result is applied, and isScanning stays
    // set until it lands.
    void scan();
    // Starts the administrator read of the BTM records: success replaces the records, failure
    // sets btmError and keeps the records of the last success.
    void loadBTM();
    // Selects the installed application whose bundle path (or else bundle identifier) equals the
    // path, then shows the apps page, with or without a selection.
    void openAppCleanup(const std::optional<std::string>& path);
    static void openLoginItemsSettings();
    // Puts the top of the BTM card at the top of the scroll view (the screenshot staging does so a
    // while after the page is shown).
    void scrollToBTM();

    // Shared pieces of the cards.
    // A card's title row: symbol, translated title, count capsule, then the trailing widget.
    [[nodiscard]] static QWidget* cardHeader(const char* icon, const char* title, std::int64_t count, QWidget* trailing,
                                             QWidget* parent);
    // The check box of a card's header, in the given design size.
    [[nodiscard]] static QCheckBox* checkBox(const QString& text, double size, bool checked, QWidget* parent);
    // A small spinner and the text, centred: what a card shows while its list is being read.
    [[nodiscard]] static QWidget* waitingRow(const QString& text, QWidget* parent);
    // The quiet capsule of counts and kinds, and the state badge of a row in its colour.
    [[nodiscard]] static CapsuleLabel::Look quietCapsule();
    [[nodiscard]] static CapsuleLabel::Look stateCapsule(const QColor& text, const QColor& fill);
    // A wrapping text with room around it: the notes between and below a card's rows.
    [[nodiscard]] static QLabel* note(const QString& text, const QFont& font, const QColor& color,
                                      const QMargins& margins, QWidget* parent);
    // A card's placeholder: the translated title with a check mark over the message as given.
    [[nodiscard]] static QWidget* emptyRow(const char* title, const QString& message, QWidget* parent);

signals:
    // The inventory, its read flag or a toggle changed.
    void inventoryChanged();
    // The BTM records, their read flag or the read's message changed.
    void btmChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildHeader();
    QWidget* readOnlyBanner(QWidget* parent);
    void syncCleanupDialog();
    void syncGuideSheet();

    AppState& m_state;

    ExtensionScanResult m_result;
    bool m_isScanning = false;
    bool m_showApple = false;
    bool m_showUnloadedKexts = false;
    std::optional<PendingCleanup> m_pendingCleanup;
    std::int64_t m_generation = 0;
    bool m_hasScanned = false;
    std::optional<SystemExtensionInfo> m_guideItem;
    std::vector<BTMItem> m_btmItems;
    bool m_btmLoading = false;
    std::optional<std::string> m_btmError;

    QWidget* m_header = nullptr;
    QVBoxLayout* m_headerLayout = nullptr;
    QWidget* m_headerContent = nullptr;
    QScrollArea* m_scroll = nullptr;
    BTMCard* m_btmCard = nullptr;
    QPointer<QMessageBox> m_cleanupDialog;
    QPointer<SystemExtensionGuideSheet> m_guideSheet;
};

} // namespace qnt
