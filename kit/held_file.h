#pragma once
// A record typed at an entry screen is never lost to another program's
// lock on its data file: the screen's store (records/data_store.h) waits
// for the lock as long as it takes, the wait said beside the screen (the
// window's and the terminal's title, standard error headless: which file,
// and which process holds it when that can be known), and the record is
// stored the moment the lock is free. When the program is ended meanwhile
// (the window closed, a signal, a key script at its end) the record is
// written nowhere, but said on standard error with its text, so that it
// can be typed again; the program then ends as it was asked to.
//
// Without another program holding the lock nothing of this is seen: the
// store takes it at once.

#include <optional>
#include <string>
#include <string_view>

#include "core/file_lock.h"
#include "platform/front_end.h"

namespace kit {

class HeldFileWait {
public:
    explicit HeldFileWait(const char* file) : file_(file) {}
    ~HeldFileWait();  // the notice withdrawn
    HeldFileWait(const HeldFileWait&) = delete;
    HeldFileWait& operator=(const HeldFileWait&) = delete;

    // What the store does while the lock is held: the notice, then a slice
    // of the screen's wait; false once the program was ended meanwhile.
    core::LockWait waiting();
    // After a store that gave up: the record (its line as the file holds
    // it, code page 437) said on standard error, then the program ended as
    // it was asked.
    [[noreturn]] void end_unstored(std::string_view line);

private:
    static constexpr unsigned kSliceMs = 100;
    const char* file_;
    std::string shown_;  // the notice on show, "" for none
    std::optional<core::LockHolder> holder_;
    std::optional<pc::ProgramExit> ended_;
};

}  // namespace kit
