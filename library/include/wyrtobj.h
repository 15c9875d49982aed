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
// Each type has a fixed parent; an object is of type T when its type is T or reaches T through
// the parents (WYRTTypeIsA).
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

// Index values order the objects of one tree; an object not placed in a tree has the unset value.
#define WYRT_MIN_INDEX_VALUE 1UL
#define WYRT_MAX_INDEX_VALUE 4000000000UL
#define WYRT_UNSET_INDEX_VALUE 0xEE6B2801UL

// What a copy takes: the record only, the record in place (parent, siblings and children
// kept), or the record with all children.
enum WYRTCOPYOPTIONS {
    WYRTCOPYOPTIONS_RECORD = 0,
    WYRTCOPYOPTIONS_IN_PLACE = 1,
    WYRTCOPYOPTIONS_DEEP = 2,
};

// Options of the text searches of cursors (default 0: case and accents ignored).
#define WYRTSEARCH_ACCENT_SENSITIVE 0x0001UL
#define WYRTSEARCH_CASE_SENSITIVE 0x0002UL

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

// The holder of one rich-text type inside every rich-text body.
class WYAPI WYRTTypeTag {
public:
    // Throws 0xC000000B before the library is started, 0xC000001A for a type outside 0..69.
    explicit WYRTTypeTag(WYRTTYPE type = WYRTTYPE_NONE);
    // Accepts 0..69, else throws 0xC000001A.
    void Set(WYRTTYPE type);
    WYRTTYPE Get() const { return static_cast<WYRTTYPE>(Type); }
    // TRUE when the held type is type or reaches it through the parents; type must be 1..69
    // (else throws 0xC000001A). A tag that holds 0 is of no type.
    int IsType(WYRTTYPE type) const;

private:
    std::int32_t Type = WYRTTYPE_NONE;
};

// TRUE when type a is type b or derives from it (throws as the tag does).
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

// The handle of every object inside rich text. Status operations give 0xC000001E without a
// body; the value operations GetType, IsType, GetSize, IsDirty and IsLeftOf throw it.
class WYAPI WYRTObject : public WYSmartPtr {
public:
    WYRTObject();
    // Throws 0xC000000B before the library is started.
    WYRTObject(const WYRTObject& other);
    virtual ~WYRTObject();
    WYRTObject& operator=(const WYRTObject& other);

    WYCLASSID GetClassID() const override;
    // Same body and same offset.
    virtual int operator==(const WYRTObject& other) const;
    virtual int operator!=(const WYRTObject& other) const;
    // The nearest enclosing object of the type that a container accepts.
    virtual unsigned long FindContainer(WYRTTYPE type, WYRTObject* out) const;
    virtual unsigned long GetOffset() const { return Offset; }
    virtual unsigned long GetSize() const;
    // Whether the handle stands for one character position of a text run.
    virtual int HasOffset() const { return Offset != 0; }
    // TRUE when there is a body, it is usable, and an offset is set only on a text run.
    virtual int IsValid() const;
    virtual unsigned long SetDirty(int dirty);
    // Moves a character position inside its run; between zero and nonzero throws 0xC0000024.
    virtual void SetOffset(unsigned long offset);
    // Makes the handle the character position offset of the run (0 with a run throws 0xC0000024).
    virtual void SetRTChar(WYStylizedTextBody* run, unsigned long offset);
    // Writes the record into the item being saved (library use).
    virtual unsigned long Update(unsigned long offset, WYRichTextBody* richText, unsigned long* next);

    WYRTTYPE GetType() const;
    int IsType(WYRTTYPE type) const;
    int IsDirty() const;
    // TRUE when this object lies before the other in document order (or the other is null).
    int IsLeftOf(const WYRTObject& other) const;

    unsigned long GetText(WYString* text) const;
    unsigned long GetText(const WYRTCursor& from, const WYRTCursor& to, WYString* text) const;
    unsigned long InsertNextSibling(WYRTObject* object);
    unsigned long InsertPreviousSibling(WYRTObject* object);
    // Takes the object out of its container (FALSE also deletes a container's children).
    unsigned long RemoveThis(int keepChildren);
    unsigned long GetParentContainer(WYRTTYPE type, WYRTContainer* out) const;
    unsigned long GetParentContainer(WYRTObject* out) const;
    unsigned long GetNextSibling(WYRTObject* out) const;
    unsigned long GetPreviousSibling(WYRTObject* out) const;
    // Makes this handle a free deep copy of the other object (0xC00000A5 when this handle's
    // object lies in a container).
    unsigned long Copy(const WYRTObject& source);
    // The body (opaque outside the library; null for none), and the body as a base container
    // (null for none; another body throws 0xC0000021).
    WYRTObjectBody* GetRTObjectBody() const;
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
    WYRTCharArray();
    WYRTCharArray(const WYRTCharArray&) = delete;
    WYRTCharArray& operator=(const WYRTCharArray&) = delete;
    // Runs Clear.
    virtual ~WYRTCharArray();

