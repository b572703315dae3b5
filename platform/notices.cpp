#include "platform/notices.h"

namespace pc {

std::optional<std::string> Notices::set(Notice kind, std::string_view text) {
    const std::lock_guard lock(mutex_);
    std::string& kept = texts_[static_cast<std::size_t>(kind)];
    if (kept == text) return std::nullopt;
    kept = text;
    return title_locked();
}

std::string Notices::title() const {
    const std::lock_guard lock(mutex_);
    return title_locked();
}

std::string Notices::title_locked() const {
    std::string title = base_;
    for (const std::string& text : texts_)
        if (!text.empty()) title += " — " + text;
    return title;
}

}  // namespace pc
