#pragma once
#include <functional>

// SIGTERM and SIGINT (a desktop logout, Ctrl+C in a terminal) call onSignal
// on the UI thread, so the program closes through its normal shut-down.
void installShutdownSignals(std::function<void()> onSignal);
