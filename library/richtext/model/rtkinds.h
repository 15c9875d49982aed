// The bodies of the record kinds that the parser builds besides text and paragraph records:
// tables and cells, hotspots and their kinds, buttons, links, graphics, bitmaps and metafiles
// with their parts, attachments, OLE and active objects, subforms and form fields. Here each
// holds its records (its own and those it keeps outside its child list, in stream order), has
// its rich-text type and answers the parser's hooks; their full operations come with the
// tables, hotspots, graphics, forms and actions of the library.
#pragma once

#include <functional>

#include "rtactive.h"
#include "rtlink.h"
#include "rtpictures.h"
#include "rttables.h"
#include "wyaction.h"
#include "wyattach.h"
#include "wyoleobj.h"
#include "wyrtbtn.h"
#include "wyrtint.h"

namespace wy {

// The fixed fields of a hotspot-begin record (structure _CDHOTSPOTBEGIN).
#pragma pack(push, 1)
struct HotspotBegin {
    WORD signature;
    WORD length;
    WORD type;
    DWORD flags;
    WORD dataLength;
};
#pragma pack(pop)

// The fixed part and the data of a hotspot-begin record kept by the body (wyrthot.cpp); a data
// length past the record is corrupt (0xC0000024).
unsigned long ReadHotspotData(WYRTObjectBody* body, HotspotBegin* begin, std::string* data);
// Rewrites a hotspot-begin record with new data (flags cleared as asked), the lengths following.
unsigned long WriteHotspotData(WYRTObjectBody* body, const std::string& data, DWORD clearFlags);

}  // namespace wy

// A container kind that keeps records outside its child list.
class WYRTHoldingContainerBody : public WYRTContainerBody {
public:
    using WYRTContainerBody::WYRTContainerBody;
    wy::HeldRecords* Held() override { return &HeldObjects; }
    // Keeps an object met at the current end of the child list.
    void Hold(WYRTObjectBody* body) { HeldObjects.add(body, ChildCount); }

protected:
    wy::HeldRecords HeldObjects;
};

// An element kind that keeps records outside its child list.
class WYRTHoldingElementBody : public WYRTElementBody {
public:
    using WYRTElementBody::WYRTElementBody;
    wy::HeldRecords* Held() override { return &HeldObjects; }
    void Hold(WYRTObjectBody* body) { HeldObjects.add(body, ChildCount); }
    void HoldBefore(WYRTObjectBody* body) { HeldObjects.add(body, wy::HeldRecords::kBeforeRecord); }

protected:
    wy::HeldRecords HeldObjects;
};

// ---- Tables: rttables.h ---------------------------------------------------------------------------

// ---- Hotspots ----------------------------------------------------------------------------------------

class WYHotspotBody : public WYRTHoldingContainerBody {
public:
    WYHotspotBody();
    WYHotspotBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length);
    // A new hotspot: its begin record without data and its end record (wyrthot.cpp); throws
    // 0xC0000019 for a signature other than 0xFFAD or 0xFFA9.
    WYHotspotBody(WORD signature, WORD type, DWORD flags);
    WYCLASSID GetClassID() const override { return WYCLASSID_WYHOTSPOTBODY; }
    unsigned long SetHotspotEnd(const WYHotspotEnd& end);
    unsigned long SetValue(const WYString& text, int newParagraphs) override;

    // The fixed part of the begin record, and its data (within the record; a data length past
    // the record is corrupt, 0xC0000024).
    unsigned long ReadBegin(wy::HotspotBegin* begin);
    unsigned long GetData(std::string* data);
    // Rewrites the data (the record's length and data length follow; flags cleared as asked);
    // a record that would pass 0xFFFF bytes is refused with 0xC0000019 and nothing changes.
    unsigned long SetData(const std::string& data, DWORD clearFlags = 0);
    // Text data end with a zero byte; data without one give 0xC0000024.
    unsigned long GetTextData(WYString* text);
    unsigned long SetTextData(const WYString& text, DWORD clearFlags = 0);
    unsigned long GetShowBorder(int* shown);
    unsigned long SetShowBorder(int shown);
    // A copy of the content as a new rich text, without this hotspot around it.
    unsigned long GetContent(WYRichText* out);
    // Replaces the content by a copy of the graphic (a null graphic: 0xC0000017); the old
    // content comes back when the copy cannot be placed.
    unsigned long SetGraphicContent(const WYRTObject& graphic);
};

