// wyrichtx.h - rich-text items: the handle of one rich-text item of a note record (or of a
// rich text that belongs to no note record yet).
#ifndef WYRICHTX_H
#define WYRICHTX_H

#include "wycommon.h"
#include "wyitem.h"
#include "wyoleobj.h"
#include "wyrtobj.h"

#include <cstdio>

#define WYWARN_END_OF_DATA 0xD000010CUL         // "End of data reached"
#define WYERR_FILE_MODE 0xC00000D5UL            // "Invalid file mode"
#define WYERR_FILE_GET_OFFSET 0xC00000D6UL      // "Error getting file's offset"
#define WYERR_FILE_SET_OFFSET 0xC00000D7UL      // "Error setting file's offset"
#define WYERR_FILE_REMOVE 0xC00000D8UL          // "Error removing a file"
#define WYERR_FILE_WRITE 0xC00000DAUL           // "Error writing to file"
#define WYERR_FILE_READ 0xC00000DBUL            // "Error reading from file"
#define WYERR_FILE_CLOSE 0xC00000DCUL           // "Error closing file"
#define WYERR_FILE_OPEN 0xC00000DDUL            // "Error opening file"
#define WYERR_IMPORT_FILE_MISSING 0xC00000DFUL  // "Required import file name is missing"
#define WYERR_EXPORT_FILE_MISSING 0xC00000E0UL  // "Required export file name is missing"
#define WYERR_NO_IMPORT_FILTER 0xC00000E1UL     // "Can't find any import dll that supports the input file format"
#define WYERR_NO_EXPORT_FILTER 0xC00000E2UL     // "Can't find any export dll that supports the input file format"

class WYAnchorLink;
class WYAnchorLocation;
class WYAttachment;
class WYButton;
class WYDatabase;
class WYDatabaseLink;
class WYDocument;
class WYDocumentLink;
class WYFormField;
class WYFormula;
class WYFormulaPopup;
class WYHotspot;
class WYLinkHotspot;
class WYParagraphStyle;
class WYViewFolder;
class WYActionHotspot;
class WYMivoraScript;
class WYSimpleAction;
class WYSimpleActions;
class WYPendrelSession;
class WYRTComputedSubform;
class WYRTSubform;
class WYSharedField;
class WYSubform;
class WYTable;
class WYTextPopup;
class WYURLLink;
class WYViewLink;
class WYFontStyle;
class WYForm;
class WYRichTextBody;
class WYRTAttachment;
class WYRTJavaApplet;
class WYRTOLEObject;
class WYText;

// A rich-text item; copies share the body. A rich text of a note record comes from
// WYNote::GetItem (a "Body" item, say); one made here belongs to no note record until it is
// stored as an item (WYNote::CreateItem). Changes to a note's rich text are written when the
// note record is saved (WYNote::Save). The item is read into its tree of objects on first use.
// The appending, import and export operations (and GetCursor, GetEndCursor, SetValue) give a
// handle without a body an empty rich text of its own first; the other status operations report
// 0xC000001E "Object has not been initialized" without a body, and the value operations answer
// from the handle alone or throw it. A closed rich text gives WYERR_ALREADY_CLOSED (0xC000001D).
// The editing operations do what the WYRTContainer operation of the same name does on the top
// container, with the same statuses.
class WYAPI WYRichText : public WYItem {
public:
    // A null handle.
    WYRichText();
    // A handle to the same rich text.
    WYRichText(const WYRichText& other);
    // A new rich text, in no note record, holding the text (any nonzero status of the append is
    // thrown).
    WYRichText(const WYString& text);
    // Shares the item's body (WYERR_CONVERSION, 0xC0000021, thrown when the item is not rich
    // text; WYERR_NOT_INITIALIZED before the library is started).
    WYRichText(const WYItem& item);
    // A handle to the body (null: a null handle); library use.
    WYRichText(WYRichTextBody* body);
    // Lets go of the rich text.
    ~WYRichText();
    // Refers to the other's rich text.
    WYRichText& operator=(const WYRichText& other);
    // Refers to the item's rich text, as the constructor from an item does.
    WYRichText& operator=(const WYItem& item);
    // Refers to the body (null: the handle becomes null); library use.
    WYRichText& operator=(WYRichTextBody* body);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYRICHTEXT.

    // Append (the text without new paragraphs, a copy of the other rich text, a copy of the
    // object) and throw every nonzero status, warnings included; return the rich text, so that
    // appends chain.
    // @{
    WYRichText& operator<<(const WYString& text);
    WYRichText& operator<<(const WYRichText& other);
    WYRichText& operator<<(const WYRTObject& object);
    // @}

