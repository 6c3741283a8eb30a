#pragma once

#include <QWidget>

class QLabel;

namespace qnt {

class AppState;

// The message of the last scan that could not read its folder, shown at the top of the analysis
// page (over the welcome content or the previous tree) until the next scan starts. Hidden while
// there is no such message.
class ScanErrorBanner : public QWidget {
    Q_OBJECT
public:
    explicit ScanErrorBanner(AppState& state, QWidget* parent = nullptr);
    // Shows the state's scan error and the folder it was asked for, or hides the banner.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppState& m_state;
    QLabel* m_message = nullptr;
    QLabel* m_folder = nullptr;
};

} // namespace qnt
