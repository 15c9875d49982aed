// wystring.h - strings and characters.
//
// A WYString keeps its text in the engine's character set (engine text) inside a shared,
// reference-counted WYStringBody; copies share the body and a change first gives the string a
// body of its own. Positions and lengths count characters; a text holds at most 0xFFFE (65,534)
// bytes. Made from platform text, a string holds at most 65,533: the translation gets 0xFFFE
// bytes of room, and one that fills the room may have been cut short, so it is refused
// (0xC0000026). A C string of ASCII therefore gives at most 65,533 characters; engine bytes
// (const int*) and Append reach 65,534.
// Overloads taking const char* take platform text; those taking const int* take engine text
// (the pointer addresses the text's bytes).
//
// A string and its copies share one body without a lock: they belong to one thread at a time
// (wycommon.h). Hand another thread the bytes (GetBuf, GetBufLength) and make a string there.
#ifndef WYSTRING_H
#define WYSTRING_H

#include "wycommon.h"

class WYChar;
class WYString;
class WYText;

// The shared text of strings and characters.
class WYAPI WYStringBody : public WYBody {
public:
    WYStringBody();  // A body without text.
    ~WYStringBody() override;  // Frees the engine text and its platform form.
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYSTRINGBODY.

    // Fill the body from platform text (translated) or from engine bytes (copied; zero bytes
    // become line feeds); null or no bytes leave it without text. Both throw their failures:
    // WYERR_STRING_TOO_LONG (0xC0000026) past 0xFFFE bytes, WYERR_CONVERSION (0xC0000021) for
    // platform text the engine cannot translate, WYERR_NOT_INITIALIZED before the library is
    // started (platform text).
    // @{
    void SetPlatformText(const char* text, unsigned long byteCount);
    void SetText(const char* text, unsigned long byteCount);
    // @}
    // Frees both texts and resets every field.
    void Clear();
    // Resets the derived state after a change of the engine text.
    void TextChanged();

    int IsNull() const;  // 1 when the body holds no text (or an empty one).
    // The engine text; without one, the body's own empty text (never null, never shared
    // with another body).
    char* GetBuf() const;
    unsigned long GetBufLength() const { return ByteLength; }  // Bytes of the engine text.
    // Number of characters (engine count, kept until the next change).
    unsigned long GetLength();
    // Byte offset of the character with the given index (index == length gives the end).
    unsigned long GetByteOffset(unsigned long index);
    // The platform form of the text, built on first request and kept until the next change.
    const char* GetPlatformTextPtr();
    // Replaces count characters from index by byteCount bytes of engine text; status.
    unsigned long ReplaceChars(unsigned long index, unsigned long count, const char* text, unsigned long byteCount);
    // The character at index (0xC0000019 when there is none).
    WYChar GetChar(unsigned long index);

private:
    friend class WYString;
    WYStringBody* Copy() const;
    // A new body holding a copy of byteCount bytes of engine text (zero bytes become line
    // feeds) in the same library block, right behind its fields: one allocation per string.
    static WYStringBody* MakeWithText(const char* text, unsigned long byteCount);
    // Frees the engine text unless it lives in the body's own block; Text is left dangling.
    void FreeText();
    // Replaces the bytes [start, end) by byteCount bytes of engine text; status.
    unsigned long Splice(std::uint32_t start, std::uint32_t end, const char* text, std::uint32_t byteCount);

    std::uint32_t CharCount = 0;     // 0: not counted yet
    std::uint32_t CachedOffset = 0;  // byte offset of the character with index CachedIndex
    std::uint32_t CachedIndex = 0;
    char* PlatformText = nullptr;    // platform form, or null until asked for
    char* Text = nullptr;            // engine text, or null for a body without text
    std::uint32_t ByteLength = 0;    // bytes of the engine text without its terminator
    mutable char NoText[1] = {0};    // what GetBuf gives while there is no engine text
};

// A string of text (see the top of this header): a handle whose copies share one body until
// one of them changes. An empty string and a null one are the same (IsNull). Positions count
// characters from 0. Operations that return a status return it; the others throw their
// failures; those that need the engine throw WYERR_NOT_INITIALIZED (0xC000000B) before the
// library is started.
class WYAPI WYString final : public WYSmartPtr {
public:
    WYString();  // An empty string.
    WYString(const WYString& other) : WYSmartPtr(other) {}  // Shares the other's text.
    // The platform text up to its terminator, or byteCount bytes of it, translated into engine
    // text; null or no bytes give an empty string. Throws WYERR_STRING_TOO_LONG (0xC0000026)
    // for a text that translates to more than 65,533 bytes, WYERR_CONVERSION (0xC0000021) for
    // one the engine cannot translate.
    // @{
    WYString(const char* text) { Setup(text); }
    WYString(const char* text, unsigned long byteCount) { Setup(text, byteCount); }
    // @}
    // Engine text up to its terminator, or byteCount bytes of it, copied as it is (a zero byte
    // inside becomes a line feed); null gives an empty string. Past 0xFFFE bytes throws
    // WYERR_STRING_TOO_LONG.
    // @{
    WYString(const int* text) { Setup(text); }
    WYString(const int* text, unsigned long byteCount) { Setup(text, byteCount); }
    // @}
    // Shares the body (null: a new empty one).
    WYString(WYStringBody* body);
    WYString(unsigned long number);  // The number's decimal digits.
    WYString(const WYChar& c);  // A string of the one character.
    ~WYString();  // Lets go of the body; the last string of a body deletes it.

