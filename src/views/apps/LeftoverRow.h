#pragma once

#include "model/Leftover.h"

#include <QAbstractButton>
#include <QWidget>

namespace qnt {

class AppState;

// One leftover of the selected application: its check box, kind, name with risk and
// administrator badges, path, kind and reason, size and file count. A click on the box or
// anywhere on the row ticks or unticks it, except for a system application's bundle and an item
// inside a ticked folder. The context menu reveals or copies the path.
class LeftoverRow : public QWidget {
    Q_OBJECT
public:
    LeftoverRow(AppState& state, LeftoverItem item, QString displayName, QWidget* parent = nullptr);

    [[nodiscard]] const LeftoverItem& item() const { return m_item; }
    // Ticked itself, or inside a ticked folder (then it goes with the folder).
    [[nodiscard]] bool isTicked() const;
    // Inside a ticked folder: shown ticked, and its box is disabled until the folder is unticked.
    [[nodiscard]] bool isHeldByTickedFolder() const;
    // The kind and the translated reason, "%@ · %@".
    [[nodiscard]] QString reasonLine() const;
    // Redraws the tick after a change of the shared selection.
    void refreshTick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void toggle();

    AppState& m_state;
    LeftoverItem m_item;
    QAbstractButton* m_checkBox = nullptr;
    bool m_hovering = false;
};

} // namespace qnt
