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

// A rich-text item; copies share the body. The appending, import and export operations (and
// GetCursor, GetEndCursor, SetValue) give a handle without a body an empty rich text of its
// own first; the other status operations report 0xC000001E "Object has not been initialized"
// without a body, and the value operations answer from the handle alone or throw it.
class WYAPI WYRichText : public WYItem {
public:
    WYRichText();
    WYRichText(const WYRichText& other);
    // A new rich text holding the text (any nonzero status of the append is thrown).
    WYRichText(const WYString& text);
    // Shares the item's body (0xC0000021 thrown when the item is not rich text).
    WYRichText(const WYItem& item);
    WYRichText(WYRichTextBody* body);
    ~WYRichText();
    WYRichText& operator=(const WYRichText& other);
    WYRichText& operator=(const WYItem& item);
    WYRichText& operator=(WYRichTextBody* body);
    WYCLASSID GetClassID() const override;

    // Append and throw every nonzero status, warnings included.
    WYRichText& operator<<(const WYString& text);
    WYRichText& operator<<(const WYRichText& other);
    WYRichText& operator<<(const WYRTObject& object);

    unsigned long Append(const WYString& text, int newParagraphs = 0);
    unsigned long Append(const WYRichText& other);
    unsigned long Append(const WYRTObject& object, WYRTObject* result = nullptr);

    // A rendered copy of the document (through its own form, or through the form named),
    // appended at the end; the rich text must belong to a note record (0xC0000048).
    unsigned long AppendRenderedDocument(const WYDocument& document);
    unsigned long AppendRenderedDocument(const WYDocument& document, const WYString& formName);
    // The same through the form given (library/design: forms are a layer above rich text).
    unsigned long AppendRenderedDocument(const WYDocument& document, const WYForm& form);

    // Import from a file through the filter that the configuration names for its type (or
    // through a named filter library) at the cursor (null: the end), and export of a range
    // the same way.
    unsigned long Import(const WYString& file, WYRTCursor* cursor, const WYString& fileType);
    unsigned long Import(const WYString& file, const WYString& library, WYRTCursor* cursor,
                         const WYString& argument);
    unsigned long Export(const WYString& file, const WYRTCursor& start, const WYRTCursor& end,
                         const WYString& fileType);
    unsigned long Export(const WYString& file, const WYString& library, const WYRTCursor& start,
                         const WYRTCursor& end, const WYString& argument);

    // Without a cursor the Insert forms append.
    unsigned long Insert(const WYString& text, WYRTCursor* cursor, int newParagraphs = 0);
    unsigned long Insert(const WYRichText& other, WYRTCursor* cursor);
    unsigned long Insert(const WYRTObject& object, WYRTCursor* cursor, WYRTObject* result = nullptr);
    // Replaces the whole content by the text.
    unsigned long SetValue(const WYString& text, int newParagraphs = 0);

    // An attachment or OLE object deleted takes the note record's file (or OLE object and its
    // storage) with the note record's next save, unless a rich-text item shows it again by then.
    unsigned long Delete(WYRTCursor* start, WYRTCursor* end);
    unsigned long Delete(WYRTCursor* cursor, unsigned long count);
    unsigned long Delete(WYRTObject* object);

    // New objects at a cursor (none: at the end) and hotspots or sections around a range; the
    // result (may be null) refers to the object in the rich text. Without a body: 0xC000001E.
    unsigned long CreateTable(unsigned long rows, unsigned long columns, WYRTCursor* cursor, WYTable* result);
    unsigned long CreateButton(const WYString& label, const WYFormula& formula, WYRTCursor* cursor, WYButton* result);
    unsigned long CreateButton(const WYString& label, const WYSimpleAction& action, WYRTCursor* cursor,
                               WYButton* result);
    unsigned long CreateButton(const WYString& label, const WYSimpleActions& actions, WYRTCursor* cursor,
                               WYButton* result);
    unsigned long CreateButton(const WYString& label, const WYMivoraScript& script, WYRTCursor* cursor,
                               WYButton* result);
    unsigned long CreateDatabaseLink(const WYDatabase& database, WYRTCursor* cursor, WYDatabaseLink* result);
    unsigned long CreateDatabaseLink(TIMEDATE replicaID, const WYString& description, WYPendrelSession* session,
                                     WYRTCursor* cursor, WYDatabaseLink* result);
    // Links to a view of a database, a document shown in a view, and an anchor location (or a
    // named anchor of a document) shown in a view.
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
    unsigned long CreateAnchorLocation(const WYString& name, WYRTCursor* cursor, WYAnchorLocation* result);
    unsigned long CreateRTComputedSubform(const WYFormula& formula, WYRTCursor* cursor, WYRTComputedSubform* result);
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
    // Form fields and subforms by name (a subform also by an alias); 0xD00000FA when absent.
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
    // These take a cursor: none is refused with 0xC0000019 (nothing goes "at the end"). These
    // and the OLE objects below need the item loaded (a cursor of this rich text loads it);
    // an item not loaded yet answers 0xC0000007.
    unsigned long CreateAttachment(const WYString& path, WYRTCursor* cursor, const WYString& name, int flags,
                                   WYRTAttachment* result);
    unsigned long CreateAttachment(const WYString& path, WYRTCursor* cursor, WYRTAttachment* result);
    unsigned long CreateAttachment(const WYAttachment& attachment, WYRTCursor* cursor, WYRTAttachment* result);
    unsigned long CreateAttachment(const WYRTAttachment& source, WYRTCursor* cursor, WYRTAttachment* result);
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
    unsigned long GetFormField(const WYString& name, WYFormField* result);
    unsigned long GetRTSubform(const WYString& name, WYRTSubform* result);
    unsigned long DeleteFormField(const WYString& name);
    unsigned long DeleteRTSubform(const WYString& name);
    unsigned long InsertSharedField(const WYSharedField& sharedField, WYRTCursor* cursor, WYFormField* result);
    unsigned long InsertSubform(const WYSubform& subform, WYRTCursor* cursor, WYRTSubform* result);

