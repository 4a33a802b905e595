// The module's messages as both programs print them at the end of a run:
// each once, in the order first met, with the number of times it was met.
// A repeat (the same text as the module gave it, or the same text as shown,
// its paths mapped to the host's) is counted, not printed again.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vorizimport {

class CountedMessages {
public:
    struct Message {
        std::string shown;
        long times = 1;
        bool warning = false;
    };
    // Turns a text the module gave into the text shown; it runs only for a
    // text not met before (it may look at the file system).
    using Show = std::function<std::string(const std::string&)>;

    void Add(const std::string& given, bool warning, const Show& show);
    const std::vector<Message>& Messages() const { return messages_; }
    bool Empty() const { return messages_.empty(); }
    void Clear();
    // The message's line: its text, and "(N times)" for a repeated one.
    static std::string Line(const Message& message);

private:
    std::vector<Message> messages_;
    // Positions in messages_ by the warning flag and the text as given, and
    // as shown.
    std::unordered_map<std::string, size_t> byGiven_;
    std::unordered_map<std::string, size_t> byShown_;
};

}  // namespace vorizimport