class WYLinkHotspotBody : public WYHotspotBody {
public:
    WYLinkHotspotBody();
    // A new link hotspot for a copy of the link (its description in the begin record's data)
    // with an empty hotspot text; throws.
    explicit WYLinkHotspotBody(const WYRTObject& link);
    WYLinkHotspotBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length);
    WYCLASSID GetClassID() const override { return WYCLASSID_WYLINKHOTSPOTBODY; }
    int HasHotspotText() const { return HeldObjects.find(WYRTTYPE_STYLIZED_TEXT) != nullptr; }
    int HasLink() const { return HeldObjects.find(WYRTTYPE_LINK) != nullptr; }
    // The link the hotspot holds, or null.
    WYRTLinkBody* Link() const;
    unsigned long SetHotspotText(WYStylizedText* text);
    unsigned long SetLink(const WYRTObject* link);
    // Replaces the link by the given one and writes its description into the begin record (an
    // empty description only when describeEmpty is set).
    unsigned long ReplaceLink(const WYRTObject& link, int describeEmpty = TRUE);
    unsigned long ConvertLinks(const WYRichText& source, const WYRichText& target) override;
    unsigned long AdjustLinkIDs(unsigned long first, long delta) override;
};

class WYURLLinkBody : public WYHotspotBody {
public:
    WYURLLinkBody();
    // A new one with the begin record given and no payload or content (wyrthot.cpp).
    WYURLLinkBody(WORD signature, WORD type, DWORD flags);
    WYURLLinkBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length);
    WYCLASSID GetClassID() const override { return WYCLASSID_WYURLLINKBODY; }
};

class WYTextPopupBody : public WYHotspotBody {
public:
    WYTextPopupBody();
    // A new one with the begin record given and no payload or content (wyrthot.cpp).
    WYTextPopupBody(WORD signature, WORD type, DWORD flags);
    WYTextPopupBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length);
    WYCLASSID GetClassID() const override { return WYCLASSID_WYTEXTPOPUPBODY; }
};

class WYFormulaPopupBody : public WYHotspotBody {
public:
    WYFormulaPopupBody();
    // A new one with the begin record given and no payload or content (wyrthot.cpp).
    WYFormulaPopupBody(WORD signature, WORD type, DWORD flags);
    WYFormulaPopupBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length);
    WYCLASSID GetClassID() const override { return WYCLASSID_WYFORMULAPOPUPBODY; }
};

class WYActionHotspotBody : public WYHotspotBody {
public:
    WYActionHotspotBody();
    WYActionHotspotBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length);
    // A new hotspot of type 2 with the begin record given, no code and no content
    // (wyrtacthot.cpp).
    WYActionHotspotBody(WORD signature, WORD type, DWORD flags);
    WYCLASSID GetClassID() const override { return WYCLASSID_WYACTIONHOTSPOTBODY; }
    // The parser's hook for the action record 0xFFB1 after the begin record; null gives
    // 0xC0000017 and keeps the record held before.
    unsigned long SetActionRecord(const WYRTObject& record);

    // The code (wyrtacthot.cpp).
    WYACTIONTYPE GetActionType();
    unsigned long GetFormula(WYFormula* formula);
    unsigned long GetMivoraScript(WYMivoraScript* script);
    unsigned long GetSimpleActions(WYSimpleActions* actions);
    unsigned long SetFormula(const WYFormula& formula);
    unsigned long SetMivoraScript(const WYMivoraScript& script);
    unsigned long SetSimpleAction(const WYSimpleAction& action);
    unsigned long SetSimpleActions(const WYSimpleActions& actions);

private:
    // The begin record's data for a code of the kind, after the begin record's signature check.
    unsigned long CodeData(WYACTIONTYPE kind, std::string* data);
    // Rewrites the begin record with the flags and data and puts action (null for none) in
    // place of the action record; new records are made before anything changes.
    unsigned long ChangeCode(DWORD flags, const std::string& data, const std::string* action);
};

namespace wy {

// The code records that buttons and action hotspots share (rtactioncode.cpp).
// A hotspot-begin record with its data.
std::string HotspotBeginRecord(WORD signature, WORD type, DWORD flags, const std::string& data);
// A new plain object holding the record (failures thrown).
WYRTObject NewRecordObject(WORD signature, WYRTTYPE type, const std::string& bytes);
// The action record 0xFFB1 of a script: its fixed part and the object code after it.
unsigned long ScriptActionRecord(const WYMivoraScript& script, std::string* record);
// The data of simple actions in a begin record: the value-type word 16, then the stored list
// (a null list stands for a list without actions).
unsigned long SimpleActionsData(const WYSimpleActions& actions, std::string* data);
// The object code of an action record (none for a null record); a length that lies gives
// 0xC0000024.
unsigned long ReadScriptObjectCode(WYRTObjectBody* action, std::string* code);
// A script from source bytes and object code; with neither, script is left as it was.
unsigned long MakeScript(const std::string& source, const std::string& code, WYMivoraScript* script);
// A string's engine bytes, and a string of engine bytes.
std::string EngineBytes(const WYString& text);
WYString EngineText(const std::string& bytes);

}  // namespace wy

