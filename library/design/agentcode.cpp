// Agent code: the cached formula, script or simple actions, and the items that store them:
// "$AssistType" (the kind), "$AssistAction" (header record, then the code) and
// "$AssistAction_Ex" (a script's object code).
#include "wydesignint.h"
#include "wyagent.h"
#include "npendrel.h"

namespace {

constexpr unsigned short kActionItemType = 16;
constexpr unsigned short kObjectCodeItemType = 20;
constexpr unsigned kFormulaSignature = 0xFF84;
constexpr unsigned kScriptSignature = 0xFF85;
// These are the record signatures in decimal: 65412 is 0xFF84, 65413 is 0xFF85 and 65427 is
// 0xFF93. WriteActionType stores them as numbers in "$AssistType".
constexpr long kFormulaCode = 65412, kScriptCode = 65413, kJavaCode = 65427;

// The length of the record as stored, which need not equal the size of the struct in memory.
std::size_t headerLength() { return ODSLength(_CDACTIONHEADER); }

// The header record that opens every code item.
std::string headerRecord() {
    std::string header(headerLength(), '\0');
    header[0] = static_cast<char>(0x81);
    header[1] = static_cast<char>(headerLength());
    return header;
}

// The signature of a record header (a one-byte signature is its low byte).
unsigned recordSignature(const std::string& bytes, std::size_t at) {
    // Returns 0 when the position is past the end or a single byte is left, and 0 matches no known
    // signature.
    if (at >= bytes.size()) return 0;
    const auto high = static_cast<unsigned char>(at + 1 < bytes.size() ? bytes[at + 1] : 0);
    // A high byte of 0xFF or 0 means the whole word is the signature: bytes 84 FF give 0xFF84.
    // With another high byte, as in 88 06, that byte belongs to the record's length and the
    // signature is 0x88.
    if (high == 0xFF || high == 0) return at + 1 < bytes.size() ? wy::agent::Word(bytes, at) : 0;
    return static_cast<unsigned char>(bytes[at]);
}

// The script and Java signatures, 0xFF85 and 0xFF93, are absent, so a script or Java record is not
// accepted as the start of a list.
bool isSimpleActionSignature(unsigned signature) {
    // The run-formula kinds count too: a list may start with one.
    static const unsigned kSignatures[] = {0xFF82, 0xFF83, 0xFF84, 0xFF86, 0xFF87, 0x88,   0xFF89, 0x8A,
                                           0x8B,   0xFF8C, 0xFF8D, 0xFF8E, 0xFF8F, 0xFF90, 0x91,   0xFF92};
    for (unsigned s : kSignatures)
        if (s == signature) return true;
    return false;
}

// The first record's type check on an "$AssistAction" value (type word first).
bool checkFirstRecord(const std::string& value, WYACTIONTYPE type) {
    // The 2 is the item's type word, which stands before the header record.
    const std::size_t h = 2 + headerLength();
    if (value.size() < h) return false;
    // A header with nothing after it is empty code and passes for either kind.
    if (value.size() == h) return true;
    const unsigned signature = recordSignature(value, h);
    if (type == WYACTIONTYPE_FORMULA) return signature == kFormulaSignature;
    return isSimpleActionSignature(signature);
}

// Type 3 is stored as 1, type 2 as 2 and the rest as 0. formulaTypeOf reverses this, so a type
// other than 2 or 3 comes back as WYAGENTFORMULATYPE_1.
unsigned long formulaFlags(unsigned long type) { return type == 3 ? 1 : type == 2 ? 2 : 0; }
WYAGENTFORMULATYPE formulaTypeOf(unsigned long flags) {
    return flags == 1 ? WYAGENTFORMULATYPE_3 : flags == 2 ? WYAGENTFORMULATYPE_2 : WYAGENTFORMULATYPE_1;
}

// An empty list that has a body.
WYSimpleActions emptyActions() {
    // Parsing a bare header record gives the list its body. A default-constructed list would be
    // null, and GetSimpleActions throws when the cached list is null.
    WYSimpleActions list;
    const std::string header = headerRecord();
    if (const unsigned long failed = list.ParseSimpleActions(header.data(), static_cast<unsigned long>(header.size()))) wy::Throw(failed);
    return list;
}

}  // namespace

// Reads the whole value, type word included, as checkFirstRecord expects. A failed read or a value
// too short for the header counts as no match.
int WYAgentBody::CheckActionRecord(const WYItem& item, WYACTIONTYPE type) {
    const unsigned long size = item.GetValueSize();
    std::string value(size, '\0');
    if (size && item.Read(0, size, &value[0])) return 0;
    return checkFirstRecord(value, type) ? 1 : 0;
}