    // Appends the text at the end; with newParagraphs each line feed starts a new paragraph,
    // without it a line feed stays in the text (WYRTContainer::Append).
    unsigned long Append(const WYString& text, int newParagraphs = 0);
    // Appends a copy of the other rich text's content (it may be this one); its fonts and
    // links are entered into this note record. WYERR_INVALID_PARAMETER for a null other.
    unsigned long Append(const WYRichText& other);
    // Appends a copy of the object; result (may be null) receives the copy placed.
    unsigned long Append(const WYRTObject& object, WYRTObject* result = nullptr);

    // A rendered copy of the document (through its own form, or through the form named),
    // appended at the end; the rich text must belong to a note record (WYERR_ITEM_NOT_IN_NOTE,
    // 0xC0000048). WYERR_UNINITIALIZED_ARGUMENT for a null document; the document and the form
    // are opened for it and closed again when they were closed.
    // @{
    unsigned long AppendRenderedDocument(const WYDocument& document);
    unsigned long AppendRenderedDocument(const WYDocument& document, const WYString& formName);
    // @}
    // A rendered copy of the document through the form given, appended at the end; statuses as
    // the AppendRenderedDocument with a form name (library/design: forms are a layer above rich
    // text).
    unsigned long AppendRenderedDocument(const WYDocument& document, const WYForm& form);

    // Imports the file at the cursor (null: the end) through the filter library that the
    // configuration's EDITIMP entries name for fileType (null: the file's extension); see
    // docs/first-program.md. WYERR_IMPORT_FILE_MISSING (0xC00000DF) for no file,
    // WYERR_NO_IMPORT_FILTER (0xC00000E1) when no entry names the type, the file statuses
    // (0xC00000D5 to 0xC00000DD) and the filter's own status otherwise.
    unsigned long Import(const WYString& file, WYRTCursor* cursor, const WYString& fileType);
    // Imports the file at the cursor (null: the end) through the filter library named, which
    // is given the argument; statuses as the Import by file type.
    unsigned long Import(const WYString& file, const WYString& library, WYRTCursor* cursor,
                         const WYString& argument);
    // Exports the range between the cursors (null cursors of an empty rich text: an empty
    // document) to the file through the filter library that the configuration's EDITEXP
    // entries name for fileType (null: the file's extension). Faces beyond the standard ones
    // go out as face 1. WYERR_EXPORT_FILE_MISSING (0xC00000E0) for no file,
    // WYERR_NO_EXPORT_FILTER (0xC00000E2) when no entry names the type, else the file statuses
    // or the filter's.
    unsigned long Export(const WYString& file, const WYRTCursor& start, const WYRTCursor& end,
                         const WYString& fileType);
    // Exports the range between the cursors to the file through the filter library named,
    // which is given the argument; statuses as the Export by file type.
    unsigned long Export(const WYString& file, const WYString& library, const WYRTCursor& start,
                         const WYRTCursor& end, const WYString& argument);

    // Inserts the text, a copy of the other rich text's content, or a copy of the object
    // (result, may be null, receives it) at the cursor; without a cursor the Insert forms
    // append (and an empty handle first gets a rich text).
    // @{
    unsigned long Insert(const WYString& text, WYRTCursor* cursor, int newParagraphs = 0);
    unsigned long Insert(const WYRichText& other, WYRTCursor* cursor);
    unsigned long Insert(const WYRTObject& object, WYRTCursor* cursor, WYRTObject* result = nullptr);
    // @}
    // Replaces the whole content by the text (an empty rich text: appends it).
    unsigned long SetValue(const WYString& text, int newParagraphs = 0);

    // Deletes the range between the cursors (both end where it was), count positions from the
    // cursor, or one object (its handle becomes null), as WYRTContainer::Delete. An attachment
    // or OLE object deleted takes the note record's file (or OLE object and its storage) with
    // the note record's next save, unless a rich-text item shows it again by then.
    // @{
    unsigned long Delete(WYRTCursor* start, WYRTCursor* end);
    unsigned long Delete(WYRTCursor* cursor, unsigned long count);
    unsigned long Delete(WYRTObject* object);
    // @}

    // New objects at a cursor (none: at the end) and hotspots or sections around a range; the
    // result (may be null) refers to the object in the rich text. Without a body: 0xC000001E.
    // Each does what the WYRTContainer operation of the same name does.