namespace wy {
struct ButtonAction;
}

class WYButtonBody : public WYRTHoldingElementBody {
public:
    WYButtonBody();
    WYButtonBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length);
    // New buttons (wyrtbtn.cpp); throw 0xC0000019 for an empty label or formula and 0xC0000017
    // for a script without source or object code.
    WYButtonBody(const WYString& label, const WYFormula& formula);
    WYButtonBody(const WYString& label, const WYMivoraScript& script);
    WYButtonBody(const WYString& label, const WYSimpleActions& actions);
    unsigned long Close() override;
    WYCLASSID GetClassID() const override { return WYCLASSID_WYBUTTONBODY; }
    unsigned long CopyFrom(WYRTObjectBody* source, WYRTCOPYOPTIONS options) override;
    unsigned long RegisterFonts(const WYItem& item) override;
    unsigned long SetButtonRecord(const WYRTObject& record, WYFontTable* fonts);
    unsigned long SetHotspotEnd(const WYRTObject& end);
    unsigned long SetSecondHotspotRecord(const WYRTObject& record);
    unsigned long SetActionRecord(const WYRTObject& record);

    // 1 formula, 2 script, 3 simple actions, from the flags of the begin record.
    WYACTIONTYPE GetActionType();
    // The action of each kind; another kind gives 0xC0000023.
    unsigned long GetFormula(WYFormula* formula);
    unsigned long GetMivoraScript(WYMivoraScript* script);
    unsigned long GetSimpleActions(WYSimpleActions* actions);
    // Each makes the button a button of its kind (records of the old kind go, those of the new
    // one are made).
    unsigned long SetFormula(const WYFormula& formula);
    unsigned long SetMivoraScript(const WYMivoraScript& script);
    unsigned long SetSimpleActions(const WYSimpleActions& actions);
    unsigned long GetLabel(WYString* label);
    unsigned long SetLabel(const WYString& label);
    unsigned long GetLabelFontStyle(WYFontStyle* style);
    unsigned long SetLabelFontStyle(const WYFontStyle& style);
    unsigned long GetWidthTwips(DWORD* twips);
    unsigned long SetWidthTwips(DWORD twips);
    unsigned long GetWrapText(int* wrap);
    unsigned long SetWrapText(int wrap);
    WYUNITS GetUnits();
    void SetUnits(WYUNITS units);

    // The stored form of a simple-action list.
    static unsigned long StoredSize(const WYSimpleActions& actions);
    static unsigned long StoreActions(const WYSimpleActions& actions, char* dest, char** next);

private:
    WYButtonBody(const WYString& label, const wy::ButtonAction& records);
    unsigned long ChangeAction(const wy::ButtonAction& records);
    unsigned long ActionData(WYACTIONTYPE kind, WORD signature, std::string* data);
    WYRTObjectBody* ButtonRecord() const { return HeldObjects.find(WYRTTYPE_BUTTON_RECORD, true); }
    unsigned long ReadButtonRecord(std::string* record);
    unsigned long WriteButtonRecord(const std::string& record);
    // The label's font style, made from the button record's font id when first asked for.
    unsigned long LabelStyle(WYFontStyle** style);
    unsigned long WriteLabelFontID(DWORD fontID);
    std::uint8_t Units = WYUNITS_DEFAULT;
    WYFontStyle Label;
    wy::BodyRef<WYFontTableBody> Fonts;
};

