/*
 * Keeps the latest text of each notice kind and rebuilds the title from them. set() and expire()
 * return a title only when a text changed, so the caller need not retitle otherwise.
 * title_locked() takes no lock itself and relies on its caller holding mutex_.
 */
#include "platform/notices.h"

namespace pc {

std::optional<std::string> Notices::set(Notice kind, std::string_view text, Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    const auto k = static_cast<std::size_t>(kind);
    until_[k] = now + std::chrono::milliseconds(kNoticeLifeMs[k]);
    std::string& kept = texts_[k];
    if (kept == text) return std::nullopt;
    kept = text;
    return title_locked();
}

std::optional<std::string> Notices::expire(Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    bool changed = false;
    for (std::size_t k = 0; k < kNoticeKinds; ++k) {
        // A 5000 ms notice given at t is cleared from t + 5000 on.
        if (kNoticeLifeMs[k] == 0 || texts_[k].empty() || now < until_[k]) continue;
        texts_[k].clear();
        changed = true;
    }
    if (!changed) return std::nullopt;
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
