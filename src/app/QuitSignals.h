#pragma once

#include <functional>

// The system's requests to end the program (SIGTERM from a session ending or `kill`, SIGINT from
// Ctrl+C in the terminal it started from, SIGHUP when that terminal closes), taken on the main
// thread like the user's own Quit instead of ending the process where it stands: a batch moved to
// the Trash and cut between a record and its file would leave the record without the file.
namespace qnt::QuitSignals {

// From now on each of the three signals calls onSignal on the main thread's event loop (the
// handler itself only wakes the loop, through a pipe); one that the process was started with
// ignored stays ignored. Call once, on the main thread, after the application object exists and
// before its loop runs; a signal that comes before the loop runs is taken once it does. False
// when the pipe or the handlers could not be set up (the signals then end the process as before).
bool install(std::function<void()> onSignal);

} // namespace qnt::QuitSignals