class WYRTSubformBody : public WYRTHoldingElementBody {
public:
    explicit WYRTSubformBody(WYRTTYPE type = WYRTTYPE_SUBFORM);
    WYRTSubformBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length);
    WYCLASSID GetClassID() const override { return WYCLASSID_WYRTSUBFORMBODY; }
    unsigned long Close() override;
    unsigned long CopyFrom(WYRTObjectBody* source, WYRTCOPYOPTIONS options) override;
    // Nothing inside a subform is found from the subform itself: the result is emptied and
    // 0xD00000FA returned.
    unsigned long FindFirst(WYRTTYPE type, WYRTObject* out) override;
    unsigned long FindLast(WYRTTYPE type, WYRTObject* out) override;
    // A named subform leaving a form's rich text takes its name out of the form's list of
    // subform names.
    unsigned long RemoveAndClose() override;
    unsigned long SetHotspotEnd(const WYRTObject& end);
    unsigned long SetLeadingText(WYStylizedText* text);
    unsigned long SetTrailingText(WYStylizedText* text);
    // Writes the subform, then saves the subform note it keeps when that note lies in the
    // database of the note being written.
    unsigned long Update(unsigned long offset, WYRichTextBody* richText, unsigned long* next) override;
    // After an insertion: a paragraph mark and a fresh paragraph reference before the subform,
    // a mark and the reference of the paragraph it came into after it, then a text run.
    unsigned long EnsureParagraphText(int before, int after, WYRTCursor* cursor) override;

    // A new computed subform with empty runs before and after it (wyrtsubf.cpp); throws.
    explicit WYRTSubformBody(const WYFormula& formula);
    // A new named subform of the name with empty runs around it, without content; throws.
    explicit WYRTSubformBody(const WYString& name);
    // The record's data: the name of a named subform (without its zero byte), the code of a
    // computed one.
    unsigned long GetName(WYString* name);
    unsigned long GetFormula(WYFormula* formula);
    unsigned long SetFormula(const WYFormula& formula);
    int IsComputed() const { return GetType() == WYRTTYPE_COMPUTED_SUBFORM; }

    // The subform design note of a named subform: the one kept, else looked up by name in the
    // database given or, without one, in the database of the note holding the rich text (kept
    // when found there); none: 0xD00000FA and an empty handle.
    unsigned long FindSubformNote(WYDatabaseBody* database, WYNote* note);

    // The subform design note of a named subform, once looked up or given (design layer).
    WYNote SubformNote;

private:
    void AddEndAndRuns();
};

// ---- Links: rtlink.h -------------------------------------------------------------------------------

// ---- Graphics and their parts (the bitmaps and metafiles: rtpictures.h) --------------------------------

// A graphic: its record (structure _CDGRAPHIC) and the bitmaps or metafiles of its picture as
// children, which searches from outside never reach.
class WYGraphicBody : public WYRTElementBody {
public:
    WYGraphicBody() : WYRTElementBody(static_cast<WORD>(0x99)) { SetType(WYRTTYPE_GRAPHIC); }
    WYGraphicBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length)
        : WYRTElementBody(signature, memory, offset, length) {
        SetType(WYRTTYPE_GRAPHIC);
    }
    // From the structure in memory form (the record is at least its length field, made even);
    // throws.
    explicit WYGraphicBody(const void* structure);
    WYCLASSID GetClassID() const override { return WYCLASSID_WYGRAPHICBODY; }
    unsigned long CopyFrom(WYRTObjectBody* source, WYRTCOPYOPTIONS options) override;
    unsigned long FindFirst(WYRTTYPE type, WYRTObject* out) override;
    unsigned long FindLast(WYRTTYPE type, WYRTObject* out) override;
    // The record's fields (structure _CDGRAPHIC, 28 bytes); status.
    unsigned long ReadFields(unsigned char (*fields)[28]);
};

// ---- Embedded objects and OLE end records ----------------------------------------------------------

// An embedded object: a hotspot-begin record 0xFFA9 (hotspot type, flags, data) and its
// children up to the hotspot end (rtembedded.cpp).
class WYRTEmbeddedObjectBody : public WYRTElementBody {
public:
    WYRTEmbeddedObjectBody() : WYRTElementBody(static_cast<WORD>(0xFFA9)) { SetType(WYRTTYPE_EMBEDDED_OBJECT); }
    WYRTEmbeddedObjectBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length)
        : WYRTElementBody(signature, memory, offset, length) {
        SetType(WYRTTYPE_EMBEDDED_OBJECT);
    }
    WYCLASSID GetClassID() const override { return WYCLASSID_WYRTEMBEDDEDOBJECTBODY; }
    // 0xC0000023 from another kind, 0xC000001D into a closed body; else the record and the
    // children.
    unsigned long CopyFrom(WYRTObjectBody* source, WYRTCOPYOPTIONS options) override;
    // Writes a whole begin record in place of the current one; throws.
    void WriteHotspotBegin(WORD type, DWORD flags, const void* data, WORD size);
    // Appends a new hotspot end 0xAA as the last child; throws.
    void AppendHotspotEnd();
    // The data as the length field counts them (a field below the fixed part or past the record:
    // 0xC000009D); GetData gives a buffer from malloc for the caller and refuses a record
    // without data (0xC0000019).
    unsigned long ReadData(std::string* data);
    unsigned long GetData(unsigned short* size, char** data);
    // Checks everything before anything is written; the record changes as a whole or not at all.
    unsigned long SetData(unsigned short size, unsigned short dataLength, const char* data);
    // Both throw a failed read.
    DWORD GetHotspotFlags();
    WORD GetHotspotType();
    unsigned long SetHotspotFlags(DWORD flags);
    unsigned long SetHotspotType(WORD type);
};

