/*
 * Waits out a held lock in slices and, if the program ends first, reports the unsaved record. The
 * callback from waiting() keeps the last holder and any exit in the object, and end_unstored()
 * uses both. It captures this, so the object must outlive the callback.
 */
#include "kit/held_file.h"

#include <cstdio>

#include "core/cp437.h"
#include "platform/pc.h"

namespace kit {

HeldFileWait::~HeldFileWait() {
    if (!shown_.empty()) pc::notice(pc::Notice::DataFile, "");
}

core::LockWait HeldFileWait::waiting() {
    return [this](const std::optional<core::LockHolder>& holder) {
        holder_ = holder;
        const std::string text = "waiting for " + std::string(file_) + ", held by " + core::holder_text(holder) +
                                 "; the record is stored as soon as it is free";
        // Runs once per slice, so an unchanged text is not sent again.
        if (text != shown_) pc::notice(pc::Notice::DataFile, text);
        shown_ = text;
        try {
            pc::wait_outside(kSliceMs);
        } catch (const pc::ProgramExit& e) {
            // Kept rather than passed up through the store, so end_unstored() can print the record
            // before throwing it.
            ended_ = e;
            return false;
        }
        return true;
    };
}

void HeldFileWait::end_unstored(std::string_view line) {
    while (!line.empty() && (line.front() == '\r' || line.front() == '\n' || line.front() == ' '))
        line.remove_prefix(1);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) line.remove_suffix(1);
    std::fprintf(stderr,
                 "karven: the program ended while %s was held by %s: this record was not stored, type it again: %s\n",
                 file_, core::holder_text(holder_).c_str(), core::cp437::to_utf8(line).c_str());
    // With no exit kept, ProgramExit{1} is thrown instead.
    throw ended_.value_or(pc::ProgramExit{1});
}

}  // namespace kit
