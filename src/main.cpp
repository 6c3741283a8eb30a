// The program entry: a console mode chosen by the command line runs to its end and ends the
// process; otherwise the windowed application starts.
#include "app/console/ConsoleMain.h"
#include "platform/FreedMemory.h"
#include "preview/PreviewRenderer.h"
#include "views/shell/Scene.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // Before any thread allocates: what a dropped scan frees must be able to go back.
    qnt::FreedMemory::holdThresholds();
    const std::vector<std::string> arguments(argv, argv + argc);
    const auto render = [&argc, argv](const qnt::RenderRequest& request) -> int {
        qnt::PreviewRenderer::run(argc, argv, request);
    };
    if (const auto status = qnt::ConsoleMain::run(arguments, std::cout, render)) {
        std::cout.flush();
        return *status;
    }
    return qnt::QNTarnivaleApp::exec(argc, argv);
}