// An OLE end record 0xFFA8 (structure 219): signature, length 8, flags 0 (rtolebody.cpp).
class WYRTOLEObjectEndBody : public WYRTObjectBody {
public:
    WYRTOLEObjectEndBody() : WYRTObjectBody(static_cast<WORD>(0xFFA8)) { SetType(WYRTTYPE_OLE_OBJECT_END); }
    WYRTOLEObjectEndBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length)
        : WYRTObjectBody(signature, memory, offset, length) {
        SetType(WYRTTYPE_OLE_OBJECT_END);
    }
    WYCLASSID GetClassID() const override { return WYCLASSID_WYRTOLEOBJECTENDBODY; }
    // 0xC0000023 from another kind, 0xC000001D into a closed body; else the record's bytes.
    unsigned long CopyFrom(WYRTObjectBody* source, WYRTCOPYOPTIONS options) override;
    // Writes the 8-byte end record; throws.
    void WriteEmptyRecord();
};

// A file attachment shown in rich text: its hotspot-begin record names the note's attachment
// and the file; its children are the icon (a graphic), the caption's text runs and the end.
class WYRTAttachmentBody : public WYRTEmbeddedObjectBody {
public:
    WYRTAttachmentBody();
    WYRTAttachmentBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length);
    WYCLASSID GetClassID() const override { return WYCLASSID_WYRTATTACHMENTBODY; }
    unsigned long Close() override;
    unsigned long CopyFrom(WYRTObjectBody* source, WYRTCOPYOPTIONS options) override;
    // Searches from outside never reach the icon or the caption.
    unsigned long FindFirst(WYRTTYPE type, WYRTObject* out) override;
    unsigned long FindLast(WYRTTYPE type, WYRTObject* out) override;
    // The file attachment copied into the note record of this object's rich text, under a free
    // name when the name is taken there; an object whose file is not found stays as it is.
    unsigned long CopyAttachments(WYNoteBody* source, int flags) override;
    // Leaves the rich text and deletes the file attachment it shows from its own note record.
    unsigned long RemoveAndClose() override;
    // The attachment bound to the object (empty before a lookup or binding), and the binding
    // put back as it was with the hotspot data given.
    const WYAttachment& BoundAttachment() const { return Attachment; }
    unsigned long RestoreBinding(const std::string& hotspotData, const WYAttachment& attachment);

    // The records of a new object: the hotspot-begin record, the default icon, the caption
    // " - file" and the end; throws.
    void Initialize(const WYString& path, const WYString& name);
    // The names in the hotspot data, as the record's length counts them (0xC0000024 when a name
    // asked for is not terminated inside it; fileName may be null).
    unsigned long GetNames(std::string* attachmentName, std::string* fileName);
    // The note's attachment of this object's name (looked up in the note given, else in the
    // note of the object's rich text, once, then kept); 0xD00000FA when there is none.
    unsigned long GetAttachment(WYNoteBody* note, WYAttachment* result);
    // Binds the object to the attachment and writes its name into the hotspot data.
    unsigned long SetAttachment(const WYAttachment& attachment);
    // A name the note holds no attachment of: this object's name with its last characters
    // replaced by the digits of 1 to 999; 0xD00000FA when all are taken, 0xC0000019 for a name
    // too short for the digits.
    unsigned long MakeUniqueAttachmentName(WYNoteBody* note, WYString* name);
    unsigned long GetDisplayText(WYString* text);
    unsigned long SetDisplayText(const WYString& text);
    unsigned long SetGraphic(const WYRTObject& graphic);

private:
    // The caption runs and the graphics among the children, in order; the end record.
    std::vector<WYRTObject> Children(bool (*which)(WYRTObjectBody*)) const;
    WYRTObject End() const;
    WYAttachment Attachment;
};

