// Strings: a handle over a shared body of engine text, copied on write. The body comes from the
// library allocator; text made with a new body shares the body's block, text changed later comes
// from the C heap.
#include "wycoreint.h"
#include "wylibrary.h"
#include "wystring.h"
#include "npendrel.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {

// Text lengths are handed to the engine as WORD values, so this limit lets the casts in this file
// keep the whole length. It is one below MAXWORD, which leaves GetPlatformTextPtr and Translate
// one spare byte to detect a cut result.
constexpr std::uint32_t kMaxBytes = 0xFFFE;

// The empty text of the read-only accessors (const char*).
const char kEmptyText[1] = {0};

// Throws on failure, so callers never test for null. The memory comes from malloc and must go back
// through std::free, which is what FreeText and the PlatformText clean-up use.
char* allocText(std::size_t size) {
    void* p = std::malloc(size);
    if (!p) wy::Throw(WYERR_NO_MEMORY);
    return static_cast<char*>(p);
}

// Engine text never holds a zero byte before its terminator: such bytes become line feeds.
void zerosToLineFeeds(char* text, std::size_t length) {
    // The search jumps from zero to zero with memchr, and a null result ends the loop. The p < end
    // test ends it when the last byte itself was a zero. The terminator must lie outside length,
    // or it would be replaced too.
    char* const end = text + length;
    for (char* p = text; p < end && (p = static_cast<char*>(std::memchr(p, 0, static_cast<std::size_t>(end - p))));)
        *p++ = 10;
}

// A new body filled by fill; the body is deleted again when filling throws.
template <class Fill>
WYStringBody* makeBody(const Fill& fill) {
    // No handle holds the body while fill runs, so a throwing fill would leak it without the
    // catch. Callers assign the result to a handle only after this returns, so on failure the
    // handle keeps its old body.
    auto* body = new WYStringBody();
    try {
        fill(body);
    } catch (...) {
        delete body;
        throw;
    }
    return body;
}

// The decimal digits of a number (a 64-bit number has at most 20).
WYStringBody* numberBody(unsigned long number) {
    // Digits are written from the end of the array backwards. For 305 the loop stores 5, 0 and 3
    // at positions 19, 18 and 17, and the text is the 3 bytes from 17 on. The do loop runs at
    // least once, so 0 gives "0". No terminator is needed, because SetText works from the byte
    // count and adds its own.
    char digits[20];
    std::size_t at = sizeof digits;
    do {
        digits[--at] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    return makeBody([&](WYStringBody* b) { b->SetText(digits + at, sizeof digits - at); });
}

WYStringBody* charBody(const WYChar& c) {
    const char* bytes = reinterpret_cast<const char*>(c.GetCharPtr());
    const unsigned long count = c.GetByteCount();
    return makeBody([&](WYStringBody* b) { b->SetText(bytes, count); });
}

}  // namespace

namespace wy {

// Throws, unlike the search methods, which test the same condition themselves and return the error
// as a status.
void RequireStarted() {
    if (!WYIsPendrelInitialized()) Throw(WYERR_NOT_INITIALIZED);
}

}  // namespace wy

// ---- WYStringBody ---------------------------------------------------------------------------

WYStringBody::WYStringBody() = default;

WYStringBody::~WYStringBody() {
    if (PlatformText) std::free(PlatformText);
    FreeText();
}

// Text made by MakeWithText starts directly behind the body in the same block and goes away with
// that block; handing it to free would corrupt the heap. Any other text came from allocText, and a
// null Text is harmless to free. Text keeps its old value here, so the caller must set it again.
void WYStringBody::FreeText() {
    if (Text != reinterpret_cast<char*>(this + 1)) std::free(Text);
}

// Puts body and text into one allocation: for 5 bytes of text the block is the body's size plus 6,
// the last byte being the terminator. The class's own operator new supplies the block and the body
// is then constructed in place, so deleting the body releases the text as well. Empty or null text
// gives a plain body with Text null. The library need not be started for this.
WYStringBody* WYStringBody::MakeWithText(const char* text, unsigned long byteCount) {
    if (!text || byteCount == 0) return new WYStringBody();
    if (byteCount > kMaxBytes) wy::Throw(WYERR_STRING_TOO_LONG);
    void* block = WYPendrelClass::operator new(sizeof(WYStringBody) + byteCount + 1);
    auto* body = ::new (block) WYStringBody();
    char* buffer = reinterpret_cast<char*>(body + 1);
    std::memcpy(buffer, text, byteCount);
    zerosToLineFeeds(buffer, byteCount);
    buffer[byteCount] = 0;
    body->Text = buffer;
    body->ByteLength = static_cast<std::uint32_t>(byteCount);
    return body;
}

