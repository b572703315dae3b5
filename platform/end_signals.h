#pragma once
// SIGTERM, SIGHUP and SIGINT, while an EndSignals lives, ask the program to
// end at its next wait instead of ending it at once, so that what it must
// say at its end (a record it could not store, QSOs it could not write) is
// said. The front end that waits takes the signal and ends the program
// with 128 plus its number; a signal nobody took is raised again, with the
// old handling, when the EndSignals goes. One at a time in a process.

namespace pc {

class EndSignals {
public:
    EndSignals();
    ~EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // The signal that came since the last call, or 0.
    static int take();
};

}  // namespace pc
