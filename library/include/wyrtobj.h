// wyrtobj.h - rich-text objects: the rich-text types, the object handle and its element,
// composite-data, container and text-run forms, character positions and cursors.
//
// A rich-text item is a stream of binary records; the library turns it into a tree of objects
// under one top container. Handles share their bodies; a handle may also stand for one
// character position inside a text run (a nonzero offset). Cursors are positions in the tree;
// copying a cursor copies its position.
#ifndef WYRTOBJ_H
#define WYRTOBJ_H

#include "wycommon.h"
#include "wymblock.h"
#include "wystring.h"
#include "npendrel_types.h"

// ---- Rich-text types ------------------------------------------------------------------------

// The rich-text type of an object (0 to 69). Each type has a fixed parent: an object is of type
// T when its type is T or reaches T through the parents (WYRTTypeIsA, WYRTObject::IsType), so
// that WYRTTYPE_ELEMENT covers every element and WYRTTYPE_CONTAINER every container; 0 is the
// type of no object. The searches of cursors and containers take these types.
enum WYRTTYPE : int {
    WYRTTYPE_NONE = 0,
    WYRTTYPE_OBJECT = 1,
    WYRTTYPE_ELEMENT = 2,
    WYRTTYPE_COMPOSITE_DATA = 3,
    WYRTTYPE_CHAR = 4,
    WYRTTYPE_CONTAINER = 5,
    WYRTTYPE_STYLIZED_TEXT = 6,
    WYRTTYPE_GRAPHIC = 7,
    WYRTTYPE_METAFILE = 8,
    WYRTTYPE_PM_METAFILE = 9,
    WYRTTYPE_PM_METAFILE_SEGMENT = 10,
    WYRTTYPE_WIN_METAFILE = 11,
    WYRTTYPE_WIN_METAFILE_SEGMENT = 12,
    WYRTTYPE_MAC_METAFILE = 13,
    WYRTTYPE_MAC_METAFILE_SEGMENT = 14,
    WYRTTYPE_CGM_METAFILE = 15,
    WYRTTYPE_BITMAP = 16,
    WYRTTYPE_BITMAP_SEGMENT = 17,
    WYRTTYPE_BITMAP_COLOR_TABLE = 18,
    WYRTTYPE_BITMAP_PATTERN_TABLE = 19,
    WYRTTYPE_BITMAP_TRANSPARENCY_TABLE = 20,
    WYRTTYPE_EMBEDDED_OBJECT = 21,
    WYRTTYPE_ATTACHMENT = 22,
    WYRTTYPE_HOTSPOT = 23,
    WYRTTYPE_LINK_HOTSPOT = 24,
    WYRTTYPE_URL_LINK = 25,
    WYRTTYPE_TEXT_POPUP = 26,
    WYRTTYPE_FORMULA_POPUP = 27,
    WYRTTYPE_ACTION_HOTSPOT = 28,
    WYRTTYPE_BUTTON = 29,
    WYRTTYPE_NEW_PARAGRAPH = 30,
    WYRTTYPE_RICH_TEXT = 31,
    WYRTTYPE_TABLE = 32,
    WYRTTYPE_TABLE_CELL = 33,
    WYRTTYPE_LINK = 34,
    WYRTTYPE_DATABASE_LINK = 35,
    WYRTTYPE_VIEW_LINK = 36,
    WYRTTYPE_DOCUMENT_LINK = 37,
    WYRTTYPE_ANCHOR_LINK = 38,
    WYRTTYPE_ANCHOR_LOCATION = 39,
    WYRTTYPE_FORM_FIELD = 40,
    WYRTTYPE_TEXT_FIELD = 41,
    WYRTTYPE_DATETIME_FIELD = 42,
    WYRTTYPE_NUMBER_FIELD = 43,
    WYRTTYPE_KEYWORDS_FIELD = 44,
    WYRTTYPE_RICH_TEXT_FIELD = 45,
    WYRTTYPE_NAMES_FIELD = 46,
    WYRTTYPE_AUTHORS_FIELD = 47,
    WYRTTYPE_READERS_FIELD = 48,
    WYRTTYPE_SUBFORM = 49,
    WYRTTYPE_COMPUTED_SUBFORM = 50,
    WYRTTYPE_OLE_OBJECT = 51,
    WYRTTYPE_ACTIVE_OBJECT = 52,
    WYRTTYPE_JAVA_APPLET = 53,
    WYRTTYPE_PAB = 54,
    WYRTTYPE_PAB_REFERENCE = 55,
    WYRTTYPE_PAB_FORMULA_REFERENCE = 56,
    WYRTTYPE_PAB_DEFINITION = 57,
    WYRTTYPE_PAB_HIDE = 58,
    WYRTTYPE_PAB_STYLE_NAME = 59,
    WYRTTYPE_TABLE_END = 60,
    WYRTTYPE_HOTSPOT_END = 61,
    WYRTTYPE_BUTTON_RECORD = 62,
    WYRTTYPE_ACTION_RECORD = 63,
    WYRTTYPE_BASE_CONTAINER = 64,
    WYRTTYPE_TEXT_RUN_PREFIX = 65,
    WYRTTYPE_FIELD_PREFIX = 66,
    WYRTTYPE_BASE_SUBFORM = 67,
    WYRTTYPE_OLE_OBJECT_END = 68,
    WYRTTYPE_BUTTON_HOTSPOT = 69,
};

// Index values order the objects of one tree, from the smallest to the largest; an object not
// placed in a tree has the unset value.
// @{
#define WYRT_MIN_INDEX_VALUE 1UL
#define WYRT_MAX_INDEX_VALUE 4000000000UL
#define WYRT_UNSET_INDEX_VALUE 0xEE6B2801UL
// @}

// What a copy takes: the record only, the record in place (parent, siblings and children
// kept), or the record with all children.
enum WYRTCOPYOPTIONS {
    WYRTCOPYOPTIONS_RECORD = 0,
    WYRTCOPYOPTIONS_IN_PLACE = 1,
    WYRTCOPYOPTIONS_DEEP = 2,
};

// Options of the text searches of cursors (WYRTCursor::SetSearchOptions; default 0: case and
// accents ignored): the search tells accented letters, or capitals, from the plain ones.
// @{
#define WYRTSEARCH_ACCENT_SENSITIVE 0x0001UL
#define WYRTSEARCH_CASE_SENSITIVE 0x0002UL
// @}

