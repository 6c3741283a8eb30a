#pragma once

#include "app/AppState.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QHBoxLayout;
class QParallelAnimationGroup;

namespace qnt {

class SidebarView;
class ToastView;

// The main window's content: the sidebar, a divider and the page of the state's section, built
// anew on every change of section (a page's own state starts over), with the window's one alert
// and its notice laid over everything. They are named "sidebar", "page", "alert" and "toastView".
// The notice rises from the bottom edge while it fades in and sinks back while it fades out (the
// animation groups "toastEntrance" and "toastExit").
class RootView : public QWidget {
    Q_OBJECT
public:
    explicit RootView(AppState& state, QWidget* parent = nullptr);

    // The page widget for a section (the factory behind the root's detail area).
    [[nodiscard]] static QWidget* makePage(AppState::Section section, AppState& state, QWidget* parent);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showSection();
    void syncAlert();
    // Opens the alert, once the content is on screen.
    void openAlert();
    void syncToast();
    void placeToast();
    [[nodiscard]] QParallelAnimationGroup* makeToastMotion(const char* name, int milliseconds,
                                                           const QEasingCurve& curve);
    void runToastMotion(QParallelAnimationGroup* motion, double offset, double opacity);

    AppState& m_state;
    SidebarView* m_sidebar = nullptr;
    QWidget* m_detail = nullptr;
    QHBoxLayout* m_detailLayout = nullptr;
    QWidget* m_page = nullptr;
    AppState::Section m_pageSection{};
    QPointer<QMessageBox> m_alert;
    ToastView* m_toast = nullptr;
    QGraphicsOpacityEffect* m_toastOpacity = nullptr;
    QParallelAnimationGroup* m_toastEntrance = nullptr;
    QParallelAnimationGroup* m_toastExit = nullptr;
    // How far below its resting place the notice stands, in points.
    double m_toastOffset = 0;
    bool m_shownOnce = false;
};

} // namespace qnt