namespace wy {
// A new hotspot-end record of the signature (0xAA or 0xAE), its RT type set; the caller owns
// the one reference it comes with.
WYRTObjectBody* NewHotspotEnd(BYTE signature);
// Runs the copy hook over the tree for records that came from the source note record; on a
// failure the files copied so far are deleted and every object's binding put back.
unsigned long CopyTreeAttachments(WYRTContainerBody* top, WYNoteBody* source);
// The same over objects placed in a tree (containers, attachments or others); *made (may be
// null) receives the files copied into the tree's note record, for the caller to drop should
// its own edit be undone.
// An attachment handle kept in a container (the handle's destructor is not virtual, so the
// container holds this wrapper rather than the handle itself).
struct HeldAttachment {
    WYAttachment attachment;
};
unsigned long CopyAttachmentsOf(const std::vector<WYRTObjectBody*>& roots, WYNoteBody* source,
                                std::vector<HeldAttachment>* made);
}  // namespace wy

namespace wy {

// The fixed part of an OLE object record (structure _CDOLEBEGIN); the attachment name, the
// class name and a third name follow it.
#pragma pack(push, 1)
struct OLEBegin {
    WORD signature;
    WORD length;
    WORD version;
    DWORD flags;
    WORD format;
    WORD attachmentNameLength;
    WORD classNameLength;
    WORD thirdNameLength;
};
#pragma pack(pop)
static_assert(sizeof(OLEBegin) == 18, "the fixed part of an OLE object record is 18 bytes");

}  // namespace wy

// ---- OLE and active objects --------------------------------------------------------------------------

class WYRTOLEObjectBody : public WYRTHoldingElementBody {
public:
    WYRTOLEObjectBody();
    WYRTOLEObjectBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length);
    WYCLASSID GetClassID() const override { return WYCLASSID_WYRTOLEOBJECTBODY; }
    unsigned long SetGraphic(const WYRTObject& graphic);
    // The first two runs fill the two text slots; later runs are kept as well, so that writing
    // the object back loses none of its records.
    unsigned long AddParsedText(WYStylizedText* text);
    unsigned long SetOLEObjectEnd(const WYRTObject& end);

    // ---- The object's operations (rtolebody.cpp) ----
    // Held records (runs, picture, end) are copied with the begin record; 0xC0000023 from
    // another kind, 0xC000001D into a closed body.
    unsigned long CopyFrom(WYRTObjectBody* source, WYRTCOPYOPTIONS options) override;
    // Deletes the note record's OLE object of the name (unless another OLE object of this rich
    // text still shows it; an entry already gone is no error), then leaves the tree.
    unsigned long RemoveAndClose() override;
    // Nothing inside is found from the object itself: the result is emptied, 0xD00000FA.
    unsigned long FindFirst(WYRTTYPE type, WYRTObject* out) override;
    unsigned long FindLast(WYRTTYPE type, WYRTObject* out) override;
    // The records of a new object: the begin record (flags 1, the format, the names), an empty
    // run before and after the built-in picture, and a new end record; throws.
    void CreateInNote(WORD format, const std::string& attachmentName, const std::string& className);
    // The fixed part, its lengths checked against the record (0xC000009D when they lie).
    unsigned long ReadFixed(wy::OLEBegin* begin);
    // The three names and the bytes behind them (each output may be null).
    unsigned long ReadNames(std::string* attachmentName, std::string* className, std::string* thirdName,
                            std::string* further);
    // Rewrites the names, keeping the bytes behind them; built whole before it replaces the
    // record (past 0xFFFF bytes: 0xC0000019, nothing changed).
    unsigned long WriteNames(const std::string& attachmentName, const std::string& className,
                             const std::string& thirdName);
    // Changes the fixed part and writes it back (lengths unchanged).
    unsigned long ChangeFixed(const std::function<void(wy::OLEBegin*)>& change);
    // The presentation picture held (a null handle when none), and its replacement.
    WYRTObject Graphic() const;
    unsigned long ReplaceGraphic(const WYRTObject& graphic);
    // The note record's OLE object of the attachment name, found once and kept.
    unsigned long GetOLEObject(WYOLEObject* out);

private:
    int ParseState = 0;
    WYOLEObject NoteObject;
};