// Clears the cache and leaves the note's items alone. The action list becomes an empty list with a
// body, and ReleaseJava cuts the old Java code's link to this agent.
unsigned long WYAgentBody::ClearCode() {
    ActionType = WYACTIONTYPE_NONE;
    Actions = emptyActions();
    Script = WYMivoraScript();
    Formula = WYFormula();
    ReleaseJava();
    FormulaType = 0;
    return 0;
}

// Mode 0 answers from the cache; another mode works the type out from the note's items.
WYACTIONTYPE WYAgentBody::GetActionType(int noteMode) {
    if (!noteMode) return static_cast<WYACTIONTYPE>(ActionType);
    // A missing "$AssistType" means simple actions, and so does a number not matched below, such
    // as the -1 that WriteActionType stores for an empty list.
    if (!HasItem(WYString("$AssistType"))) return WYACTIONTYPE_SIMPLE_ACTIONS;
    const long code = EngItemGetNumber(GetNoteHandle(), "$AssistType", 0);
    if (code == kScriptCode) return WYACTIONTYPE_MIVORASCRIPT;
    if (code == kJavaCode) return WYACTIONTYPE_JAVA;
    if (code != kFormulaCode) return WYACTIONTYPE_SIMPLE_ACTIONS;
    // A list whose first action runs a formula has more after that record: it stays a list.
    std::string value;
    if (wy::agent::ReadItemBytes(this, "$AssistAction", &value) == 0) {
        const std::size_t h = 2 + headerLength();
        // Four bytes are needed past the header: the signature word and the length word read next.
        if (value.size() >= h + 4 && recordSignature(value, h) == kFormulaSignature) {
            const std::size_t record = wy::agent::Word(value, h + 2);
            // Records are padded to an even length, so a record of 21 bytes takes 22. Bytes after
            // that belong to a further action, which makes the item a list; without them it is a
            // lone formula.
            if (h + record + (record & 1) < value.size()) return WYACTIONTYPE_SIMPLE_ACTIONS;
        }
    }
    return WYACTIONTYPE_FORMULA;
}

// ---- Getters ---------------------------------------------------------------------------------

unsigned long WYAgentBody::GetFormula(WYFormula* formula, WYAGENTFORMULATYPE* type, int noteMode) {
    // In note mode the outputs are not set on every successful path, so callers should give them
    // starting values, as Load does with WYAGENTFORMULATYPE_NONE.
    if (!formula || !type) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (GetActionType(noteMode) != WYACTIONTYPE_FORMULA) return WYCheckStatus(0xC0000094UL);
    if (!noteMode) {
        *formula = Formula;
        *type = static_cast<WYAGENTFORMULATYPE>(FormulaType);
        return 0;
    }
    std::string value;
    unsigned long status = wy::agent::ReadItemBytes(this, "$AssistAction", &value);
    // A missing item gives an empty formula and leaves *type as it was.
    if (status == WYWARN_NOT_FOUND) {
        *formula = WYFormula();
        return 0;
    }
    if (status) return WYCheckStatus(status);
    if (!checkFirstRecord(value, WYACTIONTYPE_FORMULA)) return 0;
    const std::size_t at = 2 + headerLength();
    const std::size_t fixed = ODSLength(_CDSAFORMULA);
    if (value.size() < at + fixed) return WYCheckStatus(WYERR_ITEM_OFFSET);
    *type = formulaTypeOf(wy::agent::Dword(value, at + 4));
    // The offsets follow the order in which SetFormula writes: signature at 0, record length at 2,
    // flags at 4, code length at 8, then the code.
    const std::size_t code = wy::agent::Word(value, at + 8);
    if (code == 0) return 0;
    // The size check above guarantees that this subtraction cannot wrap below zero.
    if (value.size() - at - fixed < code) return WYCheckStatus(WYERR_ITEM_OFFSET);
    // The code goes into a local formula first, so a failure in SetCode leaves the caller's
    // formula untouched.
    WYFormula read;
    status = read.SetCode(value.data() + at + fixed, static_cast<unsigned long>(code), 0);
    if (status) return WYCheckStatus(status);
    *formula = read;
    return 0;
}

