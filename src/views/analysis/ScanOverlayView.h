#pragma once

#include "app/AppState.h"

#include <QWidget>

#include <vector>

class QLabel;

namespace qnt {

class ElidedLabel;

// The card over the analysis page while a scan runs: the folder, the path being read, the four
// running figures and a button that cancels the scan; while the scan waits for a deletion to end,
// a note saying so in place of the path and the figures. Redrawn on every state change; it has no
// timer of its own.
class ScanOverlayView : public QWidget {
    Q_OBJECT
public:
    explicit ScanOverlayView(AppState& state, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    AppState& m_state;
    QLabel* m_title = nullptr;
    QLabel* m_waitNote = nullptr;
    QWidget* m_figures = nullptr;
    ElidedLabel* m_root = nullptr;
    ElidedLabel* m_current = nullptr;
    std::vector<ElidedLabel*> m_values;
    std::vector<QLabel*> m_captions;
};

} // namespace qnt
