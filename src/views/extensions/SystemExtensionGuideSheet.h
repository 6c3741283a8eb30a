#pragma once

#include "services/ExtensionsScanner.h"

#include <QDialog>

#include <string>
#include <string_view>

namespace qnt {

class StyledButton;

// The steps by which the user can remove one system extension: quit its application, switch it
// off in the settings, else run the uninstall command in a terminal. It shows the command, copies
// it on request, opens the settings pane and reveals the owning application; it runs, removes
// and changes nothing itself. Return and "完成" close it.
class SystemExtensionGuideSheet : public QDialog {
    Q_OBJECT
public:
    explicit SystemExtensionGuideSheet(SystemExtensionInfo item, QWidget* parent = nullptr);

    // The uninstall command: "sudo systemextensionsctl uninstall <teamID> <bundleID>", exactly so
    // when both identifiers are plain (non-empty, only letters, digits, ".", "_", "-"); otherwise
    // both are quoted for the shell, so a pasted command runs nothing but the one uninstall.
    [[nodiscard]] static std::string uninstallCommand(const SystemExtensionInfo& item);
    // Whether an identifier may stand unquoted in the command.
    [[nodiscard]] static bool isPlainIdentifier(std::string_view identifier);
    // The text of the first step: names the owning application when the record has one.
    [[nodiscard]] static std::string quitStepText(const SystemExtensionInfo& item);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* header();
    QWidget* body();
    QWidget* buttonBar();
    void copyCommand();

    SystemExtensionInfo m_item;
    StyledButton* m_copy = nullptr;
};

} // namespace qnt