#define WYERR_RT_TYPE_EXPECTED 0xC000009CUL     // "A different rich text type is expected"
#define WYERR_RT_SELECTION_INVALID 0xC000009EUL  // "Selection of rich text is invalid"
#define WYERR_RT_NOT_MEMBER 0xC00000A4UL        // "Rich text object is not member of container"
#ifndef WYERR_RT_HOTSPOT_CONTENT
#define WYERR_RT_HOTSPOT_CONTENT 0xC000009FUL  // "Rich text hotspot cannot contain tables, sections, or other hotspots"
#endif
#ifndef WYERR_RT_EMBED_WITHOUT_NOTE
#define WYERR_RT_EMBED_WITHOUT_NOTE 0xC00000A9UL  // "Cannot create an attachment or embedded object without a note"
#endif
#define WYERR_RT_ALREADY_MEMBER 0xC00000A5UL    // "Rich text object is already a member of container"
#define WYERR_RT_STACK_OVERFLOW 0xC00000A6UL    // "Rich text parser stack overflow"
#define WYERR_RT_CURSOR_INVALID 0xC00000ABUL    // "Rich text cursor is invalid"
#define WYERR_RT_CURSOR_ORDER 0xC00000ACUL      // "Cursor arguments are incorrect; start cursor is after end cursor"
#define WYERR_RT_CURSOR_NO_PARENT 0xC00000ADUL  // "Cursor does not have a parent container; it is invalid"
#define WYERR_RT_CHARS_DIRECT 0xC00000A3UL      // "Users cannot access rich text characters directly"
#define WYERR_RT_NULLS_TO_PARAGRAPHS 0xC00000AEUL  // "Cannot convert nulls in stylized text to new paragraphs"
#define WYWARN_RT_TEXT_64K 0xD0000111UL         // "Rich text item has more than 64k of text"
#define WYERR_RT_TRUNCATED 0xC00000BCUL         // "Cannot initialize rich text;  item may be truncated"
#define WYWARN_RT_CD_RECORD_OWNED 0xD0000108UL  // "The CD Record is part of another class; ..."

// The holder of one rich-text type inside every rich-text body. Its checks throw whatever the
// throw-all switch says.
class WYAPI WYRTTypeTag {
public:
    // A tag of the type: throws WYERR_NOT_INITIALIZED (0xC000000B) before the library is
    // started, WYERR_OUT_OF_RANGE (0xC000001A) for a type outside 0..69.
    explicit WYRTTypeTag(WYRTTYPE type = WYRTTYPE_NONE);
    // Holds the type: 0..69, else throws WYERR_OUT_OF_RANGE and keeps the old one.
    void Set(WYRTTYPE type);
    // The type held (0 until one is set).
    WYRTTYPE Get() const { return static_cast<WYRTTYPE>(Type); }
    // TRUE when the held type is type or reaches it through the parents; type must be 1..69
    // (else throws WYERR_OUT_OF_RANGE). A tag that holds 0 is of no type.
    int IsType(WYRTTYPE type) const;

private:
    std::int32_t Type = WYRTTYPE_NONE;
};

// TRUE when type a is type b or derives from it, as WYRTTypeTag::IsType; a must be 0..69 and
// b 1..69, else WYERR_OUT_OF_RANGE is thrown (WYERR_NOT_INITIALIZED before the library is
// started).
WYAPI int WYRTTypeIsA(WYRTTYPE a, WYRTTYPE b);

class WYAnchorLink;
class WYAnchorLocation;
class WYAttachment;
class WYButton;
class WYDatabase;
class WYDatabaseLink;
class WYDocumentLink;
class WYFontStyle;
class WYFormField;
class WYFormula;
class WYDocument;
class WYFormulaPopup;
class WYHotspot;
class WYLinkHotspot;
class WYActionHotspot;
class WYMivoraScript;
class WYSimpleAction;
class WYSimpleActions;
class WYPendrelSession;
class WYRTAttachment;
class WYRTComputedSubform;
class WYRTJavaApplet;
class WYRTSubform;
class WYSharedField;
class WYSubform;
class WYTable;
class WYText;
class WYTextPopup;
class WYURLLink;
class WYViewFolder;
class WYViewLink;
class WYParagraphStyle;
class WYRichText;
class WYRichTextBody;
class WYRTBaseContainerBody;
class WYRTContainer;
class WYRTContainerBody;
class WYRTCursor;
class WYRTCursorBody;
class WYRTElementBody;
class WYRTObjectBody;
class WYStylizedTextBody;
namespace wy {
struct RTAccess;
}

// ---- Objects --------------------------------------------------------------------------------

// The handle of every object inside rich text; the classes derived from it accept objects of
// their own type (and the types below it) only: assigning another kind throws
// WYERR_CONVERSION (0xC0000021). Objects come from a rich text through its cursors
// (WYRichText::GetCursor, WYRTCursor::GetObject, the jumps, the lookups by name) or are made
// free-standing and then inserted. The status operations give
// WYERR_OBJECT_NOT_INITIALIZED (0xC000001E) without a body; the value operations GetType,
// IsType, GetSize, IsDirty and IsLeftOf throw it.
class WYAPI WYRTObject : public WYSmartPtr {
public:
    // A null handle.
    WYRTObject();
    // A handle to the same object (or character position); throws WYERR_NOT_INITIALIZED
    // (0xC000000B) before the library is started.
    WYRTObject(const WYRTObject& other);
    // Lets go of the object; a free-standing object that nothing else holds is closed and freed.
    virtual ~WYRTObject();
    // Refers to the other's object (or character position); throws WYERR_CONVERSION when the
    // handle's class does not take that kind of object, the handle unchanged.
    WYRTObject& operator=(const WYRTObject& other);

    WYCLASSID GetClassID() const override;  // WYCLASSID_WYRTOBJECT.
    // TRUE when both handles refer to the same object and the same character position.
    virtual int operator==(const WYRTObject& other) const;
    // The negation of operator==.
    virtual int operator!=(const WYRTObject& other) const;
    // Sets out to the nearest enclosing object of the type (a container also answers for
    // itself); WYWARN_NOT_FOUND (0xD00000FA) and a null out when there is none.
    virtual unsigned long FindContainer(WYRTTYPE type, WYRTObject* out) const;
    // The character position inside the run (from 1), 0 for a handle to a whole object.
    virtual unsigned long GetOffset() const { return Offset; }
    // The bytes of the object's record, with those of everything it holds; 0 for a character
    // position.
    virtual unsigned long GetSize() const;
    // Whether the handle stands for one character position of a text run.
    virtual int HasOffset() const { return Offset != 0; }
    // TRUE when there is a body, it is usable, and an offset is set only on a text run.
    virtual int IsValid() const;
    // Marks the object changed (nonzero, which marks its containers too) or unchanged (0), so
    // that the next save of the rich text writes it, or not.
    virtual unsigned long SetDirty(int dirty);
    // Moves a character position inside its run; between zero and nonzero throws
    // WYERR_CORRUPT (0xC0000024).
    virtual void SetOffset(unsigned long offset);
    // Makes the handle the character position offset of the run (0 with a run throws
    // WYERR_CORRUPT); a null run and 0 make it null.
    virtual void SetRTChar(WYStylizedTextBody* run, unsigned long offset);
    // Writes the record into the item being saved (library use).
    virtual unsigned long Update(unsigned long offset, WYRichTextBody* richText, unsigned long* next);

    // The object's rich-text type; WYRTTYPE_CHAR for a character position.
    WYRTTYPE GetType() const;
    // TRUE when the object is of the type or of one below it (WYRTTypeIsA); type 1..69.
    int IsType(WYRTTYPE type) const;
    // TRUE when the object has changed since it was read or last saved.
    int IsDirty() const;
    // TRUE when this object lies before the other in document order (or the other is null).
    int IsLeftOf(const WYRTObject& other) const;