WYCLASSID WYStringBody::GetClassID() const { return WYCLASSID_WYSTRINGBODY; }

// Back to the state of a new body. FreeText has to run before Text is set to null, since it
// decides by that pointer. NoText is reset because GetBuf hands it out as a writable buffer. Text
// that shared the body's block merely stops being used; its room is released with the body.
void WYStringBody::Clear() {
    std::free(PlatformText);
    FreeText();
    PlatformText = nullptr;
    Text = nullptr;
    NoText[0] = 0;
    CharCount = CachedOffset = CachedIndex = ByteLength = 0;
}

// Must follow a change of Text that leaves ByteLength or the derived values out of date. The
// length is taken from the terminator, so the text has to be terminated and free of inner zeros
// first. Pointers handed out earlier by GetPlatformTextPtr end here.
void WYStringBody::TextChanged() {
    ByteLength = Text ? static_cast<std::uint32_t>(std::strlen(Text)) : 0;
    std::free(PlatformText);
    PlatformText = nullptr;
    CharCount = CachedOffset = CachedIndex = 0;
}

// The new text is copied before Clear releases the old one, so text may point into this body's own
// buffer. When the text is too long or memory runs out, the old content stays.
void WYStringBody::SetText(const char* text, unsigned long byteCount) {
    if (!text || byteCount == 0) {
        Clear();
        return;
    }
    if (byteCount > kMaxBytes) wy::Throw(WYERR_STRING_TOO_LONG);
    char* buffer = allocText(byteCount + 1);
    std::memcpy(buffer, text, byteCount);
    zerosToLineFeeds(buffer, byteCount);
    buffer[byteCount] = 0;
    Clear();
    Text = buffer;
    ByteLength = static_cast<std::uint32_t>(byteCount);  // no zero byte is left before the end
}

void WYStringBody::SetPlatformText(const char* text, unsigned long byteCount) {
    wy::RequireStarted();
    if (!text || byteCount == 0) {
        Clear();
        return;
    }
    if (byteCount > kMaxBytes) wy::Throw(WYERR_STRING_TOO_LONG);
    // A character of the platform takes at most three bytes in the engine's character set.
    const unsigned long want = 3 * byteCount;
    // 100 bytes get a room of 300, enough for the largest result, so a filled room is then
    // accepted. 30000 bytes would want 90000 and get only 0xFFFE; there a filled room can't be
    // told from a cut text and is refused.
    const unsigned long room = want < kMaxBytes ? want : kMaxBytes;
    char* buffer = allocText(room + 1);
    const WORD out = EngIntlTranslate(INTL_PLATFORM_TO_ENGINE, text, static_cast<WORD>(byteCount), buffer,
                                      static_cast<WORD>(room));
    if (out == room && room < want) {
        // The translation filled the whole room: it may have been cut.
        std::free(buffer);
        // Once the translation has been tried, a failure leaves the body empty. The earlier
        // failures, a too large byteCount or no memory, keep the old text.
        Clear();
        wy::Throw(WYERR_STRING_TOO_LONG);
    }
    if (out == 0) {
        // A text never translates to nothing: the engine refused it.
        std::free(buffer);
        Clear();
        wy::Throw(WYERR_CONVERSION);
    }
    zerosToLineFeeds(buffer, out);
    buffer[out] = 0;
    Clear();
    Text = buffer;
    TextChanged();
}

// A buffer that holds only a terminator counts as empty too, so Text alone is not a sufficient
// test.
int WYStringBody::IsNull() const { return Text == nullptr || ByteLength == 0 ? 1 : 0; }

// The caller gets the body's own buffer, not a copy. Writing through it changes what all handles
// on this body see, and the cached lengths are not updated by that.
char* WYStringBody::GetBuf() const { return Text ? Text : NoText; }