    WYString& operator=(const WYString& other);  // Shares the other's text.
    // Makes the text the platform text, translated, as the constructor does.
    WYString& operator=(const char* text) {
        Assign(text);
        return *this;
    }
    // Makes the text the engine text, copied, as the constructor does.
    WYString& operator=(const int* text);
    WYString& operator=(const WYStringBody* body);  // Shares the body (null: a new empty one).
    WYString& operator=(unsigned long number);  // The number's decimal digits.
    WYString& operator=(const WYChar& c);  // The one character.

    WYCLASSID GetClassID() const override;  // WYCLASSID_WYSTRING.
    int IsNull() const override;  // 1 for an empty string (or one without a body).

    // Characters of the text (counted once and kept until a change); 0 for an empty string.
    // @{
    unsigned long GetLength() const;
    unsigned long GetCharacterCount() const { return GetLength(); }
    // @}
    // Bytes of the engine text, without its terminator.
    // @{
    unsigned long GetBufLength() const;
    unsigned long GetByteCount() const { return GetBufLength(); }
    // @}
    // Bytes of the platform text (translated when first asked for), without its terminator.
    // @{
    unsigned long GetByteLength() const;
    unsigned long GetPlatformByteCount() const { return GetByteLength(); }
    // @}
    // The engine text, terminated (an empty text when there is none; never null). It belongs
    // to the string: valid until the string or a copy sharing its body changes or goes.
    // @{
    char* GetBuf() const;
    char* GetTextPtr() const { return GetBuf(); }
    // @}
    // The platform text, terminated, translated on first use and kept until a change; valid
    // as GetBuf is. Throws WYERR_STRING_TOO_LONG or WYERR_CONVERSION when it cannot be made.
    operator const char*() const { return GetPlatformTextPtr(); }

    // Appends the text (an empty one changes nothing); past 0xFFFE bytes in all:
    // WYERR_STRING_TOO_LONG, and the string stays as it was.
    unsigned long Append(const WYString& text);
    // Append that throws its failure; returns this string, so that appends chain.
    // @{
    WYString& operator+=(const WYString& text);
    WYString& operator<<(const WYString& text);
    // @}
    // Inserts the text before character pos (pos GetLength() appends). An empty text or a pos
    // past the end: WYERR_INVALID_PARAMETER (0xC0000019); past 0xFFFE bytes:
    // WYERR_STRING_TOO_LONG.
    unsigned long Insert(unsigned long pos, const WYString& text);
    // Removes count characters from pos on; count 0 or a range past the end:
    // WYERR_INVALID_PARAMETER.
    unsigned long Delete(unsigned long pos, unsigned long count);
    // Replaces count characters from pos on by the text (of any length; empty deletes them).
    // Count 0 or a range past the end: WYERR_INVALID_PARAMETER.
    unsigned long Replace(unsigned long pos, unsigned long count, const WYString& text);
    // Overwrites as many characters from pos on as the text has; an empty text or one that
    // runs past the end: WYERR_INVALID_PARAMETER.
    unsigned long Replace(unsigned long pos, const WYString& text);
    // Changes the whole text to lower case, to upper case, or to its letters without accents,
    // by the engine's character set. Failures are thrown (WYERR_STRING_TOO_LONG when the
    // result would not fit); the string then stays as it was.
    // @{
    void ToLower();
    void ToUpper();
    void RemoveAccent();
    // @}

    // Sets pos to the position of the first occurrence of the pattern at or after character
    // start, matched exactly. None (or an empty string): WYWARN_NOT_FOUND (0xD00000FA, never
    // thrown). A null pos, an empty pattern or a start past the end: WYERR_INVALID_PARAMETER.
    unsigned long Find(const WYString& pattern, unsigned long start, unsigned long* pos) const;
    // The same for the first character at or after start that is one of the set's characters
    // (or the platform character c).
    // @{
    unsigned long FindChar(const WYString& set, unsigned long start, unsigned long* pos) const;
    unsigned long FindChar(char c, unsigned long start, unsigned long* pos) const;
    // @}
    // Sets pos to the next start or end of a word after character start, or the previous one
    // before it, by the engine's word rules; none: WYWARN_NOT_FOUND. A null pos or a start
    // past the end: WYERR_INVALID_PARAMETER.
    // @{
    unsigned long FindNextWordStart(unsigned long start, unsigned long* pos) const;
    unsigned long FindNextWordEnd(unsigned long start, unsigned long* pos) const;
    unsigned long FindPreviousWordStart(unsigned long start, unsigned long* pos) const;
    unsigned long FindPreviousWordEnd(unsigned long start, unsigned long* pos) const;
    // @}
    // Sets out to a copy of count characters from pos on. A null out, count 0 or a range past
    // the end: WYERR_INVALID_PARAMETER.
    unsigned long GetSubString(unsigned long pos, unsigned long count, WYString* out) const;
    // Splits the text at the separators (any of their characters) into a text list; empty
    // pieces between two separators are left out. Flags: 1 trims blanks from every element, 2
    // splits at the first separator only. No separator in the text: WYWARN_NOT_FOUND with the
    // whole text as the one element. Empty separators: WYERR_NULL_STRING (0xC0000025); a null
    // out: WYERR_NULL_POINTER; flags above 3: WYERR_INVALID_PARAMETER.
    unsigned long Parse(const WYString& separators, WYText* out, unsigned short flags) const;

