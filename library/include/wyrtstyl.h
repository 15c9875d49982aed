// wyrtstyl.h - rich-text styles: the note's font table ("$Fonts"), font styles (a 32-bit font
// id: face, attributes, colour, size), paragraph definitions as whole paragraph styles with
// tabs and hide-when formulas, named styles, and the paragraph records of rich text
// (definitions, marks, references, hide-when and style-name records).
//
// Font styles, paragraph styles and named styles are values: copying or assigning one copies
// it. The font table is an item handle: copies share the table.
#ifndef WYRTSTYL_H
#define WYRTSTYL_H

#include "wycommon.h"
#include "wyformula.h"
#include "wyitem.h"
#include "wyrtobj.h"
#include "wystring.h"

#pragma pack(push, 1)
// One face of a font table (stored structure 120): face id, family byte, zero-terminated name.
struct CDFACE {
    unsigned char Face;
    unsigned char Family;
    char Name[32];
};

// The paragraph definition record 0xFF82 (stored structure 110), 70 bytes.
struct CDPABDEFINITION {
    std::uint16_t Signature;
    std::uint16_t Length;
    std::uint16_t PABID;
    std::uint16_t Alignment;
    std::uint16_t LineSpacing;
    std::uint16_t SpacingAbove;
    std::uint16_t SpacingBelow;
    std::uint16_t LeftMargin;
    std::uint16_t RightMargin;
    std::uint16_t FirstLineMargin;
    std::uint16_t TabCount;
    std::int16_t TabPositions[20];
    std::uint16_t Flags;
    std::uint32_t TabTypes;
    std::uint16_t Flags2;
};
#pragma pack(pop)
static_assert(sizeof(CDFACE) == 34, "CDFACE is 34 bytes");
static_assert(sizeof(CDPABDEFINITION) == 70, "CDPABDEFINITION is 70 bytes");

#define SIG_CD_PABDEFINITION 0xFF82
#define SIG_CD_STYLENAME 0xA6

// Bits of the Flags word of a paragraph definition.
#define PABFLAG_PAGEBREAK 0x0001
#define PABFLAG_KEEP_WITH_NEXT 0x0002
#define PABFLAG_KEEP_TOGETHER 0x0004
#define PABFLAG_HIDE_RO 0x0010
#define PABFLAG_HIDE_RW 0x0020
#define PABFLAG_HIDE_PR 0x0040
#define PABFLAG_HIDE_UNLINK 0x0100
#define PABFLAG_HIDE_CO 0x0200
#define PABFLAG_BULLET 0x0400
#define PABFLAG_HIDE_IF 0x0800
#define PABFLAG_NUMBEREDLIST 0x1000
#define PABFLAG_HIDE_PV 0x2000
#define PABFLAG_HIDE_PVE 0x4000
#define PABFLAG_HIDE_NOTES 0x8000
#define PABFLAG2_HIDE_WEB 0x0001

// Font ids: face (bits 0-7), attribute byte (8-15), colour (16-23), point size (24-31).
#define WYFONTID_DEFAULT 0x0A000001UL
#define WYFONTATTRIB_BOLD 0x0001
#define WYFONTATTRIB_ITALIC 0x0002
#define WYFONTATTRIB_UNDERLINE 0x0004
#define WYFONTATTRIB_STRIKEOUT 0x0008
#define WYFONTATTRIB_SUPERSCRIPT 0x0010
#define WYFONTATTRIB_SUBSCRIPT 0x0020
#define WYFONTATTRIB_SHADOW 0x0080
#define WYFONTATTRIB_EMBOSS 0x0100
#define WYFONTATTRIB_EXTRUDE 0x0200
// Masks of the parts that a merge of font ids takes: the low 16 bits select attribute bits.
#define WYFONTMASK_COLOR 0x00010000UL
#define WYFONTMASK_FACE 0x00020000UL
#define WYFONTMASK_SIZE 0x00040000UL
#define WYFONTMASK_ALL 0xFFFFFFFFUL

