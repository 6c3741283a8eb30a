#include "views/shell/RootView.h"

#include "views/analysis/AnalysisView.h"
#include "views/apps/AppsView.h"
#include "views/controls/EmptyHint.h"
#include "views/controls/ToastView.h"
#include "views/controls/Widgets.h"
#include "views/duplicates/DuplicatesView.h"
#include "views/extensions/ExtensionsView.h"
#include "views/largeFiles/LargeFilesView.h"
#include "views/overview/OverviewView.h"
#include "views/settings/AboutView.h"
#include "views/settings/SettingsView.h"
#include "views/settings/SponsorView.h"
#include "views/shell/SidebarView.h"
#include "views/style/Motion.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"
#include "views/systemData/SystemDataView.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVariantAnimation>

#include <cmath>
#include <optional>

namespace qnt {

namespace {
// The notice comes in on a spring with a response of 0.3 s and a damping fraction of 0.8; 0.45 s
// after it starts it stands within a hundred-thousandth of its way from the end, where the
// animation ends.
constexpr double kSpringResponse = 0.3;
constexpr double kSpringDamping = 0.8;
constexpr int kEntranceMilliseconds = 450;
constexpr int kExitMilliseconds = 200;

qreal entranceProgress(qreal progress) {
    constexpr double seconds = kEntranceMilliseconds / 1000.0;
    static const double remainder = 1 - Motion::springPosition(seconds, kSpringResponse, kSpringDamping);
    // What the spring still lacks at the end is spread over the way, so that it ends exactly at 1.
    return Motion::springPosition(progress * seconds, kSpringResponse, kSpringDamping) + progress * remainder;
}

QEasingCurve entranceCurve() {
    QEasingCurve curve;
    curve.setCustomType(&entranceProgress);
    return curve;
}
} // namespace

RootView::RootView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state) {
    Widgets::fillBackground(this, Theme::background());

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_sidebar = new SidebarView(m_state, this);
    m_sidebar->setObjectName(QStringLiteral("sidebar"));
    row->addWidget(m_sidebar);
    row->addWidget(Widgets::divider(Qt::Vertical, this));
    m_detail = new QWidget(this);
    m_detailLayout = new QHBoxLayout(m_detail);
    m_detailLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_detail, 1);

    m_toast = new ToastView({}, this);
    m_toast->setObjectName(QStringLiteral("toastView"));
    m_toast->hide();
    m_toastOpacity = new QGraphicsOpacityEffect(m_toast);
    m_toastOpacity->setOpacity(1);
    m_toast->setGraphicsEffect(m_toastOpacity);
    m_toastEntrance = makeToastMotion("toastEntrance", kEntranceMilliseconds, entranceCurve());
    m_toastExit = makeToastMotion("toastExit", kExitMilliseconds, Motion::easeOut());
    connect(m_toastExit, &QAbstractAnimation::finished, this, [this] {
        if (!m_state.toast()) {
            m_toast->hide();
        }
    });

    connect(&m_state, &AppState::sectionChanged, this, &RootView::showSection);
    connect(&m_state, &AppState::alertMessageChanged, this, &RootView::syncAlert);
    connect(&m_state, &AppState::toastChanged, this, &RootView::syncToast);
    showSection();
    syncAlert();
    // A notice that is up when the window content is made anew shows at once, without an entrance.
    if (const auto& toast = m_state.toast()) {
        m_toast->setText(qs(toast->text));
        placeToast();
        m_toast->show();
    }
}

QWidget* RootView::makePage(AppState::Section section, AppState& state, QWidget* parent) {
    using S = AppState::Section;
    switch (section) {
    case S::overview:
        return new OverviewView(state, parent);
    case S::analysis:
        return new AnalysisView(state, parent);
    case S::duplicates:
        return new DuplicatesView(state, parent);
    case S::largeFiles:
        return new LargeFilesView(state, parent);
    case S::extensions:
        return new ExtensionsView(state, parent);
    case S::systemData:
        return new SystemDataView(state, parent);
    case S::apps:
        return new AppsView(state, parent);
    case S::settings:
        return new SettingsView(state, parent);
    case S::about:
        return new AboutView({}, parent);
    case S::sponsor:
        return new SponsorView(parent);
    }
    // Every section has its page, and the switch lists them all so that the compiler names one
    // that is added without a page; a value outside the sections still gets a page naming it.
    return new EmptyHint(AppSections::icon(section), AppSections::title(section), std::nullopt, parent);
}

