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
// free-standing value. A newline inside a stored text is a NUL byte. Changes to a bound value
// change the item in the open note record (a failed change leaves it as it was); saving the note
// record stores them. Engine statuses of the list operations come back unchanged.
class WYAPI WYText : public WYItem {
public:
    WYText();  // A null list.
    WYText(const WYText& other);  // Shares the other's body (its item, if bound).
    // The item's body must be a text body (else 0xC0000042, thrown); a null item gives a null
    // list.
    WYText(const WYItem& item);
    ~WYText();  // Lets go of the body; a bound item stays in its note record.
    WYText& operator=(const WYText& other);  // Shares the other's body.
    // Shares the item's body; an item that is not a text item throws WYERR_ITEM_TYPE
    // (0xC0000042) and leaves the list as it was.
    WYText& operator=(const WYItem& item);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYTEXT.

    // The number of elements: 0 for a null list or an empty value, 1 for a single text.
    unsigned long GetCount() const;
    // Element index (index 0 is always accepted; on a null list it is an element of a new,
    // empty value of its own). Another index at or past the count throws 0xC000001B.
    WYTextElement operator[](unsigned long index) const;
    // Sets text to the elements joined by the separator (none after the last); an empty text
    // for a null list. A null text: WYERR_INVALID_PARAMETER (0xC0000019).
    unsigned long GetText(WYString* text, const WYString& separator) const;
    // Position of the first element equal to text (comparison option 0); 0xD00000FA when none
    // (never thrown). A null list: WYERR_OBJECT_NOT_INITIALIZED; a null text:
    // WYERR_INVALID_PARAMETER; a null index: WYERR_NULL_POINTER.
    unsigned long FindEntry(const WYString& text, unsigned long* index) const;
    // Inserts the text, the other list's elements (copied as stored) or the element's text
    // before element index; index GetCount() appends. A single value becomes a list first.
    // Returns WYERR_OUT_OF_RANGE (0xC000001A) for an index past the count (on a null list, any
    // index but 0, which gives the list a value), WYERR_UNINITIALIZED_ARGUMENT (0xC000001F) for
    // a null other list, WYERR_ITEM_NO_VALUE (0xC0000040) when the value is gone (its note
    // record closed). Inserting an empty list changes nothing.
    // @{
    unsigned long Insert(unsigned long index, const WYString& text);
    unsigned long Insert(unsigned long index, const WYText& other);
    unsigned long Insert(unsigned long index, const WYTextElement& element);
    // @}
    // Insert at the end (index GetCount()), with its statuses.
    // @{
    unsigned long Append(const WYString& text);
    unsigned long Append(const WYText& other);
    unsigned long Append(const WYTextElement& element);
    // @}
    // Append that throws a nonzero status; returns this list, so that appends chain.
    // @{
    WYText& operator<<(const WYString& text);
    WYText& operator<<(const WYText& other);
    WYText& operator<<(const WYTextElement& element);
    // @}
    // Removes count elements from index on; a list emptied so stays a list of no entries.
    // Count 0: WYERR_INVALID_PARAMETER (0xC0000019); a range past the count:
    // WYERR_OUT_OF_RANGE (0xC000001A); a null list: WYERR_OBJECT_NOT_INITIALIZED.
    unsigned long Delete(unsigned long index, unsigned long count);
    // Empties the value (an empty single text); 0 on a null list, which stays null.
    unsigned long DeleteAll();
    // Makes the value the one text (a single value, not a list); a null list gets a
    // free-standing value. A text past the 65,533 bytes a value holds: WYERR_INVALID_PARAMETER
    // on a null list, the resize's status otherwise.
    unsigned long SetValue(const WYString& text);
    // Makes the value a copy of the other's whole value. A null other makes this list null (an
    // item it was bound to keeps its value); an other without value: WYERR_ITEM_NO_VALUE.
    unsigned long SetValue(const WYText& other);
    // Makes the value the element's text, as SetValue of a string.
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

// One element of a text value, made by WYText::operator[]; it keeps the value's body alive
// after the list handle has gone. Reading or writing an element the list no longer has (it
// shrank) throws WYERR_SUBSCRIPT or WYERR_OUT_OF_RANGE.
class WYAPI WYTextElement : public WYPendrelClass {
public:
    WYTextElement(const WYTextElement& other);  // The same element of the same value.
    ~WYTextElement() override;  // Lets go of the value's body (the last reference deletes it).
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYTEXTELEMENT.

    // The element's text (a single value's whole text), NUL bytes read back as newlines;
    // failures are thrown.
    operator WYString() const;
    // Replaces the element's text (a single value whole); the other elements stay in place.
    // Failures, an index at or past the count among them (WYERR_OUT_OF_RANGE), are thrown.
    WYTextElement& operator=(const WYString& text);
    // Sets this element to the other element's text (not its position); throws as above.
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
    ~WYTextBody() override;  // Closes the body, freeing a value it owns.
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYTEXTBODY.

    // The number of elements, counted once and kept; throws WYERR_NOT_INITIALIZED before the
    // library is started.
    unsigned long GetCount() override;
    // Stores a list of at most one element as a single text (a list of more, or one whose
    // counts do not fit its value, stays as it is); status.
    unsigned long ToPlainType() override;
    // Stores a single text as a list of one element (none for an empty text); status.
    unsigned long ToRangeType() override;

    // The body operations behind WYText's of the same names, with their statuses; other null:
    // WYERR_UNINITIALIZED_ARGUMENT, other without value: WYERR_INVALID_PARAMETER.
    // @{
    unsigned long Insert(unsigned long index, const WYString& text);
    unsigned long Insert(unsigned long index, WYTextBody* other);
    // @}
    // Removes count elements from index on (WYText::Delete).
    unsigned long Delete(unsigned long index, unsigned long count);
    // Replaces element index (a single value whole); an index at or past the count:
    // WYERR_OUT_OF_RANGE (0xC000001A).
    unsigned long SetEntry(unsigned long index, const WYString& text);
    using WYItemBody::SetValue;
    // Makes the value the one text (type 0x500) and marks the body changed; status.
    unsigned long SetValue(const WYString& text);
    // Position of the first element equal to text (WYText::FindEntry).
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