    // The object's text: a container gives the text of its runs, a line feed for each
    // paragraph mark and tabs between table cells; other records give none.
    // WYERR_UNEXPECTED_CALL (0xC0000007) for a character position, WYERR_INVALID_PARAMETER for
    // a null text; WYWARN_RT_TEXT_64K (0xD0000111) when the text was cut at 65,534 bytes.
    unsigned long GetText(WYString* text) const;
    // The text of the object between the two cursors, as GetText of the whole object; equal
    // cursors give an
    // empty text.
    unsigned long GetText(const WYRTCursor& from, const WYRTCursor& to, WYString* text) const;
    // Puts the free-standing object (one in no container) right after, or right before, this
    // one in its container. WYERR_INVALID_PARAMETER for a null object, WYERR_RT_ALREADY_MEMBER
    // (0xC00000A5) for one that lies in a container, WYERR_INAPPROPRIATE (0xC0000006) for a
    // character position.
    // @{
    unsigned long InsertNextSibling(WYRTObject* object);
    unsigned long InsertPreviousSibling(WYRTObject* object);
    // @}
    // Takes the object out of its container; keepChildren FALSE also deletes what a container
    // holds. The handle keeps the free object. WYERR_INAPPROPRIATE for a character position.
    unsigned long RemoveThis(int keepChildren);
    // Sets out to the nearest enclosing container of the type (the object itself when it is
    // one): WYWARN_NOT_FOUND with a null out when there is none, WYERR_INVALID_PARAMETER for a
    // null out, WYERR_CONVERSION when what was found is no container.
    unsigned long GetParentContainer(WYRTTYPE type, WYRTContainer* out) const;
    // Sets out to the container the object lies in, or to its next or previous sibling there:
    // WYWARN_NOT_FOUND with a null out when there is none, WYERR_INVALID_PARAMETER for a null
    // out.
    // @{
    unsigned long GetParentContainer(WYRTObject* out) const;
    unsigned long GetNextSibling(WYRTObject* out) const;
    unsigned long GetPreviousSibling(WYRTObject* out) const;
    // @}
    // Makes this handle a free deep copy of the source object, with everything it holds; links
    // in the copy no longer refer to the source's link table. WYERR_RT_ALREADY_MEMBER
    // (0xC00000A5) when this handle's object lies in a container, WYERR_INAPPROPRIATE for a
    // character position as source, WYERR_CONVERSION for a kind the handle does not take; a
    // null source makes the handle null.
    unsigned long Copy(const WYRTObject& source);
    // The body (opaque outside the library; null for none); valid while the handle holds it.
    WYRTObjectBody* GetRTObjectBody() const;
    // The body as a base container (null for none); a body that holds no objects throws
    // WYERR_CONVERSION.
    WYRTBaseContainerBody* GetRTBaseContainerBody() const;

protected:
    friend struct wy::RTAccess;
    WYRTObject(WYRTObjectBody* body);
    WYRTObject(WYStylizedTextBody* run, unsigned long offset);
    WYRTObject& operator=(WYRTObjectBody* body);

    virtual unsigned long CopyRTObject(const WYRTObject& source, WYRTCOPYOPTIONS options);
    // Throw 0xC0000021 when the object is not of a type the handle class accepts.
    virtual void ValidateRTType(const WYRTObjectBody* body) const;
    virtual void ValidateRTType(const WYRTObject& object) const;
    // Shares the body without a type check; a character position is given up first.
    void BindBody(WYRTObjectBody* body);
    // Status of a body operation when there is a body, else 0xC000001E (reported).
    WYRTObjectBody* RequireBody() const;

private:
    void ReleaseChar();
    void RegisterChar();
    void ReleaseBody();

    std::uint32_t Offset = 0;
};

// The character positions registered in one text run, in the order they were registered. The
// first 30 need no allocation; beyond that the storage doubles. The array holds the handles by
// pointer and owns none of them. Adding a null handle, removing one that is not registered and
// removing at a bad index are assertion failures; GetAt beyond the count throws 0xC000001B.
class WYAPI WYRTCharArray {
public:
    // An empty array.
    WYRTCharArray();
    // Not copied: the array belongs to its run.
    // @{
    WYRTCharArray(const WYRTCharArray&) = delete;
    WYRTCharArray& operator=(const WYRTCharArray&) = delete;
    // @}
    // Runs Clear.
    virtual ~WYRTCharArray();

    // Registers the handle at the end. Throws WYERR_NO_MEMORY (0xC0000028) when larger storage
    // cannot be had, WYERR_SUBSCRIPT (0xC000001B) past the largest size.
    void Add(WYRTObject* handle);
    // The number of registered handles.
    unsigned long GetCount() const { return Count; }
    // The handle at index (from 0); throws WYERR_SUBSCRIPT at or past the count.
    WYRTObject* GetAt(unsigned long index) const;
    // Takes out the first entry that is the handle.
    void Remove(WYRTObject* handle);
    // Later entries move down one place; the storage never shrinks.
    void RemoveAt(long index);
    // Resets every registered handle to null, the last first (each leaves the array as it is
    // reset), then gives back the grown storage.
    virtual void Clear();

private:
    static constexpr std::uint32_t kInline = 30;
    WYRTObject** Entries() { return Capacity > kInline ? Heap : Inline; }
    WYRTObject* const* Entries() const { return Capacity > kInline ? Heap : Inline; }

    std::uint32_t Count = 0;
    std::uint32_t Capacity = kInline;
    WYRTObject** Heap = nullptr;
    WYRTObject* Inline[kInline] = {};
};

// A resolved range of rich text: its first and last object (character positions where it
// starts or ends inside a run), the nearest container that holds both ends, and the object
// after it (null when the range runs to the end). A single object fills the first three.
struct WYAPI WYRTSelection {
    WYRTObject FirstObject;  // The first object of the range.
    WYRTObject LastObject;   // The last object of the range.
    WYRTObject Container;    // The nearest container that holds both ends.
    WYRTObject NextObject;   // The object after the range; null when the range runs to the end.
};

