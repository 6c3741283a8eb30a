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
    // Part of the item could not be read: its size is a lower bound.
    bool atLeast = false;
    // Bytes of the item that another name of its files (a hard link outside the deletion) keeps on
    // disk: shown elsewhere as part of its size, not freed by deleting it, so not in size.
    std::int64_t keptByOtherNames = 0;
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
    // The same with the total the deletion frees given apart from the items' own sizes (items that
    // share blocks free them once, or not at all while another name keeps them).
    PermanentDeleteSheet(QString title, std::vector<PermanentDeleteItem> items, std::int64_t freed,
                         std::function<void()> onConfirm, QWidget* parent = nullptr);

    // Whether typed text confirms: trimmed of whitespace and newlines at both ends, upper-cased
    // without a locale, exactly "DELETE".
    [[nodiscard]] static bool confirmationHolds(const QString& typed);
    // "共 %@ 项 · %@" for the items: plain count digits and the total size ("at least" it when an
    // item's size is a lower bound).
    [[nodiscard]] static QString totalLine(const std::vector<PermanentDeleteItem>& items);
    // The same with the total given.
    [[nodiscard]] static QString totalLine(const std::vector<PermanentDeleteItem>& items, std::int64_t freed);
    // What the items' other names keep on disk, said under the total; empty when they keep nothing.
    [[nodiscard]] static QString keptNote(const std::vector<PermanentDeleteItem>& items);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build(const QString& title, std::vector<PermanentDeleteItem> items, const QString& total);

    std::function<void()> m_onConfirm;
    QLineEdit* m_field = nullptr;
    StyledButton* m_confirm = nullptr;
    StyledButton* m_cancel = nullptr;
};

} // namespace qnt