unsigned long WYAgentBody::GetMivoraScript(WYMivoraScript* script, int noteMode) {
    if (!script) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    // The cached type is tested in both modes, so ActionType must be set before a script is read
    // from the note.
    if (ActionType != WYACTIONTYPE_MIVORASCRIPT) return WYCheckStatus(0xC0000094UL);
    if (!noteMode) {
        *script = Script;
        return 0;
    }
    const std::size_t h = 2 + headerLength();
    const std::size_t fixed = ODSLength(_CDACTIONSCRIPT);
    std::string source;
    std::string value;
    unsigned long status = wy::agent::ReadItemBytes(this, "$AssistAction", &value);
    // A missing item is not an error: the source stays empty and the object code is still looked
    // for.
    if (status && status != WYWARN_NOT_FOUND) return WYCheckStatus(status);
    if (status == 0) {
        if (value.size() < h) return WYCheckStatus(WYERR_CORRUPT);
        // A bare header is an empty script, and the object code item is not read.
        if (value.size() == h) {
            *script = WYMivoraScript(WYString(""));
            return 0;
        }
        if (value.size() < h + fixed) return WYCheckStatus(WYERR_CORRUPT);
        if (wy::agent::Word(value, h) != kScriptSignature) return WYCheckStatus(0xC0000094UL);
        // In 64 bits: a stored count near 4 GiB cannot wrap the check.
        const std::uint64_t n = wy::agent::Dword(value, h + 8);
        if (std::uint64_t(value.size()) < std::uint64_t(h + fixed) + n) return WYCheckStatus(WYERR_CORRUPT);
        source.assign(value, h + fixed, static_cast<std::size_t>(n));
    }
    std::string object;
    status = wy::agent::ReadItemBytes(this, "$AssistAction_Ex", &value);
    if (status && status != WYWARN_NOT_FOUND) return WYCheckStatus(status);
    // The object code is whatever follows the fixed part, up to the end of the value; a record
    // with nothing behind it means there is none.
    if (status == 0 && value.size() > h + fixed) object.assign(value, h + fixed, std::string::npos);
    const WYString text(reinterpret_cast<const int*>(source.data()), static_cast<unsigned long>(source.size()));
    *script = object.empty() ? WYMivoraScript(text)
                             : WYMivoraScript(text, object.data(), static_cast<unsigned long>(object.size()));
    return 0;
}

unsigned long WYAgentBody::GetSimpleActions(WYSimpleActions* actions, int noteMode) {
    if (!actions) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (GetActionType(noteMode) != WYACTIONTYPE_SIMPLE_ACTIONS) return WYCheckStatus(0xC0000094UL);
    if (!noteMode) {
        if (Actions.IsNull()) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
        *actions = Actions;
        return 0;
    }
    std::string value;
    unsigned long status = wy::agent::ReadItemBytes(this, "$AssistAction", &value);
    // A missing item reads as an empty list with a body, not as a null one.
    if (status == WYWARN_NOT_FOUND) {
        *actions = emptyActions();
        return 0;
    }
    if (status) return WYCheckStatus(status);
    if (!checkFirstRecord(value, WYACTIONTYPE_SIMPLE_ACTIONS)) return WYCheckStatus(0xC0000094UL);
    WYSimpleActions read;
    // The parser wants the records alone, starting at the header, so the type word is skipped.
    status = read.ParseSimpleActions(value.data() + 2, static_cast<unsigned long>(value.size() - 2));
    if (status) return WYCheckStatus(status);
    *actions = read;
    return 0;
}

// ---- Setters -----------------------------------------------------------------------------------

unsigned long WYAgentBody::SetFormula(const WYFormula& formula, WYAGENTFORMULATYPE type, int noteMode) {
    // Mode 0 changes the cache and writes no item; another mode writes the items and leaves the
    // cache as it was. The agent is marked changed in either case, even if a check below fails.
    MarkChanged();
    if (!noteMode) {
        ClearCode();
        Formula = formula;
        FormulaType = type;
        ActionType = WYACTIONTYPE_FORMULA;
        return 0;
    }
    const std::size_t k = formula.IsNull() ? 0 : formula.GetCodeLength();
    const std::size_t fixed = ODSLength(_CDSAFORMULA);
    // The record's length word has 16 bits and covers the fixed part plus the code, so together
    // they may take 65535 bytes at most.
    if (fixed + k > 0xFFFF) return WYCheckStatus(WYERR_OUT_OF_RANGE);
    std::string value = headerRecord();
    wy::agent::PutWord(value, kFormulaSignature);
    wy::agent::PutWord(value, static_cast<unsigned>(fixed + k));
    // The fields take 2 + 2 + 4 + 2 = 10 bytes. GetFormula looks for the code right behind the
    // fixed part, so the two layouts must change together.
    wy::agent::PutDword(value, formulaFlags(type));
    wy::agent::PutWord(value, static_cast<unsigned>(k));
    if (k) value.append(formula.GetCode(), k);
    unsigned long status = wy::agent::WriteItem(this, "$AssistAction", kActionItemType, value, 1);
    if (status) return WYCheckStatus(status);
    // The type is written last, after the code it describes is in place.
    return WriteActionType(WYACTIONTYPE_FORMULA, nullptr);
}

