// Characters of strings, their classes and changes, and text comparison.
#include "wycoreint.h"
#include "wylibrary.h"
#include "wystring.h"
#include "npendrel.h"

#include <cstring>

namespace {

// Handed to WYAssert as the file name, so a failed check here reads "Assertion failed in file
// wystring at line ...".
constexpr const char* kModule = "wystring";

// The selectors of TestClass. kUpper has no case of its own there: it is served by the default
// branch.
enum CharClass { kAlpha, kAlnum, kArith, kControl, kDigit, kLower, kPunct, kSpace, kUpper };

}  // namespace

WYChar::WYChar(char c) { Setup(c, 0); }

// The copy shares the body, so both objects stand for the same character and a change through one
// shows through the other. operator= works differently: it copies the character's bytes.
WYChar::WYChar(const WYChar& other) : WYPendrelClass(other), Body(other.Body), Index(other.Index) {
    if (Body) ++Body->RefCount;
}

// Refers to a character inside an existing body. pos counts characters, not bytes: for a length of
// 3, 0 to 2 pass and 3 fails the assertion.
WYChar::WYChar(WYStringBody* string, unsigned long pos) {
    WY_ASSERT_TEXT(string != nullptr, "string", kModule);
    WY_ASSERT_TEXT(pos < string->GetLength(), "pos < string->GetLength()", kModule);
    Body = string;
    // The reference keeps the body alive for this object even when the other holders let go of
    // theirs.
    ++Body->RefCount;
    Index = static_cast<std::uint32_t>(pos);
}

WYChar::~WYChar() {
    if (!Body) return;
    try {
        wy::ReleaseReference(Body);
    } catch (...) {
        // A destructor cannot report the failed check.
    }
}

WYCLASSID WYChar::GetClassID() const { return WYCLASSID_WYCHAR; }

// Gives the object a body of its own with one character. An earlier Body is not released, so this
// is for construction only.
void WYChar::Setup(char c, int engineForm) {
    auto* body = new WYStringBody();
    try {
        if (engineForm)
            body->SetText(&c, 1);
        else
            body->SetPlatformText(&c, 1);
    } catch (...) {
        // Until Body is set no other owner knows the new body, and the destructor of a half-built
        // object does not run.
        delete body;
        throw;
    }
    ++body->RefCount;
    Body = body;
    Index = 0;
}

// The byte offset is worked out at each call because Index counts characters: after a two-byte and
// a one-byte character, Index 2 is at byte 3. The pointer leads into the body's buffer, so fetch
// it again after a change of the text.
char* WYChar::GetTextPtr() const {
    WY_ASSERT_TEXT(Body != nullptr, "Body", kModule);
    return Body->GetBuf() + Body->GetByteOffset(Index);
}

// The int type only carries the address: it points at engine bytes, and WYStringCompare casts it
// back to char before use.
const int* WYChar::GetCharPtr() const {
    wy::RequireStarted();
    return reinterpret_cast<const int*>(GetTextPtr());
}

unsigned long WYChar::GetByteCount() const {
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    wy::RequireStarted();
    WORD bytes = 0;
    const STATUS status = EngTextCharBytes(GetTextPtr(), 1, &bytes, EngIntlGetCharset());
    if (status != NOERROR) wy::Throw(status);
    return bytes;
}

// An object without a body counts as null too, and this test works before the library is started.
int WYChar::IsNull() const {
    if (!Body) return 1;
    return *GetTextPtr() == 0 ? 1 : 0;
}

