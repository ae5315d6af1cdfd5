#pragma once
// Asking the program to end: the program ends as soon as control is back in its event
// loop (or, during start-up, before the loop begins), so the user cannot work in between.
namespace rw::Program {

void requestEnd(int exitCode = 0);
bool endRequested();
int exitCode();
// The main event loop has begun: from now on a request also leaves it.
void setEventLoopRunning(bool running);
// Forgets an earlier request (a fresh start-up in the same process).
void reset();

} // namespace rw::Program