unsigned long WYAgentBody::SetMivoraScript(const WYMivoraScript& script, int noteMode) {
    MarkChanged();
    if (!noteMode) {
        ClearCode();
        Script = script;
        ActionType = WYACTIONTYPE_MIVORASCRIPT;
        return 0;
    }
    const WYString source = script.GetSource();
    const std::size_t a = script.GetSourceCodeLength();
    const std::size_t b = script.GetObjectCodeLength();
    const std::size_t fixed = ODSLength(_CDACTIONSCRIPT);
    // The record's length word holds the record with its bytes.
    if (fixed + a > 0xFFFF || fixed + b > 0xFFFF) return WYCheckStatus(WYERR_OUT_OF_RANGE);
    // Source and object code use the same record: signature, length, a zero dword, the byte count,
    // then the bytes. The count stands at offset 8, where GetMivoraScript reads it.
    auto item = [&](const char* bytes, std::size_t n) {
        std::string value = headerRecord();
        wy::agent::PutWord(value, kScriptSignature);
        wy::agent::PutWord(value, static_cast<unsigned>(fixed + n));
        wy::agent::PutDword(value, 0);
        wy::agent::PutDword(value, static_cast<unsigned long>(n));
        if (n) value.append(bytes, n);
        return value;
    };
    unsigned long status =
        wy::agent::WriteItem(this, "$AssistAction", kActionItemType, item(source.GetBuf(), a), 1);
    // This item is written even when there is no object code, so that nothing from an earlier
    // script stays behind.
    if (!status)
        status = wy::agent::WriteItem(this, "$AssistAction_Ex", kObjectCodeItemType, item(script.GetObjectCode(), b), 1);
    if (status) return WYCheckStatus(status);
    return WriteActionType(WYACTIONTYPE_MIVORASCRIPT, nullptr);
}

unsigned long WYAgentBody::SetSimpleActions(const WYSimpleActions& actions, int noteMode) {
    MarkChanged();
    if (!noteMode) {
        // Checked before the old code goes.
        if (actions.IsNull()) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
        ClearCode();
        Actions = actions;
        ActionType = WYACTIONTYPE_SIMPLE_ACTIONS;
        return 0;
    }
    std::string value;
    // Null actions are accepted in note mode and stored as a bare header, which reads back as an
    // empty list.
    if (actions.IsNull()) {
        value = headerRecord();
    } else {
        // The buffer gets its full size beforehand because Update writes straight into it.
        value.assign(actions.GetSize(), '\0');
        // Update writes at an even address: the string's buffer is.
        char* next = nullptr;
        const unsigned long status = actions.Update(&value[0], &next);
        if (status) return WYCheckStatus(status);
    }
    unsigned long status = wy::agent::WriteItem(this, "$AssistAction", kActionItemType, value, 1);
    // A bare header replaces object code that an earlier script may have left.
    if (!status) status = wy::agent::WriteItem(this, "$AssistAction_Ex", kObjectCodeItemType, headerRecord(), 1);
    if (status) return WYCheckStatus(status);
    // For a list without actions a null pointer is passed on, so no first signature is asked for
    // and -1 is stored.
    const bool listed = !actions.IsNull() && actions.GetCount() > 0;
    return WriteActionType(WYACTIONTYPE_SIMPLE_ACTIONS, listed ? &actions : nullptr);
}

unsigned long WYAgentBody::WriteActionType(WYACTIONTYPE type, const WYSimpleActions* actions) {
    // -1 stays for a list with no first action to name. A list starting with 0xFF82 stores 65410,
    // which GetActionType also reads as simple actions.
    double code = -1;
    switch (type) {
    case WYACTIONTYPE_FORMULA:
        code = kFormulaCode;
        break;
    case WYACTIONTYPE_MIVORASCRIPT:
        code = kScriptCode;
        break;
    case WYACTIONTYPE_JAVA:
        code = kJavaCode;
        break;
    default:
        if (actions) {
            const long signature = actions->GetSimpleActionsBody()->GetFirstActionSignature();
            // A list that starts with a run-formula action is never taken for a formula agent.
            code = signature == kFormulaCode ? -1 : static_cast<double>(static_cast<std::uint32_t>(signature));
        }
        break;
    }
    std::string value;
    // Two words, 1 and 0, come before the number's eight bytes, 12 bytes together.
    wy::agent::PutWord(value, 1);
    wy::agent::PutWord(value, 0);
    value.append(reinterpret_cast<const char*>(&code), sizeof code);
    return WYCheckStatus(wy::agent::WriteItem(this, "$AssistType", wy::agent::kTypeNumberList, value, 5));
}
