// Device streams spelled as text in tests: a string's bytes, a stream's bytes as a
// string (for messages and substring checks), and streams put one after another.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline std::vector<uint8_t> text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
inline std::string text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }
inline std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
