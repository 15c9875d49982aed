// The small paragraph records and their internal handles: the new-paragraph record 0x81, the
// paragraph reference 0x83 and formula reference 0xBC (which turn into each other when their
// two ids become different or equal again), the hide-when record 0xFFBB with its compiled
// formula, and the hotspot-end handle.
#include "rtstyles.h"

#include <cstring>

namespace {

#pragma pack(push, 1)
// The packed fields match the stored record byte for byte: signature at 0, length at 1, id at 2,
// four bytes in all.
struct Reference {
    BYTE signature;
    BYTE length;
    WORD id;
};
// The first id is stored before the definition id, the reverse of the argument order that the
// functions below use. Both are needed to tell the two meanings of offset 2 apart: here it holds
// `first`, in the plain record the id.
struct FormulaReference {
    BYTE signature;
    BYTE length;
    WORD first;
    WORD definition;
};
// Two bytes each for signature, length and id plus ten reserved make 16. The length is a full WORD
// because it also counts the formula code that follows the header.
struct HideHeader {
    WORD signature;
    WORD length;
    WORD id;
    BYTE reserved[10];
};
#pragma pack(pop)
static_assert(sizeof(HideHeader) == 16, "the hide-when header is the structure's stored length");

// The caller receives a bare pointer that nothing owns yet and must bind it to a handle before
// doing anything that can throw.
WYRTObjectBody* newRecord(WORD signature, WYRTTYPE type) {
    wy::RequireStarted();
    auto* body = new WYRTObjectBody(signature);
    body->SetType(type);
    return body;
}

// A null body passes, so an empty handle of any of these classes is valid; a body of another type
// throws a conversion error. The overload below applies the same rule to a handle.
void requireType(const WYRTObjectBody* body, WYRTTYPE type) {
    if (body && !body->IsType(type)) wy::Throw(WYERR_CONVERSION);
}

void requireType(const WYRTObject& object, WYRTTYPE type) {
    if (!object.IsNull() && !object.IsType(type)) wy::Throw(WYERR_CONVERSION);
}

// Works on the body it is given, whatever reference type that had before. This is how a formula
// reference becomes a plain one in place: type and record change, the body object stays.
void writePlain(WYRTObjectBody* body, WORD id) {
    body->SetType(WYRTTYPE_PAB_REFERENCE);
    const Reference record{0x83, static_cast<BYTE>(ODSLength(_CDPABREFERENCE)), id};
    const unsigned long status = body->WriteODS(_CDPABREFERENCE, &record, 0, 0);
    if (status) wy::Throw(status);
}

// Counterpart of writePlain. The definition id is the second argument but the last field:
// writeFormula(body, 7, 3) stores first 3, then definition 7.
void writeFormula(WYRTObjectBody* body, WORD definition, WORD first) {
    body->SetType(WYRTTYPE_PAB_FORMULA_REFERENCE);
    const FormulaReference record{0xBC, static_cast<BYTE>(ODSLength(_CDPABFORMULAREF)), first, definition};
    const unsigned long status = body->WriteODS(_CDPABFORMULAREF, &record, 0, 0);
    if (status) wy::Throw(status);
}

}  // namespace

// ---- WYNewParagraph --------------------------------------------------------------------------------------

WYNewParagraph::WYNewParagraph() = default;
WYNewParagraph::WYNewParagraph(const WYRTObject& other) : WYRTObject(other) {}

WYNewParagraph& WYNewParagraph::operator=(const WYRTObject& other) {
    WYRTObject::operator=(other);
    return *this;
}

WYCLASSID WYNewParagraph::GetClassID() const { return WYCLASSID_WYNEWPARAGRAPH; }

void WYNewParagraph::ValidateRTType(const WYRTObjectBody* body) const { requireType(body, WYRTTYPE_NEW_PARAGRAPH); }
void WYNewParagraph::ValidateRTType(const WYRTObject& object) const { requireType(object, WYRTTYPE_NEW_PARAGRAPH); }

// On a null handle a new body is bound; otherwise the existing body's record is rewritten. The
// record is nothing but its signature and length. A failed write is thrown, so the returned status
// is 0 whenever the call returns.
unsigned long WYNewParagraph::Create() {
    if (IsNull()) BindBody(newRecord(0x81, WYRTTYPE_NEW_PARAGRAPH));
    const BYTE record[2] = {0x81, static_cast<BYTE>(ODSLength(_CDPARAGRAPH))};
    const unsigned long status = GetRTObjectBody()->WriteODS(_CDPARAGRAPH, record, 0, 0);
    if (status) wy::Throw(status);
    return 0;
}