    // A new table of rows by columns at the cursor (WYRTContainer::CreateTable).
    unsigned long CreateTable(unsigned long rows, unsigned long columns, WYRTCursor* cursor, WYTable* result);
    // A new button with the label running the code at the cursor (WYRTContainer::CreateButton).
    // @{
    unsigned long CreateButton(const WYString& label, const WYFormula& formula, WYRTCursor* cursor, WYButton* result);
    unsigned long CreateButton(const WYString& label, const WYSimpleAction& action, WYRTCursor* cursor,
                               WYButton* result);
    unsigned long CreateButton(const WYString& label, const WYSimpleActions& actions, WYRTCursor* cursor,
                               WYButton* result);
    unsigned long CreateButton(const WYString& label, const WYMivoraScript& script, WYRTCursor* cursor,
                               WYButton* result);
    // @}
    // A new link to the database, or to the database of the replica ID with the description
    // (WYRTContainer::CreateDatabaseLink).
    // @{
    unsigned long CreateDatabaseLink(const WYDatabase& database, WYRTCursor* cursor, WYDatabaseLink* result);
    unsigned long CreateDatabaseLink(TIMEDATE replicaID, const WYString& description, WYPendrelSession* session,
                                     WYRTCursor* cursor, WYDatabaseLink* result);
    // @}
    // Links to a view of a database, a document shown in a view, and an anchor location (or a
    // named anchor of a document) shown in a view, by the objects or by their identifiers
    // (WYRTContainer::CreateViewLink, CreateDocumentLink, CreateAnchorLink).
    // @{
    unsigned long CreateViewLink(const WYDatabase& database, const WYViewFolder& view, WYRTCursor* cursor,
                                 WYViewLink* result);
    unsigned long CreateDocumentLink(const WYViewFolder& view, const WYDocument& document, WYRTCursor* cursor,
                                     WYDocumentLink* result);
    unsigned long CreateAnchorLink(const WYViewFolder& view, const WYAnchorLocation& location, WYRTCursor* cursor,
                                   WYAnchorLink* result);
    unsigned long CreateAnchorLink(const WYViewFolder& view, const WYDocument& document, const WYString& anchorName,
                                   WYRTCursor* cursor, WYAnchorLink* result);
    unsigned long CreateViewLink(TIMEDATE replicaID, const UNIVERSALNOTEID* view, const WYString& description,
                                 WYPendrelSession* session, WYRTCursor* cursor, WYViewLink* result);
    unsigned long CreateDocumentLink(TIMEDATE replicaID, const UNIVERSALNOTEID* view, const UNIVERSALNOTEID* document,
                                     const WYString& description, WYPendrelSession* session, WYRTCursor* cursor,
                                     WYDocumentLink* result);
    unsigned long CreateAnchorLink(TIMEDATE replicaID, const UNIVERSALNOTEID* view, const UNIVERSALNOTEID* document,
                                   const WYString& description, const WYString& anchorText, WYPendrelSession* session,
                                   WYRTCursor* cursor, WYAnchorLink* result);
    // @}
    // A new anchor location of the name at the cursor (WYRTContainer::CreateAnchorLocation).
    unsigned long CreateAnchorLocation(const WYString& name, WYRTCursor* cursor, WYAnchorLocation* result);
    // A new computed subform at the cursor (WYRTContainer::CreateRTComputedSubform).
    unsigned long CreateRTComputedSubform(const WYFormula& formula, WYRTCursor* cursor, WYRTComputedSubform* result);
    // New popups, URL links and link hotspots around the range between the cursors
    // (WYRTContainer::CreateTextPopup and the like).
    // @{
    unsigned long CreateTextPopup(const WYString& text, WYRTCursor* start, WYRTCursor* end, WYTextPopup* result);
    unsigned long CreateFormulaPopup(const WYFormula& formula, WYRTCursor* start, WYRTCursor* end,
                                     WYFormulaPopup* result);
    unsigned long CreateURLLink(const WYString& url, WYRTCursor* start, WYRTCursor* end, WYURLLink* result);
    unsigned long CreateLinkHotspot(const WYDatabaseLink& link, WYRTCursor* start, WYRTCursor* end,
                                    WYLinkHotspot* result);
    // @}
    // A new action hotspot running the code around the range between two cursors
    // (WYRTContainer::CreateActionHotspot).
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
    // A new section around the range, titled by the text or the formula's result
    // (WYRTContainer::CreateStringSection).
    // @{
    unsigned long CreateStringSection(const WYString& title, WYRTCursor* start, WYRTCursor* end);
    unsigned long CreateFormulaSection(const WYFormula& title, WYRTCursor* start, WYRTCursor* end);
    // @}
    // A new form field of the name and field type at the cursor (WYRTContainer::CreateFormField).
    unsigned long CreateFormField(const WYString& name, WYRTTYPE type, WYRTCursor* cursor, WYFormField* result);
    // Applets at a cursor: the base class name alone, or with alternate text and one or more
    // code files imported from the directory once the applet is in place.
    // @{
    unsigned long CreateJavaApplet(const WYString& className, WYRTCursor* cursor, WYRTJavaApplet* result);
    unsigned long CreateJavaApplet(const WYString& className, const WYString& alternateText, const WYString& file,
                                   const WYString& directory, WYRTCursor* cursor, WYRTJavaApplet* result);
    unsigned long CreateJavaApplet(const WYString& className, const WYString& alternateText, const WYText& files,
                                   const WYString& directory, WYRTCursor* cursor, WYRTJavaApplet* result);
    // @}
    // Attachment hotspots at a cursor: for a file attached to the note record now (named as
    // given, else after the file), for a file the note already holds, or a copy of a hotspot
    // (WYRTContainer::CreateAttachment). These take a cursor: none is refused with 0xC0000019
    // (nothing goes "at the end"). These and CreateOLEObject need the item loaded (a
    // cursor of this rich text loads it); an item not loaded yet answers 0xC0000007.
    // @{
    unsigned long CreateAttachment(const WYString& path, WYRTCursor* cursor, const WYString& name, int flags,
                                   WYRTAttachment* result);
    unsigned long CreateAttachment(const WYString& path, WYRTCursor* cursor, WYRTAttachment* result);
    unsigned long CreateAttachment(const WYAttachment& attachment, WYRTCursor* cursor, WYRTAttachment* result);
    unsigned long CreateAttachment(const WYRTAttachment& source, WYRTCursor* cursor, WYRTAttachment* result);
    // @}
    // A copy of an OLE object of another rich text at a cursor: the OLE object of its note record
    // and that object's storage are copied into this one under a new name ("EXT" and five
    // digits) that none of its attachments and OLE objects bears. A failure leaves this note
    // record and rich text as they were.
    unsigned long CreateOLEObject(const WYRTOLEObject& source, WYRTCursor* cursor, WYRTOLEObject* result);
    // A new OLE object at a cursor for the file: the note record's OLE object (its storage
    // holding the file, its user type as given) under the attachment name (empty: an "EXT" name
    // no attachment or OLE object bears; one the note record uses: 0xC0000041), and the
    // rich-text object naming it with the class name, the clipboard format (1, 2, 3, 4 or 9,
    // else 0xC0000019) and the built-in picture. A failure leaves the note record and the rich
    // text as they were.
    unsigned long CreateOLEObject(const WYString& file, const WYOLEGUID& classID, WYOLECLIPBOARDFORMAT format,
                                  const WYString& className, const WYString& userType, WYRTCursor* cursor,
                                  const WYString& attachmentName, WYRTOLEObject* result);
    // A rich-text object at a cursor for an OLE object the note record already holds (another
    // note record's object: 0xC0000019; one this rich text already shows: 0xC0000041).
    unsigned long CreateOLEObject(const WYOLEObject& object, WYOLECLIPBOARDFORMAT format, const WYString& className,
                                  WYRTCursor* cursor, WYRTOLEObject* result);
    // Sets result (may be null) to the form field, or the named subform, of the name; a
    // subform is found by an alias too. WYWARN_NOT_FOUND (0xD00000FA) when absent,
    // WYERR_NULL_STRING for an empty name.
    // @{
    unsigned long GetFormField(const WYString& name, WYFormField* result);
    unsigned long GetRTSubform(const WYString& name, WYRTSubform* result);
    // @}
    // Deletes the form field, or the named subform, of the name; WYWARN_NOT_FOUND when absent
    // (nothing changes).
    // @{
    unsigned long DeleteFormField(const WYString& name);
    unsigned long DeleteRTSubform(const WYString& name);
    // @}
    // A reference to the shared field at the cursor (WYRTContainer::InsertSharedField).
    unsigned long InsertSharedField(const WYSharedField& sharedField, WYRTCursor* cursor, WYFormField* result);
    // A named subform with the subform note's content at the cursor
    // (WYRTContainer::InsertSubform).
    unsigned long InsertSubform(const WYSubform& subform, WYRTCursor* cursor, WYRTSubform* result);

