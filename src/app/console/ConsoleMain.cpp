/*
 * Runs the console mode that dispatch chooses, reading "--btmparse" files with readUtf8File, and
 * returns that mode's status, or nothing for the windowed application.
 */
#include "app/console/ConsoleMain.h"

#include "app/console/BtmParseMode.h"
#include "app/console/ConsoleDispatch.h"
#include "app/console/FeatureTest.h"
#include "app/console/LanguageModes.h"
#include "app/console/SelfTest.h"

namespace qnt::ConsoleMain {

std::optional<int> run(const std::vector<std::string>& arguments, std::ostream& out, const Renderer& render) {
    const ConsoleCommand command = ConsoleDispatch::dispatch(arguments, ConsoleDispatch::readUtf8File);
    switch (command.mode) {
    case ConsoleMode::languageCycle:
        return LanguageModes::runLanguageCycle(out);
    case ConsoleMode::languageReport:
        return LanguageModes::runLanguageReport(out);
    case ConsoleMode::btmParse:
        return BtmParseMode::run(command.dumpText, out);
    case ConsoleMode::featureTest:
        // The report is the result; the status is 0 whatever it says.
        (void)runFeatureTest(out);
        return 0;
    case ConsoleMode::selfTest:
        // The self-test gets the whole argument list, the program's path included.
        return runSelfTest(arguments, out);
    case ConsoleMode::render:
        return render(command.render);
    case ConsoleMode::window:
        break;
    }
    // Only ConsoleMode::window reaches here; every other mode returns above.
    return std::nullopt;
}

} // namespace qnt::ConsoleMain