// Counts characters, not bytes. CharCount 0 means not yet counted, which is unambiguous because
// empty text has returned before. The count is kept until Clear or TextChanged resets it.
unsigned long WYStringBody::GetLength() {
    wy::RequireStarted();
    if (IsNull()) return 0;
    if (CharCount == 0) {
        WORD count = 0;
        if (EngTextCountChars(Text, MAXWORD, &count, EngIntlGetCharset()) != NOERROR) wy::Throw(WYERR_STRING_SIZE);
        CharCount = count;
    }
    return CharCount;
}

// Turns a character index into a byte offset by stepping through the text, since characters differ
// in size. The last index and offset are remembered: after index 4, a request for 7 takes three
// steps, while one for 2 starts again from the beginning. Asking in rising order is therefore
// cheapest. An index equal to the character count gives the offset of the terminator.
unsigned long WYStringBody::GetByteOffset(unsigned long index) {
    wy::RequireStarted();
    if (index == 0) return 0;
    // Every character takes at least one byte.
    if (index > ByteLength) wy::Throw(WYERR_NO_MATCH);
    if (index == CachedIndex) return CachedOffset;
    if (index < CachedIndex) CachedOffset = CachedIndex = 0;
    const char* text = GetBuf();
    const char* cursor = text + CachedOffset;
    const CHARSETINFO* cs = EngIntlGetCharset();
    while (CachedIndex < index) {
        // The cache is moved on only after a successful step, so a throw at the end of the text
        // leaves it at the last character boundary reached.
        if (EngTextNextChar(&cursor, MAXWORD, cs) == 0) wy::Throw(WYERR_NO_MATCH);
        ++CachedIndex;
        CachedOffset = static_cast<std::uint32_t>(cursor - text);
    }
    return CachedOffset;
}

// The translation is made once and kept in the body. The caller must not free it, and it lasts
// only until the text changes or the body goes.
const char* WYStringBody::GetPlatformTextPtr() {
    wy::RequireStarted();
    if (PlatformText) return PlatformText;
    if (IsNull()) return kEmptyText;
    // The room reaches one byte past the largest text, so that a result that fills it tells
    // a cut translation from one that just fits.
    const unsigned long want = 3UL * ByteLength;
    const unsigned long room = want < MAXWORD ? want : MAXWORD;
    char* buffer = allocText(room + 1);
    const WORD out = EngIntlTranslate(INTL_ENGINE_TO_PLATFORM, Text, static_cast<WORD>(ByteLength), buffer,
                                      static_cast<WORD>(room));
    if (out == room && room < want) {
        std::free(buffer);
        wy::Throw(WYERR_STRING_TOO_LONG);
    }
    if (out == 0) {
        std::free(buffer);
        wy::Throw(WYERR_CONVERSION);
    }
    // The terminator has to be set before strlen looks for an inner zero. Only when strlen stops
    // short of out is there one to replace.
    buffer[out] = 0;
    if (std::strlen(buffer) < out) zerosToLineFeeds(buffer, out);
    PlatformText = buffer;
    return PlatformText;
}

// Copies the text with its terminator into a heap buffer of its own, even when the source text
// shares its body's block. The platform text and the counts are left out; the copy works them out
// again when asked.
WYStringBody* WYStringBody::Copy() const {
    auto* copy = new WYStringBody();
    if (Text) {
        try {
            copy->Text = allocText(ByteLength + 1);
        } catch (...) {
            delete copy;
            throw;
        }
        std::memcpy(copy->Text, Text, ByteLength + 1);
        copy->ByteLength = ByteLength;
    }
    return copy;
}