#define WYERR_RT_MARGIN 0xC00000AFUL         // "Rich text paragraph margin or indentation is invalid"
#define WYERR_TABS_FULL 0xC00000B0UL         // "The tab array is already full"
#define WYERR_TOO_MANY_FONTS 0xC00000B2UL    // "Too many fonts in the font table"
#define WYERR_NO_FONTS 0xC00000B3UL          // "You must have at least one font in the font table"
#define WYERR_STANDARD_FACE 0xC00000B4UL     // "Cannot set font style to Pendrel standard name but ..."
#define WYERR_FACE_EXISTS 0xC00000B5UL       // "The specified face already exists in the font table"
#define WYWARN_TAB_EXISTS 0xD0000106UL       // "The input tab stop is already in the tab array "

// Units of margins, indentations and tab positions; values are stored in twips (1/1440 inch).
enum WYUNITS {
    WYUNITS_INCHES = 0,
    WYUNITS_CENTIMETERS = 1,
    WYUNITS_TWIPS = 2,
    WYUNITS_DEFAULT = 3,  // centimetres when the metric setting is on, else inches
};

enum WYINDENTATION {
    WYINDENTATION_NONE = 0,
    WYINDENTATION_INDENT = 1,
    WYINDENTATION_OUTDENT = 2,
};

enum WYLISTSTYLE {
    WYLISTSTYLE_NONE = 0,
    WYLISTSTYLE_BULLET = 1,
    WYLISTSTYLE_NUMBERED = 2,
};

// The two-bit alignment code of a tab stop, stored unchanged.
enum WYTABALIGNMENT {
    WYTABALIGNMENT_LEFT = 0,
    WYTABALIGNMENT_RIGHT = 1,
    WYTABALIGNMENT_DECIMAL = 2,
    WYTABALIGNMENT_CENTER = 3,
};

class WYFontStyleBody;
class WYFontTableBody;
class WYNamedStyleBody;
class WYNoteBody;
class WYPABDefinition;
class WYPABDefinitionBody;
class WYPABHide;
class WYPABStyleName;
class WYPABStyleNameBody;
class WYParagraphStyleBody;

// ---- Font table -----------------------------------------------------------------------------

// The font table of a note record: its "$Fonts" item. Face ids 5 to 255 are given out per note;
// 0 ("Tms Rmn"), 1 ("Helv") and 4 ("Courier") are the standard faces. Without a body the
// operations give 0xC000001E, except those that create a table (Append, AddFace, Insert at 0)
// and GetCount (0).
class WYAPI WYFontTable : public WYItem {
public:
    WYFontTable();
    // Shares the item's body; a body that is no font table throws 0xC0000021.
    WYFontTable(const WYItem& item);
    WYFontTable(const WYFontTable& other);
    ~WYFontTable();
    WYFontTable& operator=(const WYFontTable& other);
    WYFontTable& operator=(const WYItem& item);
    WYCLASSID GetClassID() const override;
    int operator==(const WYFontTable& other) const { return Body == other.Body; }
    int operator!=(const WYFontTable& other) const { return Body != other.Body; }