// ---- WYPABReference ---------------------------------------------------------------------------------------

WYPABReference::WYPABReference() = default;

WYPABReference::WYPABReference(WORD pabID) { MakePlain(pabID); }

WYPABReference::WYPABReference(const WYPABReference& other) : WYRTObject(other) {}
WYPABReference::WYPABReference(const WYRTObject& other) : WYRTObject(other) {}

WYPABReference& WYPABReference::operator=(const WYPABReference& other) {
    WYRTObject::operator=(other);
    return *this;
}

WYPABReference& WYPABReference::operator=(const WYRTObject& other) {
    WYRTObject::operator=(other);
    return *this;
}

WYCLASSID WYPABReference::GetClassID() const { return WYCLASSID_WYPABREFERENCE; }

void WYPABReference::ValidateRTType(const WYRTObjectBody* body) const { requireType(body, WYRTTYPE_PAB_REFERENCE); }
void WYPABReference::ValidateRTType(const WYRTObject& object) const { requireType(object, WYRTTYPE_PAB_REFERENCE); }

// Binds the new body before writing to it, so that the handle already owns it if writePlain
// throws. MakeFormula keeps the same order.
void WYPABReference::MakePlain(WORD id) {
    WYRTObjectBody* body = newRecord(0x83, WYRTTYPE_PAB_REFERENCE);
    BindBody(body);
    writePlain(body, id);
}

void WYPABReference::MakeFormula(WORD definitionID, WORD firstID) {
    WYRTObjectBody* body = newRecord(0xBC, WYRTTYPE_PAB_FORMULA_REFERENCE);
    BindBody(body);
    writeFormula(body, definitionID, firstID);
}

WORD WYPABReference::GetPABID() const {
    if (IsNull()) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    Reference record{};
    const unsigned long status = GetRTObjectBody()->ReadODS(_CDPABREFERENCE, &record, 0);
    if (status) wy::Throw(status);
    return record.id;
}

// A null handle gets a new record. Otherwise the record is read first so that signature and length
// go back unchanged with the new id. A thrown status is caught and returned, keeping this a status
// method.
unsigned long WYPABReference::SetPABID(WORD id) {
    try {
        if (IsNull()) {
            MakePlain(id);
            return 0;
        }
        Reference record{};
        unsigned long status = GetRTObjectBody()->ReadODS(_CDPABREFERENCE, &record, 0);
        if (status) return status;
        record.id = id;
        status = GetRTObjectBody()->WriteODS(_CDPABREFERENCE, &record, 0, 0);
        return status;
    } catch (unsigned long status) {
        return WYCheckStatus(status);
    }
}

// Chooses the record form by the ids. SetPABIDs(7, 7) keeps a plain reference to 7; SetPABIDs(7,
// 3) turns the record into a formula reference with definition 7 and first 3, in the same body
// when there is one.
unsigned long WYPABReference::SetPABIDs(WORD definitionID, WORD firstID) {
    if (definitionID == firstID) return SetPABID(definitionID);
    try {
        if (IsNull())
            MakeFormula(definitionID, firstID);
        else
            writeFormula(GetRTObjectBody(), definitionID, firstID);
    } catch (unsigned long status) {
        return WYCheckStatus(status);
    }
    return 0;
}