// The handle of element-like objects (RT type 2 and below): objects that stand in the text as
// one unit (graphics, buttons, links, fields, embedded objects), character positions and
// composite data.
class WYAPI WYRTElement : public WYRTObject {
public:
    // A null handle.
    WYRTElement();
    // A handle to the same element.
    WYRTElement(const WYRTElement& other);
    // A handle to the object, which must be an element (else WYERR_CONVERSION, 0xC0000021,
    // thrown); a null object gives a null handle.
    WYRTElement(const WYRTObject& other);
    // Lets go of the element.
    ~WYRTElement() override;
    // Refers to the object, as the constructor from an object does.
    WYRTElement& operator=(const WYRTObject& other);
    // Refers to the other's element.
    WYRTElement& operator=(const WYRTElement& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYRTELEMENT.
    // Sets cursor to a new cursor before this element (or character position).
    // WYERR_INVALID_PARAMETER for a null cursor, WYERR_OBJECT_NOT_INITIALIZED without a body.
    unsigned long GetCursor(WYRTCursor* cursor) const;

protected:
    WYRTElement(WYRTElementBody* body);
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// A record that no other class owns, kept byte for byte (RT type 3): the parser keeps every
// record it does not know as composite data, and a program reads and writes records with it,
// byte by byte or one engine structure at a time. A record's size is always even.
class WYAPI WYCompositeData : public WYRTElement {
public:
    // A null handle (no record); a write gives it one.
    WYCompositeData();
    // A handle to the object, which must be composite data (else WYERR_CONVERSION thrown).
    WYCompositeData(const WYRTObject& other);
    // A handle to the same record.
    WYCompositeData(const WYCompositeData& other);
    // Lets go of the record.
    ~WYCompositeData() override;
    // Refers to the object, as the constructor from an object does.
    WYCompositeData& operator=(const WYRTObject& other);
    // Refers to the other's record.
    WYCompositeData& operator=(const WYCompositeData& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYCOMPOSITEDATA.

    // The record's signature (0 for an empty record); throws WYERR_OBJECT_NOT_INITIALIZED
    // without a body.
    unsigned short GetCDSignature() const;
    // The record's size in bytes; 0 without a body.
    unsigned long GetSize() const override;
    // Copies length bytes of the record from offset into buffer. WYERR_OBJECT_NOT_INITIALIZED
    // without a body, WYERR_INVALID_PARAMETER for a null buffer or length 0, WYERR_RT_INVALID
    // (0xC000009D) for bytes past the record.
    unsigned long Read(unsigned long length, void* buffer, unsigned long offset) const;
    // Reads the engine structure of the type at offset into buffer in memory form; statuses as
    // Read's (a structure that runs past the record: WYERR_RT_INVALID).
    unsigned long ReadODS(unsigned short type, void* buffer, unsigned long offset) const;
    // Writes length bytes of buffer at offset (at most the current size: the record grows, to
    // an even size); an empty handle first gets a new record. WYERR_INVALID_PARAMETER for a
    // null buffer or an offset past the end. WYWARN_RT_CD_RECORD_OWNED (0xD0000108) when
    // offset 0 now holds the signature of a record another class owns (a text run, a paragraph
    // record, a table record): the write is done all the same.
    unsigned long Write(unsigned long length, const void* buffer, unsigned long offset);
    // Writes the structure of the engine type in buffer at offset in its stored form, as Write
    // does; WYWARN_RT_CD_RECORD_OWNED for a structure another class owns, at any offset.
    unsigned long WriteODS(unsigned short type, const void* buffer, unsigned long offset);

protected:
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// The handle of containers (RT type 5 and below): the top container of a rich-text item
// (WYRTCursor::GetParentContainer with WYRTTYPE_RICH_TEXT on a cursor of the item), tables, cells,
// hotspots and text runs; the editing of rich text goes through it or through WYRichText, which
// forwards to its top container. A container handle never carries an offset. Without a body the
// operations give WYERR_OBJECT_NOT_INITIALIZED (0xC000001E), but Append, SetValue, GetCursor,
// GetEndCursor and Insert without a cursor, which give an empty handle a new free-standing
// container. A cursor handed to an operation must lie in this container's tree, else
// WYERR_RT_CURSOR_INVALID (0xC00000AB); an operation that puts an object where its type may not
// stand gives WYERR_CANNOT_INSERT_TYPE (0xC0000022). Nothing is rolled back when a step after the
// insertion fails.
class WYAPI WYRTContainer : public WYRTObject {
public:
    // A null handle.
    WYRTContainer();
    // A handle to the object, which must be a container (else WYERR_CONVERSION, 0xC0000021,
    // thrown).
    WYRTContainer(const WYRTObject& other);
    // A handle to the same container; throws WYERR_NOT_INITIALIZED before the library is
    // started.
    WYRTContainer(const WYRTContainer& other);
    // Lets go of the container.
    ~WYRTContainer() override;
    // Refers to the other's container.
    WYRTContainer& operator=(const WYRTContainer& other);
    // Refers to the object, which must be a container (else WYERR_CONVERSION thrown).
    WYRTContainer& operator=(const WYRTObject& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYRTCONTAINER.

    // Appends a copy of the object at the end; result (may be null) receives the copy placed.
    // WYERR_CANNOT_INSERT_TYPE where the object may not stand, WYERR_RT_HOTSPOT_CONTENT
    // (0xC000009F) for a table, section or hotspot inside a hotspot, WYERR_RT_EMBED_WITHOUT_NOTE
    // (0xC00000A9) for an attachment or embedded object in rich text of no note.
    virtual unsigned long Append(const WYRTObject& object, WYRTObject* result);
    // Appends the text at the end: it joins the last text run, or goes into a new one (an
    // empty top container first gets a paragraph). With newParagraphs each line feed starts a
    // new paragraph with the style of the one before; without it a line feed stays in the text.
    // WYERR_RT_INVALID (0xC000009D) for a container no longer usable.
    virtual unsigned long Append(const WYString& text, int newParagraphs);
    // Appends a copy of the content of another rich text; the source stays as it is.
    // WYERR_INVALID_PARAMETER for a null source.
    virtual unsigned long Append(const WYRichText& source);
    // Inserts a copy of the object at the cursor (none: appends, as Append); result (may be
    // null) receives the copy placed. Statuses as Append's.
    virtual unsigned long Insert(const WYRTObject& object, WYRTCursor* cursor, WYRTObject* result);
    // Inserts a copy of the content of another rich text at the cursor (none: appends).
    virtual unsigned long Insert(const WYRichText& source, WYRTCursor* cursor);
    // Inserts the text at the cursor (none: appends, as Append with text), newParagraphs as
    // Append's. WYERR_CANNOT_INSERT_TYPE where no text may stand.
    virtual unsigned long Insert(const WYString& text, WYRTCursor* cursor, int newParagraphs);
    // Replaces the whole content by the text, newParagraphs as Append's; an empty handle
    // appends the text to a new container. WYWARN_NOT_FOUND for a container that holds no
    // element yet (nothing is changed).
    virtual unsigned long SetValue(const WYString& text, int newParagraphs);
    // Deletes the object from this container; on success the handle becomes null. An
    // attachment or OLE object deleted takes the note record's data with its next save, unless
    // rich text shows it again. WYERR_RT_NOT_MEMBER (0xC00000A4) for an object outside this
    // container, WYERR_RT_INVALID for an object no longer usable.
    virtual unsigned long Delete(WYRTObject* object);
    // Deletes count positions from the cursor on; the cursor ends where they were.
    // WYERR_OUT_OF_RANGE (0xC000001A) when fewer positions are left before the end.
    virtual unsigned long Delete(WYRTCursor* cursor, unsigned long count);
    // Deletes the range between the two cursors, with the links in it (their link-table
    // entries go and later links are renumbered); both cursors end where the range was.
    // WYERR_RT_SELECTION_INVALID (0xC000009E) for equal cursors or a range that is no valid
    // selection.
    virtual unsigned long Delete(WYRTCursor* start, WYRTCursor* end);
    // Sets out to a new rich text, belonging to no note, that holds a copy of the object.
    // WYERR_INVALID_PARAMETER for a null out, WYERR_RT_INVALID for an object no longer usable.
    virtual unsigned long GetRichText(const WYRTObject& object, WYRichText* out) const;
    // Sets out to a new rich text, belonging to no note, that holds a copy of the enclosing
    // object of the type around the cursor.
    virtual unsigned long GetRichText(const WYRTCursor& cursor, WYRTTYPE type, WYRichText* out) const;
    // Sets out to a new rich text, belonging to no note, that holds a copy of count positions
    // from the cursor on.
    virtual unsigned long GetRichText(const WYRTCursor& cursor, unsigned long count, WYRichText* out) const;
    // Sets out to a new rich text, belonging to no note, that holds a copy of the range between
    // two cursors; equal cursors give an empty rich text.
    // WYERR_RT_SELECTION_INVALID for a range that is no valid selection.
    virtual unsigned long GetRichText(const WYRTCursor& start, const WYRTCursor& end, WYRichText* out) const;
    // Sets cursor to the start (before the first element) or the end (after the last) of the
    // container; an empty handle first gets a container with an empty text. WYWARN_NOT_FOUND
    // and a null cursor when the container holds no element, WYERR_INVALID_PARAMETER for a
    // null cursor.
    // @{
    virtual unsigned long GetCursor(WYRTCursor* cursor) const;
    virtual unsigned long GetEndCursor(WYRTCursor* cursor) const;
    // @}

    // A new table of rows by columns empty cells at the cursor (none: at the end of this
    // container); result (may be null) refers to the table placed. The constructor's limits
    // on rows and columns apply (a failure is returned, nothing placed).
    unsigned long CreateTable(unsigned long rows, unsigned long columns, WYRTCursor* cursor, WYTable* result);
    // A new button with the label that runs the formula, simple action(s) or script, at the
    // cursor (none: at the end); result (may be null) refers to the button placed. An empty
    // label gives WYERR_INVALID_PARAMETER, a script without code WYERR_NULL_POINTER.
    // @{
    unsigned long CreateButton(const WYString& label, const WYFormula& formula, WYRTCursor* cursor, WYButton* result);
    unsigned long CreateButton(const WYString& label, const WYSimpleAction& action, WYRTCursor* cursor,
                               WYButton* result);
    unsigned long CreateButton(const WYString& label, const WYSimpleActions& actions, WYRTCursor* cursor,
                               WYButton* result);
    unsigned long CreateButton(const WYString& label, const WYMivoraScript& script, WYRTCursor* cursor,
                               WYButton* result);
    // @}
    // A new link at the cursor (none: at the end) to the view of the database, to a document
    // shown in the view, or to an anchor location (given, or by name) in a document; the link
    // text describes the target. result (may be null) refers to the link placed, which enters
    // the note's link table when the rich text is saved.
    // @{
    unsigned long CreateViewLink(const WYDatabase& database, const WYViewFolder& view, WYRTCursor* cursor,
                                 WYViewLink* result);
    unsigned long CreateDocumentLink(const WYViewFolder& view, const WYDocument& document, WYRTCursor* cursor,
                                     WYDocumentLink* result);
    unsigned long CreateAnchorLink(const WYViewFolder& view, const WYAnchorLocation& location, WYRTCursor* cursor,
                                   WYAnchorLink* result);
    unsigned long CreateAnchorLink(const WYViewFolder& view, const WYDocument& document, const WYString& anchorName,
                                   WYRTCursor* cursor, WYAnchorLink* result);
    // @}
    // A new link to the database at the cursor (none: at the end); result (may be null)
    // refers to the link placed.
    unsigned long CreateDatabaseLink(const WYDatabase& database, WYRTCursor* cursor, WYDatabaseLink* result);
    // New links by their targets' identifiers: the database's replica ID, the view's and the
    // document's universal IDs, a description (the text the link shows) and, for an anchor
    // link, the anchor's text; session is the session the link belongs to. Placed at the cursor
    // (none: at the end); result (may be null) refers to the link placed.
    // @{
    unsigned long CreateDatabaseLink(TIMEDATE replicaID, const WYString& description, WYPendrelSession* session,
                                     WYRTCursor* cursor, WYDatabaseLink* result);
    unsigned long CreateViewLink(TIMEDATE replicaID, const UNIVERSALNOTEID* view, const WYString& description,
                                 WYPendrelSession* session, WYRTCursor* cursor, WYViewLink* result);
    unsigned long CreateDocumentLink(TIMEDATE replicaID, const UNIVERSALNOTEID* view, const UNIVERSALNOTEID* document,
                                     const WYString& description, WYPendrelSession* session, WYRTCursor* cursor,
                                     WYDocumentLink* result);
    unsigned long CreateAnchorLink(TIMEDATE replicaID, const UNIVERSALNOTEID* view, const UNIVERSALNOTEID* document,
                                   const WYString& description, const WYString& anchorText, WYPendrelSession* session,
                                   WYRTCursor* cursor, WYAnchorLink* result);
    // @}
    // A new anchor location of the name at the cursor (none: at the end), which anchor links
    // can point at; result (may be null) refers to it.
    unsigned long CreateAnchorLocation(const WYString& name, WYRTCursor* cursor, WYAnchorLocation* result);
    // A new computed subform at the cursor (none: at the end), whose formula gives the name of
    // the subform to show; result (may be null) refers to it. WYERR_SUBFORM_IN_SUBFORM
    // (0xC0000089) in the rich text of a subform note.
    unsigned long CreateRTComputedSubform(const WYFormula& formula, WYRTCursor* cursor, WYRTComputedSubform* result);
    // A new form field of the name and a field RT type (WYRTTYPE_TEXT_FIELD to
    // WYRTTYPE_READERS_FIELD) at the cursor (none: at the end); result (may be null) refers to
    // it. WYERR_NULL_STRING (0xC0000025) for an empty name, WYERR_INVALID_PARAMETER for a
    // type that is no field type, WYERR_NOT_FORM_NOTE (0xC000007E) in rich text of a note that
    // is no form, WYERR_FIELD_EXISTS (0xC000007F) for a name a field of the form already has.
    unsigned long CreateFormField(const WYString& name, WYRTTYPE type, WYRTCursor* cursor, WYFormField* result);
    // A new applet of the base class name at the cursor (none: at the end); result (may be
    // null) refers to it.
    unsigned long CreateJavaApplet(const WYString& className, WYRTCursor* cursor, WYRTJavaApplet* result);
    // A new applet of the base class name with alternate text, and the code file, or the code
    // files, of the directory
    // imported into the applet once it is in place (a failed import is returned; the applet
    // stays).
    // @{
    unsigned long CreateJavaApplet(const WYString& className, const WYString& alternateText, const WYString& file,
                                   const WYString& directory, WYRTCursor* cursor, WYRTJavaApplet* result);
    unsigned long CreateJavaApplet(const WYString& className, const WYString& alternateText, const WYText& files,
                                   const WYString& directory, WYRTCursor* cursor, WYRTJavaApplet* result);
    // @}
    // Attaches the file of path to the note record under name (empty: the file name of the
    // path, made unique with digits when the note has it already) and puts a hotspot for it at
    // the cursor; flags are the note's attach flags (1: compress). result (may be null)
    // receives the hotspot. WYERR_RT_EMBED_WITHOUT_NOTE (0xC00000A9) in rich text of no note,
    // WYERR_ITEM_EXISTS (0xC0000041) for a name given that is taken; a failed insertion leaves
    // the note's attachment in place.
    unsigned long CreateAttachment(const WYString& path, WYRTCursor* cursor, const WYString& name, int flags,
                                   WYRTAttachment* result);
    // Attaches the file of path under its own name, compressed, and puts a hotspot for it at
    // the cursor; statuses as the CreateAttachment with a name.
    unsigned long CreateAttachment(const WYString& path, WYRTCursor* cursor, WYRTAttachment* result);
    // A hotspot at the cursor for an attachment the note record already holds.
    // WYERR_ATTACHMENT_UNINITIALIZED (0xC00000AA) for a null attachment.
    unsigned long CreateAttachment(const WYAttachment& attachment, WYRTCursor* cursor, WYRTAttachment* result);
    // A copy of an attachment hotspot at the cursor (the note's file is not copied);
    // WYERR_ATTACHMENT_UNINITIALIZED for a null source.
    unsigned long CreateAttachment(const WYRTAttachment& source, WYRTCursor* cursor, WYRTAttachment* result);
    // Sets result (may be null) to the form field of the name in this container's tree;
    // WYWARN_NOT_FOUND when there is none, WYERR_NULL_STRING for an empty name.
    unsigned long GetFormField(const WYString& name, WYFormField* result) const;
    // Sets result (may be null) to the named subform of the name or alias (a name text "A|B"
    // looks for A) in this container's tree; computed subforms are not found.
    // WYWARN_NOT_FOUND when there is none, WYERR_NULL_STRING for an empty name.
    unsigned long GetRTSubform(const WYString& name, WYRTSubform* result) const;
    // Deletes the form field, or the named subform, of the name from this container's tree;
    // WYWARN_NOT_FOUND when there is none (nothing changes).
    // @{
    unsigned long DeleteFormField(const WYString& name);
    unsigned long DeleteRTSubform(const WYString& name);
    // @}
    // A reference to the shared field (a copy of its definition) at the cursor (none: at the
    // end); result (may be null) refers to the field placed. 0xC0000091 for a shared field of
    // another database, WYWARN_NOT_FOUND for rich text of no note (nothing inserted), the form
    // checks of CreateFormField.
    unsigned long InsertSharedField(const WYSharedField& sharedField, WYRTCursor* cursor, WYFormField* result);
    // A named subform with the subform note's content at the cursor (none: at the end); result
    // (may be null) refers to it. WYERR_SUBFORM_EXISTS (0xC0000088) for a name the form
    // already shows, WYERR_SUBFORM_IN_SUBFORM in a subform note, WYERR_SUBFORM_WITHOUT_DATABASE
    // (0xC000008A) for rich text of no database.
    unsigned long InsertSubform(const WYSubform& subform, WYRTCursor* cursor, WYRTSubform* result);
    // A new text popup showing text, or formula popup showing the formula's result, around the
    // range between the two cursors (text runs are split at them); result (may be null) refers
    // to the hotspot. WYERR_RT_SELECTION_INVALID (0xC000009E) for a range that is no valid
    // selection, WYERR_RT_HOTSPOT_CONTENT (0xC000009F) for a range that holds or lies in a
    // table, button, section or hotspot; the result is left unchanged on a failure.
    // @{
    unsigned long CreateTextPopup(const WYString& text, WYRTCursor* start, WYRTCursor* end, WYTextPopup* result);
    unsigned long CreateFormulaPopup(const WYFormula& formula, WYRTCursor* start, WYRTCursor* end,
                                     WYFormulaPopup* result);
    // @}
    // A new URL link to url around the range, as CreateTextPopup; the text in the range also
    // gets the link's attribute bits 0x01 and 0x04 (its other attributes stay).
    unsigned long CreateURLLink(const WYString& url, WYRTCursor* start, WYRTCursor* end, WYURLLink* result);
    // A new link hotspot following a copy of the link around the range, as CreateTextPopup.
    unsigned long CreateLinkHotspot(const WYDatabaseLink& link, WYRTCursor* start, WYRTCursor* end,
                                    WYLinkHotspot* result);
    // A new action hotspot running the formula, script or simple action(s) around the range
    // between two cursors, as CreateTextPopup.
    // @{
    unsigned long CreateActionHotspot(const WYFormula& formula, WYRTCursor* start, WYRTCursor* end,
                                      WYActionHotspot* result);
    unsigned long CreateActionHotspot(const WYMivoraScript& script, WYRTCursor* start, WYRTCursor* end,
                                      WYActionHotspot* result);
    unsigned long CreateActionHotspot(const WYSimpleAction& action, WYRTCursor* start, WYRTCursor* end,
                                      WYActionHotspot* result);
    unsigned long CreateActionHotspot(const WYSimpleActions& actions, WYRTCursor* start, WYRTCursor* end,
                                      WYActionHotspot* result);
    // @}
    // A new collapsible section around the range between two cursors, titled by the text or by
    // the formula's result; its paragraphs are indented three quarters of an inch.
    // WYERR_INVALID_PARAMETER for an empty title, WYERR_RT_SELECTION_INVALID for a range that
    // is no valid selection or lies in a table or hotspot.
    // @{
    unsigned long CreateStringSection(const WYString& title, WYRTCursor* start, WYRTCursor* end);
    unsigned long CreateFormulaSection(const WYFormula& title, WYRTCursor* start, WYRTCursor* end);
    // @}

    // Joins the next paragraph to the cursor's paragraph, or the cursor's paragraph to the
    // previous one. WYWARN_NOT_FOUND (never thrown) when there is nothing to join: the last (or
    // first) paragraph, the first paragraph of a table cell, a table between the two.
    // @{
    unsigned long MergeNextParagraph(WYRTCursor* cursor);
    unsigned long MergePreviousParagraph(WYRTCursor* cursor);
    // @}
    // Joins every paragraph from the first cursor's to the second cursor's to the paragraph
    // before it. WYERR_INVALID_PARAMETER for a null cursor or a second cursor not after the
    // first, WYWARN_NOT_FOUND when nothing could be joined.
    unsigned long MergeParagraphs(WYRTCursor* first, WYRTCursor* second);
    // Breaks the paragraph at the cursor: a new paragraph starts there with the same style.
    unsigned long StartNewParagraph(WYRTCursor* cursor);
    // Gives every paragraph of the range between the cursors one paragraph style (the
    // container reuses an equal definition it holds); in a table cell the range must stay in
    // one cell (else WYERR_INVALID_PARAMETER) and the style keeps the cell's margins and tabs.
    // WYERR_RT_NOT_MEMBER when no paragraph reference governs the range. A named style's font
    // style is also set on the text of those paragraphs.
    unsigned long SetParagraphStyle(const WYRTCursor& start, const WYRTCursor& end, const WYParagraphStyle& style);
    // Gives the cursor's paragraph the paragraph style, as the SetParagraphStyle of a range.
    unsigned long SetParagraphStyle(const WYRTCursor& cursor, const WYParagraphStyle& style);
    // Sets style to a copy of the paragraph style, or of the font style, at the cursor (text
    // before the first paragraph reference: the defaults); changing the copy changes nothing
    // in the rich text. WYERR_INVALID_PARAMETER for a null style, WYERR_RT_CURSOR_INVALID for a
    // cursor that is not valid.
    // @{
    unsigned long GetParagraphStyle(const WYRTCursor& cursor, WYParagraphStyle* style) const;
    unsigned long GetFontStyle(const WYRTCursor& cursor, WYFontStyle* style) const;
    // @}
    // The text of the cursor's run from the cursor to the run's end takes the style (the run
    // is split at the cursor); WYERR_INVALID_PARAMETER at the run's end position.
    unsigned long SetFontStyle(const WYRTCursor& cursor, const WYFontStyle& style);
    // The text of the range between the cursors takes the parts of the style that the mask
    // names: bits 0x0000FFFF the attributes of those bits, 0x00010000 the colour, 0x00020000
    // the face, 0x00040000 the point size, 0xFFFFFFFF all; the rest of each run's style stays.
    // WYERR_INVALID_PARAMETER for an end before the start.
    unsigned long SetFontStyle(const WYRTCursor& start, const WYRTCursor& end, const WYFontStyle& style,
                               unsigned long mask);
    // Turns a hotspot of this container's tree into plain content: its children take its place
    // and the handle keeps the empty hotspot, out of the tree. WYERR_NULL_POINTER (0xC0000017)
    // for a null hotspot, WYERR_UNINITIALIZED_ARGUMENT for one in no container.
    unsigned long ClearHotspot(WYHotspot* hotspot);

    // Append (the text without new paragraphs, the rich text, the object without a result),
    // throwing any nonzero status whatever the throw-all switch says; returns the container,
    // so that appends chain.
    // @{
    WYRTContainer& operator<<(const WYString& text);
    WYRTContainer& operator<<(const WYRichText& source);
    WYRTContainer& operator<<(const WYRTObject& object);
    // @}
protected:
    friend class WYRTCursorBody;
    friend struct wy::RTAccess;
    WYRTContainer(WYRTContainerBody* body);
    WYRTContainer& operator=(WYRTContainerBody* body);
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;

    virtual unsigned long ConvertLinks(const WYRichText& source, const WYRichText& target);
    virtual unsigned long FindParagraphStyle(const WYRTObject& object, WYParagraphStyle& style) const;
    // The style as this container takes it (a table cell keeps its own margins and tabs).
    unsigned long AdjustParagraphStyle(const WYParagraphStyle& style, WYParagraphStyle* adjusted) const;
    // FALSE for an empty handle.
    virtual int IsSelectionValid(const WYRTObject& object, WYRTSelection* selection) const;
    virtual unsigned long SetTopContainer(WYRichTextBody* richText);
    // A fresh PAB id; throws 0xC000001E for an empty handle.
    unsigned short GetNewPABID();

private:
    WYRTContainerBody* ContainerBody() const;
    // Gives an empty handle a new container body.
    void MakeBody();
};

// A text run (RT type 6): text in one font style. Its characters count from 1; a handle with
// an offset into a run stands for one character position (WYRTObject::GetOffset).
class WYAPI WYStylizedText : public WYRTContainer {
public:
    // A null handle.
    WYStylizedText();
    // A handle to the run of the object (a character position gives its run); another kind
    // throws WYERR_CONVERSION (0xC0000021).
    WYStylizedText(const WYRTObject& other);
    // A handle to the same run.
    WYStylizedText(const WYStylizedText& other);
    // A new free run holding the text (an empty run for the empty string), in the default
    // font; throws WYERR_NOT_INITIALIZED before the library is started.
    WYStylizedText(const WYString& text);
    // Lets go of the run.
    ~WYStylizedText() override;
    // Refers to the run of the object, as the constructor from an object does.
    WYStylizedText& operator=(const WYRTObject& other);
    // Refers to the other's run.
    WYStylizedText& operator=(const WYStylizedText& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYSTYLIZEDTEXT.

    // Appends the text to the run; an empty handle takes a new run made of it. A run cannot
    // start paragraphs: with newParagraphs, a text holding a line feed gives
    // WYERR_RT_NULLS_TO_PARAGRAPHS (0xC00000AE) and nothing changes.
    unsigned long Append(const WYString& text, int newParagraphs) override;
    // A run holds no objects: WYERR_CANNOT_INSERT_TYPE (0xC0000022).
    unsigned long Append(const WYRTObject& object, WYRTObject* result) override;

    // Bytes of text in the run (0 for an empty run); 0 without a body.
    unsigned long GetByteCount() const;
    // Characters of the run; 0 without a body.
    unsigned long GetCharacterCount() const;
    // Sets style to a copy of the run's font style (changing the copy leaves the run as it
    // is); WYERR_INVALID_PARAMETER for a null style.
    unsigned long GetFontStyle(WYFontStyle* style) const;
    // The whole run takes the style (a copy of it).
    unsigned long SetFontStyle(const WYFontStyle& style);
    using WYRTContainer::SetFontStyle;

protected:
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// ---- Cursors --------------------------------------------------------------------------------

// A position in rich text: before or after an element, or between two characters of a run.
// Copying a cursor copies its position. A cursor moves within its scope: the container set by
// SetScope, else the whole tree it lies in. A cursor whose element has left the tree is invalid:
// its operations give WYERR_RT_CURSOR_INVALID (0xC00000AB). Without a body the status
// operations report WYERR_OBJECT_NOT_INITIALIZED (0xC000001E) and the operators throw it. The
// jumps give WYWARN_NOT_FOUND (0xD00000FA) and leave the cursor where it was when there is
// nothing to jump to. Cursors come from WYRTContainer::GetCursor, WYRTElement::GetCursor and
// WYRichText::GetCursor.
class WYAPI WYRTCursor : public WYSmartPtr {
public:
    // A null cursor (no position).
    WYRTCursor();
    // A cursor at the other's position, with its scope and search options (a null other gives
    // a null cursor); throws WYERR_RT_CURSOR_INVALID for an invalid other.
    WYRTCursor(const WYRTCursor& other);
    // Frees the position.
    ~WYRTCursor();
    // Moves this cursor to the other's position, as Copy; a failure is thrown.
    WYRTCursor& operator=(const WYRTCursor& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYRTCURSOR.

    // Moves this cursor to the other's position, with its scope and search options (a null
    // cursor gets a position of its own). WYERR_OBJECT_NOT_INITIALIZED for a null other;
    // throws WYERR_RT_CURSOR_INVALID for an invalid other.
    unsigned long Copy(const WYRTCursor& other);

    // One position forward, or back, within the scope (past a character, an element or a
    // paragraph break); at the end, or the start, the cursor stays. Both forms return the
    // cursor itself, moved. Throws WYERR_RT_CURSOR_INVALID for an invalid cursor.
    // @{
    WYRTCursor& operator++();
    WYRTCursor& operator++(int);
    WYRTCursor& operator--();
    WYRTCursor& operator--(int);
    // @}
    // n positions forward, or back, as n steps of operator++ or operator--; throws
    // WYERR_RT_CURSOR_INVALID for a null or invalid cursor.
    // @{
    WYRTCursor& operator+=(unsigned long n);
    WYRTCursor& operator-=(unsigned long n);
    // @}
    // A new cursor n positions after, or before, this one; this one stays. Throws
    // WYERR_RT_CURSOR_INVALID for a null or invalid cursor.
    // @{
    WYRTCursor operator+(unsigned long n) const;
    WYRTCursor operator-(unsigned long n) const;
    // @}
    // Signed number of steps from other to this cursor (positive when this one lies after it);
    // throws WYERR_RT_CURSOR_INVALID for an invalid cursor or one that the other cannot reach.
    long operator-(const WYRTCursor& other) const;
    // The order of the two positions in the document; throws WYERR_RT_CURSOR_INVALID for an
    // invalid cursor. The position after one element equals the one before the next, unless a
    // paragraph break or a container's edge lies between them.
    // @{
    int operator<(const WYRTCursor& other) const;
    int operator>(const WYRTCursor& other) const;
    int operator<=(const WYRTCursor& other) const;
    int operator>=(const WYRTCursor& other) const;
    int operator==(const WYRTCursor& other) const;
    int operator!=(const WYRTCursor& other) const;
    // @}

    // Moves to the first, last, next or previous object of the type in the scope (next and
    // previous: from the cursor's position on); found (may be null) receives the object.
    // The cursor stands before an element found, beside a record found that is none.
    // @{
    unsigned long GotoFirst(WYRTTYPE type, WYRTObject* found = nullptr);
    unsigned long GotoLast(WYRTTYPE type, WYRTObject* found = nullptr);
    unsigned long GotoNext(WYRTTYPE type, WYRTObject* found = nullptr);
    unsigned long GotoPrevious(WYRTTYPE type, WYRTObject* found = nullptr);
    // @}
    // Moves to the first, last, next or previous place in the scope's text runs where the
    // pattern occurs (compared as SetSearchOptions says; a match may run across runs): the
    // cursor stands before its first character.
    // @{
    unsigned long GotoFirst(const WYString& pattern);
    unsigned long GotoLast(const WYString& pattern);
    unsigned long GotoNext(const WYString& pattern);
    unsigned long GotoPrevious(const WYString& pattern);
    // @}
    // Moves to the first, last, next or previous place in the scope's text runs where the
    // character occurs, as the jumps to a pattern.
    // @{
    unsigned long GotoFirst(char c);
    unsigned long GotoLast(char c);
    unsigned long GotoNext(char c);
    unsigned long GotoPrevious(char c);
    // @}
    // Moves to the start (before its first element) or end (after its last) of the object of
    // the type that holds the cursor (WYRTTYPE_STYLIZED_TEXT: the run's first or last
    // character). WYWARN_NOT_FOUND when no such object holds it, WYERR_RT_NOT_MEMBER
    // (0xC00000A4) when it lies outside the scope or holds no element.
    // @{
    unsigned long GotoStart(WYRTTYPE type);
    unsigned long GotoEnd(WYRTTYPE type);
    // @}
    // Moves to the start or end of the container, which must lie in the cursor's scope (else
    // WYERR_RT_NOT_MEMBER); a null cursor first gets a position in it. WYERR_RT_INVALID
    // (0xC000009D) for a container no longer usable.
    // @{
    unsigned long GotoStart(const WYRTContainer& container);
    unsigned long GotoEnd(const WYRTContainer& container);
    // @}
    // Moves before the object (a container: its first element; a record that is no element:
    // beside the nearest element); a null cursor gets a position there. WYWARN_NOT_FOUND for an
    // object of another tree, WYERR_RT_INVALID for an object no longer usable.
    unsigned long GotoObject(const WYRTObject& object);
    // Keeps the cursor's moves and searches inside the container, which must hold the cursor:
    // WYERR_RT_CURSOR_INVALID for an unusable container, WYERR_RT_NOT_MEMBER for one that does
    // not hold it.
    unsigned long SetScope(const WYRTContainer& container);
    // The scope becomes the whole tree again; 0.
    unsigned long RemoveScope();
    // Sets the options of the text searches (WYRTSEARCH_ACCENT_SENSITIVE,
    // WYRTSEARCH_CASE_SENSITIVE; 0 ignores both); 0.
    unsigned long SetSearchOptions(unsigned long options);

    // Sets object to the element at the cursor (a text run for a character position): the one
    // it stands before, else the next one. WYWARN_NOT_FOUND and a null object at the end;
    // WYERR_CONVERSION thrown when object's class does not take the element.
    unsigned long GetObject(WYRTObject* object) const { return GetRTObject(object); }
    // Sets style to a copy of the font style at the cursor: its run's, else the run's before
    // it (none: the defaults). WYERR_INVALID_PARAMETER for a null style.
    unsigned long GetFontStyle(WYFontStyle* style) const;
    // Sets style to a copy of the paragraph style of the cursor's paragraph (before the first
    // paragraph reference: the defaults). WYERR_INVALID_PARAMETER for a null style.
    unsigned long GetParagraphStyle(WYParagraphStyle* style) const;
    // Sets out to the nearest container of the type that holds the cursor; WYWARN_NOT_FOUND
    // and a null out when there is none.
    unsigned long GetParentContainer(WYRTTYPE type, WYRTContainer* out) const;
    // TRUE when no element lies before the cursor in its scope, or after it; throws
    // WYERR_RT_CURSOR_INVALID for a null or invalid cursor.
    // @{
    int IsAtStart() const;
    int IsAtEnd() const;
    // @}

protected:
    friend struct wy::RTAccess;
    WYRTCursor(const WYRTElement& element, int after);
    WYRTCursor(WYStylizedTextBody* run, unsigned long offset, int after);
    WYRTCursor& operator=(WYRTCursorBody* body);
    unsigned long Assign(WYStylizedTextBody* run, unsigned long offset, int after);
    unsigned long GetNextObject(WYRTObject* object) const;
    unsigned long GetPreviousObject(WYRTObject* object) const;
    unsigned long GetOffset() const;
    int IsInsertablePosition(WYRTTYPE type) const;
    int IsValid() const;
    int IsValid(const WYRTObject& object) const;
    int IsValid(const WYRTBaseContainerBody* container) const;

private:
    unsigned long GetRTObject(WYRTObject* object) const;
    WYRTCursorBody* CursorBody() const;
    // The body, or 0xC000001E thrown.
    WYRTCursorBody* RequireBody() const;
    // The body when valid, else 0xC00000AB thrown.
    WYRTCursorBody* RequireValid() const;
    unsigned long GotoChar(int which, char c);
};

// ---- Writer -------------------------------------------------------------------------------

// Writes the object tree of a rich-text body into new output blocks of the body (the body
// saves them as the item's segments).
class WYAPI WYRTWriter {
public:
    // A writer for the body's tree; the body must outlive it.
    explicit WYRTWriter(WYRichTextBody* body) : Body(body) {}
    // Nothing to free.
    ~WYRTWriter() { Body = nullptr; }
    // Not copied.
    // @{
    WYRTWriter(const WYRTWriter&) = delete;
    WYRTWriter& operator=(const WYRTWriter&) = delete;
    // @}
    // The bytes the tree's records take (0 for a body without a tree).
    DWORD GetSize();
    // Writes every record of the tree into new output blocks and marks the tree unchanged; the
    // old blocks stay until the write is done. Status of the first failure.
    unsigned long Write();

private:
    WYRichTextBody* Body;
};

#endif