    // Sets cursor to the start (before the first element), or the end, of the rich text; an
    // empty handle first gets an empty rich text. WYWARN_NOT_FOUND and a null cursor for a
    // rich text without elements, WYERR_INVALID_PARAMETER for a null cursor.
    // @{
    unsigned long GetCursor(WYRTCursor* cursor);
    unsigned long GetEndCursor(WYRTCursor* cursor);
    // @}
    // The whole text (paragraph breaks as line feeds; an empty text without a body); stop (may
    // be null) learns where the text was cut when it exceeds a string: WYWARN_RT_TEXT_64K
    // (0xD0000111), with the text up to the cut. WYERR_INVALID_PARAMETER for a null text.
    unsigned long GetText(WYString* text, WYRTCursor* stop = nullptr) const;
    // The text between two cursors, as GetText of the whole text (equal cursors: an empty
    // text).
    unsigned long GetText(const WYRTCursor& start, const WYRTCursor& end, WYString* text,
                          WYRTCursor* stop = nullptr) const;
    // Sets out to a copy, as a new rich text that belongs to no note, of the range between the
    // cursors (equal cursors: an empty rich text) or of the object
    // (WYRTContainer::GetRichText).
    // @{
    unsigned long GetRichText(const WYRTCursor& start, const WYRTCursor& end, WYRichText* out) const;
    unsigned long GetRichText(const WYRTObject& object, WYRichText* out) const;
    // @}