// Whether the paragraph this reference starts may be joined to the previous one; failures of
// the searches other than "none" are thrown.
int WYPABReference::CanMergeWithPrevious() const {
    if (IsNull()) return TRUE;
    WYRTObjectBody* body = GetRTObjectBody();
    WYRTObject top;
    unsigned long status = body->GetTopContainer(&top, FALSE);
    // A reference that lies in no container has nothing before it to conflict with, so merging is
    // allowed, as for a null handle.
    if (status == WYWARN_NOT_FOUND) return TRUE;
    if (status) wy::Throw(status);
    auto* container = static_cast<WYRTBaseContainerBody*>(wy::RTAccess::Body(top));
    const WYRTObject self(*this);
    WYRTObject previousReference;
    // Outside a hotspot, a reference with no earlier one in the top container starts the first
    // paragraph and has nothing to join. In a hotspot the earlier reference may lie outside it, so
    // the search is skipped and previousReference stays null.
    if (!top.IsType(WYRTTYPE_HOTSPOT)) {
        status = container->FindPrevious(self, WYRTTYPE_PAB_REFERENCE, &previousReference);
        if (status == WYWARN_NOT_FOUND) return FALSE;
        if (status) wy::Throw(status);
    }
    // The first reference in a table cell must stay: joining it to the previous paragraph would
    // reach across the cell's edge. Not being in a cell is the normal case and only moves on to
    // the next test.
    WYRTObject cell;
    status = body->FindContainer(WYRTTYPE_TABLE_CELL, &cell);
    if (status == 0) {
        WYRTObject first;
        status = static_cast<WYRTBaseContainerBody*>(wy::RTAccess::Body(cell))->FindFirst(WYRTTYPE_PAB_REFERENCE, &first);
        if (status && status != WYWARN_NOT_FOUND) wy::Throw(status);
        if (status == 0 && first == self) return FALSE;
    } else if (status != WYWARN_NOT_FOUND) {
        wy::Throw(status);
    }
    // Looks for a table between the previous reference and this one. With the order reference,
    // table, this reference, the two paragraphs are separated by the table and cannot be joined.
    WYRTObject table;
    status = container->FindPrevious(self, WYRTTYPE_TABLE, &table);
    if (status && status != WYWARN_NOT_FOUND) wy::Throw(status);
    // Inside a hotspot there is no previous reference to compare with the table.
    if (status == 0 && !previousReference.IsNull() && previousReference.IsLeftOf(table)) return FALSE;
    // There must be a paragraph mark before this reference, since that mark is what divides it
    // from the previous paragraph.
    WYRTObject mark;
    status = container->FindPrevious(self, WYRTTYPE_NEW_PARAGRAPH, &mark);
    if (status == WYWARN_NOT_FOUND) return FALSE;
    if (status) wy::Throw(status);
    // With the order mark, table, this reference, the nearest mark belongs to text before the
    // table, so the table stands directly in front of this paragraph and blocks the merge.
    if (!table.IsNull() && mark.IsLeftOf(table)) return FALSE;
    return TRUE;
}

// ---- WYPABFormulaReference ------------------------------------------------------------------------------

WYPABFormulaReference::WYPABFormulaReference() = default;

WYPABFormulaReference::WYPABFormulaReference(WORD definitionID, WORD firstID) { MakeFormula(definitionID, firstID); }

WYPABFormulaReference::WYPABFormulaReference(const WYRTObject& other) : WYPABReference(other) {}

WYPABFormulaReference& WYPABFormulaReference::operator=(const WYRTObject& other) {
    WYRTObject::operator=(other);
    return *this;
}

WYCLASSID WYPABFormulaReference::GetClassID() const { return WYCLASSID_WYPABFORMULAREFERENCE; }

void WYPABFormulaReference::ValidateRTType(const WYRTObjectBody* body) const {
    requireType(body, WYRTTYPE_PAB_FORMULA_REFERENCE);
}

void WYPABFormulaReference::ValidateRTType(const WYRTObject& object) const {
    requireType(object, WYRTTYPE_PAB_FORMULA_REFERENCE);
}

// Overrides the plain getter because the layout differs. For a record with first 3 and definition
// 7 this returns 7, while reading the bytes at offset 2 as a plain reference would give 3.
WORD WYPABFormulaReference::GetPABID() const {
    if (IsNull()) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    FormulaReference record{};
    const unsigned long status = GetRTObjectBody()->ReadODS(_CDPABFORMULAREF, &record, 0);
    if (status) wy::Throw(status);
    return record.definition;
}

WORD WYPABFormulaReference::GetFirstPABID() const {
    if (IsNull()) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    FormulaReference record{};
    const unsigned long status = GetRTObjectBody()->ReadODS(_CDPABFORMULAREF, &record, 0);
    if (status) wy::Throw(status);
    return record.first;
}

// On a null handle both ids are set to the one given, and the record is still of the formula kind.
// An existing record keeps its first id. Equal ids do not change the kind here; only SetPABIDs
// does that.
unsigned long WYPABFormulaReference::SetPABID(WORD id) {
    try {
        if (IsNull()) {
            MakeFormula(id, id);
            return 0;
        }
        FormulaReference record{};
        unsigned long status = GetRTObjectBody()->ReadODS(_CDPABFORMULAREF, &record, 0);
        if (status) return status;
        record.definition = id;
        return GetRTObjectBody()->WriteODS(_CDPABFORMULAREF, &record, 0, 0);
    } catch (unsigned long status) {
        return WYCheckStatus(status);
    }
}

