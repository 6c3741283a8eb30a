// The program's window start (the same exec: its shared state and live services) walked through
// the analysis page as a user walks it, one step after another once the one before has settled:
// the folder named by the first argument is scanned, then each further argument is a step:
//   trash:<path below the folder>  selects the item in its folder's list, presses "Move to Trash"
//                                   in the inspector and confirms;
//   home                            presses the first crumb of the breadcrumb;
//   enter:<name>                    double-clicks the row of that name in the list;
//   select:<name>                   clicks the row of that name.
// Prints one line per step done, then "edited <bytes> <files>" for the tree the steps left and
// "fresh <bytes> <files>" for a new scan of the folder, and "session done"; a step that cannot be
// taken or does not settle within 30 seconds prints "failed: <why>" and ends the program with 1.
#include "app/AppState.h"
#include "views/analysis/AnalysisView.h"
#include "views/shell/MainWindow.h"
#include "views/shell/Scene.h"
#include "views/style/Text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QListView>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <functional>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using qnt::AppState;

constexpr auto kSettleTimeout = std::chrono::seconds(30);
constexpr int kPollMilliseconds = 20;

[[noreturn]] void fail(const std::string& why) {
    std::cout << "failed: " << why << std::endl;
    std::exit(1);
}

qnt::AnalysisView& analysisPage() {
    const QList<qnt::MainWindow*> windows = qnt::MainWindow::openWindows();
    auto* page = windows.isEmpty() ? nullptr : windows.front()->findChild<qnt::AnalysisView*>();
    if (page == nullptr) {
        fail("no analysis page in the window");
    }
    return *page;
}

QListView& childrenList() {
    auto* list = analysisPage().findChild<QListView*>(QStringLiteral("listView"));
    if (list == nullptr) {
        fail("no list of the current folder");
    }
    return *list;
}

QRect rowOf(const std::string& name) {
    QListView& list = childrenList();
    QAbstractItemModel* model = list.model();
    const QModelIndexList found = model->match(model->index(0, 0), Qt::DisplayRole, qnt::qs(name), 1, Qt::MatchExactly);
    if (found.isEmpty()) {
        std::string rows;
        for (int row = 0; row < model->rowCount(); ++row) {
            rows += " \"" + model->index(row, 0).data().toString().toStdString() + "\"";
        }
        fail("no row named " + name + "; the rows:" + rows);
    }
    list.scrollTo(found.front());
    return list.visualRect(found.front());
}

// The steps left; each acts and returns, and the next starts once the state has settled.
class Session {
public:
    Session(std::string folder, std::vector<std::string> steps)
        : m_folder(std::move(folder)), m_steps(steps.begin(), steps.end()) {
        m_poll.setInterval(kPollMilliseconds);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { poll(); });
    }

    void start() {
        AppState& state = AppState::shared();
        state.setSection(qnt::AppSection::analysis);
        state.performScan(m_folder);
        settleThen([this] { next(); });
    }

private:
    void next() {
        if (m_steps.empty()) {
            finish();
            return;
        }
        const std::string step = m_steps.front();
        m_steps.pop_front();
        take(step);
        std::cout << "done " << step << std::endl;
        settleThen([this] { next(); });
    }

    void take(const std::string& step) {
        AppState& state = AppState::shared();
        if (step == "home") {
            const auto crumbs = analysisPage().findChildren<QAbstractButton*>(QStringLiteral("crumbButton"));
            if (crumbs.isEmpty()) {
                fail("no crumb");
            }
            crumbs.front()->click();
        } else if (step.starts_with("enter:")) {
            // A double click is a click and then the second press, which the list takes as one.
            const QPoint row = rowOf(step.substr(6)).center();
            QTest::mouseClick(childrenList().viewport(), Qt::LeftButton, {}, row);
            QTest::mouseDClick(childrenList().viewport(), Qt::LeftButton, {}, row);
            QCoreApplication::processEvents();
            if (!state.currentNode() || state.currentNode()->name != step.substr(6)) {
                fail("the double click did not enter " + step.substr(6) + "; in " +
                     (state.currentNode() ? state.currentNode()->path() : std::string("nothing")));
            }
        } else if (step.starts_with("select:")) {
            QTest::mouseClick(childrenList().viewport(), Qt::LeftButton, {}, rowOf(step.substr(7)).center());
        } else if (step.starts_with("trash:")) {
            const std::string path = m_folder + "/" + step.substr(6);
            const qnt::FileNode::Ptr node = state.findNode(path);
            if (!node || !node->parent.lock()) {
                fail("not in the tree: " + path);
            }
            state.setCurrentNode(node->parent.lock());
            QCoreApplication::processEvents();
            QTest::mouseClick(childrenList().viewport(), Qt::LeftButton, {}, rowOf(node->name).center());
            auto* trash = analysisPage().findChild<QAbstractButton*>(QStringLiteral("trashButton"));
            if (trash == nullptr || !trash->isEnabled()) {
                fail("no Move to Trash for " + path);
            }
            trash->click();
            auto* confirm = analysisPage().window()->findChild<QMessageBox*>(QStringLiteral("deleteConfirm"));
            if (confirm == nullptr) {
                fail("no confirmation for " + path);
            }
            for (QAbstractButton* button : confirm->buttons()) {
                if (confirm->buttonRole(button) == QMessageBox::DestructiveRole) {
                    button->click();
                }
            }
        } else {
            fail("unknown step " + step);
        }
    }

    void finish() {
        AppState& state = AppState::shared();
        const auto print = [&state](const char* what) {
            const qnt::FileNode::Ptr root = state.rootNode();
            std::cout << what << ' ' << (root ? root->size : -1) << ' ' << (root ? root->fileCount : -1) << std::endl;
        };
        print("edited");
        state.performScan(m_folder);
        settleThen([print] {
            print("fresh");
            std::cout << "session done" << std::endl;
            QCoreApplication::quit();
        });
    }

    // Runs then() once nothing runs any more (no scan, no deletion) and the events that brought the
    // results are handled, polling between the window's events.
    void settleThen(std::function<void()> then) {
        m_then = std::move(then);
        m_deadline = std::chrono::steady_clock::now() + kSettleTimeout;
        m_quietPolls = 0;
        m_poll.start();
    }

    void poll() {
        const AppState& state = AppState::shared();
        // Quiet for a few polls in a row: what follows a result (a re-measure) has come and gone.
        m_quietPolls = state.isScanning() || state.isDeleting() ? 0 : m_quietPolls + 1;
        if (m_quietPolls >= 5) {
            m_poll.stop();
            std::exchange(m_then, nullptr)();
        } else if (std::chrono::steady_clock::now() > m_deadline) {
            fail("the step did not settle");
        }
    }

    std::string m_folder;
    std::deque<std::string> m_steps;
    QTimer m_poll;
    std::function<void()> m_then;
    std::chrono::steady_clock::time_point m_deadline;
    int m_quietPolls = 0;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: qnt_session_driver FOLDER [STEP...]" << std::endl;
        return 2;
    }
    const std::string folder = argv[1];
    const std::vector<std::string> steps(argv + 2, argv + argc);
    QApplication application(argc, argv);
    Session session(folder, steps);
    QTimer::singleShot(0, &application, [&session] { session.start(); });
    return qnt::QNTarnivaleApp::exec(argc, argv);
}
