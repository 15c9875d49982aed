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
    unsigned char Face;    // Face id: 0, 1 and 4 the standard faces, 5 to 255 a note's own.
    unsigned char Family;  // Family (0xF0 bits), pitch (0x02), TrueType (0x04), monospaced (0x08).
    char Name[32];         // The face name, zero-terminated (at most 31 bytes).
};

// The paragraph definition record 0xFF82 (stored structure 110), 70 bytes.
struct CDPABDEFINITION {
    std::uint16_t Signature;        // SIG_CD_PABDEFINITION.
    std::uint16_t Length;           // The stored length of the record.
    std::uint16_t PABID;            // The id by which paragraph references name the definition.
    std::uint16_t Alignment;        // The engine's alignment code, stored unchanged.
    std::uint16_t LineSpacing;      // The engine's line-spacing code, stored unchanged.
    std::uint16_t SpacingAbove;     // The engine's spacing code above the paragraph.
    std::uint16_t SpacingBelow;     // The engine's spacing code below the paragraph.
    std::uint16_t LeftMargin;       // In twips (1440 an inch).
    std::uint16_t RightMargin;      // In twips; 0 for none.
    std::uint16_t FirstLineMargin;  // The first line's left margin, in twips.
    std::uint16_t TabCount;         // Tab stops used, 0 to 20.
    std::int16_t TabPositions[20];  // Tab stops in twips, ascending.
    std::uint16_t Flags;            // PABFLAG_ bits.
    std::uint32_t TabTypes;         // Two bits of WYTABALIGNMENT for each of the first 16 stops.
    std::uint16_t Flags2;           // PABFLAG2_ bits.
};
#pragma pack(pop)
static_assert(sizeof(CDFACE) == 34, "CDFACE is 34 bytes");
static_assert(sizeof(CDPABDEFINITION) == 70, "CDPABDEFINITION is 70 bytes");

#define SIG_CD_PABDEFINITION 0xFF82  // Signature of the paragraph definition record.
#define SIG_CD_STYLENAME 0xA6        // Signature of the style-name record.

// Bits of the Flags word of a paragraph definition.
#define PABFLAG_PAGEBREAK 0x0001       // A page break before the paragraph.
#define PABFLAG_KEEP_WITH_NEXT 0x0002  // Keep with the next paragraph.
#define PABFLAG_KEEP_TOGETHER 0x0004   // Keep the paragraph's lines together.
#define PABFLAG_HIDE_RO 0x0010         // Hide when reading.
#define PABFLAG_HIDE_RW 0x0020         // Hide when editing.
#define PABFLAG_HIDE_PR 0x0040         // Hide when printing.
#define PABFLAG_HIDE_UNLINK 0x0100     // The preview hide options have bits of their own.
#define PABFLAG_HIDE_CO 0x0200         // Hide when copying.
#define PABFLAG_BULLET 0x0400          // A bulleted list paragraph.
#define PABFLAG_HIDE_IF 0x0800         // A hide-when formula (record 0xFFBB) applies.
#define PABFLAG_NUMBEREDLIST 0x1000    // A numbered list paragraph.
#define PABFLAG_HIDE_PV 0x2000         // Hide when reading in preview (while 0x0100 is set).
#define PABFLAG_HIDE_PVE 0x4000        // Hide when editing in preview (while 0x0100 is set).
#define PABFLAG_HIDE_NOTES 0x8000      // Hide from clients.
#define PABFLAG2_HIDE_WEB 0x0001       // Flags2: hide from web browsers.

// Font ids: face (bits 0-7), attribute byte (8-15), colour (16-23), point size (24-31).
#define WYFONTID_DEFAULT 0x0A000001UL
// The attribute word of a font style (WYFontStyle::GetAttributes): bold, italic, underline and
// strikeout combine freely; at most one of superscript, subscript, shadow, emboss and extrude.
// @{
#define WYFONTATTRIB_BOLD 0x0001
#define WYFONTATTRIB_ITALIC 0x0002
#define WYFONTATTRIB_UNDERLINE 0x0004
#define WYFONTATTRIB_STRIKEOUT 0x0008
#define WYFONTATTRIB_SUPERSCRIPT 0x0010
#define WYFONTATTRIB_SUBSCRIPT 0x0020
#define WYFONTATTRIB_SHADOW 0x0080
#define WYFONTATTRIB_EMBOSS 0x0100
#define WYFONTATTRIB_EXTRUDE 0x0200
// @}
// Masks of the parts that a merge of font ids takes: the low 16 bits select attribute bits;
// colour, face and size; all of it.
// @{
#define WYFONTMASK_COLOR 0x00010000UL
#define WYFONTMASK_FACE 0x00020000UL
#define WYFONTMASK_SIZE 0x00040000UL
#define WYFONTMASK_ALL 0xFFFFFFFFUL
// @}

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

