// A cursor over a device stream that reports where it stops understanding it.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/decoders/printed_page.h"

namespace decoders {

class StreamReader {
public:
    explicit StreamReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    bool done() const { return at_ >= bytes_.size(); }
    size_t offset() const { return at_; }
    uint8_t peek() const { return bytes_[at_]; }
    // The next byte of `what`; a stream that ends there is malformed.
    uint8_t next(const std::string& what) {
        if (done()) throw DecodeError(at_, "stream ends inside " + what);
        return bytes_[at_++];
    }
    uint16_t next_word(const std::string& what) {  // low byte first
        uint16_t low = next(what);
        return uint16_t(low | (next(what) << 8));
    }
    const uint8_t* take(size_t count, const std::string& what) {
        if (bytes_.size() - at_ < count)
            throw DecodeError(bytes_.size(), "stream ends inside " + what + " (" + std::to_string(count) +
                                                 " bytes announced at byte " + std::to_string(at_) + ")");
        const uint8_t* p = bytes_.data() + at_;
        at_ += count;
        return p;
    }
    // Fails naming the byte just read.
    [[noreturn]] void fail_last(const std::string& what) const { throw DecodeError(at_ - 1, what + byte_name(bytes_[at_ - 1])); }

    static std::string byte_name(uint8_t b) {
        char s[16];
        std::snprintf(s, sizeof s, " (0x%02X)", b);
        return s;
    }

private:
    const std::vector<uint8_t>& bytes_;
    size_t at_ = 0;
};

}  // namespace decoders
