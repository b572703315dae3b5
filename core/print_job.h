#pragma once
// A print job and where it goes. The printer stream is cut into jobs at
// each form feed (the byte 12 ends its job); what is left unended when the
// program ends is a last job. A sink takes one whole job at a time.

#include <string>
#include <string_view>

namespace core {

class PrintJobSink {
public:
    virtual ~PrintJobSink() = default;
    // Delivers one job. False when it failed, with the reason (for the user)
    // in `reason`; the caller then keeps the job's bytes elsewhere.
    virtual bool deliver(std::string_view job, std::string& reason) = 0;
};

}  // namespace core