    // Throws 0xC0000028 when larger storage cannot be had, 0xC000001B past the largest size.
    void Add(WYRTObject* handle);
    unsigned long GetCount() const { return Count; }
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
    WYRTObject FirstObject;
    WYRTObject LastObject;
    WYRTObject Container;
    WYRTObject NextObject;
};

// The handle of element-like objects (RT type 2 and below).
class WYAPI WYRTElement : public WYRTObject {
public:
    WYRTElement();
    WYRTElement(const WYRTElement& other);
    WYRTElement(const WYRTObject& other);
    ~WYRTElement() override;
    WYRTElement& operator=(const WYRTObject& other);
    WYRTElement& operator=(const WYRTElement& other);
    WYCLASSID GetClassID() const override;
    // A cursor before this element.
    unsigned long GetCursor(WYRTCursor* cursor) const;

protected:
    WYRTElement(WYRTElementBody* body);
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// A record that no other class owns, kept byte for byte (RT type 3).
class WYAPI WYCompositeData : public WYRTElement {
public:
    WYCompositeData();
    WYCompositeData(const WYRTObject& other);
    WYCompositeData(const WYCompositeData& other);
    ~WYCompositeData() override;
    WYCompositeData& operator=(const WYRTObject& other);
    WYCompositeData& operator=(const WYCompositeData& other);
    WYCLASSID GetClassID() const override;

    // Throws 0xC000001E without a body.
    unsigned short GetCDSignature() const;
    // 0 without a body.
    unsigned long GetSize() const override;
    unsigned long Read(unsigned long length, void* buffer, unsigned long offset) const;
    unsigned long ReadODS(unsigned short type, void* buffer, unsigned long offset) const;
    // Write and WriteODS create a record (signature 0) for an empty handle; a write of a
    // record that another class owns answers 0xD0000108 (the write is done).
    unsigned long Write(unsigned long length, const void* buffer, unsigned long offset);
    unsigned long WriteODS(unsigned short type, const void* buffer, unsigned long offset);

protected:
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// The handle of containers (RT type 5 and below): the top container of a rich-text item,
// tables, cells, hotspots and text runs. A container handle never carries an offset.
class WYAPI WYRTContainer : public WYRTObject {
public:
    WYRTContainer();
    WYRTContainer(const WYRTObject& other);
    WYRTContainer(const WYRTContainer& other);
    ~WYRTContainer() override;
    WYRTContainer& operator=(const WYRTContainer& other);
    WYRTContainer& operator=(const WYRTObject& other);
    WYCLASSID GetClassID() const override;

    // The Append forms give an empty handle a new container body first.
    virtual unsigned long Append(const WYRTObject& object, WYRTObject* result);
    virtual unsigned long Append(const WYString& text, int newParagraphs);
    // The content of another rich text at the end; the source stays as it is.
    virtual unsigned long Append(const WYRichText& source);
    // Without a cursor the Insert forms append.
    virtual unsigned long Insert(const WYRTObject& object, WYRTCursor* cursor, WYRTObject* result);
    virtual unsigned long Insert(const WYRichText& source, WYRTCursor* cursor);
    virtual unsigned long Insert(const WYString& text, WYRTCursor* cursor, int newParagraphs);
    // An empty handle appends the text.
    virtual unsigned long SetValue(const WYString& text, int newParagraphs);
    // Deleting one object (the handle becomes null), a count of positions from a cursor, or
    // the range between two cursors (both end where the range was). An attachment or OLE object
    // deleted takes the note record's data with its next save, unless rich text shows it again.
    virtual unsigned long Delete(WYRTObject* object);
    virtual unsigned long Delete(WYRTCursor* cursor, unsigned long count);
    virtual unsigned long Delete(WYRTCursor* start, WYRTCursor* end);
    // A copy, as a new rich text that belongs to no note, of an object, the container of a
    // type around a cursor, a count of positions, or the range between two cursors.
    virtual unsigned long GetRichText(const WYRTObject& object, WYRichText* out) const;
    virtual unsigned long GetRichText(const WYRTCursor& cursor, WYRTTYPE type, WYRichText* out) const;
    virtual unsigned long GetRichText(const WYRTCursor& cursor, unsigned long count, WYRichText* out) const;
    virtual unsigned long GetRichText(const WYRTCursor& start, const WYRTCursor& end, WYRichText* out) const;
    // Cursors at the start and at the end; an empty handle first gets a body.
    virtual unsigned long GetCursor(WYRTCursor* cursor) const;
    virtual unsigned long GetEndCursor(WYRTCursor* cursor) const;