// Replaces the bytes from start up to end with byteCount new ones; insertion, deletion and
// replacement all end up here. The caller must supply start <= end <= ByteLength, both on
// character boundaries as GetByteOffset gives them. The body is changed directly, so a handle has
// to call PrepareToModify first. A result that is too long is returned as a status and leaves the
// text alone.
unsigned long WYStringBody::Splice(std::uint32_t start, std::uint32_t end, const char* text, std::uint32_t byteCount) {
    const std::uint32_t run = end - start;
    const std::uint32_t newLength = ByteLength - run + byteCount;
    if (newLength > kMaxBytes) return WYERR_STRING_TOO_LONG;
    // Text that lies inside this body's own buffer is copied away first.
    std::vector<char> own;
    // Appending a string to itself passes a pointer into Text, which the moves below would
    // overwrite or free. std::less is used because a plain < between pointers into unrelated
    // buffers has no specified result.
    if (byteCount && Text && std::less_equal<const char*>()(Text, text) &&
        std::less<const char*>()(text, Text + ByteLength + 1)) {
        own.assign(text, text + byteCount);
        text = own.data();
    }
    if (newLength == 0) {
        FreeText();
        Text = nullptr;
    } else if (byteCount <= run) {
        // Fits in place: write the new bytes and move the rest down.
        if (byteCount) std::memmove(Text + start, text, byteCount);
        zerosToLineFeeds(Text + start, byteCount);
        // The + 1 takes the terminator along. With 10 bytes, start 2, end 5 and 1 new byte, the 6
        // bytes from offset 5 move to offset 3 and the new length is 8.
        if (byteCount < run) std::memmove(Text + start + byteCount, Text + end, ByteLength - end + 1);
    } else {
        // The old buffer can't be enlarged in place, as it may be part of the body's block. It is
        // freed only after the new one is complete, so a failed allocation leaves the text as it
        // was.
        char* buffer = allocText(newLength + 1);
        if (start) std::memcpy(buffer, Text, start);
        std::memcpy(buffer + start, text, byteCount);
        zerosToLineFeeds(buffer + start, byteCount);
        if (ByteLength > end) std::memcpy(buffer + start + byteCount, Text + end, ByteLength - end);
        buffer[newLength] = 0;
        FreeText();
        Text = buffer;
    }
    TextChanged();
    return 0;
}

unsigned long WYStringBody::ReplaceChars(unsigned long index, unsigned long count, const char* text,
                                         unsigned long byteCount) {
    const unsigned long length = GetLength();
    // Testing count first keeps length - count from wrapping below zero. A count of 0 is accepted
    // and inserts at index, which may equal the length. This works on the body itself without
    // unsharing it, so all its handles see the change.
    if (count > length || index > length - count) return WYERR_INVALID_PARAMETER;
    if (byteCount > kMaxBytes) return WYERR_STRING_TOO_LONG;
    const unsigned long start = GetByteOffset(index);
    const unsigned long end = GetByteOffset(index + count);
    return Splice(static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end), text,
                  static_cast<std::uint32_t>(byteCount));
}

// The index must be below the length, so empty text has no valid index. The result is built from
// this body and the index.
WYChar WYStringBody::GetChar(unsigned long index) {
    if (index >= GetLength()) wy::Throw(WYERR_INVALID_PARAMETER);
    return WYChar(this, index);
}

// ---- WYString: construction and assignment --------------------------------------------------

WYString::WYString() { WYSmartPtr::operator=(new WYStringBody()); }

// A null body is replaced by a new empty one, so a newly made string has a body even when none was
// given.
WYString::WYString(WYStringBody* body) { WYSmartPtr::operator=(body ? body : new WYStringBody()); }

WYString::WYString(unsigned long number) { WYSmartPtr::operator=(numberBody(number)); }

WYString::WYString(const WYChar& c) { WYSmartPtr::operator=(charBody(c)); }

WYString::~WYString() = default;

// The const char* forms take platform text and translate it, which needs the started library even
// for null or empty text. The const int* forms take bytes that already are engine text; the
// pointer type is what tells the two apart.
void WYString::Setup(const char* text) {
    WYSmartPtr::operator=(makeBody([&](WYStringBody* b) { b->SetPlatformText(text, text ? std::strlen(text) : 0); }));
}

void WYString::Setup(const char* text, unsigned long byteCount) {
    WYSmartPtr::operator=(makeBody([&](WYStringBody* b) { b->SetPlatformText(text, byteCount); }));
}

void WYString::Setup(const int* text) {
    const char* bytes = reinterpret_cast<const char*>(text);
    WYSmartPtr::operator=(WYStringBody::MakeWithText(bytes, bytes ? std::strlen(bytes) : 0));
}

void WYString::Setup(const int* text, unsigned long byteCount) {
    WYSmartPtr::operator=(WYStringBody::MakeWithText(reinterpret_cast<const char*>(text), byteCount));
}

WYString& WYString::operator=(const WYString& other) {
    WYSmartPtr::operator=(other);
    return *this;
}

