// wytext.h - text values: one text or a list of texts, read and changed element by element.
#ifndef WYTEXT_H
#define WYTEXT_H

#include "wyitem.h"

#include <string>
#include <vector>

class WYTextBody;
class WYTextElement;

// A text value (type 0x500) or text list (0x501). A default WYText has no value (a null list);
// its first change gives it a free-standing value.
class WYAPI WYText : public WYItem {
public:
    WYText();
    WYText(const WYText& other);
    ~WYText();
    WYText& operator=(const WYText& other);
    WYCLASSID GetClassID() const override;

    unsigned long GetCount() const;
    // Element index (index 0 is always accepted; on a null list it is an element of a new,
    // empty value of its own). Another index at or past the count throws 0xC000001B.
    WYTextElement operator[](unsigned long index) const;
    // Position of the first element equal to text (comparison option 0); 0xD00000FA when none.
    unsigned long FindEntry(const WYString& text, unsigned long* index) const;
    unsigned long Insert(unsigned long index, const WYString& text);
    unsigned long Append(const WYString& text);
    WYText& operator<<(const WYString& text);
    unsigned long Delete(unsigned long index, unsigned long count);
    unsigned long SetValue(const WYString& text);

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

// The body of a text value.
class WYAPI WYTextBody : public WYItemBody {
public:
    // A free-standing value from raw bytes after the type word: the text (0x500), or a list
    // (0x501: entry count, the entries' lengths, the texts without terminators).
    WYTextBody(const void* value, unsigned short type, unsigned short length);
    ~WYTextBody() override;
    WYCLASSID GetClassID() const override;

    unsigned long GetCount() override;
    unsigned long ToRangeType() override;

    unsigned long Insert(unsigned long index, const WYString& text);
    unsigned long Delete(unsigned long index, unsigned long count);
    unsigned long SetEntry(unsigned long index, const WYString& text);
    unsigned long SetValue(const WYString& text);
    unsigned long FindEntry(const WYString& text, unsigned long* index);
    // The text of an element; throws its failures.
    WYString GetEntry(unsigned long index);

private:
    // The library must be started and the body must have a value; status.
    unsigned long CheckValue() const;
};

#endif