    unsigned long Append(const CDFACE& face);
    unsigned long Append(unsigned char family, const WYString& name, unsigned char* faceID);
    unsigned long Append(unsigned char pitch, unsigned char family, const WYString& name, int trueType,
                         int monospaced, unsigned char* faceID);
    unsigned long Insert(unsigned long position, const CDFACE& face);
    unsigned long Insert(unsigned long position, unsigned char family, const WYString& name, unsigned char* faceID);
    unsigned long Insert(unsigned long position, unsigned char pitch, unsigned char family, const WYString& name,
                         int trueType, int monospaced, unsigned char* faceID);
    // Appends and throws any nonzero status.
    WYFontTable& operator<<(const CDFACE& face);
    unsigned long DeleteByFaceID(unsigned char faceID);
    unsigned long DeleteByName(const WYString& name);
    unsigned long DeleteByPosition(unsigned long position, unsigned long count);
    unsigned long GetCDFaceByFaceID(unsigned char faceID, CDFACE* face) const;
    unsigned long GetCDFaceByName(const WYString& name, CDFACE* face) const;
    unsigned long GetCDFaceByPosition(unsigned long position, CDFACE* face) const;
    CDFACE operator[](unsigned long position) const;
    unsigned long GetFaceByFaceID(unsigned char faceID, unsigned char* pitch, unsigned char* family, WYString* name,
                                  int* trueType, int* monospaced) const;
    unsigned long GetFaceByName(const WYString& name, unsigned char* faceID, unsigned char* pitch,
                                unsigned char* family, int* trueType, int* monospaced) const;
    unsigned long GetFaceByPosition(unsigned long position, unsigned char* faceID, unsigned char* pitch,
                                    unsigned char* family, WYString* name, int* trueType, int* monospaced) const;
    unsigned long GetCount() const;

protected:
    friend class WYNoteBody;
    friend class WYFontStyleBody;
    friend struct wy::RTAccess;
    WYFontTable(WYFontTableBody* body);
    WYFontTable& operator=(WYFontTableBody* body);
    // The id of the face of that name (platform text), adding it when missing.
    unsigned long AddFace(unsigned char family, const char* name, unsigned char* faceID);
    // Adds every face of the other table that this one lacks.
    unsigned long Merge(const WYFontTable& other);
    virtual unsigned long Update();
    WYFontTableBody* GetFontTableBody() const;

private:
    WYFontTableBody* RequireTable() const;
    WYFontTableBody* MakeTable();
};

// ---- Font style -----------------------------------------------------------------------------

// A face, attributes, a colour and a point size (one font id), with the face's description
// for custom faces. Getters on a null style throw 0xC000001E; setters give it a default body.
class WYAPI WYFontStyle : public WYSmartPtr {
public:
    WYFontStyle();
    WYFontStyle(const WYFontStyle& other);
    WYFontStyle(unsigned long fontID, const WYFontTable* table);
    // A style for a named face: the standard names need their pitch and family.
    WYFontStyle(unsigned char pitch, unsigned char family, const WYString& name, int trueType, int monospaced);
    ~WYFontStyle();
    WYFontStyle& operator=(const WYFontStyle& other);
    WYCLASSID GetClassID() const override;
    int operator==(const WYFontStyle& other) const;
    int operator!=(const WYFontStyle& other) const { return !(*this == other); }

    unsigned long Copy(const WYFontStyle& other);
    unsigned long Assign(unsigned long fontID, const WYFontTable* table);

    unsigned long GetFontID() const;
    unsigned char GetFaceID() const;
    unsigned short GetAttributes() const;
    unsigned short GetColor() const;
    unsigned long GetPointSize() const;
    WYString GetFaceName() const;
    unsigned char GetFamily() const;
    unsigned char GetPitch() const;
    int IsTrueType() const;
    int IsMonospaced() const;
    unsigned long GetShadowOffset() const;
    unsigned long GetCDFace(CDFACE* face) const;
    // Not supported: 0xC0000004.
    unsigned long GetFontTable(WYFontTable* table) const;

    unsigned long SetFaceID(unsigned char faceID);
    unsigned long SetAttributes(unsigned short attributes);
    unsigned long SetColor(unsigned short color);
    unsigned long SetPointSize(unsigned long pointSize);
    unsigned long SetFontID(unsigned long fontID, unsigned long mask);
    unsigned long SetDefaults();
    unsigned long SetCDFace(CDFACE face);

protected:
    friend class WYNoteBody;
    friend struct wy::RTAccess;
    WYFontStyle(unsigned long fontID, WYNoteBody* note);
    WYFontStyle(WYFontStyleBody* body);
    WYFontStyle& operator=(WYFontStyleBody* body);
    unsigned long Assign(unsigned long fontID, WYNoteBody* note);
    unsigned long SetFontStyle(const WYFontStyle& other, unsigned long mask);
    WYFontStyleBody* GetFontStyleBody() const;

private:
    WYFontStyleBody* RequireStyle() const;
    WYFontStyleBody* MakeStyle();
};