// Empty text on an unshared body is cleared in place, which saves making a new body. A shared body
// must not be cleared, as the other handles would lose their text; that case goes to Setup, which
// gives this handle a new body.
void WYString::Assign(const char* text) {
    if ((!text || !*text) && (!Body || Body->RefCount <= 1)) {
        if (Body)
            StringBody()->Clear();
        else
            WYSmartPtr::operator=(new WYStringBody());
        return;
    }
    Setup(text);
}

WYString& WYString::operator=(const int* text) {
    const char* bytes = reinterpret_cast<const char*>(text);
    if ((!bytes || !*bytes) && (!Body || Body->RefCount <= 1)) {
        if (Body)
            StringBody()->Clear();
        else
            WYSmartPtr::operator=(new WYStringBody());
        return *this;
    }
    Setup(text);
    return *this;
}

WYString& WYString::operator=(const WYStringBody* body) {
    WYSmartPtr::operator=(body ? const_cast<WYStringBody*>(body) : new WYStringBody());
    return *this;
}

WYString& WYString::operator=(unsigned long number) {
    WYSmartPtr::operator=(numberBody(number));
    return *this;
}

WYString& WYString::operator=(const WYChar& c) {
    WYSmartPtr::operator=(charBody(c));
    return *this;
}

// ---- WYString: reading ----------------------------------------------------------------------

WYCLASSID WYString::GetClassID() const { return WYCLASSID_WYSTRING; }

int WYString::IsNull() const { return !Body || StringBody()->IsNull() ? 1 : 0; }

// Without a body the result is known, yet the library is still required to be started, so that
// both paths fail alike.
unsigned long WYString::GetLength() const {
    if (!Body) {
        wy::RequireStarted();
        return 0;
    }
    return StringBody()->GetLength();
}

unsigned long WYString::GetBufLength() const { return Body ? StringBody()->GetBufLength() : 0; }

// The size in the platform's character set, which can differ from GetBufLength, the size in engine
// bytes, and from GetLength, the number of characters. Asking for it creates the platform text if
// the body has none yet.
unsigned long WYString::GetByteLength() const {
    if (IsNull()) return 0;
    return std::strlen(GetPlatformTextPtr());
}

// A handle whose body was let go (DeleteBody) gives this thread's own empty text, emptied
// again on every call.
char* WYString::GetBuf() const {
    if (Body) return StringBody()->GetBuf();
    thread_local char empty[1];
    empty[0] = 0;
    return empty;
}

const char* WYString::GetPlatformTextPtr() const {
    if (!Body) {
        wy::RequireStarted();
        return kEmptyText;
    }
    return StringBody()->GetPlatformTextPtr();
}

// ---- WYString: changing ---------------------------------------------------------------------

void WYString::PrepareToModify() {
    // Must come before any change through this handle, and before StringBody() is fetched for it,
    // because the body may be exchanged here. Afterwards the handle has a body that it does not
    // share.
    if (!Body) {
        WYSmartPtr::operator=(new WYStringBody());
        return;
    }
    if (Body->RefCount > 1) WYSmartPtr::operator=(StringBody()->Copy());
}

// An empty text adds nothing and is a success, but the handle has been given its own body by then.
// When text is this same string, its buffer is the one being changed, which Splice allows for.
unsigned long WYString::Append(const WYString& text) {
    PrepareToModify();
    if (text.IsNull()) return 0;
    WYStringBody* body = StringBody();
    const std::uint32_t end = body->ByteLength;
    return WYCheckStatus(body->Splice(end, end, text.GetBuf(), static_cast<std::uint32_t>(text.GetBufLength())));
}

// The throwing form of Append: any status other than 0 becomes an exception.
WYString& WYString::operator+=(const WYString& text) {
    const unsigned long status = Append(text);
    if (status) wy::Throw(status);
    return *this;
}

WYString& WYString::operator<<(const WYString& text) { return *this += text; }

unsigned long WYString::Insert(unsigned long pos, const WYString& text) {
    PrepareToModify();
    // Unlike Append, inserting empty text is an error. A pos equal to the length is valid and adds
    // at the end.
    if (text.IsNull()) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    WYStringBody* body = StringBody();
    if (pos > body->GetLength()) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    const auto at = static_cast<std::uint32_t>(body->GetByteOffset(pos));
    return WYCheckStatus(body->Splice(at, at, text.GetBuf(), static_cast<std::uint32_t>(text.GetBufLength())));
}

