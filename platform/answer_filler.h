#pragma once
// Answers that the station itself can give: at a prompt marked with a
// FillTag, a line typed empty (Enter alone) is offered to the AnswerFiller
// the program was started with; the text it gives is taken as if typed (echoed,
// then read like typed text). Without a filler, or when it has nothing, the
// empty line answers nothing and the prompt waits on, as at any prompt.

#include <optional>
#include <string>

namespace pc {

// Which prompt it is: a number the screens and the filler agree on (the QSO
// entry's are log/qso_prompts.h); the PC knows no prompt by name. kNoFill
// marks an ordinary prompt.
enum class FillTag : int {};
inline constexpr FillTag kNoFill{0};

class AnswerFiller {
public:
    virtual ~AnswerFiller() = default;
    // The text for an empty answer at `prompt` (code-page-437 bytes, one
    // word), or nullopt.
    virtual std::optional<std::string> fill(FillTag prompt) = 0;
};

}  // namespace pc