    // The character at index, a reference into this string (which first gets a body of its
    // own): assigning to it changes the string. An index outside the text throws
    // WYERR_INVALID_PARAMETER.
    // @{
    WYChar operator[](int index) const;
    WYChar operator[](unsigned long index) const;
    // @}

private:
    // The session's port name starts without a body: a session constructed on one thread
    // allocates nothing that the last stop on another thread could sweep.
    friend class WYPendrelSession;
    struct NoBody {};
    explicit WYString(NoBody) {}

    void Setup(const char* text);
    void Setup(const char* text, unsigned long byteCount);
    void Setup(const int* text);
    void Setup(const int* text, unsigned long byteCount);
    void Assign(const char* text);
    const char* GetPlatformTextPtr() const;
    // Gives the string a body that no other handle shares.
    void PrepareToModify();
    WYStringBody* StringBody() const { return static_cast<WYStringBody*>(Body); }
    void Translate(unsigned short mode);
    unsigned long FindWordBoundary(int kind, unsigned long start, unsigned long* pos) const;
    unsigned long SearchResult(unsigned short engineStatus, const char* cursor, unsigned long* pos) const;
};

// One character of a string: a reference to a string body and a character index in it.
// Changes made through it rewrite the character in that body. It keeps the body alive.
// Reading or changing it needs the library started (else WYERR_NOT_INITIALIZED, thrown).
class WYAPI WYChar : public WYPendrelClass {
public:
    // The platform character c, translated, as a string of its own.
    WYChar(char c);
    WYChar(const WYChar& other);  // The same character of the same body.
    // Character pos of the body (an assertion failure, 0xC0000001, when the body has no such
    // character).
    WYChar(WYStringBody* string, unsigned long pos);
    ~WYChar() override;  // Lets go of the body.

    WYCLASSID GetClassID() const override;  // WYCLASSID_WYCHAR.

    // The character as one platform byte: 0 when it needs more than one, a line feed for a
    // stored zero byte.
    operator char() const { return GetChar(0); }
    // The character's engine bytes inside the body (the rest of the text follows them).
    const int* GetCharPtr() const;
    // The number of engine bytes the character takes; without a body throws
    // WYERR_OBJECT_NOT_INITIALIZED.
    unsigned long GetByteCount() const;
    int IsNull() const;  // 1 without a body or at the end of the text.
    // 1 when the character is in the class, by the engine's character set: a letter, a letter
    // or digit, an arithmetic sign (+ - * / % ^ < = > and the like), a control character, a
    // digit, a lower-case letter, punctuation, a space, an upper-case letter.
    // @{
    int IsAlpha() const;
    int IsAlnum() const;
    int IsArith() const;
    int IsCntrl() const;
    int IsDigit() const;
    int IsLower() const;
    int IsPunct() const;
    int IsSpace() const;
    int IsUpper() const;
    // @}

    // Assignments rewrite the character in its body (a copy, by contrast, refers to the same
    // body and index); a replacement that fails is thrown.
    // @{
    WYChar& operator=(char c) { return Assign(c, 0); }
    WYChar& operator=(const WYChar& other);
    // @}
    // Rewrites the character in lower case, in upper case, or without its accent; a failure is
    // thrown. Returns this character.
    // @{
    WYChar& ToLower();
    WYChar& ToUpper();
    WYChar& RemoveAccent();
    // @}

private:
    void Setup(char c, int engineForm);
    char GetChar(int engineForm) const;
    char* GetTextPtr() const;
    WYChar& Assign(char c, int engineForm);
    int TestClass(int which) const;
    WYChar& Translate(unsigned short mode);

    WYStringBody* Body = nullptr;
    std::uint32_t Index = 0;
};

// Compares two texts (engine text, strings, or two characters) through the engine: negative,
// 0 (equal under the flags) or positive. Flags: 0 exact, 1 without case, 2 without accents,
// 3 both; other flags throw WYERR_INVALID_PARAMETER, and before the library is started
// WYERR_NOT_INITIALIZED is thrown.
// @{
WYAPI long WYStringCompare(const int* a, const int* b, unsigned long flags);
WYAPI long WYStringCompare(const WYString& a, const WYString& b, unsigned long flags);
WYAPI long WYStringCompare(const WYChar& a, const WYChar& b, unsigned long flags);
// @}

#endif