class WYActiveObjectBody : public WYRTHoldingElementBody {
public:
    WYActiveObjectBody();
    // A new active object for the signature (0xFFAD): its active-object record (0xFFCA, no
    // alternate text) and its hotspot end; the hotspot-begin record is written by the caller.
    explicit WYActiveObjectBody(WORD signature);
    // Over a stored record; a record whose data cannot be read keeps its bytes as they are and
    // answers every operation with the reading's status.
    WYActiveObjectBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length);
    WYCLASSID GetClassID() const override { return WYCLASSID_WYACTIVEOBJECTBODY; }
    unsigned long Close() override;
    unsigned long CopyFrom(WYRTObjectBody* source, WYRTCOPYOPTIONS options) override;
    // Two text slots; a third run gives 0xC000009D.
    unsigned long AddText(WYStylizedText* text);
    unsigned long SetActiveObjectRecord(const WYRTObject& record);
    unsigned long SetHotspotEnd(const WYRTObject& end);

    // The hotspot-begin record into the members, and back (0xC000009D when a count field is
    // out of step with its list; a record past 0xFFFF bytes 0xC0000019, nothing changed).
    unsigned long ReadRecord();
    unsigned long WriteRecord();
    // The status of reading the stored record (0 when it was read).
    unsigned long Damage() const { return ReadStatus; }

    unsigned long GetAlternateText(WYString* text);
    unsigned long SetAlternateText(const WYString& text);

    wy::HotspotBegin Begin{};
    wy::ActiveObjectData Data{};
    std::string URL;
    std::string CodeBase;
    std::string ClassName;
    std::string ObjectName;
    WYActiveObjectParameters Parameters;
    wy::ActiveObjectInternalLinks Links;

protected:
    // Sets the text and rewrites the record (its length field follows); the old text comes
    // back on failure.
    unsigned long SetText(std::string* text, const WYString& value);
    // Changes the active-object data and rewrites the record; the old data come back on failure.
    unsigned long ChangeData(const std::function<void(wy::ActiveObjectData*)>& change);
    friend class WYActiveObject;
    friend class WYRTJavaApplet;

private:
    WYRTObjectBody* AlternateTextRecord() const { return HeldObjects.find(WYRTTYPE_OBJECT, true); }
    int Texts = 0;
    unsigned long ReadStatus = 0;
};

class WYRTJavaAppletBody : public WYActiveObjectBody {
public:
    WYRTJavaAppletBody();
    // A new applet with the defaults (object type 1, 200 by 200, the code base naming the
    // note's attachment items); throws.
    explicit WYRTJavaAppletBody(WORD signature);
    WYRTJavaAppletBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length);
    WYCLASSID GetClassID() const override { return WYCLASSID_WYRTJAVAAPPLETBODY; }
};

// ---- Form fields -------------------------------------------------------------------------------------

namespace wy {
// The field-name rule (wyrtfield.cpp): 0xC0000017 empty, 0xC000001A past 32 bytes, 0xC0000080
// a digit first or a character other than letters, digits, '$', '.' and '_'.
unsigned long CheckFieldName(const WYString& name);
}  // namespace wy

// The fixed part of a field extension record 0xFFB0 (structure 342) in memory form; a field
// without an extension reads as the empty one: the signature, the fixed part's length, zeros.
#pragma pack(push, 1)
struct WYFieldExtensionFixed {
    WORD Signature = 0xFFB0;
    WORD Length = 20;
    DWORD Options = 0;
    DWORD Options2 = 0;
    WORD ChoicesKind = 0;
    WORD ViewDatabaseLength = 0;
    WORD ViewLength = 0;
    WORD ViewColumn = 0;
};
#pragma pack(pop)
static_assert(sizeof(WYFieldExtensionFixed) == 20, "the extension's fixed part is 20 bytes");