unsigned long WYString::Delete(unsigned long pos, unsigned long count) {
    PrepareToModify();
    WYStringBody* body = StringBody();
    const unsigned long length = body->GetLength();
    // With length 5, pos 3 and count 2 pass, since 3 is not above 5 - 2; count 3 fails, since 3 is
    // above 2. Adding pos and count instead could overflow for huge values.
    if (count == 0 || count > length || pos > length - count) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    const auto start = static_cast<std::uint32_t>(body->GetByteOffset(pos));
    const auto end = static_cast<std::uint32_t>(body->GetByteOffset(pos + count));
    return WYCheckStatus(body->Splice(start, end, nullptr, 0));
}

// The new text may be longer, shorter or empty; empty text removes the range. Checking pos first
// keeps length - pos from wrapping.
unsigned long WYString::Replace(unsigned long pos, unsigned long count, const WYString& text) {
    PrepareToModify();
    WYStringBody* body = StringBody();
    const unsigned long length = body->GetLength();
    if (count == 0 || pos >= length || count > length - pos) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    const auto start = static_cast<std::uint32_t>(body->GetByteOffset(pos));
    const auto end = static_cast<std::uint32_t>(body->GetByteOffset(pos + count));
    return WYCheckStatus(body->Splice(start, end, text.GetBuf(), static_cast<std::uint32_t>(text.GetBufLength())));
}

// Overwrites as many characters as text has, and never extends the string: with length 6, a text
// of 3 characters fits at pos 3 but is refused at pos 4. The byte count can still change, because
// the characters replaced may differ in size from the new ones.
unsigned long WYString::Replace(unsigned long pos, const WYString& text) {
    PrepareToModify();
    WYStringBody* body = StringBody();
    const unsigned long length = body->GetLength();
    const unsigned long count = text.GetLength();
    if (pos >= length || count == 0 || count > length - pos) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    const auto start = static_cast<std::uint32_t>(body->GetByteOffset(pos));
    const auto end = static_cast<std::uint32_t>(body->GetByteOffset(pos + count));
    return WYCheckStatus(body->Splice(start, end, text.GetBuf(), static_cast<std::uint32_t>(text.GetBufLength())));
}

// Carries out the case and accent changes. The result goes to a separate work buffer, and the old
// text is released only once the final copy exists, so a failure leaves the text unchanged.
void WYString::Translate(unsigned short mode) {
    wy::RequireStarted();
    PrepareToModify();
    WYStringBody* body = StringBody();
    if (body->IsNull()) return;
    // The room reaches past the largest text, so that a filled room means a cut or an
    // over-long result rather than a result that just fits.
    const unsigned long want = 2UL * body->ByteLength + 4;
    // 10 bytes give a room of 24; 40000 would want 80004 and get MAXWORD. The work buffer needs no
    // byte for a terminator, as its content is copied by length.
    const unsigned long room = want < MAXWORD ? want : MAXWORD;
    char* work = allocText(room);
    const WORD out = EngIntlTranslate(mode, body->Text, static_cast<WORD>(body->ByteLength), work, static_cast<WORD>(room));
    if ((out == room && room < want) || out > kMaxBytes) {
        std::free(work);
        wy::Throw(WYERR_STRING_TOO_LONG);
    }
    if (out == 0) {
        std::free(work);
        wy::Throw(WYERR_CONVERSION);
    }
    char* text;
    // The text kept gets a buffer of its exact size, since the work buffer may be more than twice
    // as large. The catch is there only to release the work buffer before passing the error on.
    try {
        text = allocText(out + 1U);
    } catch (...) {
        std::free(work);
        throw;
    }
    std::memcpy(text, work, out);
    zerosToLineFeeds(text, out);
    text[out] = 0;
    std::free(work);
    body->FreeText();
    body->Text = text;
    body->TextChanged();
}

void WYString::ToLower() { Translate(INTL_LOWER_CASE); }

void WYString::ToUpper() { Translate(INTL_UPPER_CASE); }

void WYString::RemoveAccent() { Translate(INTL_REMOVE_ACCENTS); }

// ---- WYString: searching and splitting ------------------------------------------------------