// ---- Tabs -----------------------------------------------------------------------------------

// The tab stops of one paragraph definition (shared with the style that handed them out).
class WYAPI WYTabs : public WYSmartPtr {
public:
    WYTabs();
    explicit WYTabs(WYUNITS units);
    WYTabs(const WYTabs& other);
    ~WYTabs();
    WYTabs& operator=(const WYTabs& other);
    WYCLASSID GetClassID() const override;

    double operator[](unsigned long index) const;
    unsigned long Add(double position, WYTABALIGNMENT alignment);
    unsigned long GetAlignment(double position, WYTABALIGNMENT* alignment) const;
    unsigned long GetCount() const;
    WYUNITS GetUnits() const;
    unsigned long Remove(double position);
    unsigned long RemoveAll();
    unsigned long SetAlignment(double position, WYTABALIGNMENT alignment);
    unsigned long SetInterval(double interval, WYTABALIGNMENT alignment);
    unsigned long SetUnits(WYUNITS units);

protected:
    friend class WYPABDefinition;
    friend struct wy::RTAccess;
    WYTabs(WYPABDefinitionBody* body);
    WYTabs& operator=(WYPABDefinitionBody* body);

private:
    WYPABDefinitionBody* Definition() const;
    WYPABDefinitionBody* RequireDefinition() const;
    WYPABDefinitionBody* MakeDefinition();
};

// ---- Paragraph styles -----------------------------------------------------------------------

// The formatting of a paragraph: a paragraph definition and an optional hide-when formula,
// detached from any rich text. Value getters on a null style throw 0xC000001E; setters give
// it a default body.
class WYAPI WYParagraphStyle : public WYSmartPtr {
public:
    WYParagraphStyle();
    WYParagraphStyle(const CDPABDEFINITION& definition, WYUNITS units);
    WYParagraphStyle(const CDPABDEFINITION& definition, const WYFormula& hideIf, WYUNITS units);
    WYParagraphStyle(const WYParagraphStyle& other);
    virtual ~WYParagraphStyle();
    WYParagraphStyle& operator=(const WYParagraphStyle& other);
    WYCLASSID GetClassID() const override;
    virtual int operator==(const WYParagraphStyle& other) const;
    virtual int operator!=(const WYParagraphStyle& other) const { return !(*this == other); }
    virtual unsigned long Copy(const WYParagraphStyle& other);
    virtual unsigned long SetDefaults();
    int IsNamed() const;

