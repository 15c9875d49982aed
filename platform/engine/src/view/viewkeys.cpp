// Sort keys of view entries: each sort column's value becomes a component whose bytes compare
// (memcmp) in the column's order. Tag byte first (none, number, time, text); numbers and times
// are 8 order-preserving bytes; text is the character keys of the column's options (accents and
// case folded as EngTextCompare folds them; invalid bytes after every character), each written
// UTF-8-style (so no byte is 0), then a 0 terminator. A descending component is inverted.
#include "chars.h"
#include "viewindex.h"

#include <algorithm>
#include <cstring>

namespace eng {
namespace view {
namespace {

constexpr uint8_t kTagNone = 0x01;
constexpr uint8_t kTagNumber = 0x10;
constexpr uint8_t kTagTime = 0x20;
constexpr uint8_t kTagText = 0x30;

void putKeyCode(uint32_t code, std::string* out) {
    // code + 1 so that no byte is 0; the forms of UTF-8 up to 21 bits keep the order.
    uint32_t c = code + 1;
    if (c < 0x80) {
        out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (c >> 6)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (c >> 12)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | ((c >> 18) & 0x07)));
        out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

void putTextKey(const SortKey& key, std::string_view text, std::string* out) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t at = 0;
    while (at < text.size()) {
        chars::Char c = chars::decode(p + at, text.size() - at);
        if (c.length == 0) {  // a zero byte: stored newlines and such
            c.code = 0;
            c.length = 1;
            c.valid = true;
        }
        uint32_t code = c.code;
        if (!c.valid) {
            code = 0x110000u + c.code;
        } else {
            if (key.accentInsensitive) code = chars::removeAccent(code);
            if (key.caseInsensitive) code = chars::toLower(chars::toUpper(code));
        }
        putKeyCode(code, out);
        at += c.length;
    }
}

void putBigEndian(uint64_t v, std::string* out) {
    for (int i = 7; i >= 0; --i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

void appendKeyComponent(const SortKey& key, const formula::Value* value, std::string* out) {
    size_t start = out->size();
    if (!value || value->size() == 0) {
        out->push_back(static_cast<char>(kTagNone));
    } else if (value->type == formula::ValueType::Number) {
        double d = value->numbers.empty() ? value->numberRanges[0].first : value->numbers[0];
        if (d == 0) d = 0;  // -0 sorts as 0
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        bits = (bits & 0x8000000000000000ull) ? ~bits : bits ^ 0x8000000000000000ull;
        out->push_back(static_cast<char>(kTagNumber));
        putBigEndian(bits, out);
    } else if (value->type == formula::ValueType::Time) {
        TIMEDATE t = value->times.empty() ? value->timeRanges[0].Lower : value->times[0];
        out->push_back(static_cast<char>(kTagTime));
        putBigEndian((static_cast<uint64_t>(t.Innards[1] & 0xFFFFFFu) << 32) | t.Innards[0], out);
    } else {
        out->push_back(static_cast<char>(kTagText));
        putTextKey(key, value->texts[0], out);
        out->push_back('\0');
    }
    if (key.descending)
        for (size_t i = start; i < out->size(); ++i) (*out)[i] = static_cast<char>(~(*out)[i]);
}

size_t componentLength(const SortKey& key, std::string_view bytes) {
    if (bytes.empty()) return 0;
    const uint8_t flip = key.descending ? 0xFF : 0x00;
    uint8_t tag = static_cast<uint8_t>(bytes[0]) ^ flip;
    switch (tag) {
    case kTagNone:
        return 1;
    case kTagNumber:
    case kTagTime:
        return bytes.size() >= 9 ? 9 : 0;
    case kTagText: {
        size_t end = bytes.find(static_cast<char>(flip), 1);
        return end == std::string_view::npos ? 0 : end + 1;
    }
    default:
        return 0;
    }
}

std::string textKeyBytes(const SortKey& key, std::string_view text) {
    std::string out;
    putTextKey(key, text, &out);
    return out;
}

namespace {

// Compares bytes as unsigned (memcmp), a shorter run first when one begins the other.
int compareBytes(const char* a, size_t aSize, const char* b, size_t bSize) {
    const size_t n = std::min(aSize, bSize);
    const int r = n == 0 ? 0 : std::memcmp(a, b, n);
    if (r != 0) return r < 0 ? -1 : 1;
    return aSize == bSize ? 0 : aSize < bSize ? -1 : 1;
}

}  // namespace

int compareComponent(const SortKey& key, std::string_view component, std::string_view wanted, bool textPrefix) {
    if (!key.descending) {
        // Stored as compared: the bytes themselves.
        if (!textPrefix) return compareBytes(component.data(), component.size(), wanted.data(), wanted.size());
        if (component.size() < 2 || static_cast<uint8_t>(component[0]) != kTagText)
            return component.empty() || static_cast<uint8_t>(component[0]) < kTagText ? -1 : 1;
        // The text without tag and terminator against the start wanted.
        const size_t length = component.size() - 2;
        const size_t n = std::min(length, wanted.size());
        const int r = n == 0 ? 0 : std::memcmp(component.data() + 1, wanted.data(), n);
        if (r != 0) return r < 0 ? -1 : 1;
        return length < wanted.size() ? -1 : 0;
    }
    const uint8_t flip = key.descending ? 0xFF : 0x00;
    auto byte = [&](size_t i) { return static_cast<uint8_t>(static_cast<uint8_t>(component[i]) ^ flip); };
    int r = 0;
    if (textPrefix) {
        if (component.size() < 2 || byte(0) != kTagText) {
            r = component.empty() || byte(0) < kTagText ? -1 : 1;
        } else {
            // The text without tag and terminator against the start wanted.
            const size_t length = component.size() - 2;
            for (size_t i = 0; i < std::min(length, wanted.size()) && r == 0; ++i)
                r = byte(i + 1) < static_cast<uint8_t>(wanted[i]) ? -1 : byte(i + 1) > static_cast<uint8_t>(wanted[i]) ? 1 : 0;
            if (r == 0 && length < wanted.size()) r = -1;
        }
    } else {
        for (size_t i = 0; i < std::min(component.size(), wanted.size()) && r == 0; ++i)
            r = byte(i) < static_cast<uint8_t>(wanted[i]) ? -1 : byte(i) > static_cast<uint8_t>(wanted[i]) ? 1 : 0;
        if (r == 0 && component.size() != wanted.size()) r = component.size() < wanted.size() ? -1 : 1;
    }
    return key.descending ? -r : r;
}

}  // namespace view
}  // namespace eng