// The first line against the left margin: level with it, further right, or further left.
enum WYINDENTATION {
    WYINDENTATION_NONE = 0,
    WYINDENTATION_INDENT = 1,
    WYINDENTATION_OUTDENT = 2,
};

// Whether a paragraph is a list item, bulleted or numbered.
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
    WYFontTable();  // A null table.
    // Shares the item's body; a body that is no font table throws 0xC0000021.
    WYFontTable(const WYItem& item);
    WYFontTable(const WYFontTable& other);  // Shares the other's table.
    ~WYFontTable();  // Lets go of the table; the note record keeps its item.
    WYFontTable& operator=(const WYFontTable& other);  // Shares the other's table.
    // Shares the item's body; a body that is no font table throws 0xC0000021.
    WYFontTable& operator=(const WYItem& item);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYFONTTABLE.
    // Whether the two handles share one table (or are both null).
    // @{
    int operator==(const WYFontTable& other) const { return Body == other.Body; }
    int operator!=(const WYFontTable& other) const { return Body != other.Body; }
    // @}

    // Adds a face at the end (Append) or before position (Insert; the count appends), as a
    // CDFACE (its face id: 0 gives the next free id, 5 to 255 that id) or as family byte and
    // name, or as pitch, family, name and the TrueType and monospaced marks; faceID (may be
    // null) receives the face's id. A face id or name the table has: WYERR_FACE_EXISTS
    // (0xC00000B5); ids 1 to 4: WYERR_INVALID_PARAMETER; a name past 31 bytes:
    // WYERR_STRING_TOO_LONG; 255 faces: WYERR_TOO_MANY_FONTS (0xC00000B2); a position past the
    // count: WYERR_OUT_OF_RANGE. A standard face name with other pitch or family throws
    // WYERR_STANDARD_FACE.
    // @{
    unsigned long Append(const CDFACE& face);
    unsigned long Append(unsigned char family, const WYString& name, unsigned char* faceID);
    unsigned long Append(unsigned char pitch, unsigned char family, const WYString& name, int trueType,
                         int monospaced, unsigned char* faceID);
    unsigned long Insert(unsigned long position, const CDFACE& face);
    unsigned long Insert(unsigned long position, unsigned char family, const WYString& name, unsigned char* faceID);
    unsigned long Insert(unsigned long position, unsigned char pitch, unsigned char family, const WYString& name,
                         int trueType, int monospaced, unsigned char* faceID);
    // @}
    // Appends and throws any nonzero status.
    WYFontTable& operator<<(const CDFACE& face);
    // Removes the face of that id or name; none: WYWARN_NOT_FOUND (0xD00000FA).
    // @{
    unsigned long DeleteByFaceID(unsigned char faceID);
    unsigned long DeleteByName(const WYString& name);
    // @}
    // Removes count faces from position on; a range past the count: WYERR_INVALID_PARAMETER.
    unsigned long DeleteByPosition(unsigned long position, unsigned long count);
    // Copies the face of that id (0, 1 and 4 answer their standard face without a table), name
    // (matched exactly) or position into face. No such id or name: WYWARN_NOT_FOUND with a
    // stand-in face ("MS_SERIF"); a position past the count or a null face:
    // WYERR_INVALID_PARAMETER.
    // @{
    unsigned long GetCDFaceByFaceID(unsigned char faceID, CDFACE* face) const;
    unsigned long GetCDFaceByName(const WYString& name, CDFACE* face) const;
    unsigned long GetCDFaceByPosition(unsigned long position, CDFACE* face) const;
    // @}
    // The face at position; failures thrown.
    CDFACE operator[](unsigned long position) const;
    // The same lookups with the face split into its parts: face id, pitch (0x02), family (the
    // 0xF0 bits), name and the TrueType and monospaced marks; each output may be null.
    // @{
    unsigned long GetFaceByFaceID(unsigned char faceID, unsigned char* pitch, unsigned char* family, WYString* name,
                                  int* trueType, int* monospaced) const;
    unsigned long GetFaceByName(const WYString& name, unsigned char* faceID, unsigned char* pitch,
                                unsigned char* family, int* trueType, int* monospaced) const;
    unsigned long GetFaceByPosition(unsigned long position, unsigned char* faceID, unsigned char* pitch,
                                    unsigned char* family, WYString* name, int* trueType, int* monospaced) const;
    // @}
    // The number of faces the table holds (0 for a null table; the standard faces are not
    // counted). A table that cannot be read throws.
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
    WYFontStyle();  // A null style.
    WYFontStyle(const WYFontStyle& other);  // A copy of the other style (null for null).
    // The style of a font id; a face id of 5 or more takes its face from the table (none, or a
    // table without it: the face is kept as an id only). Failures thrown.
    WYFontStyle(unsigned long fontID, const WYFontTable* table);
    // A style for a named face: the standard names need their pitch and family.
    WYFontStyle(unsigned char pitch, unsigned char family, const WYString& name, int trueType, int monospaced);
    ~WYFontStyle();  // Deletes the style.
    // Copies the other style into this one (a null other throws 0xC000001E).
    WYFontStyle& operator=(const WYFontStyle& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYFONTSTYLE.
    // Same attributes, colour and size, and the same standard face or a custom face of the same
    // name and family (face ids of custom faces are not compared). Two null styles are equal.
    // @{
    int operator==(const WYFontStyle& other) const;
    int operator!=(const WYFontStyle& other) const { return !(*this == other); }
    // @}

    // Makes this style a copy of the other (a null other: 0xC000001E).
    unsigned long Copy(const WYFontStyle& other);
    // Makes this style that of the font id, its face from the table, as the constructor does.
    unsigned long Assign(unsigned long fontID, const WYFontTable* table);

    // The 32-bit font id: face, attribute byte, colour, point size.
    unsigned long GetFontID() const;
    // The face id; a custom face whose description names another id throws WYERR_CORRUPT.
    unsigned char GetFaceID() const;
    // The WYFONTATTRIB_ bits.
    unsigned short GetAttributes() const;
    unsigned short GetColor() const;  // The colour index, 0 to 255.
    unsigned long GetPointSize() const;  // The size in points, 0 to 255.
    // The face's name, family (0xF0 bits) and pitch (0x02); face ids 2 and 3 name no standard
    // face and throw WYERR_INVALID_PARAMETER.
    // @{
    WYString GetFaceName() const;
    unsigned char GetFamily() const;
    unsigned char GetPitch() const;
    // @}
    // Whether a custom face is TrueType / monospaced (0 for the standard faces).
    // @{
    int IsTrueType() const;
    int IsMonospaced() const;
    // @}
    // The shadow's offset in points for a shadowed style (size / 14 + 1), else 0.
    unsigned long GetShadowOffset() const;
    // Copies the face's description into face (the standard faces' own for ids below 5). A
    // null face: WYERR_INVALID_PARAMETER; a description of another id: WYERR_CORRUPT.
    unsigned long GetCDFace(CDFACE* face) const;
    // Not supported: 0xC0000004.
    unsigned long GetFontTable(WYFontTable* table) const;

    // Setters give a null style a default one first, and mark the rich text that holds the
    // style changed. A face id of a standard face (0 to 4; more: WYERR_INVALID_PARAMETER, use
    // SetCDFace for custom faces).
    unsigned long SetFaceID(unsigned char faceID);
    // More than one of superscript, subscript, shadow, emboss and extrude:
    // WYERR_INVALID_PARAMETER.
    unsigned long SetAttributes(unsigned short attributes);
    // The colour index and the size in points (each kept to its low 8 bits).
    // @{
    unsigned long SetColor(unsigned short color);
    unsigned long SetPointSize(unsigned long pointSize);
    // @}
    // Takes the parts of fontID the mask selects (WYFONTMASK_ bits, the low 16 bits choosing
    // attribute bits). Attributes that do not combine, or a custom face id with
    // WYFONTMASK_FACE: WYERR_INVALID_PARAMETER.
    unsigned long SetFontID(unsigned long fontID, unsigned long mask);
    // Makes the style WYFONTID_DEFAULT (10 points, "Helv").
    unsigned long SetDefaults();
    // A custom face (id 5 or more, else WYERR_INVALID_PARAMETER) with its description; in rich
    // text the face is entered into the note's font table.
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
// Up to 20 stops, kept in ascending order, exchanged in the tabs' units (GetUnits); the first
// 16 carry an alignment. Positions within one twip of each other are the same stop. A null
// handle's status operations give 0xC000001E and its value operations throw it; Add and
// SetUnits give it a definition of its own first.
class WYAPI WYTabs : public WYSmartPtr {
public:
    WYTabs();  // A null handle.
    // A set of tab stops of its own, without stops, in the units; throws WYERR_NOT_INITIALIZED
    // before the library is started.
    explicit WYTabs(WYUNITS units);
    WYTabs(const WYTabs& other);  // Shares the other's stops.
    ~WYTabs();  // Lets go of the definition.
    WYTabs& operator=(const WYTabs& other);  // Shares the other's stops.
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYTABS.

    // The position of stop index (from 0); past the stops throws WYERR_SUBSCRIPT.
    double operator[](unsigned long index) const;
    // Adds a stop in its place. A stop there already: WYWARN_TAB_EXISTS (0xD0000106); 20 stops:
    // WYERR_TABS_FULL (0xC00000B0); a negative position, one past 32767 twips or an alignment
    // outside the enum: WYERR_INVALID_PARAMETER.
    unsigned long Add(double position, WYTABALIGNMENT alignment);
    // Sets alignment to that of the stop at position (left for the 17th to 20th); none:
    // WYWARN_NOT_FOUND; a null alignment: WYERR_INVALID_PARAMETER.
    unsigned long GetAlignment(double position, WYTABALIGNMENT* alignment) const;
    unsigned long GetCount() const;  // The number of stops (failures thrown).
    // The units positions are given and taken in (a new set: those it was made with; else the
    // international settings' inches or centimetres).
    WYUNITS GetUnits() const;
    // Removes the stop at position; none: WYWARN_NOT_FOUND.
    unsigned long Remove(double position);
    unsigned long RemoveAll();  // Removes every stop.
    // Changes the alignment of the stop at position; none: WYWARN_NOT_FOUND; a change for the
    // 17th to 20th stop, or an alignment outside the enum: WYERR_INVALID_PARAMETER.
    unsigned long SetAlignment(double position, WYTABALIGNMENT alignment);
    // Replaces the stops by stops every interval with that alignment, as many as fit 20 stops
    // and 32760 twips. A negative interval: WYERR_INVALID_PARAMETER.
    unsigned long SetInterval(double interval, WYTABALIGNMENT alignment);
    // The units for positions; WYUNITS_DEFAULT takes the international settings'.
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
    WYParagraphStyle();  // A null style.
    // A style of the definition (a copy), without or with a hide-when formula (a null formula:
    // none), in the units; throws WYERR_NOT_INITIALIZED before the library is started.
    // @{
    WYParagraphStyle(const CDPABDEFINITION& definition, WYUNITS units);
    WYParagraphStyle(const CDPABDEFINITION& definition, const WYFormula& hideIf, WYUNITS units);
    // @}
    // A copy of the other style (a named style stays named); null for null.
    WYParagraphStyle(const WYParagraphStyle& other);
    virtual ~WYParagraphStyle();  // Deletes the style.
    // Copies the other style into this one; a null other makes this one null.
    WYParagraphStyle& operator=(const WYParagraphStyle& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYPARAGRAPHSTYLE.
    // Same formatting and hide-when formula (or, for two named styles, the same style-name
    // record), PAB ids not compared; a named and a plain style are unequal. Two null styles
    // are equal.
    // @{
    virtual int operator==(const WYParagraphStyle& other) const;
    virtual int operator!=(const WYParagraphStyle& other) const { return !(*this == other); }
    // @}
    // Makes this style a copy of the other (a null other: 0xC000001E).
    virtual unsigned long Copy(const WYParagraphStyle& other);
    // The default paragraph: left and first-line margin one inch, no tabs, nothing hidden, no
    // hide-when formula.
    virtual unsigned long SetDefaults();
    int IsNamed() const;  // Whether the style is a named style (WYNamedStyle).

    // The engine's alignment code, stored unchanged.
    // @{
    unsigned short GetAlignment() const;
    unsigned long SetAlignment(unsigned short alignment);
    // @}
    // Copies the definition record into definition; a null definition: WYERR_INVALID_PARAMETER.
    unsigned long GetCDPABDefinition(CDPABDEFINITION* definition) const;
    // The whole flag words (PABFLAG_ and PABFLAG2_ bits), stored as given; failures thrown.
    // @{
    void SetCDPABDefinitionFlags(unsigned short flags);
    void SetCDPABDefinitionFlags2(unsigned short flags);
    // @}
    // Whether the first line starts level with the left margin, further right or further left.
    // Outdenting by more than the left margin, or indenting past 45 inches:
    // WYERR_RT_MARGIN (0xC00000AF).
    // @{
    WYINDENTATION GetFirstLineIndentation() const;
    unsigned long SetFirstLineIndentation(WYINDENTATION indentation);
    // @}
    // How far the first line is indented or outdented (0 while it is level); the amount is
    // kept for SetFirstLineIndentation. More than 45 inches: WYERR_INVALID_PARAMETER; an
    // outdent past the left margin: WYERR_RT_MARGIN.
    // @{
    double GetFirstLineIndentationValue() const;
    unsigned long SetFirstLineIndentationValue(double value);
    // @}
    double GetFirstLineMargin() const;  // The first line's left margin.
    // The left and right margins; negative, not a number or beyond 64800 twips (45 inches):
    // WYERR_INVALID_PARAMETER. The first line keeps its indentation when the left margin moves.
    // @{
    double GetLeftMargin() const;
    unsigned long SetLeftMargin(double margin);
    double GetRightMargin() const;
    unsigned long SetRightMargin(double margin);
    // @}
    // The engine's line-spacing and paragraph-spacing codes, stored unchanged.
    // @{
    unsigned short GetLineSpacing() const;
    unsigned long SetLineSpacing(unsigned short spacing);
    unsigned short GetSpacingAbove() const;
    unsigned long SetSpacingAbove(unsigned short spacing);
    unsigned short GetSpacingBelow() const;
    unsigned long SetSpacingBelow(unsigned short spacing);
    // @}
    // Makes tabs a handle to the style's tab stops (changes through it change the style); a
    // null tabs: WYERR_INVALID_PARAMETER.
    unsigned long GetTabs(WYTabs* tabs) const;
    // Whether the paragraph is a list item, bulleted or numbered.
    // @{
    WYLISTSTYLE GetListStyle() const;
    unsigned long SetListStyle(WYLISTSTYLE style);
    // @}
    // Page break before; keep the lines together; keep with the next paragraph (failures of
    // the setters thrown).
    // @{
    int GetPageBreakBefore() const;
    void SetPageBreakBefore(int on);
    int GetKeepLinesTogether() const;
    void SetKeepLinesTogether(int on);
    int GetKeepParagraphsTogether() const;
    void SetKeepParagraphsTogether(int on);
    // @}
    // Hide the paragraph when reading, editing, printing (also on while hidden when reading),
    // copying, reading or editing in preview (these follow reading and editing until set on
    // their own), from clients, from web browsers. The setters throw their failures.
    // @{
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
    // @}
    // GetHideFromClients and SetHideFromClients under their other names.
    // @{
    int GetHideFromPendrel46() const { return GetHideFromClients(); }
    void SetHideFromPendrel46(int on) { SetHideFromClients(on); }
    // @}
    // Hide from web browsers (Flags2), under two names each.
    // @{
    int GetHideFromBrowsers() const;
    void SetHideFromBrowsers(int on);
    int GetHideFromWebBrowsers() const { return GetHideFromBrowsers(); }
    void SetHideFromWebBrowsers(int on) { SetHideFromBrowsers(on); }
    // @}
    // The formula that hides the paragraph when it is true; none: WYWARN_NOT_FOUND and an empty
    // formula. Setting a null formula removes it; a named style refuses one
    // (WYERR_INAPPROPRIATE, 0xC0000006).
    // @{
    unsigned long GetHideIfFormula(WYFormula* formula) const;
    unsigned long SetHideIfFormula(const WYFormula& formula);
    // @}
    // The units margins and indentation are given and taken in; WYUNITS_DEFAULT takes the
    // international settings' inches or centimetres.
    // @{
    WYUNITS GetUnits() const;
    unsigned long SetUnits(WYUNITS units);
    // @}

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
    WYNamedStyle();  // A null style.
    // A new named style: the default paragraph, or a copy of the style's formatting (its
    // hide-when formula left out), with the font style when given. A null name, style or
    // font throws WYERR_INVALID_PARAMETER; before the library is started WYERR_NOT_INITIALIZED.
    // @{
    WYNamedStyle(const WYString& name);
    WYNamedStyle(const WYString& name, const WYParagraphStyle& style);
    WYNamedStyle(const WYString& name, const WYParagraphStyle& style, const WYFontStyle& font);
    // @}
    // A copy of a named style (a null style: a null handle); a plain one throws
    // WYERR_CONVERSION (0xC0000021).
    WYNamedStyle(const WYParagraphStyle& style);
    WYNamedStyle(const WYNamedStyle& other);  // A copy of the other style.
    ~WYNamedStyle() override;  // Deletes the style.
    // Copies the other style (a null one makes this null); a plain style throws
    // WYERR_CONVERSION.
    // @{
    WYNamedStyle& operator=(const WYNamedStyle& other);
    WYNamedStyle& operator=(const WYParagraphStyle& other);
    // @}
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYNAMEDSTYLE.

    // Makes this style a copy of the other: its formatting, and its name and font style when
    // it is named. A null other, or a plain one into a null handle: 0xC000001E.
    unsigned long Copy(const WYParagraphStyle& other) override;
    // The default paragraph and style-name record: no font style, off the cycle list. A null
    // style: 0xC000001E.
    unsigned long SetDefaults() override;
    // The style's name (at most 35 bytes are kept); a plain style's body throws
    // WYERR_CONVERSION.
    WYString GetName() const;
    // Renames the style (a null handle becomes a new style of the name); a null name:
    // WYERR_INVALID_PARAMETER.
    unsigned long SetName(const WYString& name);
    // The user name the record carries for a style available to all documents; else empty.
    WYString GetUserNameA() const;
    int HasFontStyle() const;  // Whether the style carries a font style.
    // Makes style a copy of the style's font style; none: WYWARN_NOT_FOUND and a null style.
    // A null style argument: WYERR_INVALID_PARAMETER.
    unsigned long GetFontStyle(WYFontStyle* style) const;
    // Gives the style a copy of the font style; a null one removes it.
    unsigned long SetFontStyle(const WYFontStyle& style);
    // Nonzero (2) when the style is on the cycle list of styles a user steps through.
    int IsOnCycleList() const;
    // Puts the style on the cycle list / takes it off.
    // @{
    unsigned long AssignToCycleList();
    unsigned long RemoveFromCycleList();
    // @}
    // Nonzero (4) when the style is available to all documents.
    int GetIsAvailableToAllDocuments() const;
    // Not supported: WYERR_NOT_IMPLEMENTED (0xC0000004).
    unsigned long SetIsAvailableToAllDocuments(int available);
    // Takes the style's formatting (not its name or font style; a hide-when formula is left
    // out). A null style: 0xC000001E.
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
    WYPABDefinition();  // A null handle.
    // A new free definition holding a copy of the record, in the units; throws
    // WYERR_NOT_INITIALIZED before the library is started.
    WYPABDefinition(const CDPABDEFINITION& definition, WYUNITS units);
    WYPABDefinition(const WYPABDefinition& other);  // Shares the other's definition.
    // Shares the object's body; the type is not checked here (assignment checks it).
    WYPABDefinition(const WYRTObject& other);
    ~WYPABDefinition() override;  // Lets go of the definition.
    WYPABDefinition& operator=(const WYPABDefinition& other);  // Shares the other's definition.
    // Shares the object's body; an object of another type throws WYERR_CONVERSION.
    WYPABDefinition& operator=(const WYRTObject& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYPABDEFINITION.
    // Same units, PAB id and record fields (tabs, flags and margins included); a null object
    // equals only a null handle.
    int operator==(const WYRTObject& other) const override;

    // The engine's alignment and spacing codes, stored unchanged.
    // @{
    unsigned short GetAlignment() const;
    unsigned long SetAlignment(unsigned short alignment);
    unsigned short GetLineSpacing() const;
    unsigned long SetLineSpacing(unsigned short spacing);
    unsigned short GetSpacingAbove() const;
    unsigned long SetSpacingAbove(unsigned short spacing);
    unsigned short GetSpacingBelow() const;
    unsigned long SetSpacingBelow(unsigned short spacing);
    // @}
    // Margins: negative, not a number or beyond 64800 twips gives 0xC0000019; the first line
    // keeps its indentation when the left margin moves (outdented at most to 0).
    // @{
    double GetLeftMargin() const;
    unsigned long SetLeftMargin(double margin);
    double GetRightMargin() const;
    unsigned long SetRightMargin(double margin);
    // @}
    double GetFirstLineMargin() const;  // The first line's left margin.
    // The first line's indentation and its amount, as WYParagraphStyle's of these names
    // (WYERR_RT_MARGIN, 0xC00000AF, for an outdent past the left margin or an indent past 64800
    // twips).
    // @{
    WYINDENTATION GetFirstLineIndentation() const;
    unsigned long SetFirstLineIndentation(WYINDENTATION indentation);
    double GetFirstLineIndentationValue() const;
    unsigned long SetFirstLineIndentationValue(double value);
    // @}
    // Whether the paragraphs are list items, bulleted or numbered.
    // @{
    WYLISTSTYLE GetListStyle() const;
    unsigned long SetListStyle(WYLISTSTYLE style);
    // @}
    // Flags; the setters throw their failures. Their meanings are those of the PABFLAG_ bits
    // and of WYParagraphStyle's properties of the same names; hide-if says whether a hide-when
    // record applies.
    // @{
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
    // @}
    // The whole flag words, stored as given.
    // @{
    void SetCDPABDefinitionFlags(unsigned short flags);
    void SetCDPABDefinitionFlags2(unsigned short flags);
    // @}
    // Copies the record into definition; a null definition: WYERR_INVALID_PARAMETER.
    unsigned long GetCDPABDefinition(CDPABDEFINITION* definition) const;
    // Makes tabs a handle to the definition's tab stops; a null tabs: WYERR_INVALID_PARAMETER.
    unsigned long GetTabs(WYTabs* tabs) const;
    // The PAB id by which references name the definition (the setter does not give a null
    // handle a definition: 0xC000001E).
    // @{
    unsigned short GetPABID() const;
    unsigned long SetPABID(unsigned short id);
    // @}
    // The units margins and indentation are given and taken in; WYUNITS_DEFAULT takes the
    // international settings' inches or centimetres.
    // @{
    WYUNITS GetUnits() const;
    unsigned long SetUnits(WYUNITS units);
    // @}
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

// A paragraph mark 0x81 (RT type 30): a new paragraph starts after it.
class WYAPI WYNewParagraph : public WYRTObject {
public:
    WYNewParagraph();  // A null handle.
    // Shares the object's body; the type is not checked here (assignment checks it).
    WYNewParagraph(const WYRTObject& other);
    // Shares the object's body; an object of another type throws WYERR_CONVERSION.
    WYNewParagraph& operator=(const WYRTObject& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYNEWPARAGRAPH.
    // Gives a null handle a new free paragraph mark (else rewrites the record); returns 0 and
    // throws its failures.
    unsigned long Create();

protected:
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// A paragraph reference 0x83 (RT type 55): the PAB id of the definition that the paragraphs
// after it take.
class WYAPI WYPABReference : public WYRTObject {
public:
    WYPABReference();  // A null handle.
    // A new free reference to that PAB id; throws WYERR_NOT_INITIALIZED before the library is
    // started.
    explicit WYPABReference(unsigned short pabID);
    WYPABReference(const WYPABReference& other);  // Shares the other's record.
    // Shares the object's body; the type is not checked here (assignment checks it).
    WYPABReference(const WYRTObject& other);
    WYPABReference& operator=(const WYPABReference& other);  // Shares the other's record.
    // Shares the object's body; an object of another type throws WYERR_CONVERSION.
    WYPABReference& operator=(const WYRTObject& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYPABREFERENCE.
    // The PAB id of the definition the paragraphs take (a null handle throws 0xC000001E).
    virtual unsigned short GetPABID() const;
    // Sets both ids: equal ids make a plain reference, different ones turn the record into a
    // formula reference (0xBC) naming the definition and the hide-when or style-name record.
    // A null handle gets a new reference.
    virtual unsigned long SetPABIDs(unsigned short definitionID, unsigned short firstID);
    // Sets the PAB id (a null handle gets a new reference).
    virtual unsigned long SetPABID(unsigned short id);
    // Whether the paragraph this reference starts may be joined to the one before it (not the
    // first paragraph of a cell or the one after a table); failures thrown.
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
    WYPABFormulaReference();  // A null handle.
    // A new free formula reference to both ids; throws WYERR_NOT_INITIALIZED before the library
    // is started.
    WYPABFormulaReference(unsigned short definitionID, unsigned short firstID);
    // Shares the object's body; the type is not checked here (assignment checks it).
    WYPABFormulaReference(const WYRTObject& other);
    // Shares the object's body; an object of another type throws WYERR_CONVERSION.
    WYPABFormulaReference& operator=(const WYRTObject& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYPABFORMULAREFERENCE.
    // The definition's id and the first id (of the hide-when or style-name record); a null
    // handle throws 0xC000001E.
    // @{
    unsigned short GetPABID() const override;
    unsigned short GetFirstPABID() const;
    // @}
    // Sets both ids; equal ids turn the record into a plain reference (0x83).
    unsigned long SetPABIDs(unsigned short definitionID, unsigned short firstID) override;
    // Sets the definition's id / the first id (a null handle gets a new record with both ids
    // the one given).
    // @{
    unsigned long SetPABID(unsigned short id) override;
    unsigned long SetFirstPABID(unsigned short id);
    // @}

protected:
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// A hide-when record 0xFFBB (RT type 58): the compiled formula that hides the paragraphs of a
// definition.
class WYAPI WYPABHide : public WYRTObject {
public:
    WYPABHide();  // A null handle.
    // A new free record for that PAB id holding the formula's compiled code; a record past
    // 65,535 bytes throws WYERR_INVALID_PARAMETER, before the library is started
    // WYERR_NOT_INITIALIZED.
    WYPABHide(unsigned short pabID, const WYFormula& formula);
    WYPABHide(const WYPABHide& other);  // Shares the other's record.
    // Shares the object's body; the type is not checked here (assignment checks it).
    WYPABHide(const WYRTObject& other);
    WYPABHide& operator=(const WYPABHide& other);  // Shares the other's record.
    // Shares the object's body; an object of another type throws WYERR_CONVERSION.
    WYPABHide& operator=(const WYRTObject& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYPABHIDE.
    // Same PAB id and the same formula text; a null object equals only a null handle.
    int operator==(const WYRTObject& other) const override;
    // The PAB id of the definition whose paragraphs the formula hides (a null handle: the getter
    // throws 0xC000001E, the setter returns it).
    // @{
    unsigned short GetPABID() const;
    unsigned long SetPABID(unsigned short id);
    // @}
    // The compiled formula. Getting: a null output WYERR_INVALID_PARAMETER, a record whose
    // length does not cover its header WYERR_CORRUPT. Setting: a record past 65,535 bytes
    // WYERR_INVALID_PARAMETER. A null handle: 0xC000001E.
    // @{
    unsigned long GetHideIfFormula(WYFormula* formula) const;
    unsigned long SetHideIfFormula(const WYFormula& formula);
    // @}

protected:
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

// A style-name record 0xA6 (RT type 59): the name of a named style, its flags and, when it has
// one, its font style.
class WYAPI WYPABStyleName : public WYRTObject {
public:
    WYPABStyleName();  // A null handle.
    WYPABStyleName(const WYPABStyleName& other);  // Shares the other's record.
    // Shares the object's body; the type is not checked here (assignment checks it).
    WYPABStyleName(const WYRTObject& other);
    WYPABStyleName& operator=(const WYPABStyleName& other);  // Shares the other's record.
    // Shares the object's body; an object of another type throws WYERR_CONVERSION.
    WYPABStyleName& operator=(const WYRTObject& other);
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYPABSTYLENAME.
    // Same PAB id, flags, name and font style; a null object equals only a null handle.
    int operator==(const WYRTObject& other) const override;
    // Gives the record a copy of the font style (a null one removes it); the record is
    // rebuilt, its user name kept. A record past 254 bytes: WYERR_INVALID_PARAMETER; a closed
    // record: WYERR_ALREADY_CLOSED; a null handle: 0xC000001E.
    virtual unsigned long SetFontStyle(const WYFontStyle& style);

    // The style's name; a null handle throws 0xC000001E, a closed record WYERR_ALREADY_CLOSED.
    WYString GetName() const;
    // Renames the style (at most 35 bytes are kept; a null handle gets a new record); a null
    // name: WYERR_INVALID_PARAMETER.
    unsigned long SetName(const WYString& name);
    // The user name of a style available to all documents; else empty.
    WYString GetUserNameA() const;
    // The PAB id of the definition the name belongs to (a null handle: the getter throws
    // 0xC000001E, the setter returns it).
    // @{
    unsigned short GetPABID() const;
    unsigned long SetPABID(unsigned short id);
    // @}
    int HasFontStyle() const;  // Whether the record carries a font style.
    // Makes style a copy of the record's font style; none: WYWARN_NOT_FOUND and a null style.
    // A null output: WYERR_INVALID_PARAMETER.
    unsigned long GetFontStyle(WYFontStyle* style) const;
    // Nonzero (2) when the style is on the cycle list.
    int IsOnCycleList() const;
    // Puts the style on the cycle list / takes it off.
    // @{
    unsigned long AssignToCycleList();
    unsigned long RemoveFromCycleList();
    // @}
    // Nonzero (4) when the style is available to all documents.
    int GetIsAvailableToAllDocuments() const;
    // Not supported: WYERR_NOT_IMPLEMENTED (0xC0000004).
    unsigned long SetIsAvailableToAllDocuments(int available);
    // Removes the font style and takes the style off the cycle list (the name stays).
    unsigned long SetDefaults();
    // The body (opaque outside the library).
    WYPABStyleNameBody* StyleNameBody() const;

protected:
    void ValidateRTType(const WYRTObjectBody* body) const override;
    void ValidateRTType(const WYRTObject& object) const override;
};

#endif