    unsigned short GetAlignment() const;
    unsigned long SetAlignment(unsigned short alignment);
    unsigned long GetCDPABDefinition(CDPABDEFINITION* definition) const;
    void SetCDPABDefinitionFlags(unsigned short flags);
    void SetCDPABDefinitionFlags2(unsigned short flags);
    WYINDENTATION GetFirstLineIndentation() const;
    unsigned long SetFirstLineIndentation(WYINDENTATION indentation);
    double GetFirstLineIndentationValue() const;
    unsigned long SetFirstLineIndentationValue(double value);
    double GetFirstLineMargin() const;
    double GetLeftMargin() const;
    unsigned long SetLeftMargin(double margin);
    double GetRightMargin() const;
    unsigned long SetRightMargin(double margin);
    unsigned short GetLineSpacing() const;
    unsigned long SetLineSpacing(unsigned short spacing);
    unsigned short GetSpacingAbove() const;
    unsigned long SetSpacingAbove(unsigned short spacing);
    unsigned short GetSpacingBelow() const;
    unsigned long SetSpacingBelow(unsigned short spacing);
    unsigned long GetTabs(WYTabs* tabs) const;
    WYLISTSTYLE GetListStyle() const;
    unsigned long SetListStyle(WYLISTSTYLE style);
    int GetPageBreakBefore() const;
    void SetPageBreakBefore(int on);
    int GetKeepLinesTogether() const;
    void SetKeepLinesTogether(int on);
    int GetKeepParagraphsTogether() const;
    void SetKeepParagraphsTogether(int on);
    int GetHideWhenReading() const;
    void SetHideWhenReading(int on);
    int GetHideWhenEditing() const;
    void SetHideWhenEditing(int on);
    int GetHideWhenPrinting() const;
    void SetHideWhenPrinting(int on);
    int GetHideWhenCopying() const;
    void SetHideWhenCopying(int on);
    int GetHideWhenReadingPreview() const;
    void SetHideWhenReadingPreview(int on);
    int GetHideWhenEditingPreview() const;
    void SetHideWhenEditingPreview(int on);
    int GetHideFromClients() const;
    void SetHideFromClients(int on);
    int GetHideFromPendrel46() const { return GetHideFromClients(); }
    void SetHideFromPendrel46(int on) { SetHideFromClients(on); }
    int GetHideFromBrowsers() const;
    void SetHideFromBrowsers(int on);
    int GetHideFromWebBrowsers() const { return GetHideFromBrowsers(); }
    void SetHideFromWebBrowsers(int on) { SetHideFromBrowsers(on); }
    unsigned long GetHideIfFormula(WYFormula* formula) const;
    unsigned long SetHideIfFormula(const WYFormula& formula);
    WYUNITS GetUnits() const;
    unsigned long SetUnits(WYUNITS units);

protected:
    friend struct wy::RTAccess;
    WYParagraphStyle(WYParagraphStyleBody* body);
    WYParagraphStyle& operator=(WYParagraphStyleBody* body);
    int IsEqual(const WYPABDefinition& definition, const WYPABHide& hide) const;
    WYParagraphStyleBody* GetParagraphStyleBody() const;
    WYParagraphStyleBody* RequireStyle() const;
    // The body, a new default plain one for a null handle.
    WYParagraphStyleBody* StyleForChange();
    // A new body of the source's kind for this null handle.
    void MakeBodyLike(const WYParagraphStyle& source);
};

// A paragraph style with a name, an optional font style and the cycle-list and all-documents
// flags of its style-name record. It never carries a hide-when formula.
class WYAPI WYNamedStyle : public WYParagraphStyle {
public:
    WYNamedStyle();
    WYNamedStyle(const WYString& name);
    WYNamedStyle(const WYString& name, const WYParagraphStyle& style);
    WYNamedStyle(const WYString& name, const WYParagraphStyle& style, const WYFontStyle& font);
    WYNamedStyle(const WYParagraphStyle& style);
    WYNamedStyle(const WYNamedStyle& other);
    ~WYNamedStyle() override;
    WYNamedStyle& operator=(const WYNamedStyle& other);
    WYNamedStyle& operator=(const WYParagraphStyle& other);
    WYCLASSID GetClassID() const override;

    unsigned long Copy(const WYParagraphStyle& other) override;
    unsigned long SetDefaults() override;
    WYString GetName() const;
    unsigned long SetName(const WYString& name);
    WYString GetUserNameA() const;
    int HasFontStyle() const;
    unsigned long GetFontStyle(WYFontStyle* style) const;
    unsigned long SetFontStyle(const WYFontStyle& style);
    int IsOnCycleList() const;
    unsigned long AssignToCycleList();
    unsigned long RemoveFromCycleList();
    int GetIsAvailableToAllDocuments() const;
    unsigned long SetIsAvailableToAllDocuments(int available);
    unsigned long Redefine(const WYParagraphStyle& style);

protected:
    friend struct wy::RTAccess;
    WYNamedStyle(WYNamedStyleBody* body);
    WYNamedStyle& operator=(WYNamedStyleBody* body);
    int IsEqual(const WYPABDefinition& definition, const WYPABStyleName& styleName) const;
    WYNamedStyleBody* GetNamedStyleBody() const;

private:
    WYNamedStyleBody* RequireNamed() const;
};

// ---- Paragraph records ----------------------------------------------------------------------

