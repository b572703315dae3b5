#pragma once
// Answers the program can give for the user: a read at a prompt may carry
// one, an EmptyAnswer. A line typed empty there (Enter alone) is offered to
// it, and the text it gives is taken as if typed: echoed on the line the
// Enter ended, then read like typed text, so that what the read leaves of
// it answers the next one, as of any typed line. When it gives nothing,
// the empty line answers nothing and the prompt waits on, as at any prompt.

#include <functional>
#include <optional>
#include <string>

namespace pc {

// The text for an empty answer (code-page-437 bytes; only the printable
// bytes of it are taken, cut to a line), or nullopt. Empty: the prompt
// has none.
using EmptyAnswer = std::function<std::optional<std::string>()>;

}  // namespace pc