    // New objects at a cursor (none: at the end of this container); the object built is the one
    // placed, and the result (may be null) refers to it.
    unsigned long CreateTable(unsigned long rows, unsigned long columns, WYRTCursor* cursor, WYTable* result);
    unsigned long CreateButton(const WYString& label, const WYFormula& formula, WYRTCursor* cursor, WYButton* result);
    unsigned long CreateButton(const WYString& label, const WYSimpleAction& action, WYRTCursor* cursor,
                               WYButton* result);
    unsigned long CreateButton(const WYString& label, const WYSimpleActions& actions, WYRTCursor* cursor,
                               WYButton* result);
    unsigned long CreateButton(const WYString& label, const WYMivoraScript& script, WYRTCursor* cursor,
                               WYButton* result);
    unsigned long CreateViewLink(const WYDatabase& database, const WYViewFolder& view, WYRTCursor* cursor,
                                 WYViewLink* result);
    unsigned long CreateDocumentLink(const WYViewFolder& view, const WYDocument& document, WYRTCursor* cursor,
                                     WYDocumentLink* result);
    unsigned long CreateAnchorLink(const WYViewFolder& view, const WYAnchorLocation& location, WYRTCursor* cursor,
                                   WYAnchorLink* result);
    unsigned long CreateAnchorLink(const WYViewFolder& view, const WYDocument& document, const WYString& anchorName,
                                   WYRTCursor* cursor, WYAnchorLink* result);
    unsigned long CreateDatabaseLink(const WYDatabase& database, WYRTCursor* cursor, WYDatabaseLink* result);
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
    unsigned long CreateAnchorLocation(const WYString& name, WYRTCursor* cursor, WYAnchorLocation* result);
    unsigned long CreateRTComputedSubform(const WYFormula& formula, WYRTCursor* cursor, WYRTComputedSubform* result);
    // A new field of a field RT type; an empty name gives 0xC0000025.
    unsigned long CreateFormField(const WYString& name, WYRTTYPE type, WYRTCursor* cursor, WYFormField* result);
    // Applets at a cursor: the base class name alone, or with alternate text and one or more
    // code files imported from the directory once the applet is in place.
    unsigned long CreateJavaApplet(const WYString& className, WYRTCursor* cursor, WYRTJavaApplet* result);
    unsigned long CreateJavaApplet(const WYString& className, const WYString& alternateText, const WYString& file,
                                   const WYString& directory, WYRTCursor* cursor, WYRTJavaApplet* result);
    unsigned long CreateJavaApplet(const WYString& className, const WYString& alternateText, const WYText& files,
                                   const WYString& directory, WYRTCursor* cursor, WYRTJavaApplet* result);
    // Attachment hotspots at a cursor: for a file attached to the note record now (named as
    // given, else after the file), for a file the note already holds, or a copy of a hotspot.
    // These take a cursor: none is refused with 0xC0000019 (nothing goes "at the end").
    unsigned long CreateAttachment(const WYString& path, WYRTCursor* cursor, const WYString& name, int flags,
                                   WYRTAttachment* result);
    unsigned long CreateAttachment(const WYString& path, WYRTCursor* cursor, WYRTAttachment* result);
    unsigned long CreateAttachment(const WYAttachment& attachment, WYRTCursor* cursor, WYRTAttachment* result);
    unsigned long CreateAttachment(const WYRTAttachment& source, WYRTCursor* cursor, WYRTAttachment* result);
    // Form fields and subforms of this container's tree by name (a subform also by an alias);
    // 0xD00000FA when there is none.
    unsigned long GetFormField(const WYString& name, WYFormField* result) const;
    unsigned long GetRTSubform(const WYString& name, WYRTSubform* result) const;
    unsigned long DeleteFormField(const WYString& name);
    unsigned long DeleteRTSubform(const WYString& name);
    // A reference to the shared field (a copy of its definition) at the cursor; a shared field
    // of another database gives 0xC0000091, rich text of no note 0xD00000FA.
    unsigned long InsertSharedField(const WYSharedField& sharedField, WYRTCursor* cursor, WYFormField* result);
    // A named subform with the subform note's content at the cursor.
    unsigned long InsertSubform(const WYSubform& subform, WYRTCursor* cursor, WYRTSubform* result);
    // New hotspots and sections around the range between two cursors; a URL link also sets the
    // attribute bits 0x01 and 0x04 of the text in the range.
    unsigned long CreateTextPopup(const WYString& text, WYRTCursor* start, WYRTCursor* end, WYTextPopup* result);
    unsigned long CreateFormulaPopup(const WYFormula& formula, WYRTCursor* start, WYRTCursor* end,
                                     WYFormulaPopup* result);
    unsigned long CreateURLLink(const WYString& url, WYRTCursor* start, WYRTCursor* end, WYURLLink* result);
    unsigned long CreateLinkHotspot(const WYDatabaseLink& link, WYRTCursor* start, WYRTCursor* end,
                                    WYLinkHotspot* result);
    // A new action hotspot running the code around the range between two cursors.
    unsigned long CreateActionHotspot(const WYFormula& formula, WYRTCursor* start, WYRTCursor* end,
                                      WYActionHotspot* result);
    unsigned long CreateActionHotspot(const WYMivoraScript& script, WYRTCursor* start, WYRTCursor* end,
                                      WYActionHotspot* result);
    unsigned long CreateActionHotspot(const WYSimpleAction& action, WYRTCursor* start, WYRTCursor* end,
                                      WYActionHotspot* result);
    unsigned long CreateActionHotspot(const WYSimpleActions& actions, WYRTCursor* start, WYRTCursor* end,
                                      WYActionHotspot* result);
    unsigned long CreateStringSection(const WYString& title, WYRTCursor* start, WYRTCursor* end);
    unsigned long CreateFormulaSection(const WYFormula& title, WYRTCursor* start, WYRTCursor* end);