unsigned long WYString::SearchResult(unsigned short engineStatus, const char* cursor, unsigned long* pos) const {
    // Compared under ERR_MASK, so bits outside the mask don't hide a plain "not found". That
    // outcome is a warning the caller can expect, so it bypasses WYCheckStatus. *pos is written
    // only on success.
    if ((engineStatus & ERR_MASK) == ERR_TEXT_NOT_FOUND) return WYWARN_NOT_FOUND;
    if (engineStatus != NOERROR) return WYCheckStatus(engineStatus);
    const char* text = GetBuf();
    WORD count = 0;
    // The cursor is a byte position, while callers work in characters. Counting from the start of
    // the whole text, not from where the search began, makes *pos usable as an index into the
    // string.
    const STATUS status = EngTextCountChars(text, static_cast<WORD>(cursor - text), &count, EngIntlGetCharset());
    if (status != NOERROR) return WYCheckStatus(status);
    *pos = count;
    return 0;
}

unsigned long WYString::Find(const WYString& pattern, unsigned long start, unsigned long* pos) const {
    if (!WYIsPendrelInitialized()) return WYCheckStatus(WYERR_NOT_INITIALIZED);
    // Bad arguments are reported before the test for empty text, so they are errors there too. A
    // start of 0 skips the length count.
    if (!pos || pattern.IsNull() || (start && start > GetLength())) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (IsNull()) return WYWARN_NOT_FOUND;
    WYStringBody* body = StringBody();
    // The start is a character index and the engine wants bytes, so the offset both moves the
    // cursor and shortens the length left to search.
    const unsigned long offset = body->GetByteOffset(start);
    const char* cursor = body->GetBuf() + offset;
    const STATUS status = EngTextFindString(&cursor, static_cast<WORD>(body->ByteLength - offset), pattern.GetBuf(),
                                            static_cast<WORD>(pattern.GetBufLength()), EngIntlGetCharset());
    return SearchResult(status, cursor, pos);
}

unsigned long WYString::FindChar(const WYString& set, unsigned long start, unsigned long* pos) const {
    if (!WYIsPendrelInitialized()) return WYCheckStatus(WYERR_NOT_INITIALIZED);
    if (!pos || set.IsNull() || (start && start > GetLength())) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (IsNull()) return WYWARN_NOT_FOUND;
    WYStringBody* body = StringBody();
    const unsigned long offset = body->GetByteOffset(start);
    const char* cursor = body->GetBuf() + offset;
    const STATUS status = EngTextFindCharInSet(&cursor, static_cast<WORD>(body->ByteLength - offset), set.GetBuf(), 1,
                                               EngIntlGetCharset());
    return SearchResult(status, cursor, pos);
}

unsigned long WYString::FindChar(char c, unsigned long start, unsigned long* pos) const {
    // Tested before the one-character string is made, so that the error comes back as a status and
    // not as an exception. A zero c gives an empty set, which the other form refuses.
    if (!WYIsPendrelInitialized()) return WYCheckStatus(WYERR_NOT_INITIALIZED);
    const char text[2] = {c, 0};
    return FindChar(WYString(text), start, pos);
}

// kind picks the boundary: 0 next word start, 1 next word end, 2 previous word start, anything
// else previous word end. The backward searches get the beginning of the text as their limit.
unsigned long WYString::FindWordBoundary(int kind, unsigned long start, unsigned long* pos) const {
    if (!WYIsPendrelInitialized()) return WYCheckStatus(WYERR_NOT_INITIALIZED);
    if (!pos || (start && start > GetLength())) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (IsNull()) return WYWARN_NOT_FOUND;
    WYStringBody* body = StringBody();
    const char* text = body->GetBuf();
    const char* cursor = text + body->GetByteOffset(start);
    const CHARSETINFO* cs = EngIntlGetCharset();
    WORD found = 0;
    switch (kind) {
        case 0: found = EngTextNextWordStart(&cursor, MAXWORD, cs); break;
        case 1: found = EngTextNextWordEnd(&cursor, MAXWORD, cs); break;
        case 2: found = EngTextPrevWordStart(&cursor, text, cs); break;
        default: found = EngTextPrevWordEnd(&cursor, text, cs); break;
    }
    if (found == 0) return WYWARN_NOT_FOUND;
    // The engine reports success here by a nonzero value, not a status, so NOERROR is passed
    // merely to turn the cursor into a character position.
    return SearchResult(NOERROR, cursor, pos);
}

unsigned long WYString::FindNextWordStart(unsigned long start, unsigned long* pos) const {
    return FindWordBoundary(0, start, pos);
}

