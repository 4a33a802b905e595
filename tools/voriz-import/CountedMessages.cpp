/*
 * Add looks a text up first as given, then as shown. Both maps hold positions in messages_, so
 * entries are only appended and Clear empties all three together.
 */
#include "tools/voriz-import/CountedMessages.h"

#include <utility>

namespace vorizimport {

namespace {

// The leading letter keeps a warning and a message of the same text apart.
std::string KeyOf(bool warning, const std::string& text) { return (warning ? 'w' : 'm') + text; }

}  // namespace

void CountedMessages::Add(const std::string& given, bool warning, const Show& show) {
    std::string givenKey = KeyOf(warning, given);
    if (const auto seen = byGiven_.find(givenKey); seen != byGiven_.end()) {
        ++messages_[seen->second].times;
        return;
    }
    std::string shown = show ? show(given) : given;
    std::string shownKey = KeyOf(warning, shown);
    // For a new shown text, size() is the index the push_back below fills; for a known one,
    // emplace keeps the older position. Two given texts both shown as "x" thus become one message
    // with times 2.
    const auto [at, added] = byShown_.emplace(std::move(shownKey), messages_.size());
    byGiven_.emplace(std::move(givenKey), at->second);
    if (!added) {
        ++messages_[at->second].times;
        return;
    }
    messages_.push_back({std::move(shown), 1, warning});
}

void CountedMessages::Clear() {
    messages_.clear();
    byGiven_.clear();
    byShown_.clear();
}

std::string CountedMessages::Line(const Message& message) {
    if (message.times <= 1) return message.shown;
    return message.shown + " (" + std::to_string(message.times) + " times)";
}

}  // namespace vorizimport
