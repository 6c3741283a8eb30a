#pragma once

#include "app/AppState.h"

#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;

namespace qnt {

class ElidedLabel;

// The card over the analysis page while a scan runs: the folder, the path being read, the four
// running figures and a button that cancels the scan. Redrawn on every state change; it has no
// timer of its own.
class ScanOverlayView : public QWidget {
    Q_OBJECT
public:
    explicit ScanOverlayView(AppState& state, QWidget* parent = nullptr);

    [[nodiscard]] QPushButton* cancelButton() const { return m_cancel; }
    // The four figure values, left to right, as shown.
    [[nodiscard]] QStringList figures() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    AppState& m_state;
    QWidget* m_card = nullptr;
    ElidedLabel* m_root = nullptr;
    ElidedLabel* m_current = nullptr;
    std::vector<QLabel*> m_values;
    std::vector<QLabel*> m_captions;
    QPushButton* m_cancel = nullptr;
};

} // namespace qnt
