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
    WYStringBody();
    ~WYStringBody() override;
    WYCLASSID GetClassID() const override;

    // Fill the body from platform text (translated) or from engine bytes (copied; zero bytes
    // become line feeds). Both throw their failures.
    void SetPlatformText(const char* text, unsigned long byteCount);
    void SetText(const char* text, unsigned long byteCount);
    // Frees both texts and resets every field.
    void Clear();
    // Resets the derived state after a change of the engine text.
    void TextChanged();

    int IsNull() const;
    // The engine text; without one, the body's own empty text (never null, never shared
    // with another body).
    char* GetBuf() const;
    unsigned long GetBufLength() const { return ByteLength; }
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

class WYAPI WYString final : public WYSmartPtr {
public:
    WYString();
    WYString(const WYString& other) : WYSmartPtr(other) {}
    WYString(const char* text) { Setup(text); }
    WYString(const char* text, unsigned long byteCount) { Setup(text, byteCount); }
    WYString(const int* text) { Setup(text); }
    WYString(const int* text, unsigned long byteCount) { Setup(text, byteCount); }
    WYString(WYStringBody* body);
    WYString(unsigned long number);
    WYString(const WYChar& c);
    ~WYString();

    WYString& operator=(const WYString& other);
    WYString& operator=(const char* text) {
        Assign(text);
        return *this;
    }
    WYString& operator=(const int* text);
    WYString& operator=(const WYStringBody* body);
    WYString& operator=(unsigned long number);
    WYString& operator=(const WYChar& c);

    WYCLASSID GetClassID() const override;
    int IsNull() const override;

    // Characters of the text.
    unsigned long GetLength() const;
    unsigned long GetCharacterCount() const { return GetLength(); }
    // Bytes of the engine text.
    unsigned long GetBufLength() const;
    unsigned long GetByteCount() const { return GetBufLength(); }
    // Bytes of the platform text.
    unsigned long GetByteLength() const;
    unsigned long GetPlatformByteCount() const { return GetByteLength(); }
    // The engine text (an empty text when there is none).
    char* GetBuf() const;
    char* GetTextPtr() const { return GetBuf(); }
    // The platform text.
    operator const char*() const { return GetPlatformTextPtr(); }

    unsigned long Append(const WYString& text);
    WYString& operator+=(const WYString& text);
    WYString& operator<<(const WYString& text);
    unsigned long Insert(unsigned long pos, const WYString& text);
    unsigned long Delete(unsigned long pos, unsigned long count);
    unsigned long Replace(unsigned long pos, unsigned long count, const WYString& text);
    unsigned long Replace(unsigned long pos, const WYString& text);
    void ToLower();
    void ToUpper();
    void RemoveAccent();

    unsigned long Find(const WYString& pattern, unsigned long start, unsigned long* pos) const;
    unsigned long FindChar(const WYString& set, unsigned long start, unsigned long* pos) const;
    unsigned long FindChar(char c, unsigned long start, unsigned long* pos) const;
    unsigned long FindNextWordStart(unsigned long start, unsigned long* pos) const;
    unsigned long FindNextWordEnd(unsigned long start, unsigned long* pos) const;
    unsigned long FindPreviousWordStart(unsigned long start, unsigned long* pos) const;
    unsigned long FindPreviousWordEnd(unsigned long start, unsigned long* pos) const;
    unsigned long GetSubString(unsigned long pos, unsigned long count, WYString* out) const;
    // Splits the text at the separators into a text list. Flags: 1 trims blanks from every
    // element, 2 splits at the first separator only.
    unsigned long Parse(const WYString& separators, WYText* out, unsigned short flags) const;

    WYChar operator[](int index) const;
    WYChar operator[](unsigned long index) const;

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
// Changes made through it rewrite the character in that body.
class WYAPI WYChar : public WYPendrelClass {
public:
    WYChar(char c);
    WYChar(const WYChar& other);
    WYChar(WYStringBody* string, unsigned long pos);
    ~WYChar() override;

    WYCLASSID GetClassID() const override;

    operator char() const { return GetChar(0); }
    const int* GetCharPtr() const;
    unsigned long GetByteCount() const;
    int IsNull() const;
    int IsAlpha() const;
    int IsAlnum() const;
    int IsArith() const;
    int IsCntrl() const;
    int IsDigit() const;
    int IsLower() const;
    int IsPunct() const;
    int IsSpace() const;
    int IsUpper() const;

    // Assignments rewrite the character in its body (a copy, by contrast, refers to the same
    // body and index); a replacement that fails is thrown.
    WYChar& operator=(char c) { return Assign(c, 0); }
    WYChar& operator=(const WYChar& other);
    WYChar& ToLower();
    WYChar& ToUpper();
    WYChar& RemoveAccent();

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

// Compares two texts through the engine: negative, 0 (equal under the flags) or positive.
// Flags: 0 exact, 1 without case, 2 without accents, 3 both.
WYAPI long WYStringCompare(const int* a, const int* b, unsigned long flags);
WYAPI long WYStringCompare(const WYString& a, const WYString& b, unsigned long flags);
WYAPI long WYStringCompare(const WYChar& a, const WYChar& b, unsigned long flags);

#endif
