// Helpers of the prop tests: a text stream over a string.
#pragma once

#include <string>
#include <utility>

#include "engine/fileio/FileStream.h"

// An open stream whose characters come from a string; Rest() is what is
// still unread, a held-back character first.
class StringStream : public FileStream {
public:
    explicit StringStream(std::string text) : text_(std::move(text)) { isOpen = 1; }
    ~StringStream() override { isOpen = 0; }
    bool Close() override {
        isOpen = 0;
        return true;
    }
    int32_t Getc() override {
        if (pushback != kNoPushback) {
            const int32_t c = pushback;
            pushback = kNoPushback;
            return c;
        }
        if (at_ >= text_.size()) return kStreamEnd;
        return static_cast<unsigned char>(text_[at_++]);
    }
    std::string Rest() const {
        std::string rest = pushback != kNoPushback ? std::string(1, static_cast<char>(pushback)) : std::string();
        return rest + text_.substr(at_);
    }

private:
    std::string text_;
    size_t at_ = 0;
};