// Mirror of SetPABID: the definition id of an existing record is kept, and a null handle starts
// with both ids equal.
unsigned long WYPABFormulaReference::SetFirstPABID(WORD id) {
    try {
        if (IsNull()) {
            MakeFormula(id, id);
            return 0;
        }
        FormulaReference record{};
        unsigned long status = GetRTObjectBody()->ReadODS(_CDPABFORMULAREF, &record, 0);
        if (status) return status;
        record.first = id;
        return GetRTObjectBody()->WriteODS(_CDPABFORMULAREF, &record, 0, 0);
    } catch (unsigned long status) {
        return WYCheckStatus(status);
    }
}

// Different ids are set in two steps, each with its own read and write. From a null handle,
// SetPABIDs(7, 3) first makes 7 and 7, then replaces the first id with 3. If the first step fails,
// the second is not tried.
unsigned long WYPABFormulaReference::SetPABIDs(WORD definitionID, WORD firstID) {
    if (definitionID != firstID) {
        const unsigned long status = SetPABID(definitionID);
        if (status) return status;
        return SetFirstPABID(firstID);
    }
    // Equal ids need no formula record, so it is replaced by a plain one: a new body for a null
    // handle, otherwise the existing body rewritten.
    try {
        if (IsNull()) {
            MakePlain(definitionID);
            return 0;
        }
        writePlain(GetRTObjectBody(), definitionID);
    } catch (unsigned long status) {
        return WYCheckStatus(status);
    }
    return 0;
}

// ---- WYPABHide -------------------------------------------------------------------------------------------

WYPABHide::WYPABHide() = default;

// Builds the record as header plus compiled formula. The body is bound before the formula is asked
// for its code, so the handle owns it if a later step throws.
WYPABHide::WYPABHide(WORD pabID, const WYFormula& formula) {
    WYRTObjectBody* body = newRecord(0xFFBB, WYRTTYPE_PAB_HIDE);
    BindBody(body);
    const unsigned long header = ODSLength(_CDPABHIDE);
    const unsigned long code = formula.GetCodeLength();
    // The length field is a WORD. With a 16-byte header, 65519 bytes of code give 65535 and still
    // fit; one more is refused instead of being cut off by the cast below.
    if (header + code > 0xFFFF) wy::Throw(WYERR_INVALID_PARAMETER);
    HideHeader record{};
    record.signature = 0xFFBB;
    record.length = static_cast<WORD>(header + code);
    record.id = pabID;
    // The header goes first and announces the full length, then the code is placed right behind
    // it. A formula without code needs no second write.
    unsigned long status = body->WriteODS(_CDPABHIDE, &record, 0, header + code);
    if (!status && code) status = body->Write(code, formula.GetCode(), header, 0);
    if (status) wy::Throw(status);
}

WYPABHide::WYPABHide(const WYPABHide& other) : WYRTObject(other) {}
WYPABHide::WYPABHide(const WYRTObject& other) : WYRTObject(other) {}

WYPABHide& WYPABHide::operator=(const WYPABHide& other) {
    WYRTObject::operator=(other);
    return *this;
}

WYPABHide& WYPABHide::operator=(const WYRTObject& other) {
    WYRTObject::operator=(other);
    return *this;
}

WYCLASSID WYPABHide::GetClassID() const { return WYCLASSID_WYPABHIDE; }

void WYPABHide::ValidateRTType(const WYRTObjectBody* body) const { requireType(body, WYRTTYPE_PAB_HIDE); }
void WYPABHide::ValidateRTType(const WYRTObject& object) const { requireType(object, WYRTTYPE_PAB_HIDE); }

namespace {

// The header and the code of a hide-when record. The header's length must cover the header
// itself; a shorter one is corrupt data.
unsigned long readCode(const WYPABHide& hide, WORD* pabID, std::vector<char>* code) {
    // Either output may be null, and the caller then skips that part. operator== uses this to
    // compare ids before loading any code.
    HideHeader record{};
    unsigned long status = hide.GetRTObjectBody()->ReadODS(_CDPABHIDE, &record, 0);
    if (status) return status;
    const unsigned long header = ODSLength(_CDPABHIDE);
    if (record.length < header) return WYERR_CORRUPT;
    if (pabID) *pabID = record.id;
    if (code) {
        // The check above keeps this unsigned subtraction from wrapping round. A stored length of
        // 50 with a 16-byte header leaves 34 bytes of code; a length of 16 leaves none, and the
        // read is skipped.
        code->assign(record.length - header, '\0');
        if (!code->empty()) {
            status = hide.GetRTObjectBody()->Read(static_cast<unsigned long>(code->size()), code->data(), header);
            if (status) return status;
        }
    }
    return 0;
}

}  // namespace

