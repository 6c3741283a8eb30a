// The program's window start (the same exec: its shared state, live services and handling of
// signals) with one batch already under way: once the folder named by the first argument is
// scanned, every file in it goes to the Trash through the state, as the large-files page sends a
// selection. Prints "deleting <count>" when the batch has started, then runs until the program
// ends.
#include "app/AppState.h"
#include "views/shell/Scene.h"

#include <QApplication>
#include <QTimer>

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: qnt_quit_driver FOLDER" << std::endl;
        return 2;
    }
    const std::string folder = argv[1];
    QApplication application(argc, argv);
    QTimer::singleShot(0, &application, [&application, folder] {
        qnt::AppState& state = qnt::AppState::shared();
        QObject::connect(&state, &qnt::AppState::changed, &application, [&state] {
            static bool started = false;
            if (started || state.isScanning() || !state.rootNode()) {
                return;
            }
            started = true;
            std::vector<qnt::FileNode::Ptr> files;
            for (const auto& child : state.rootNode()->children) {
                if (!child->isDirectory) {
                    files.push_back(child);
                }
            }
            state.deleteFileNodes(files, false);
            std::cout << "deleting " << files.size() << std::endl;
        });
        state.performScan(folder);
    });
    return qnt::QNTarnivaleApp::exec(argc, argv);
}