class WYFormFieldBody : public WYRTHoldingElementBody {
public:
    // An empty field of the type, for a copy to fill.
    explicit WYFormFieldBody(WYRTTYPE type);
    // From a field record; an old 0xFF84 record is rewritten as a 0xFF8A record; the type must
    // be a field type (else 0xC0000019); the prefix record (0xFFB0) is written before the field.
    WYFormFieldBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length, const WYRichText& richText,
                    WYFontTable* fonts, WYRTTYPE type, const WYRTObject& prefix);
    // A new field record of a field RT type with the defaults of the type and the name
    // (wyrtfield.cpp); every failure is thrown.
    WYFormFieldBody(const WYString& name, WYRTTYPE type);
    WYCLASSID GetClassID() const override { return WYCLASSID_WYFORMFIELDBODY; }
    // The name in the record (0xC0000024 for lengths that run past it).
    unsigned long GetName(WYString* name);
    unsigned long GetFlags(WORD* flags);
    // The record's data type; read failures are thrown.
    WORD GetDataType();
    unsigned long CopyFrom(WYRTObjectBody* source, WYRTCOPYOPTIONS options) override;
    unsigned long Close() override;
    // Leaves the form's field list, then the tree.
    unsigned long RemoveAndClose() override;

    // Makes the field a reference to the shared-field note (record flag 0x0800); a null note
    // gives 0xC000001E.
    unsigned long SetSharedField(const WYNote& sharedField);
    // Makes a reference a plain field holding the shared field's definition: 0xD000010E when it
    // is not shared, 0xC000001E when its shared field cannot be found.
    unsigned long Unshare();
    // The shared-field note a reference names: the one kept, else the shared field of the
    // field's name in the database of the note holding the field (none: a null handle).
    unsigned long FindSharedField(WYNote* sharedField);
    // The field that defines a shared field knows the body of its shared-field note (set while
    // the note holds it loaded; not counted, since the note closes the field with it); such a
    // field counts as shared.
    void SetDefiningNote(WYNoteBody* note) { DefiningNote = note; }
    WYNoteBody* GetDefiningNote() const { return DefiningNote; }
    // The field body of the shared field a reference names, its note opened (flags 0) and kept
    // open by this body, so that changes made through it reach the note that is saved with the
    // field; a shared field that cannot be found gives 0xC000001E.
    unsigned long ResolveSharedField(WYFormFieldBody** definition);
    // Writes the field; a reference first saves the shared field it opened (changes made
    // through it), unless that is the note being written.
    unsigned long Update(unsigned long offset, WYRichTextBody* richText, unsigned long* next) override;

    // The field's font: a style built from the record's font id that names this body as its
    // owner (a change through it marks the field dirty); the record's font id follows it when
    // the field is written.
    int IsUnreferenced() const override;
    unsigned long RegisterFonts(const WYItem& item) override;
    // A copy of the field's font style.
    WYFontStyle GetFontStyle() const;
    // Sets the style (all its parts) and the record's font id: 0xC000001D closed, 0xC0000017 a
    // null style.
    virtual unsigned long SetFontStyle(const WYFontStyle& style);
    // The style for the field at the cursor (another object there: 0xC000001A).
    unsigned long SetFontStyle(const WYRTCursor& at, const WYFontStyle& style) override;
    // The style's parts of the mask, when the field lies between the cursors (end before start:
    // 0xC0000019).
    unsigned long SetFontStyle(const WYRTCursor& from, const WYRTCursor& to, const WYFontStyle& style,
                               unsigned long mask) override;

    // The extension record 0xFFB0 (fieldextension.cpp). The fixed part of a field without one
    // reads as the empty image; writing an empty fixed part drops the record, writing another
    // to a field without one makes it. The other operations need the record (none:
    // 0xC000001E) and work at offsets of it.
    unsigned long ReadExtension(WYFieldExtensionFixed* fixed);
    unsigned long WriteExtension(const WYFieldExtensionFixed& fixed);
    static int IsExtensionEmpty(const WYFieldExtensionFixed& fixed);
    unsigned long ReadExtensionODS(WORD type, void* out, unsigned long offset);
    unsigned long WriteExtensionODS(WORD type, const void* in, unsigned long offset);
    unsigned long ReadExtensionBytes(unsigned long length, void* out, unsigned long offset);
    unsigned long WriteExtensionBytes(unsigned long length, const void* in, unsigned long offset);
    // Moves length bytes at from by delta (nothing when either is 0).
    unsigned long MoveExtensionBytes(unsigned long length, long delta, unsigned long from);
    // The extension record's body (null: none).
    WYRTObjectBody* GetExtension() const;

private:
    // The whole field record (0xC0000024 when shorter than its fixed part).
    unsigned long ReadRecord(std::string* record);
    unsigned long SetFlag(WORD flag, bool on);
    // A stored reference whose shared field the database of the rich text no longer has is
    // loaded as an ordinary field (its record's shared flag cleared); lookup failures thrown.
    void DropDanglingReference(const WYRichText& richText);
    // A font style of the id owned by this body.
    void MakeFontStyle(unsigned long fontID, const WYFontTable* fonts);
    // Writes the style's font id into the record when they differ.
    unsigned long SyncFontID();
    // The extension, or 0xC000001E when there is none.
    unsigned long RequireExtension(WYRTObjectBody** extension);

    WYNote SharedField;
    WYFontStyle FontStyle;
    WYNoteBody* DefiningNote = nullptr;
};
