// The library's strings over fuzzed bytes: WYString built from engine and platform text of any
// bytes, measured, indexed, searched, cut, changed, case-mapped, split and compared. Failures are
// thrown statuses; nothing else may go wrong, and counts agree with what indexing gives.
//
// Input: BYTE flags, BYTE position, BYTE count, then the text; its last bytes also serve as the
// pattern and separators.
#include "library.h"

#include "wyapi20.h"

#include <cstring>

namespace {

WYPendrelSession* g_session = nullptr;

const int* engineText(const std::string& bytes) { return reinterpret_cast<const int*>(bytes.c_str()); }

void exercise(const WYString& s, const WYString& pattern, unsigned long position, unsigned long count) {
    const unsigned long length = s.GetLength();
    FUZZ_CHECK(length <= s.GetBufLength(), "characters never outnumber bytes");
    FUZZ_CHECK(std::strlen(s.GetBuf()) <= s.GetBufLength(), "the bytes are terminated");
    unsigned long bytes = 0;
    for (unsigned long i = 0; i < length && i < 64; ++i) {
        WYChar c = s[i];
        bytes += c.GetByteCount();
        c.IsAlpha();
        c.IsUpper();
        c.IsLower();
    }
    FUZZ_CHECK(length > 64 || bytes == s.GetBufLength(), "the characters hold the bytes");
    unsigned long at = 0;
    s.Find(pattern, position, &at);
    s.FindChar(pattern, position, &at);
    s.FindNextWordStart(position, &at);
    s.FindNextWordEnd(position, &at);
    s.FindPreviousWordStart(position, &at);
    s.FindPreviousWordEnd(position, &at);
    WYString part;
    s.GetSubString(position, count, &part);
    FUZZ_CHECK(part.GetLength() <= count, "a part is no longer than asked");
    WYText pieces;
    if (pattern.GetLength() > 0) {
        s.Parse(pattern, &pieces, 1);
        for (unsigned long i = 0; i < pieces.GetCount() && i < 16; ++i) pieces[i];
    }
    for (unsigned long flags = 0; flags < 4; ++flags) {
        const long ab = WYStringCompare(s, pattern, flags), ba = WYStringCompare(pattern, s, flags);
        FUZZ_CHECK((ab < 0 && ba > 0) || (ab > 0 && ba < 0) || (ab == 0 && ba == 0), "comparison is antisymmetric");
    }
}

void change(WYString s, const WYString& pattern, unsigned long position, unsigned long count) {
    const unsigned long length = s.GetLength();
    const unsigned long bytes = s.GetBufLength();
    WYString copy = s;
    // Bytes that do not make a character alone may make one with their new neighbours, so an
    // insert adds its bytes (not always its characters).
    if (copy.Insert(position, pattern) == 0)
        FUZZ_CHECK(copy.GetBufLength() == bytes + pattern.GetBufLength(), "an insert adds its bytes");
    copy = s;
    copy.Delete(position, count);
    copy = s;
    copy.Replace(position, count, pattern);
    copy = s;
    if (length > 0) copy[position % length].ToUpper();  // a character changes its string
    copy = s;
    copy.Append(pattern);
    copy.ToUpper();
    copy.ToLower();
    copy.RemoveAccent();
    FUZZ_CHECK(s.GetLength() == length, "a copy's changes leave the original");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_session = fuzz::startLibrary();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || size > 0x8000) return 0;
    fuzz::Input in(data, size);
    const uint8_t flags = in.u8();
    const unsigned long position = in.u8(), count = in.u8();
    const std::string text = in.rest();
    const std::string patternBytes = text.substr(text.size() - (text.size() < 3 ? text.size() : 3));
    try {
        if (flags & 1) ::setenv("PENDREL_PLATFORM_CHARSET", "latin1", 1);
        const WYString fromEngine(engineText(text), text.size());
        const WYString fromPlatform(text.c_str());
        const WYString pattern(engineText(patternBytes));
        for (const WYString* s : {&fromEngine, &fromPlatform}) {
            exercise(*s, pattern, position, count);
            change(*s, pattern, position, count);
        }
        // Platform text of the engine text, and back.
        const std::string platform = static_cast<const char*>(fromEngine);
        WYString again(platform.c_str());
    } catch (unsigned long) {
        // a status: the string refused the operation
    }
    ::unsetenv("PENDREL_PLATFORM_CHARSET");
    return 0;
}