void RootView::showSection() {
    if (m_page && m_pageSection == m_state.section()) {
        return;
    }
    Widgets::discard(m_detailLayout, m_page);
    m_pageSection = m_state.section();
    m_page = makePage(m_pageSection, m_state, m_detail);
    m_page->setObjectName(QStringLiteral("page"));
    Widgets::place(m_detailLayout, m_page);
    m_toast->raise();
}

void RootView::syncAlert() {
    const auto& message = m_state.alertMessage();
    // A closed alert deletes itself only on a later turn of the event loop: it is let go of at
    // once, so that a message arriving before then gets an alert of its own instead of one that
    // is no longer shown.
    if (!message) {
        if (QMessageBox* closing = m_alert) {
            m_alert = nullptr;
            closing->close();
        }
        return;
    }
    if (!m_alert) {
        QMessageBox* box = Widgets::alert(qs(L10n::t("提示")), qs(L10n::t("提示")), this);
        box->setObjectName(QStringLiteral("alert"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::WindowModal);
        box->addButton(qs(L10n::t("好")), QMessageBox::RejectRole);
        connect(box, &QMessageBox::finished, this, [this, box] {
            if (m_alert == box) {
                m_alert = nullptr;
            }
            if (m_state.alertMessage()) {
                m_state.setAlertMessage(std::nullopt);
            }
        });
        m_alert = box;
        Widgets::setPlainInformativeText(m_alert, qs(*message));
        openAlert();
    } else {
        Widgets::setPlainInformativeText(m_alert, qs(*message));
    }
}

void RootView::openAlert() {
    // Content made anew (a language change) has its alert due before it is in its window: opened
    // then, it would stand on its own at the screen's corner. It opens once the content shows, over
    // the window's centre.
    if (m_alert && !m_alert->isVisible() && isVisible()) {
        m_alert->open();
    }
}

QParallelAnimationGroup* RootView::makeToastMotion(const char* name, int milliseconds, const QEasingCurve& curve) {
    auto* group = new QParallelAnimationGroup(this);
    group->setObjectName(QString::fromUtf8(name));
    auto* move = new QVariantAnimation(group);
    move->setDuration(milliseconds);
    move->setEasingCurve(curve);
    connect(move, &QVariantAnimation::valueChanged, this, [this](const QVariant& offset) {
        m_toastOffset = offset.toDouble();
        placeToast();
    });
    auto* fade = new QPropertyAnimation(m_toastOpacity, "opacity", group);
    fade->setDuration(milliseconds);
    fade->setEasingCurve(curve);
    return group;
}

// Both motions set out from where the notice stands, so that one taking over from the other
// continues the notice's way instead of making it jump.
void RootView::runToastMotion(QParallelAnimationGroup* motion, double offset, double opacity) {
    m_toastEntrance->stop();
    m_toastExit->stop();
    auto* move = qobject_cast<QVariantAnimation*>(motion->animationAt(0));
    move->setStartValue(m_toastOffset);
    move->setEndValue(offset);
    auto* fade = qobject_cast<QVariantAnimation*>(motion->animationAt(1));
    fade->setStartValue(m_toastOpacity->opacity());
    fade->setEndValue(opacity);
    motion->start();
}

void RootView::syncToast() {
    const auto& toast = m_state.toast();
    if (!toast) {
        if (!m_toast->isHidden()) {
            runToastMotion(m_toastExit, m_toast->frameHeight(), 0);
        }
        return;
    }
    m_toast->setText(qs(toast->text));
    if (m_toast->isHidden()) {
        m_toastOffset = m_toast->frameHeight();
        m_toastOpacity->setOpacity(0);
        placeToast();
        m_toast->show();
        runToastMotion(m_toastEntrance, 0, 1);
    } else if (m_toastExit->state() != QAbstractAnimation::Stopped) {
        // A notice during the exit of the last one takes its place on the way and turns it back:
        // the window never shows two notices, nor a moment without one.
        runToastMotion(m_toastEntrance, 0, 1);
    }
    // Otherwise the notice is up or coming up: the new text takes the old one's place.
    placeToast();
    m_toast->raise();
}

void RootView::placeToast() {
    const QSize hint = m_toast->sizeHint();
    m_toast->setGeometry((width() - hint.width()) / 2, height() - hint.height() + int(std::lround(m_toastOffset)),
                         hint.width(), hint.height());
}

void RootView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeToast();
}

void RootView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    openAlert();
    if (!m_shownOnce) {
        m_shownOnce = true;
        m_state.refreshRunningApps();
    }
}

} // namespace qnt
