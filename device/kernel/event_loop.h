// Waiting for work: host input, requests from other processes, termination signals, the next timer.
#pragma once

namespace ce::kernel {

// Takes what has arrived (host input, requests on the program's socket, a termination signal); waits up
// to timeoutMs (0: do not wait, -1: until something arrives). Never wakes up without a reason.
void pollEvents(int timeoutMs);

// Answers the requests for the window list or the screen held back while windows were being built, once
// the building is done or the program waits for input (`waiting`).
void answerHeldListings(bool waiting);

// The program has nothing left to do right now (true) or still has work queued (false).
void noteIdle(bool idle);

// Starts listening on the program's socket in the device's run folder.
bool startProgramSocket();
void stopProgramSocket();
// The socket is opened at the next wait for events instead (a second copy of a program).
void openProgramSocketLater();

// SIGTERM, SIGHUP and SIGINT from now on arrive as a close from outside, as the closing of the device's
// window does. Called first thing in the process, so every thread it starts inherits the mask.
void takeTerminationSignals();

}  // namespace ce::kernel