unsigned long WYString::FindNextWordEnd(unsigned long start, unsigned long* pos) const {
    return FindWordBoundary(1, start, pos);
}

unsigned long WYString::FindPreviousWordStart(unsigned long start, unsigned long* pos) const {
    return FindWordBoundary(2, start, pos);
}

unsigned long WYString::FindPreviousWordEnd(unsigned long start, unsigned long* pos) const {
    return FindWordBoundary(3, start, pos);
}

// The range must lie wholly within the text; it is not shortened to fit, and a count of 0 is an
// error. The new body is complete before it is assigned, so out may be this same string.
unsigned long WYString::GetSubString(unsigned long pos, unsigned long count, WYString* out) const {
    if (!out || count == 0) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    const unsigned long length = GetLength();
    if (count > length || pos > length - count) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    WYStringBody* body = StringBody();
    const unsigned long start = body->GetByteOffset(pos);
    const unsigned long end = body->GetByteOffset(pos + count);
    const char* bytes = body->GetBuf() + start;
    *out = makeBody([&](WYStringBody* b) { b->SetText(bytes, end - start); });
    return 0;
}

namespace {

// The text without its leading and trailing characters of the engine's space class.
WYString trimmed(const WYString& s) {
    const char* text = s.GetBuf();
    const CHARSETINFO* cs = EngIntlGetCharset();
    const char* cursor = text;
    const char* first = nullptr;
    const char* last = text;  // end of the last character that is not a space
    for (;;) {
        const char* at = cursor;
        if (EngTextNextChar(&cursor, MAXWORD, cs) == 0) break;
        if (EngTextIsSpace(at, cs) != 0) {
            if (!first) first = at;
            last = cursor;
        }
    }
    if (!first) return WYString(static_cast<WYStringBody*>(nullptr));
    return WYString(reinterpret_cast<const int*>(first), static_cast<unsigned long>(last - first));
}

}  // namespace

// Appends the pieces to elements without clearing it, and pieces added before a failure stay
// there. Nothing is added between adjacent separators: "a,,b" split at commas gives "a" and "b".
// Empty text gives no pieces, leaves *found false and returns 0.
unsigned long wy::SplitString(const WYString& text, const WYString& separators, unsigned short flags,
                              std::vector<std::string>* elements, bool* found) {
    const unsigned long length = text.GetLength();
    *found = false;
    unsigned long position = 0;
    // Positions are in characters, as FindChar and GetSubString use them, while the stored piece
    // is a run of engine bytes, copied with its explicit length.
    auto take = [&](unsigned long from, unsigned long count) -> unsigned long {
        WYString element;
        const unsigned long status = text.GetSubString(from, count, &element);
        if (status) return status;
        const WYString piece = flags & 1 ? trimmed(element) : element;
        elements->emplace_back(piece.GetBuf(), piece.GetBufLength());
        return 0;
    };
    while (position < length) {
        unsigned long at = 0;
        const unsigned long status = text.FindChar(separators, position, &at);
        // Running out of separators is the normal end of the loop; what is left is taken below.
        if (status == WYWARN_NOT_FOUND) break;
        if (status) return status;
        if (at > position) {
            const unsigned long s = take(position, at - position);
            if (s) return s;
        }
        position = at + 1;
        *found = true;
        // With this flag only the first separator splits, so "a,b,c" gives "a" and "b,c". A
        // separator at the very start counts as that one: ",a,b" gives just "a,b".
        if (flags & 2) break;
    }
    if (position < length) {
        const unsigned long s = take(position, length - position);
        if (s) return s;
    }
    return 0;
}

// ---- WYString: characters -------------------------------------------------------------------

WYChar WYString::operator[](int index) const {
    if (index < 0) {
        // Checked the same way as an index past the end.
        const_cast<WYString*>(this)->PrepareToModify();
        StringBody()->GetLength();
        wy::Throw(WYERR_INVALID_PARAMETER);
    }
    return (*this)[static_cast<unsigned long>(index)];
}

WYChar WYString::operator[](unsigned long index) const {
    // The returned character is built from the body, so the handle first gets a body of its own.
    // Even reading by index through a const string can therefore copy a shared body, and a pointer
    // taken from GetBuf before may no longer belong to this string.
    const_cast<WYString*>(this)->PrepareToModify();
    return StringBody()->GetChar(index);
}