// A paragraph definition record 0xFF82 (RT type 57): the layout of the paragraphs whose
// references name its PAB id. Margins and the indentation amount are exchanged in the
// definition's units. On a null handle the value getters throw 0xC000001E, the status getters
// return it and the setters give the handle a new default definition first.
class WYAPI WYPABDefinition : public WYRTObject {
public:
    WYPABDefinition();
    WYPABDefinition(const CDPABDEFINITION& definition, WYUNITS units);
    WYPABDefinition(const WYPABDefinition& other);
    WYPABDefinition(const WYRTObject& other);
    ~WYPABDefinition() override;
    WYPABDefinition& operator=(const WYPABDefinition& other);
    WYPABDefinition& operator=(const WYRTObject& other);
    WYCLASSID GetClassID() const override;
    int operator==(const WYRTObject& other) const override;

    unsigned short GetAlignment() const;
    unsigned long SetAlignment(unsigned short alignment);
    unsigned short GetLineSpacing() const;
    unsigned long SetLineSpacing(unsigned short spacing);
    unsigned short GetSpacingAbove() const;
    unsigned long SetSpacingAbove(unsigned short spacing);
    unsigned short GetSpacingBelow() const;
    unsigned long SetSpacingBelow(unsigned short spacing);
    // Margins: negative, not a number or beyond 64800 twips gives 0xC0000019; a left margin
    // that leaves the first line where it is gives 0xC00000AF.
    double GetLeftMargin() const;
    unsigned long SetLeftMargin(double margin);
    double GetRightMargin() const;
    unsigned long SetRightMargin(double margin);
    double GetFirstLineMargin() const;
    WYINDENTATION GetFirstLineIndentation() const;
    unsigned long SetFirstLineIndentation(WYINDENTATION indentation);
    double GetFirstLineIndentationValue() const;
    unsigned long SetFirstLineIndentationValue(double value);
    WYLISTSTYLE GetListStyle() const;
    unsigned long SetListStyle(WYLISTSTYLE style);
    // Flags; the setters throw their failures.
    int GetPageBreakBefore() const;
    void SetPageBreakBefore(int on);
    int GetKeepParagraphsTogether() const;
    void SetKeepParagraphsTogether(int on);
    int GetKeepLinesTogether() const;
    void SetKeepLinesTogether(int on);
    int GetHideWhenReading() const;
    void SetHideWhenReading(int on);
    int GetHideWhenEditing() const;
    void SetHideWhenEditing(int on);
    int GetHideWhenPrinting() const;
    void SetHideWhenPrinting(int on);
    int GetHideWhenCopying() const;
    void SetHideWhenCopying(int on);
    int GetHideIfFormula() const;
    void SetHideIfFormula(int on);
    int GetHideWhenReadingPreview() const;
    void SetHideWhenReadingPreview(int on);
    int GetHideWhenEditingPreview() const;
    void SetHideWhenEditingPreview(int on);
    int GetHideFromClients() const;
    void SetHideFromClients(int on);
    int GetHideFromBrowsers() const;
    void SetHideFromBrowsers(int on);
    // The whole flag words, stored as given.
    void SetCDPABDefinitionFlags(unsigned short flags);
    void SetCDPABDefinitionFlags2(unsigned short flags);
    unsigned long GetCDPABDefinition(CDPABDEFINITION* definition) const;
    unsigned long GetTabs(WYTabs* tabs) const;
    unsigned short GetPABID() const;
    unsigned long SetPABID(unsigned short id);
    WYUNITS GetUnits() const;
    unsigned long SetUnits(WYUNITS units);
    // The default record (a null handle gets a new default definition).
    unsigned long SetDefaults();

