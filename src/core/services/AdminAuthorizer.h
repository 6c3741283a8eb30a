#pragma once

#include <optional>
#include <string>
#include <vector>

// The one way the program raises its privileges. The operating system asks for the
// administrator's password (polkit's pkexec on Linux, AppleScript's "with administrator
// privileges" on macOS); the program never sees, stores or passes a password, and caches
// nothing between calls.
namespace qnt::AdminAuthorizer {

// Runs the program arguments[0] (an absolute path) with arguments[1...] as the administrator and
// returns its standard output: "" for a command that succeeds silently. Nothing on every kind of
// failure (cancelled or refused authorisation, non-zero exit status, no launcher). The arguments
// travel as a vector, never spliced into a shell line on Linux. Fails at once, without showing a
// prompt, when the launcher or the program is not an executable file, or an argument holds a NUL
// byte. Blocks the calling thread while the prompt is up and the command runs: never call it on
// the main thread.
[[nodiscard]] std::optional<std::string> run(const std::vector<std::string>& arguments);

// run() with another launcher in place of /usr/bin/pkexec, for tests. The launcher is started as
// launcher arguments[0] arguments[1]...
[[nodiscard]] std::optional<std::string> runWith(const std::string& launcher,
                                                 const std::vector<std::string>& arguments);

// The AppleScript source that runs the arguments as one shell command line with administrator
// rights: every argument single-quoted for the shell ("'" becomes "'\''"), then the line escaped
// for an AppleScript string (backslashes doubled first, then double quotes escaped). The shell
// receives exactly the given arguments, whatever bytes they hold. Plain text work on every
// platform; only the macOS build runs it.
[[nodiscard]] std::string appleScriptSource(const std::vector<std::string>& arguments);

} // namespace qnt::AdminAuthorizer