WORD WYPABHide::GetPABID() const {
    if (IsNull()) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    HideHeader record{};
    const unsigned long status = GetRTObjectBody()->ReadODS(_CDPABHIDE, &record, 0);
    if (status) wy::Throw(status);
    return record.id;
}

// Unlike the references, a null handle gets no new record, since a hide-when record needs a
// formula as well. An unchanged id returns before any write, and only the header is written back,
// so the formula code stays as it was.
unsigned long WYPABHide::SetPABID(WORD id) {
    if (IsNull()) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    HideHeader record{};
    unsigned long status = GetRTObjectBody()->ReadODS(_CDPABHIDE, &record, 0);
    if (status) return status;
    if (record.id == id) return 0;
    record.id = id;
    return GetRTObjectBody()->WriteODS(_CDPABHIDE, &record, 0, 0);
}

unsigned long WYPABHide::GetHideIfFormula(WYFormula* formula) const {
    if (IsNull()) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    if (!formula) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    std::vector<char> code;
    const unsigned long status = readCode(*this, nullptr, &code);
    if (status) return WYCheckStatus(status);
    return formula->SetCode(code.data(), static_cast<unsigned long>(code.size()), 0);
}

// Reads the header first to keep the paragraph id, then stores the new length and code in the
// constructor's order and under its size limit. A status thrown on the way is returned.
unsigned long WYPABHide::SetHideIfFormula(const WYFormula& formula) {
    if (IsNull()) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    try {
        HideHeader record{};
        unsigned long status = GetRTObjectBody()->ReadODS(_CDPABHIDE, &record, 0);
        if (status) return status;
        const unsigned long header = ODSLength(_CDPABHIDE);
        const unsigned long code = formula.GetCodeLength();
        if (header + code > 0xFFFF) return WYCheckStatus(WYERR_INVALID_PARAMETER);
        record.length = static_cast<WORD>(header + code);
        status = GetRTObjectBody()->WriteODS(_CDPABHIDE, &record, 0, header + code);
        if (!status && code) status = GetRTObjectBody()->Write(code, formula.GetCode(), header, 0);
        return status;
    } catch (unsigned long status) {
        return WYCheckStatus(status);
    }
}

// Goes from cheap to costly: null handles, type, shared body, ids, code length, formula text. Two
// handles on one body are equal without reading it. A record that cannot be read throws instead of
// counting as unequal.
int WYPABHide::operator==(const WYRTObject& other) const {
    if (other.IsNull()) return IsNull();
    if (IsNull() || other.GetType() != WYRTTYPE_PAB_HIDE) return FALSE;
    if (GetBody() == other.GetBody()) return TRUE;
    const WYPABHide that(other);
    WORD idA = 0;
    WORD idB = 0;
    std::vector<char> codeA;
    std::vector<char> codeB;
    unsigned long status = readCode(*this, &idA, nullptr);
    if (status) wy::Throw(status);
    status = readCode(that, &idB, nullptr);
    if (status) wy::Throw(status);
    if (idA != idB) return FALSE;
    status = readCode(*this, nullptr, &codeA);
    if (!status) status = readCode(that, nullptr, &codeB);
    if (status) wy::Throw(status);
    if (codeA.size() != codeB.size()) return FALSE;
    // Code of equal length is not compared byte by byte. Both codes are loaded into formulas and
    // their texts compared, so the answer rests on what the formulas say.
    WYFormula a;
    WYFormula b;
    status = a.SetCode(codeA.data(), static_cast<unsigned long>(codeA.size()), 0);
    if (!status) status = b.SetCode(codeB.data(), static_cast<unsigned long>(codeB.size()), 0);
    if (status) wy::Throw(status);
    return WYStringCompare(a.GetText(), b.GetText(), 0) == 0 ? TRUE : FALSE;
}

// ---- WYHotspotEnd ----------------------------------------------------------------------------------------

WYHotspotEnd::WYHotspotEnd() = default;
WYHotspotEnd::WYHotspotEnd(const WYRTObject& other) : WYRTObject(other) {}

WYHotspotEnd& WYHotspotEnd::operator=(const WYRTObject& other) {
    WYRTObject::operator=(other);
    return *this;
}

WYCLASSID WYHotspotEnd::GetClassID() const { return WYCLASSID_WYHOTSPOTEND; }

// The handle adds no record access of its own; the type check is what sets it apart from a general
// rich text handle.
void WYHotspotEnd::ValidateRTType(const WYRTObjectBody* body) const { requireType(body, WYRTTYPE_HOTSPOT_END); }
void WYHotspotEnd::ValidateRTType(const WYRTObject& object) const { requireType(object, WYRTTYPE_HOTSPOT_END); }