    unsigned long GetCursor(WYRTCursor* cursor);
    unsigned long GetEndCursor(WYRTCursor* cursor);
    // The whole text (or the text between two cursors); stop (may be null) learns where the
    // text was cut when it exceeds a string (0xD0000111).
    unsigned long GetText(WYString* text, WYRTCursor* stop = nullptr) const;
    unsigned long GetText(const WYRTCursor& start, const WYRTCursor& end, WYString* text,
                          WYRTCursor* stop = nullptr) const;
    // Copies as a new rich text that belongs to no note.
    unsigned long GetRichText(const WYRTCursor& start, const WYRTCursor& end, WYRichText* out) const;
    unsigned long GetRichText(const WYRTObject& object, WYRichText* out) const;

    unsigned long SetFontStyle(const WYRTCursor& cursor, const WYFontStyle& style);
    virtual unsigned long SetFontStyle(const WYRTCursor& start, const WYRTCursor& end, const WYFontStyle& style,
                                       unsigned long mask);
    // The styles at a cursor.
    unsigned long GetFontStyle(const WYRTCursor& cursor, WYFontStyle* style) const;
    unsigned long GetParagraphStyle(const WYRTCursor& cursor, WYParagraphStyle* style) const;
    // One paragraph style for every paragraph of the range (or the cursor's paragraph).
    unsigned long SetParagraphStyle(const WYRTCursor& start, const WYRTCursor& end, const WYParagraphStyle& style);
    unsigned long SetParagraphStyle(const WYRTCursor& cursor, const WYParagraphStyle& style);
    // Paragraphs: joining the next one to the cursor's, the cursor's to the previous one, or
    // every one from the first cursor's to the second cursor's to the one before it
    // (0xD00000FA when there is nothing to join); breaking the paragraph at the cursor.
    unsigned long MergeNextParagraph(WYRTCursor* cursor);
    unsigned long MergePreviousParagraph(WYRTCursor* cursor);
    unsigned long MergeParagraphs(WYRTCursor* first, WYRTCursor* second);
    unsigned long StartNewParagraph(WYRTCursor* cursor);
    // Turns a hotspot into plain content: its children take its place (an item not loaded yet
    // answers 0xC0000007).
    unsigned long ClearHotspot(WYHotspot* hotspot);

    // Tests (FALSE, TRUE, TRUE without a body); failures are thrown.
    int HasAttachments() const;
    int HasOLEObjects() const;
    int IsEmpty() const;
    int IsPlainText() const;
    // Both throw 0xC000001E without a body.
    WYRTTYPE GetType() const;
    virtual unsigned long GetValueSize() const;

    // Attachment hotspots and OLE objects by attachment name, the first in document order.
    // Without a body the lookups empty their result and answer 0xD00000FA "No match found" and
    // the removals refuse (0xC000001E). A nonzero deleteData also deletes the note record's
    // attachment or OLE object of the name.
    unsigned long GetAttachment(const WYString& name, WYRTAttachment* result) const;
    unsigned long GetOLEObject(const WYString& name, WYRTOLEObject* result) const;
    unsigned long DeleteAttachment(const WYString& name, int deleteData);
    unsigned long DeleteAttachment(WYAttachment* attachment, int deleteData);
    unsigned long DeleteOLEObject(const WYString& name, int deleteData);
    unsigned long DeleteOLEObject(const WYRTOLEObject& object, int deleteData);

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
    explicit WYFile(const WYString& name);
    ~WYFile();
    WYFile(const WYFile&) = delete;
    WYFile& operator=(const WYFile&) = delete;
    WYCLASSID GetClassID() const override;

    unsigned long Open(unsigned int mode);
    unsigned long Close();
    unsigned long Delete();
    // The size in bytes; the position is left at the start.
    unsigned long GetSize(DWORD* size);
    // Exactly count bytes (a count of 0 fails).
    unsigned long Read(DWORD count, void* buffer);
    unsigned long Write(DWORD count, const void* buffer);
    unsigned long Seek(long offset, int origin);

private:
    WYString Name;
    std::FILE* Stream = nullptr;
};

#endif