    // Paragraphs: joining the next one to the cursor's, the cursor's to the previous one, or
    // every one from the first cursor's to the second cursor's to the one before it
    // (0xD00000FA when there is nothing to join); breaking the paragraph at the cursor.
    unsigned long MergeNextParagraph(WYRTCursor* cursor);
    unsigned long MergePreviousParagraph(WYRTCursor* cursor);
    unsigned long MergeParagraphs(WYRTCursor* first, WYRTCursor* second);
    unsigned long StartNewParagraph(WYRTCursor* cursor);
    // One paragraph style for every paragraph of the range (or the cursor's paragraph); in a
    // table cell the range stays in one cell and the style keeps the cell's margins and tabs.
    unsigned long SetParagraphStyle(const WYRTCursor& start, const WYRTCursor& end, const WYParagraphStyle& style);
    unsigned long SetParagraphStyle(const WYRTCursor& cursor, const WYParagraphStyle& style);
    // The styles at a cursor.
    unsigned long GetParagraphStyle(const WYRTCursor& cursor, WYParagraphStyle* style) const;
    unsigned long GetFontStyle(const WYRTCursor& cursor, WYFontStyle* style) const;
    // The rest of the cursor's run takes the style; the text of a range takes the parts of the
    // style the mask names.
    unsigned long SetFontStyle(const WYRTCursor& cursor, const WYFontStyle& style);
    unsigned long SetFontStyle(const WYRTCursor& start, const WYRTCursor& end, const WYFontStyle& style,
                               unsigned long mask);
    // Turns a hotspot of this container's tree into plain content: its children take its place
    // (a null hotspot gives 0xC0000017).
    unsigned long ClearHotspot(WYHotspot* hotspot);

    // Append and throw any nonzero status whatever the throw-all switch says.
    WYRTContainer& operator<<(const WYString& text);
    WYRTContainer& operator<<(const WYRichText& source);
    WYRTContainer& operator<<(const WYRTObject& object);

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

// A text run (RT type 6).
class WYAPI WYStylizedText : public WYRTContainer {
public:
    WYStylizedText();
    WYStylizedText(const WYRTObject& other);
    WYStylizedText(const WYStylizedText& other);
    // A new free run holding the text (an empty run for the empty string).
    WYStylizedText(const WYString& text);
    ~WYStylizedText() override;
    WYStylizedText& operator=(const WYRTObject& other);
    WYStylizedText& operator=(const WYStylizedText& other);
    WYCLASSID GetClassID() const override;

