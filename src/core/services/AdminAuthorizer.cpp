#include "services/AdminAuthorizer.h"

#include "platform/Process.h"
#include "platform/ShellQuote.h"

#include <sys/stat.h>

#include <utility>

namespace qnt::AdminAuthorizer {
namespace {

#ifdef __APPLE__
constexpr bool kUsesAppleScript = true;
#else
constexpr bool kUsesAppleScript = false;
#endif

constexpr const char* kPkexec = "/usr/bin/pkexec";
constexpr const char* kOsascript = "/usr/bin/osascript";

// A prompt for a program that is not there would only ask for a password to fail afterwards.
bool isExecutableFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && path[0] == '/' && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           (st.st_mode & 0111) != 0;
}

bool isUsable(const std::vector<std::string>& arguments) {
    if (arguments.empty() || !isExecutableFile(arguments[0])) {
        return false;
    }
    // exec() ends every argument at its first NUL: the program would get another text than asked.
    for (const auto& argument : arguments) {
        if (argument.find('\0') != std::string::npos) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> outputOnSuccess(const std::vector<std::string>& argv) {
    ProcessResult result = Process::run(argv);
    if (!result.launched || result.exitStatus != 0) {
        return std::nullopt;
    }
    return std::move(result.output);
}

} // namespace

std::string appleScriptSource(const std::vector<std::string>& arguments) {
    std::string line;
    for (const auto& argument : arguments) {
        if (!line.empty()) {
            line += ' ';
        }
        line += ShellQuote::quoted(argument);
    }
    // Backslashes first, so that the backslashes added for the quotes are not doubled again.
    std::string escaped;
    for (char c : line) {
        if (c == '\\') {
            escaped += "\\\\";
        } else if (c == '"') {
            escaped += "\\\"";
        } else {
            escaped += c;
        }
    }
    return "do shell script \"" + escaped + "\" with administrator privileges";
}

std::optional<std::string> runWith(const std::string& launcher, const std::vector<std::string>& arguments) {
    if (!isUsable(arguments) || !isExecutableFile(launcher)) {
        return std::nullopt;
    }
    std::vector<std::string> argv;
    argv.reserve(arguments.size() + 1);
    argv.push_back(launcher);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return outputOnSuccess(argv);
}

std::optional<std::string> run(const std::vector<std::string>& arguments) {
    if constexpr (kUsesAppleScript) {
        if (!isUsable(arguments)) {
            return std::nullopt;
        }
        // osascript prints the script's result followed by one line feed of its own.
        auto output = outputOnSuccess({kOsascript, "-e", appleScriptSource(arguments)});
        if (output && !output->empty() && output->back() == '\n') {
            output->pop_back();
        }
        return output;
    } else {
        return runWith(kPkexec, arguments);
    }
}

} // namespace qnt::AdminAuthorizer