    // The text of the cursor's run from the cursor to the run's end takes the style; its face
    // is entered in the note record's font table (WYRTContainer::SetFontStyle).
    unsigned long SetFontStyle(const WYRTCursor& cursor, const WYFontStyle& style);
    // The text of the range between the cursors takes the parts of the style the mask names:
    // bits 0x0000FFFF the attributes of those bits, 0x00010000 the colour, 0x00020000 the face,
    // 0x00040000 the point size, 0xFFFFFFFF all (WYRTContainer::SetFontStyle).
    virtual unsigned long SetFontStyle(const WYRTCursor& start, const WYRTCursor& end, const WYFontStyle& style,
                                       unsigned long mask);
    // Sets style to a copy of the font style at a cursor (WYRTCursor::GetFontStyle).
    unsigned long GetFontStyle(const WYRTCursor& cursor, WYFontStyle* style) const;
    // Sets style to a copy of the paragraph style at a cursor (WYRTCursor::GetParagraphStyle).
    unsigned long GetParagraphStyle(const WYRTCursor& cursor, WYParagraphStyle* style) const;
    // One paragraph style for every paragraph of the range, or of the cursor's paragraph
    // (WYRTContainer::SetParagraphStyle).
    // @{
    unsigned long SetParagraphStyle(const WYRTCursor& start, const WYRTCursor& end, const WYParagraphStyle& style);
    unsigned long SetParagraphStyle(const WYRTCursor& cursor, const WYParagraphStyle& style);
    // @}
    // Joins the next paragraph to the cursor's, or the cursor's to the previous one
    // (WYWARN_NOT_FOUND when there is nothing to join; WYRTContainer::MergeNextParagraph).
    // @{
    unsigned long MergeNextParagraph(WYRTCursor* cursor);
    unsigned long MergePreviousParagraph(WYRTCursor* cursor);
    // @}
    // Joins every paragraph from the first cursor's to the second cursor's to the one before
    // it (WYRTContainer::MergeParagraphs).
    unsigned long MergeParagraphs(WYRTCursor* first, WYRTCursor* second);
    // Breaks the paragraph at the cursor; the new paragraph keeps its style.
    unsigned long StartNewParagraph(WYRTCursor* cursor);
    // Turns a hotspot into plain content: its children take its place (an item not loaded yet
    // answers 0xC0000007).
    unsigned long ClearHotspot(WYHotspot* hotspot);

    // TRUE when the rich text shows a file attachment (FALSE without a body); failures are
    // thrown.
    int HasAttachments() const;
    // TRUE when the rich text shows an OLE object (FALSE without a body); failures are thrown.
    int HasOLEObjects() const;
    // TRUE when the rich text holds nothing but paragraph styles followed by empty text runs
    // (TRUE without a body); failures are thrown.
    int IsEmpty() const;
    // TRUE when the rich text holds only text runs and paragraph records (TRUE without a
    // body); failures are thrown.
    int IsPlainText() const;
    // The type of the top container, WYRTTYPE_RICH_TEXT; throws 0xC000001E without a body.
    WYRTTYPE GetType() const;
    // The bytes of the stored value, all segments together; throws 0xC000001E without a body.
    virtual unsigned long GetValueSize() const;

