// Character sets: the engine's (UTF-8) and the platform's (UTF-8, or Latin-1 when
// PENDREL_PLATFORM_CHARSET=latin1), and translation between them, case and accents.
#include "chars.h"
#include "engine.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

struct CHARSETINFO {
    const char* name;
};

namespace {

const CHARSETINFO kEngineCharset{"UTF-8"};

// The platform character set is looked up on every translation, so that a program (or a test)
// can switch it through the environment.
bool platformIsLatin1() {
    const char* v = std::getenv("PENDREL_PLATFORM_CHARSET");
    return v && strcasecmp(v, "latin1") == 0;
}

// Collects translated output in a caller's buffer. When a character does not fit, the buffer
// is filled with as many of its bytes as fit and the output counts as cut.
class Output {
public:
    Output(char* out, WORD size) : out_(reinterpret_cast<unsigned char*>(out)), size_(size) {}
    void put(const unsigned char* bytes, size_t n) {
        const size_t room = size_ - used_;
        if (n > room) n = room;
        std::memcpy(out_ + used_, bytes, n);
        used_ = static_cast<WORD>(used_ + n);
    }
    bool full() const { return used_ == size_; }
    WORD used() const { return used_; }

private:
    unsigned char* out_;
    WORD size_;
    WORD used_ = 0;
};

const unsigned char kReplacement[3] = {0xEF, 0xBF, 0xBD};  // U+FFFD

}  // namespace

namespace eng {
bool knownCharset(const CHARSETINFO* cs) { return cs == nullptr || cs == &kEngineCharset; }
}  // namespace eng

extern "C" {

const CHARSETINFO* EngIntlGetCharset(void) try {
    ENG_ENTRY_NOFAIL("EngIntlGetCharset");
    return &kEngineCharset;
} ENG_CATCH_RETURN(nullptr)

WORD EngIntlTranslate(WORD mode, const char* input, WORD length, char* output, WORD size) try {
    ENG_ENTRY_NOFAIL("EngIntlTranslate");
    if (!input || !output || size == 0 || length == 0) return 0;
    if (mode != INTL_PLATFORM_TO_ENGINE && mode != INTL_ENGINE_TO_PLATFORM && mode != INTL_UPPER_CASE &&
        mode != INTL_LOWER_CASE && mode != INTL_REMOVE_ACCENTS)
        return 0;
    const auto* in = reinterpret_cast<const unsigned char*>(input);
    const bool latin1 = platformIsLatin1();
    Output out(output, size);
    size_t pos = 0;
    while (pos < length) {
        unsigned char buf[4];
        unsigned n;
        if (mode == INTL_PLATFORM_TO_ENGINE && latin1) {
            // Every Latin-1 byte is the character of the same number.
            n = eng::chars::encode(in[pos], buf);
            ++pos;
            out.put(buf, n);
        } else {
            const bool same = mode == INTL_PLATFORM_TO_ENGINE || (mode == INTL_ENGINE_TO_PLATFORM && !latin1);
            if (same) {
                // UTF-8 on both sides: a run of one-byte characters passes as it stands.
                const size_t run = eng::chars::asciiRunIn(in + pos, length - pos);
                if (run) {
                    out.put(in + pos, run);
                    pos += run;
                    if (out.full() && pos < length) break;
                    continue;
                }
            }
            const eng::chars::Char c = eng::chars::decode(in + pos, length - pos);
            pos += c.length;
            if (same) {
                // UTF-8 on both sides: valid characters pass, an invalid byte becomes U+FFFD.
                if (c.valid)
                    out.put(in + pos - c.length, c.length);
                else
                    out.put(kReplacement, sizeof kReplacement);
            } else if (mode == INTL_ENGINE_TO_PLATFORM) {
                buf[0] = c.valid && c.code <= 0xFF ? static_cast<unsigned char>(c.code) : '?';
                out.put(buf, 1);
            } else if (!c.valid) {
                out.put(in + pos - 1, 1);  // case and accents leave an invalid byte as it is
            } else {
                uint32_t code = mode == INTL_UPPER_CASE   ? eng::chars::toUpper(c.code)
                                : mode == INTL_LOWER_CASE ? eng::chars::toLower(c.code)
                                                          : eng::chars::removeAccent(c.code);
                n = eng::chars::encode(code, buf);
                out.put(buf, n);
            }
        }
        if (out.full() && pos < length) break;
    }
    return out.used();
} ENG_CATCH_RETURN(0)

}  // extern "C"
