#include "views/shell/QuitRequest.h"

#include "l10n/L10n.h"
#include "views/controls/Widgets.h"
#include "views/shell/MainWindow.h"
#include "views/shell/MenuBarMenu.h"
#include "views/style/Text.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace qnt {

QuitRequest::QuitRequest(AppState& state) : QObject(&state), m_state(state) {
    setObjectName(QStringLiteral("quitRequest"));
    // Queued: the deletion's end is announced before its outcome is applied, and the alert it
    // may leave is set only then.
    connect(&m_state, &AppState::isDeletingChanged, this, &QuitRequest::quitWhenDone, Qt::QueuedConnection);
    connect(&m_state, &AppState::alertMessageChanged, this, &QuitRequest::quitWhenDone, Qt::QueuedConnection);
}

void QuitRequest::ask(AppState& state) {
    if (!state.isDeleting()) {
        QCoreApplication::quit();
        return;
    }
    QuitRequest* request = pending(state);
    if (request == nullptr) {
        request = new QuitRequest(state);
    }
    request->showNotice();
}

void QuitRequest::askBySignal(AppState& state) {
    if (!state.isDeleting()) {
        QCoreApplication::quit();
        return;
    }
    state.stopDeletionAfterCurrentItem();
    QuitRequest* request = pending(state);
    if (request == nullptr) {
        request = new QuitRequest(state);
    }
    request->m_bySignal = true;
    if (QMessageBox* notice = request->m_notice) {
        // Its button to stay no longer holds anything back.
        request->m_notice = nullptr;
        disconnect(notice, nullptr, request, nullptr);
        notice->close();
    }
}

QuitRequest* QuitRequest::pending(const AppState& state) {
    return state.findChild<QuitRequest*>(QString(), Qt::FindDirectChildrenOnly);
}

void QuitRequest::showNotice() {
    if (m_notice) {
        m_notice->raise();
        m_notice->activateWindow();
        return;
    }
    QMessageBox* box = Widgets::alert(qs(L10n::t("提示")), qs(L10n::t("正在删除。删除完成后 QNTarnivale 将退出。")),
                                      MenuBarMenu::mainWindow());
    box->setObjectName(QStringLiteral("quitNotice"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Information);
    Widgets::setPlainInformativeText(box, qs(L10n::t("现在退出会留下只删除了一部分的项目。")));
    QPushButton* stay = box->addButton(qs(L10n::t("不退出")), QMessageBox::RejectRole);
    stay->setObjectName(QStringLiteral("stay"));
    box->setDefaultButton(stay);
    box->setEscapeButton(stay);
    connect(box, &QMessageBox::finished, this, &QuitRequest::forget);
    m_notice = box;
    box->open();
}

void QuitRequest::quitWhenDone() {
    if (parent() == nullptr || m_state.isDeleting()) {
        return;
    }
    if (QMessageBox* notice = m_notice) {
        m_notice = nullptr;
        disconnect(notice, nullptr, this, nullptr);
        notice->close();
    }
    // What the deletion could not do is read before the program ends; with no window to show it
    // (none was open) there is no one to read it.
    if (!m_bySignal && m_state.alertMessage() && !MainWindow::openWindows().isEmpty()) {
        return;
    }
    forget();
    QCoreApplication::quit();
}

void QuitRequest::forget() {
    // Out of the state's children at once, so that pending() no longer finds it and a call still
    // queued for it does nothing.
    setParent(nullptr);
    deleteLater();
}

} // namespace qnt