    // Attachment hotspots and OLE objects by attachment name, the first in document order.
    // Without a body the lookups empty their result and answer 0xD00000FA "No match found" and
    // the removals refuse (0xC000001E). A nonzero deleteData also deletes the note record's
    // attachment or OLE object of the name.

    // Sets result to the attachment hotspot, or the OLE object, of the name: WYWARN_NOT_FOUND
    // when the rich text shows none, WYERR_INVALID_PARAMETER for an empty name or a null
    // result.
    // @{
    unsigned long GetAttachment(const WYString& name, WYRTAttachment* result) const;
    unsigned long GetOLEObject(const WYString& name, WYRTOLEObject* result) const;
    // @}
    // Takes the attachment hotspot of the name (or of the attachment's name) out of the rich
    // text; with deleteData the note record's attachment goes too. WYWARN_NOT_FOUND when the
    // rich text shows none, WYERR_NULL_POINTER for a null attachment,
    // WYERR_UNINITIALIZED_ARGUMENT for an empty one.
    // @{
    unsigned long DeleteAttachment(const WYString& name, int deleteData);
    unsigned long DeleteAttachment(WYAttachment* attachment, int deleteData);
    // @}
    // Takes the OLE object of the name (or of the object's attachment name) out of the rich
    // text; with deleteData the note record's OLE object and its storage go too.
    // WYWARN_NOT_FOUND when the rich text shows none, WYERR_UNINITIALIZED_ARGUMENT for an
    // empty object.
    // @{
    unsigned long DeleteOLEObject(const WYString& name, int deleteData);
    unsigned long DeleteOLEObject(const WYRTOLEObject& object, int deleteData);
    // @}

    // The body (null for none); library use, valid while the handle holds it.
    WYRichTextBody* GetRichTextBody() const;

protected:
    // Writes the rich text into its note record (under the name when given); the note record
    // does it for every changed item when it is saved.
    virtual unsigned long Save(const char* name);
    int IsValid() const;

private:
    // The body, made empty first when the handle has none.
    WYRichTextBody* MakeBody();
    WYRichTextBody* RequireRichTextBody() const;
};

// ---- File streams ------------------------------------------------------------------------------

// One buffered file stream of the standard library, opened by name in one of eight modes
// ("rb", "r+b", "w+b", "a+b", then the same with line ends translated); every failure is one of
// the file statuses. It never has a body. Its user closes it before letting it go.
class WYAPI WYFile : public WYSmartPtr {
public:
    // A stream for the file of the name, not open.
    explicit WYFile(const WYString& name);
    // Lets go of the name; an open stream is not closed (close it first).
    ~WYFile();
    // Not copied.
    // @{
    WYFile(const WYFile&) = delete;
    WYFile& operator=(const WYFile&) = delete;
    // @}
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYFILE.

    // Opens the file in mode 0 to 7 (the class's modes, in that order): WYERR_FILE_MODE
    // (0xC00000D5) for another mode, WYERR_FILE_OPEN (0xC00000DD) when it cannot be opened.
    unsigned long Open(unsigned int mode);
    // Closes the stream: WYERR_FILE_CLOSE (0xC00000DC) when none is open or closing fails.
    unsigned long Close();
    // Removes the file of the name: WYERR_FILE_REMOVE (0xC00000D8) on failure.
    unsigned long Delete();
    // The size in bytes; the position is left at the start. WYERR_FILE_GET_OFFSET or
    // WYERR_FILE_SET_OFFSET on failure (a stream not open, a null size).
    unsigned long GetSize(DWORD* size);
    // Exactly count bytes (a count of 0 fails): WYERR_FILE_READ (0xC00000DB) when fewer come.
    unsigned long Read(DWORD count, void* buffer);
    // Writes count bytes (a count of 0 fails): WYERR_FILE_WRITE (0xC00000DA) on failure.
    unsigned long Write(DWORD count, const void* buffer);
    // Moves the position by offset from the start (origin 0), the position (1) or the end (2):
    // WYERR_FILE_SET_OFFSET (0xC00000D7) on failure.
    unsigned long Seek(long offset, int origin);

private:
    WYString Name;
    std::FILE* Stream = nullptr;
};

#endif