// The length test near the end applies to the requested form: an engine character of two bytes
// that translates to one platform byte gives that byte in platform form, but 0 in engine form.
char WYChar::GetChar(int engineForm) const {
    wy::RequireStarted();
    const char* begin = GetTextPtr();
    const char* cursor = begin;
    DWORD value = 0;
    const STATUS status = EngTextGetCharValue(&cursor, 4, &value, EngIntlGetCharset());
    if (status != NOERROR) wy::Throw(status);
    long length = cursor - begin;
    char answer;
    if (engineForm) {
        answer = static_cast<char>(value & 0xFF);
    } else {
        char bytes[4];
        // The value is unpacked low byte first: 0x4142 with length 2 gives the bytes 0x42, 0x41.
        for (long i = 0; i < length; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        char out[4] = {0, 0, 0, 0};
        length = EngIntlTranslate(INTL_ENGINE_TO_PLATFORM, bytes, static_cast<WORD>(length), out, sizeof out);
        answer = out[0];
    }
    // A character that does not fit one byte of the requested form reads as 0.
    if (length != 1) return 0;
    // A one-byte null character is returned as 10, which leaves 0 to mean only "does not fit one
    // byte".
    return answer == 0 ? 10 : answer;
}

int WYChar::TestClass(int which) const {
    wy::RequireStarted();
    const char* c = GetTextPtr();
    const CHARSETINFO* cs = EngIntlGetCharset();
    int answer = 1;
    switch (which) {
        case kAlpha: answer = EngTextIsAlpha(c, cs); break;
        case kAlnum: answer = EngTextIsAlnum(c, cs); break;
        case kArith: answer = EngTextIsArith(c, cs); break;
        case kControl: answer = EngTextIsControl(c, cs); break;
        case kDigit: answer = EngTextIsDigit(c, cs); break;
        case kLower: answer = EngTextIsLower(c, cs); break;
        case kPunct: answer = EngTextIsPunct(c, cs); break;
        case kSpace: answer = EngTextIsSpace(c, cs); break;
        default: answer = EngTextIsUpper(c, cs); break;
    }
    // The engine answers 0 for a character of the class.
    return answer == 0 ? 1 : 0;
}

int WYChar::IsAlpha() const { return TestClass(kAlpha); }
int WYChar::IsAlnum() const { return TestClass(kAlnum); }
int WYChar::IsArith() const { return TestClass(kArith); }
int WYChar::IsCntrl() const { return TestClass(kControl); }
int WYChar::IsDigit() const { return TestClass(kDigit); }
int WYChar::IsLower() const { return TestClass(kLower); }
int WYChar::IsPunct() const { return TestClass(kPunct); }
int WYChar::IsSpace() const { return TestClass(kSpace); }
int WYChar::IsUpper() const { return TestClass(kUpper); }

// A failed replacement is thrown: the character could not be changed (for instance because
// the text has become shorter than its index).
WYChar& WYChar::Assign(char c, int engineForm) {
    wy::RequireStarted();
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    char replacement[5] = {0, 0, 0, 0, 0};
    WORD length = 1;
    if (engineForm)
        replacement[0] = c;
    else
        length = EngIntlTranslate(INTL_PLATFORM_TO_ENGINE, &c, 1, replacement, 4);
    // No engine bytes for the character: it cannot be written (it would delete one instead).
    if (length == 0) wy::Throw(WYERR_CONVERSION);
    // The change is made in the shared body, so its other holders see it. The new character may
    // take more or fewer bytes than the old one; indexes count characters and stay right.
    const unsigned long status = Body->ReplaceChars(Index, 1, replacement, length);
    if (status) wy::Throw(status);
    return *this;
}

// Writes the other character's bytes over this one. Body and Index stay, so this object still
// refers to its own place in its own string.
WYChar& WYChar::operator=(const WYChar& other) {
    if (&other == this) return *this;
    wy::RequireStarted();
    if (!Body || !other.Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    // A character's bytes run up to the offset of the next one: offsets 5 and 7 mean two bytes.
    const unsigned long start = other.Body->GetByteOffset(other.Index);
    const unsigned long end = other.Body->GetByteOffset(other.Index + 1);
    char bytes[5] = {0, 0, 0, 0, 0};
    const unsigned long length = end - start;
    WY_ASSERT_TEXT(length <= 4, "size <= 4", kModule);
    // Copied out first because both objects may share one body, whose buffer ReplaceChars changes.
    std::memcpy(bytes, other.Body->GetBuf() + start, length);
    const unsigned long status = Body->ReplaceChars(Index, 1, bytes, length);
    if (status) wy::Throw(status);
    return *this;
}

// Replaces the character by its translation under the given mode. The result is built in a local
// buffer and may differ in byte length from the original.
WYChar& WYChar::Translate(unsigned short mode) {
    wy::RequireStarted();
    if (!Body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    const char* begin = GetTextPtr();
    const char* cursor = begin;
    const WORD size = EngTextNextChar(&cursor, MAXWORD, EngIntlGetCharset());
    WY_ASSERT(size, kModule);
    char out[5] = {0, 0, 0, 0, 0};
    const WORD length = EngIntlTranslate(mode, begin, size, out, 4);
    if (length == 0) wy::Throw(WYERR_CONVERSION);
    const unsigned long status = Body->ReplaceChars(Index, 1, out, length);
    if (status) wy::Throw(status);
    return *this;
}

WYChar& WYChar::ToLower() { return Translate(INTL_LOWER_CASE); }

WYChar& WYChar::ToUpper() { return Translate(INTL_UPPER_CASE); }

WYChar& WYChar::RemoveAccent() { return Translate(INTL_REMOVE_ACCENTS); }

// ---- Comparison -----------------------------------------------------------------------------

namespace {

// Flags 0 to 3 pass; 4 and above throw before the engine is called.
void checkCompare(unsigned long flags) {
    wy::RequireStarted();
    if (flags > 3) wy::Throw(WYERR_INVALID_PARAMETER);
}

// Null counts as empty text. Longer text is cut at MAXWORD, since a plain cast of 65536 to a
// 16-bit WORD would give 0.
WORD cappedLength(const char* text) {
    const std::size_t n = text ? std::strlen(text) : 0;
    return static_cast<WORD>(n < MAXWORD ? n : MAXWORD);
}

}  // namespace

long WYStringCompare(const int* a, const int* b, unsigned long flags) {
    checkCompare(flags);
    const char* ta = reinterpret_cast<const char*>(a);
    const char* tb = reinterpret_cast<const char*>(b);
    return EngTextCompare(ta, cappedLength(ta), tb, cappedLength(tb), static_cast<WORD>(flags));
}

// The lengths come from the strings, not from a search for a zero byte as in the pointer form, so
// text after an embedded zero is included.
long WYStringCompare(const WYString& a, const WYString& b, unsigned long flags) {
    checkCompare(flags);
    return EngTextCompare(a.GetBuf(), static_cast<WORD>(a.GetBufLength()), b.GetBuf(),
                          static_cast<WORD>(b.GetBufLength()), static_cast<WORD>(flags));
}

long WYStringCompare(const WYChar& a, const WYChar& b, unsigned long flags) {
    checkCompare(flags);
    const CHARSETINFO* cs = EngIntlGetCharset();
    const char* ta = reinterpret_cast<const char*>(a.GetCharPtr());
    const char* tb = reinterpret_cast<const char*>(b.GetCharPtr());
    const char* ca = ta;
    const char* cb = tb;
    // Only the cursor copy moves; ta and tb stay at the start, and the results are the byte sizes
    // of one character each.
    const WORD la = EngTextNextChar(&ca, MAXWORD, cs);
    const WORD lb = EngTextNextChar(&cb, MAXWORD, cs);
    return EngTextCompare(ta, la, tb, lb, static_cast<WORD>(flags));
}
