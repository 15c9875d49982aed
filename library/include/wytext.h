// wytext.h - text values: one text or a list of texts, read and changed element by element.
#ifndef WYTEXT_H
#define WYTEXT_H

#include "wyitem.h"

#include <string>
#include <vector>

class WYTextBody;
class WYTextElement;

// A text value (type 0x500) or text list (0x501), bound to an item of an open note record or
// free-standing. A default WYText has no value (a null list); its first change gives it a
// free-standing value. A newline inside a stored text is a NUL byte.
class WYAPI WYText : public WYItem {
public:
    WYText();
    WYText(const WYText& other);
    // The item's body must be a text body (else 0xC0000042, thrown); a null item gives a null
    // list.
    WYText(const WYItem& item);
    ~WYText();
    WYText& operator=(const WYText& other);
    WYText& operator=(const WYItem& item);
    WYCLASSID GetClassID() const override;

    unsigned long GetCount() const;
    // Element index (index 0 is always accepted; on a null list it is an element of a new,
    // empty value of its own). Another index at or past the count throws 0xC000001B.
    WYTextElement operator[](unsigned long index) const;
    // The elements joined by the separator.
    unsigned long GetText(WYString* text, const WYString& separator) const;
    // Position of the first element equal to text (comparison option 0); 0xD00000FA when none.
    unsigned long FindEntry(const WYString& text, unsigned long* index) const;
    unsigned long Insert(unsigned long index, const WYString& text);
    unsigned long Insert(unsigned long index, const WYText& other);
    unsigned long Insert(unsigned long index, const WYTextElement& element);
    unsigned long Append(const WYString& text);
    unsigned long Append(const WYText& other);
    unsigned long Append(const WYTextElement& element);
    WYText& operator<<(const WYString& text);
    WYText& operator<<(const WYText& other);
    WYText& operator<<(const WYTextElement& element);
    unsigned long Delete(unsigned long index, unsigned long count);
    unsigned long DeleteAll();
    unsigned long SetValue(const WYString& text);
    unsigned long SetValue(const WYText& other);
    unsigned long SetValue(const WYTextElement& element);

protected:
    void Assign(WYNoteBody* note, WYTextBody* body);
    WYTextBody* GetTextBody() const;

private:
    friend class WYString;
    friend class WYPendrelSession;
    // Makes out a free-standing value of the given engine texts; status.
    static unsigned long MakeList(const std::vector<std::string>& texts, WYText* out);
};

// One element of a text value; it keeps the value's body alive.
class WYAPI WYTextElement : public WYPendrelClass {
public:
    WYTextElement(const WYTextElement& other);
    ~WYTextElement() override;
    WYCLASSID GetClassID() const override;

    operator WYString() const;
    WYTextElement& operator=(const WYString& text);
    WYTextElement& operator=(const WYTextElement& other);

private:
    friend class WYText;
    WYTextElement(WYTextBody* textb, unsigned long index);

    WYTextBody* Body = nullptr;
    std::uint32_t Index = 0;
};

// The body of a text value. A list value is changed through the engine's list calls: in place
// for a free-standing value, in a copy that then replaces the value of an item of a note record.
class WYAPI WYTextBody : public WYItemBody {
public:
    // A free-standing value from raw bytes after the type word: the text (0x500), or a list
    // (0x501: entry count, the entries' lengths, the texts without terminators; a list whose
    // counts do not fit the bytes throws 0xC0000024).
    WYTextBody(const void* value, unsigned short type, unsigned short length);
    // A body for a text item of an open note record.
    WYTextBody(WYNoteBody* note, BLOCKID item, WORD type, WORD flags, BLOCKID value, DWORD size);
    ~WYTextBody() override;
    WYCLASSID GetClassID() const override;

    unsigned long GetCount() override;
    unsigned long ToPlainType() override;
    unsigned long ToRangeType() override;

    unsigned long Insert(unsigned long index, const WYString& text);
    unsigned long Insert(unsigned long index, WYTextBody* other);
    unsigned long Delete(unsigned long index, unsigned long count);
    unsigned long SetEntry(unsigned long index, const WYString& text);
    using WYItemBody::SetValue;
    unsigned long SetValue(const WYString& text);
    unsigned long FindEntry(const WYString& text, unsigned long* index);
    // The text of an element; throws its failures.
    WYString GetEntry(unsigned long index);

private:
    // A list to change: the body's own value (free-standing) or a copy of it; status.
    unsigned long TakeWorkList(MEMHANDLE* handle, WORD* size);
    // Makes the changed work list the value; status.
    unsigned long SettleWorkList(MEMHANDLE handle, WORD size, unsigned long count);
};

#endif
