// Summary buffers: WORD total length (this word included), WORD item count n, n × {WORD name
// length, WORD value length}, then each item's name and value. Items that would take the buffer
// past 0xFFFF bytes are left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace eng {

class Summary {
public:
    static constexpr size_t kMax = 0xFFFF;
    void clear() {
        entries_.clear();
        size_ = 4;
    }
    void add(std::string_view name, const uint8_t* value, size_t length) {
        if (name.empty() || name.size() > 0xFFFF || length < 2 || length > 0xFFFF) return;
        size_t grown = size_ + 4 + name.size() + length;
        if (grown > kMax) return;
        entries_.push_back({name, value, length});
        size_ = grown;
    }
    size_t size() const { return size_; }
    void build(std::vector<uint8_t>* out) const {
        out->assign(size_, 0);
        uint8_t* p = out->data();
        put(p, size_);
        put(p + 2, entries_.size());
        size_t at = 4;
        for (const Entry& e : entries_) {
            put(p + at, e.name.size());
            put(p + at + 2, e.length);
            at += 4;
        }
        for (const Entry& e : entries_) {
            std::memcpy(p + at, e.name.data(), e.name.size());
            at += e.name.size();
            std::memcpy(p + at, e.value, e.length);
            at += e.length;
        }
    }

private:
    static void put(uint8_t* p, size_t v) {
        p[0] = static_cast<uint8_t>(v & 0xFF);
        p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
    }
    struct Entry {
        std::string_view name;
        const uint8_t* value;
        size_t length;
    };
    std::vector<Entry> entries_;
    size_t size_ = 4;
};

}  // namespace eng
