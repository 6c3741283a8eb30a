#pragma once

#include <QDialog>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QLineEdit;

namespace qnt {

class StyledButton;

// One item listed in the permanent-delete confirmation.
struct PermanentDeleteItem {
    QUuid id = QUuid::createUuid();
    std::string name;
    std::string path;
    std::int64_t size = 0;
};

// The one confirmation before an irreversible deletion: lists the items and their total and
// enables its destructive button only while the typed text is the word DELETE. It deletes
// nothing itself; on confirmation it runs the caller's action once and closes. Return never
// confirms; Escape and "取消" close without calling the action.
class PermanentDeleteSheet : public QDialog {
    Q_OBJECT
public:
    PermanentDeleteSheet(QString title, std::vector<PermanentDeleteItem> items, std::function<void()> onConfirm,
                         QWidget* parent = nullptr);

    // Whether typed text confirms: trimmed of whitespace and newlines at both ends, upper-cased
    // without a locale, exactly "DELETE".
    [[nodiscard]] static bool confirmationHolds(const QString& typed);
    // "共 %@ 项 · %@" for the items: plain count digits and the total size.
    [[nodiscard]] static QString totalLine(const std::vector<PermanentDeleteItem>& items);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> m_onConfirm;
    QLineEdit* m_field = nullptr;
    StyledButton* m_confirm = nullptr;
    StyledButton* m_cancel = nullptr;
};

} // namespace qnt