    // The body (opaque outside the library); null for a null handle.
    WYPABDefinitionBody* Definition() const;
    // The body, or a new default one for a null handle.
    WYPABDefinitionBody* DefinitionForChange();
    // The body, or 0xC000001E thrown.
    WYPABDefinitionBody* RequireDefinition() const;

protected:
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// A paragraph mark 0x81 (RT type 30).
class WYAPI WYNewParagraph : public WYRTObject {
public:
    WYNewParagraph();
    WYNewParagraph(const WYRTObject& other);
    WYNewParagraph& operator=(const WYRTObject& other);
    WYCLASSID GetClassID() const override;
    unsigned long Create();

protected:
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// A paragraph reference 0x83 (RT type 55): the PAB id of the definition that the paragraphs
// after it take.
class WYAPI WYPABReference : public WYRTObject {
public:
    WYPABReference();
    explicit WYPABReference(unsigned short pabID);
    WYPABReference(const WYPABReference& other);
    WYPABReference(const WYRTObject& other);
    WYPABReference& operator=(const WYPABReference& other);
    WYPABReference& operator=(const WYRTObject& other);
    WYCLASSID GetClassID() const override;
    virtual unsigned short GetPABID() const;
    virtual unsigned long SetPABIDs(unsigned short definitionID, unsigned short firstID);
    virtual unsigned long SetPABID(unsigned short id);
    int CanMergeWithPrevious() const;

protected:
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
    // Makes a new plain reference (RT type 55) holding id.
    void MakePlain(unsigned short id);
    void MakeFormula(unsigned short definitionID, unsigned short firstID);
};

// A paragraph reference 0xBC (RT type 56) naming a definition id and, as its first id, the id
// of a hide-when or style-name record.
class WYAPI WYPABFormulaReference : public WYPABReference {
public:
    WYPABFormulaReference();
    WYPABFormulaReference(unsigned short definitionID, unsigned short firstID);
    WYPABFormulaReference(const WYRTObject& other);
    WYPABFormulaReference& operator=(const WYRTObject& other);
    WYCLASSID GetClassID() const override;
    unsigned short GetPABID() const override;
    unsigned short GetFirstPABID() const;
    unsigned long SetPABIDs(unsigned short definitionID, unsigned short firstID) override;
    unsigned long SetPABID(unsigned short id) override;
    unsigned long SetFirstPABID(unsigned short id);

protected:
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// A hide-when record 0xFFBB (RT type 58): the compiled formula that hides the paragraphs of a
// definition.
class WYAPI WYPABHide : public WYRTObject {
public:
    WYPABHide();
    WYPABHide(unsigned short pabID, const WYFormula& formula);
    WYPABHide(const WYPABHide& other);
    WYPABHide(const WYRTObject& other);
    WYPABHide& operator=(const WYPABHide& other);
    WYPABHide& operator=(const WYRTObject& other);
    WYCLASSID GetClassID() const override;
    int operator==(const WYRTObject& other) const override;
    unsigned short GetPABID() const;
    unsigned long SetPABID(unsigned short id);
    unsigned long GetHideIfFormula(WYFormula* formula) const;
    unsigned long SetHideIfFormula(const WYFormula& formula);

protected:
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// A style-name record 0xA6 (RT type 59): the name of a named style, its flags and, when it has
// one, its font style.
class WYAPI WYPABStyleName : public WYRTObject {
public:
    WYPABStyleName();
    WYPABStyleName(const WYPABStyleName& other);
    WYPABStyleName(const WYRTObject& other);
    WYPABStyleName& operator=(const WYPABStyleName& other);
    WYPABStyleName& operator=(const WYRTObject& other);
    WYCLASSID GetClassID() const override;
    int operator==(const WYRTObject& other) const override;
    virtual unsigned long SetFontStyle(const WYFontStyle& style);

    WYString GetName() const;
    unsigned long SetName(const WYString& name);
    WYString GetUserNameA() const;
    unsigned short GetPABID() const;
    unsigned long SetPABID(unsigned short id);
    int HasFontStyle() const;
    unsigned long GetFontStyle(WYFontStyle* style) const;
    int IsOnCycleList() const;
    unsigned long AssignToCycleList();
    unsigned long RemoveFromCycleList();
    int GetIsAvailableToAllDocuments() const;
    unsigned long SetIsAvailableToAllDocuments(int available);
    unsigned long SetDefaults();
    // The body (opaque outside the library).
    WYPABStyleNameBody* StyleNameBody() const;

protected:
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

#endif