    // Appends the text to the run; an empty handle takes a new run made of it. A run cannot
    // start paragraphs: with newParagraphs, a text holding a line feed gives 0xC00000AE.
    unsigned long Append(const WYString& text, int newParagraphs) override;
    // A run holds no objects: 0xC0000022.
    unsigned long Append(const WYRTObject& object, WYRTObject* result) override;

    // Bytes of text in the run (0 for an empty run); 0 without a body.
    unsigned long GetByteCount() const;
    // Characters of the run; 0 without a body.
    unsigned long GetCharacterCount() const;
    unsigned long GetFontStyle(WYFontStyle* style) const;
    // The whole run takes the style.
    unsigned long SetFontStyle(const WYFontStyle& style);
    using WYRTContainer::SetFontStyle;

protected:
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// ---- Cursors --------------------------------------------------------------------------------

// A position in rich text: before or after an element, or between two characters of a run.
// Copying a cursor copies its position. Without a body the status operations report
// 0xC000001E and the operators throw it.
class WYAPI WYRTCursor : public WYSmartPtr {
public:
    WYRTCursor();
    WYRTCursor(const WYRTCursor& other);
    ~WYRTCursor();
    WYRTCursor& operator=(const WYRTCursor& other);
    WYCLASSID GetClassID() const override;

    unsigned long Copy(const WYRTCursor& other);

    WYRTCursor& operator++();
    WYRTCursor& operator++(int);
    WYRTCursor& operator--();
    WYRTCursor& operator--(int);
    WYRTCursor& operator+=(unsigned long n);
    WYRTCursor& operator-=(unsigned long n);
    WYRTCursor operator+(unsigned long n) const;
    WYRTCursor operator-(unsigned long n) const;
    // Signed number of steps from other to this cursor.
    long operator-(const WYRTCursor& other) const;
    int operator<(const WYRTCursor& other) const;
    int operator>(const WYRTCursor& other) const;
    int operator<=(const WYRTCursor& other) const;
    int operator>=(const WYRTCursor& other) const;
    int operator==(const WYRTCursor& other) const;
    int operator!=(const WYRTCursor& other) const;

    unsigned long GotoFirst(WYRTTYPE type, WYRTObject* found = nullptr);
    unsigned long GotoLast(WYRTTYPE type, WYRTObject* found = nullptr);
    unsigned long GotoNext(WYRTTYPE type, WYRTObject* found = nullptr);
    unsigned long GotoPrevious(WYRTTYPE type, WYRTObject* found = nullptr);
    unsigned long GotoFirst(const WYString& pattern);
    unsigned long GotoLast(const WYString& pattern);
    unsigned long GotoNext(const WYString& pattern);
    unsigned long GotoPrevious(const WYString& pattern);
    unsigned long GotoFirst(char c);
    unsigned long GotoLast(char c);
    unsigned long GotoNext(char c);
    unsigned long GotoPrevious(char c);
    unsigned long GotoStart(WYRTTYPE type);
    unsigned long GotoEnd(WYRTTYPE type);
    unsigned long GotoStart(const WYRTContainer& container);
    unsigned long GotoEnd(const WYRTContainer& container);
    unsigned long GotoObject(const WYRTObject& object);
    unsigned long SetScope(const WYRTContainer& container);
    unsigned long RemoveScope();
    unsigned long SetSearchOptions(unsigned long options);

    // The object at the cursor (a text run for a character position).
    unsigned long GetObject(WYRTObject* object) const { return GetRTObject(object); }
    unsigned long GetFontStyle(WYFontStyle* style) const;
    unsigned long GetParagraphStyle(WYParagraphStyle* style) const;
    unsigned long GetParentContainer(WYRTTYPE type, WYRTContainer* out) const;
    int IsAtStart() const;
    int IsAtEnd() const;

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
    explicit WYRTWriter(WYRichTextBody* body) : Body(body) {}
    ~WYRTWriter() { Body = nullptr; }
    WYRTWriter(const WYRTWriter&) = delete;
    WYRTWriter& operator=(const WYRTWriter&) = delete;
    DWORD GetSize();
    unsigned long Write();

private:
    WYRichTextBody* Body;
};

#endif
