// Simple actions of one record: database, folder, modify field, run agent and send reply (a
// fixed part followed by one or two strings) and run formula (a fixed part followed by compiled
// formula code), with their handles. The record length word follows every change of a string
// or of the formula.
#include "wyaction.h"
#include "wycoreint.h"
#include "wysimplekind.h"
#include "npendrel.h"

#include <cstring>

namespace {

// Handles one-record actions in two layouts: a fixed part followed by strings, and a fixed part
// followed by formula code. The string kinds share one body class that is told where its length
// words are, so a kind adds little more than its offsets, its size and its default flags. Reading
// goes from the fixed part to the runs behind it, and Update writes them in the same order.
// Handles reach the body through KindBody for reading and SetterBody for changing, and a setter
// renews the content first and the length words after it.
constexpr unsigned long kMaxRecord = 0xFFFF;

bool isDatabase(WYSIMPLEACTIONTYPE t) { return t == WYSIMPLEACTIONTYPE_DATABASE; }
// Three action types share the folder record structure, so a test for one value would turn away
// the other two.
bool isFolder(WYSIMPLEACTIONTYPE t) {
    return t == WYSIMPLEACTIONTYPE_FOLDER_8D || t == WYSIMPLEACTIONTYPE_FOLDER_8C || t == WYSIMPLEACTIONTYPE_FOLDER_8E;
}
bool isModifyField(WYSIMPLEACTIONTYPE t) { return t == WYSIMPLEACTIONTYPE_MODIFY_FIELD; }
bool isRunAgent(WYSIMPLEACTIONTYPE t) { return t == WYSIMPLEACTIONTYPE_RUN_AGENT; }
bool isRunFormula(WYSIMPLEACTIONTYPE t) { return t == WYSIMPLEACTIONTYPE_RUN_FORMULA; }
bool isReply(WYSIMPLEACTIONTYPE t) { return t == WYSIMPLEACTIONTYPE_SEND_REPLY; }

// Each descriptor ties a handle class to its body class, to the test for its action types and to a
// lambda that makes a default body. The handles below pass theirs to TakeCopyOf, CreateKindBody
// and SetterBody.
const WYSimpleActionKind kDatabase{WYCLASSID_WYSIMPLEDATABASEACTION, WYCLASSID_WYSIMPLEDATABASEACTIONBODY, isDatabase,
                                   true, false, []() -> WYSimpleActionBody* { return new WYSimpleDatabaseActionBody(); }};
// A folder action needs its kind: no default body is made.
const WYSimpleActionKind kFolder{WYCLASSID_WYSIMPLEFOLDERACTION, WYCLASSID_WYSIMPLEFOLDERACTIONBODY, isFolder, false,
                                 false, []() -> WYSimpleActionBody* { wy::Throw(WYERR_OBJECT_NOT_INITIALIZED); }};
const WYSimpleActionKind kModifyField{WYCLASSID_WYSIMPLEMODIFYFIELDACTION, WYCLASSID_WYSIMPLEMODIFYFIELDACTIONBODY,
                                      isModifyField, true, true,
                                      []() -> WYSimpleActionBody* { return new WYSimpleModifyFieldActionBody(); }};
const WYSimpleActionKind kRunAgent{WYCLASSID_WYSIMPLERUNAGENTACTION, WYCLASSID_WYSIMPLERUNAGENTACTIONBODY, isRunAgent,
                                   true, true, []() -> WYSimpleActionBody* { return new WYSimpleRunAgentActionBody(); }};
const WYSimpleActionKind kRunFormula{WYCLASSID_WYSIMPLERUNFORMULAACTION, WYCLASSID_WYSIMPLERUNFORMULAACTIONBODY,
                                     isRunFormula, true, true,
                                     []() -> WYSimpleActionBody* { return new WYSimpleRunFormulaActionBody(); }};
const WYSimpleActionKind kReply{WYCLASSID_WYSIMPLESENDREPLYACTION, WYCLASSID_WYSIMPLESENDREPLYACTIONBODY, isReply, true,
                                false, []() -> WYSimpleActionBody* { return new WYSimpleSendReplyActionBody(); }};

}  // namespace

// ---- Bodies with strings ---------------------------------------------------------------------------------

WYSimpleTextsActionBody::WYSimpleTextsActionBody(WYSIMPLEACTIONTYPE type, unsigned short structure,
                                                 unsigned long memoryLength, std::vector<unsigned long> lengthWords)
    : WYSimpleActionBody(type),
      Structure(structure),
      MemoryLength(memoryLength),
      LengthWords(std::move(lengthWords)),
      Texts(LengthWords.size()) {}

// The strings lie packed behind the fixed part, in the order of LengthWords, with neither zero
// bytes nor padding between them. With lengths 5 and 3, the second string starts 5 bytes after the
// first. The fixed part must be read before the loop, which takes the lengths from it.
void WYSimpleTextsActionBody::ReadRecord(const char* record, unsigned long length) {
    ReadFixed(record, length, Structure, MemoryLength);
    unsigned long consumed = ODSLength(Structure);
    for (size_t i = 0; i < LengthWords.size(); ++i) {
        const unsigned long n = Word(LengthWords[i]);
        // A string must lie inside its record.
        if (n > length - consumed) {
            // Without its fixed part, the body no longer counts as initialised when the error
            // leaves.
            Fixed.clear();
            wy::Throw(WYERR_RT_INVALID);
        }
        Texts[i] = wy::EngineString(record + consumed, n);
        consumed += n;
    }
    // The record's own length word may differ from the length the caller gave; the smaller one
    // bounds the trailing bytes. A word of 30 with 34 bytes at hand gives 30.
    const unsigned long declared = std::min<unsigned long>(Word(2), length);
    SetTrailingBytes(declared, consumed, record + consumed);
}

// LengthWords is not copied, so the target must be of the same kind, as in the Clone methods. Type
// is copied along with the rest because a folder body can have one of three.
void WYSimpleTextsActionBody::CopyTexts(const WYSimpleTextsActionBody& other) {
    Type = other.Type;
    Fixed = other.Fixed;
    Texts = other.Texts;
    CopyTrailingBytes(other);
}

// Adds up the strings as they are held, not the length words in the fixed part. With 12 bytes of
// fixed part, strings of 5 and 4 and nothing trailing, the sum of 21 is rounded to 22.
unsigned long WYSimpleTextsActionBody::GetSize() const {
    unsigned long size = ODSLength(Structure) + static_cast<unsigned long>(Trailing.size());
    for (const WYString& text : Texts) size += text.GetBufLength();
    return wy::EvenSize(size);
}

// The index counts the strings of the kind, not byte offsets: 0 and 1 for a kind with two length
// words, 0 alone for a kind with one. It is not tested, so callers have to keep within that range.
unsigned long WYSimpleTextsActionBody::SetText(unsigned long index, const WYString& text) {
    if (const unsigned long status = wy::SetterStatus(this)) return status;
    if (GetSize() - Texts[index].GetBufLength() + text.GetBufLength() > kMaxRecord) return WYCheckStatus(WYERR_RECORD_64K);
    // The text has to be stored before the record length is renewed below, because GetSize
    // measures the strings themselves.
    Texts[index] = text;
    SetWord(LengthWords[index], static_cast<unsigned short>(text.GetBufLength()));
    SetWord(2, static_cast<unsigned short>(GetSize()));
    return 0;
}

// Writes the strings one behind the other with nothing in between, so that ReadRecord can find
// them again by their lengths alone.
unsigned long WYSimpleTextsActionBody::Update(char* dest, char** next) const {
    char* at = nullptr;
    if (const unsigned long status = BeginUpdate(dest, next, Structure, &at)) return status;
    for (const WYString& text : Texts) {
        std::memcpy(at, text.GetBuf(), text.GetBufLength());
        at += text.GetBufLength();
    }
    return EndUpdate(at, next);
}

// The length words at 8 and 10 belong to the server name and the database path, in this order,
// which is also the order of the text numbers 0 and 1 in the handle. Together with the 8 bytes
// before them they make up the 12.
WYSimpleDatabaseActionBody::WYSimpleDatabaseActionBody()
    : WYSimpleTextsActionBody(WYSIMPLEACTIONTYPE_DATABASE, _CDSADATABASE, 12, {8, 10}) {
    NewFixed(Structure, MemoryLength);
}

// Throws if ReadRecord refuses the record, so a body that exists has been read in full.
WYSimpleDatabaseActionBody::WYSimpleDatabaseActionBody(const char* record, unsigned long length)
    : WYSimpleTextsActionBody(WYSIMPLEACTIONTYPE_DATABASE, _CDSADATABASE, 12, {8, 10}) {
    ReadRecord(record, length);
}

WYCLASSID WYSimpleDatabaseActionBody::GetClassID() const { return WYCLASSID_WYSIMPLEDATABASEACTIONBODY; }

// Starts from a default body of the same class, which brings the right offsets, and then replaces
// its content. The caller owns the result.
WYSimpleActionBody* WYSimpleDatabaseActionBody::Clone() const {
    auto* copy = new WYSimpleDatabaseActionBody();
    copy->CopyTexts(*this);
    return copy;
}

// Refuses a type that is not one of the three folder types before a fixed part is made.
WYSimpleFolderActionBody::WYSimpleFolderActionBody(WYSIMPLEACTIONTYPE type)
    : WYSimpleTextsActionBody(type, _CDSAFOLDER, 12, {8}) {
    if (!isFolder(type)) wy::Throw(WYERR_INVALID_PARAMETER);
    NewFixed(Structure, MemoryLength);
}

// The record itself says which folder type it is. The base is therefore started with the 8D type
// as a stopgap, and the type found from the signature replaces it before the record is read.
WYSimpleFolderActionBody::WYSimpleFolderActionBody(const char* record, unsigned long length)
    : WYSimpleTextsActionBody(WYSIMPLEACTIONTYPE_FOLDER_8D, _CDSAFOLDER, 12, {8}) {
    // Two bytes are needed for the signature that is copied next; the rest of the record is left
    // to ReadRecord.
    if (!record || length < 2) wy::Throw(WYERR_INVALID_PARAMETER);
    unsigned short signature = 0;
    // Copied by bytes, because the record pointer need not be aligned for a short.
    std::memcpy(&signature, record, 2);
    const WYSIMPLEACTIONTYPE type = TypeOfSignature(signature);
    if (!isFolder(type)) wy::Throw(WYERR_INVALID_PARAMETER);
    SetSimpleActionType(type);
    ReadRecord(record, length);
}

WYCLASSID WYSimpleFolderActionBody::GetClassID() const { return WYCLASSID_WYSIMPLEFOLDERACTIONBODY; }

// There is no default constructor to start from, so the body's own type is passed on.
WYSimpleActionBody* WYSimpleFolderActionBody::Clone() const {
    auto* copy = new WYSimpleFolderActionBody(Type);
    copy->CopyTexts(*this);
    return copy;
}

// Text 0 is the field name, with its length at offset 8, and text 1 the value, with its length at
// 10.
WYSimpleModifyFieldActionBody::WYSimpleModifyFieldActionBody()
    : WYSimpleTextsActionBody(WYSIMPLEACTIONTYPE_MODIFY_FIELD, _CDSAMODIFYFIELD, 12, {8, 10}) {
    NewFixed(Structure, MemoryLength);
}

WYSimpleModifyFieldActionBody::WYSimpleModifyFieldActionBody(const char* record, unsigned long length)
    : WYSimpleTextsActionBody(WYSIMPLEACTIONTYPE_MODIFY_FIELD, _CDSAMODIFYFIELD, 12, {8, 10}) {
    ReadRecord(record, length);
}

WYCLASSID WYSimpleModifyFieldActionBody::GetClassID() const { return WYCLASSID_WYSIMPLEMODIFYFIELDACTIONBODY; }

WYSimpleActionBody* WYSimpleModifyFieldActionBody::Clone() const {
    auto* copy = new WYSimpleModifyFieldActionBody();
    copy->CopyTexts(*this);
    return copy;
}

// One string, the agent name, with its length at offset 8. The fixed part is 12 bytes, as in the
// folder kind, so the string does not follow directly on its length word.
WYSimpleRunAgentActionBody::WYSimpleRunAgentActionBody()
    : WYSimpleTextsActionBody(WYSIMPLEACTIONTYPE_RUN_AGENT, _CDSARUNAGENT, 12, {8}) {
    NewFixed(Structure, MemoryLength);
}

WYSimpleRunAgentActionBody::WYSimpleRunAgentActionBody(const char* record, unsigned long length)
    : WYSimpleTextsActionBody(WYSIMPLEACTIONTYPE_RUN_AGENT, _CDSARUNAGENT, 12, {8}) {
    ReadRecord(record, length);
}

WYCLASSID WYSimpleRunAgentActionBody::GetClassID() const { return WYCLASSID_WYSIMPLERUNAGENTACTIONBODY; }

WYSimpleActionBody* WYSimpleRunAgentActionBody::Clone() const {
    auto* copy = new WYSimpleRunAgentActionBody();
    copy->CopyTexts(*this);
    return copy;
}

// The fixed part ends with the length word at offset 8, which makes 10 bytes. The default flag is
// a negative one, so GetReplyToAgents gives 0 for a new body.
WYSimpleSendReplyActionBody::WYSimpleSendReplyActionBody()
    : WYSimpleTextsActionBody(WYSIMPLEACTIONTYPE_SEND_REPLY, _CDSAREPLY, 10, {8}) {
    NewFixed(Structure, MemoryLength);
    SetDword(4, 0x8);  // do not reply to agents
}

WYSimpleSendReplyActionBody::WYSimpleSendReplyActionBody(const char* record, unsigned long length)
    : WYSimpleTextsActionBody(WYSIMPLEACTIONTYPE_SEND_REPLY, _CDSAREPLY, 10, {8}) {
    ReadRecord(record, length);
}

WYCLASSID WYSimpleSendReplyActionBody::GetClassID() const { return WYCLASSID_WYSIMPLESENDREPLYACTIONBODY; }

WYSimpleActionBody* WYSimpleSendReplyActionBody::Clone() const {
    auto* copy = new WYSimpleSendReplyActionBody();
    copy->CopyTexts(*this);
    return copy;
}

// ---- Run formula -----------------------------------------------------------------------------------------

WYSimpleRunFormulaActionBody::WYSimpleRunFormulaActionBody() : WYSimpleActionBody(WYSIMPLEACTIONTYPE_RUN_FORMULA) {
    // The 10 bytes end with the word at offset 8 that holds the length of the code.
    NewFixed(_CDSAFORMULA, 10);
}

// Follows the same steps as ReadRecord of the string kinds, with a single run of formula code in
// place of the strings. The fixed part comes first, since the length of the code is read from it.
WYSimpleRunFormulaActionBody::WYSimpleRunFormulaActionBody(const char* record, unsigned long length)
    : WYSimpleActionBody(WYSIMPLEACTIONTYPE_RUN_FORMULA) {
    ReadFixed(record, length, _CDSAFORMULA, 10);
    unsigned long consumed = ODSLength(_CDSAFORMULA);
    const unsigned long code = Word(8);
    // The code must fit in what is left behind the fixed part; a length equal to the rest is
    // accepted.
    if (code > length - consumed) {
        Fixed.clear();
        wy::Throw(WYERR_RT_INVALID);
    }
    // A record may come without code. SetCode is then not called, and Formula stays as its default
    // constructor left it.
    if (code) {
        // The error is wanted as a status, so that Fixed can be cleared before it is thrown on.
        const unsigned long status = wy::StatusOrThrown(
            [&] { return Formula.SetCode(record + consumed, code, 0); });
        if (status) {
            Fixed.clear();
            wy::Throw(status);
        }
    }
    // Moves past the code, so that the bytes behind it are taken as the trailing ones.
    consumed += code;
    SetTrailingBytes(std::min<unsigned long>(Word(2), length), consumed, record + consumed);
}

WYCLASSID WYSimpleRunFormulaActionBody::GetClassID() const { return WYCLASSID_WYSIMPLERUNFORMULAACTIONBODY; }

// The type needs no copying, as both constructors of this class set the same one. The length word
// of the code comes along inside Fixed and so agrees with the copied formula.
WYSimpleActionBody* WYSimpleRunFormulaActionBody::Clone() const {
    auto* copy = new WYSimpleRunFormulaActionBody();
    copy->Fixed = Fixed;
    copy->Formula = Formula;
    copy->CopyTrailingBytes(*this);
    return copy;
}

// Takes the length of the code from the formula, not from the word at offset 8, so SetFormula can
// call it as soon as the new formula is in place.
unsigned long WYSimpleRunFormulaActionBody::GetSize() const {
    return wy::EvenSize(ODSLength(_CDSAFORMULA) + Formula.GetCodeLength() + static_cast<unsigned long>(Trailing.size()));
}

unsigned long WYSimpleRunFormulaActionBody::Update(char* dest, char** next) const {
    char* at = nullptr;
    if (const unsigned long status = BeginUpdate(dest, next, _CDSAFORMULA, &at)) return status;
    // Checked after BeginUpdate, so a status from there, such as one for a bad destination, is
    // returned before a missing formula is reported.
    if (Formula.IsNull()) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    std::memcpy(at, Formula.GetCode(), Formula.GetCodeLength());
    // The cursor is moved by the code's exact length, which may be odd.
    return EndUpdate(at + Formula.GetCodeLength(), next);
}

// ---- Handles ---------------------------------------------------------------------------------------------

WYSimpleDatabaseAction::WYSimpleDatabaseAction() = default;
// The copy starts as an empty handle and gets its content through TakeCopyOf, as the assignment
// does. The other handles follow the same pattern with their own descriptors.
WYSimpleDatabaseAction::WYSimpleDatabaseAction(const WYSimpleDatabaseAction& other) : WYSimpleAction() {
    TakeCopyOf(other, kDatabase);
}
// Accepts a handle of the general class; kDatabase carries the test for the types that belong to
// this one.
WYSimpleDatabaseAction::WYSimpleDatabaseAction(const WYSimpleAction& other) { TakeCopyOf(other, kDatabase); }
WYSimpleDatabaseAction::WYSimpleDatabaseAction(const WYSimpleDatabaseActionBody* body) { CreateKindBody(body, kDatabase); }
WYSimpleDatabaseAction& WYSimpleDatabaseAction::operator=(const WYSimpleDatabaseAction& other) {
    TakeCopyOf(other, kDatabase);
    return *this;
}
WYCLASSID WYSimpleDatabaseAction::GetClassID() const { return WYCLASSID_WYSIMPLEDATABASEACTION; }
// The cast to the shared base class is unchecked and holds for bodies of the string kinds. The
// number given to Text is the place of the string in LengthWords.
WYString WYSimpleDatabaseAction::GetServerName() const {
    return static_cast<WYSimpleTextsActionBody*>(KindBody())->Text(0);
}
// SetterBody may come back without a body; the status for that case is then obtained from
// SetterStatus. The string setters of the other handles do the same.
unsigned long WYSimpleDatabaseAction::SetServerName(const WYString& name) {
    auto* body = static_cast<WYSimpleTextsActionBody*>(SetterBody(kDatabase));
    return body ? body->SetText(0, name) : wy::SetterStatus(nullptr);
}
WYString WYSimpleDatabaseAction::GetDatabasePathname() const {
    return static_cast<WYSimpleTextsActionBody*>(KindBody())->Text(1);
}
// Text 1 is the second string in the record, so a server name of another length moves the path,
// which the next Update takes into account.
unsigned long WYSimpleDatabaseAction::SetDatabasePathname(const WYString& path) {
    auto* body = static_cast<WYSimpleTextsActionBody*>(SetterBody(kDatabase));
    return body ? body->SetText(1, path) : wy::SetterStatus(nullptr);
}
int WYSimpleDatabaseAction::GetDeleteFromSource() const { return wy::ActionFlag(KindBody(), 0x1); }
unsigned long WYSimpleDatabaseAction::SetDeleteFromSource(int on) { return wy::SetActionFlag(SetterBody(kDatabase), 0x1, on); }

WYSimpleFolderAction::WYSimpleFolderAction() = default;
// The way to start a new folder action, since its type cannot be guessed. The body's constructor
// throws for other types before the handle is given anything.
WYSimpleFolderAction::WYSimpleFolderAction(WYSIMPLEACTIONTYPE type) {
    WYSmartPtr::operator=(new WYSimpleFolderActionBody(type));
}
WYSimpleFolderAction::WYSimpleFolderAction(const WYSimpleFolderAction& other) : WYSimpleAction() {
    TakeCopyOf(other, kFolder);
}
WYSimpleFolderAction::WYSimpleFolderAction(const WYSimpleAction& other) { TakeCopyOf(other, kFolder); }
WYSimpleFolderAction::WYSimpleFolderAction(const WYSimpleFolderActionBody* body) {
    // The other handles pass a null body on to CreateKindBody. Here it is refused at once, because
    // kFolder has no default body to offer.
    if (!body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    CreateKindBody(body, kFolder);
}
WYSimpleFolderAction& WYSimpleFolderAction::operator=(const WYSimpleFolderAction& other) {
    TakeCopyOf(other, kFolder);
    return *this;
}
WYCLASSID WYSimpleFolderAction::GetClassID() const { return WYCLASSID_WYSIMPLEFOLDERACTION; }
WYString WYSimpleFolderAction::GetFolderName() const { return static_cast<WYSimpleTextsActionBody*>(KindBody())->Text(0); }
// Gives an error status on a handle without a body: the type must be chosen first through the
// constructor that takes it.
unsigned long WYSimpleFolderAction::SetFolderName(const WYString& name) {
    auto* body = static_cast<WYSimpleTextsActionBody*>(SetterBody(kFolder));
    return body ? body->SetText(0, name) : wy::SetterStatus(nullptr);
}
// The two folder options are separate bits, 0x1 and 0x2, and each setter passes just its own.
int WYSimpleFolderAction::GetCreateNewFolder() const { return wy::ActionFlag(KindBody(), 0x1); }
unsigned long WYSimpleFolderAction::SetCreateNewFolder(int on) { return wy::SetActionFlag(SetterBody(kFolder), 0x1, on); }
int WYSimpleFolderAction::GetPrivateFolder() const { return wy::ActionFlag(KindBody(), 0x2); }
unsigned long WYSimpleFolderAction::SetPrivateFolder(int on) { return wy::SetActionFlag(SetterBody(kFolder), 0x2, on); }

WYSimpleModifyFieldAction::WYSimpleModifyFieldAction() = default;
WYSimpleModifyFieldAction::WYSimpleModifyFieldAction(const WYSimpleModifyFieldAction& other) : WYSimpleAction() {
    TakeCopyOf(other, kModifyField);
}
WYSimpleModifyFieldAction::WYSimpleModifyFieldAction(const WYSimpleAction& other) { TakeCopyOf(other, kModifyField); }
WYSimpleModifyFieldAction::WYSimpleModifyFieldAction(const WYSimpleModifyFieldActionBody* body) {
    CreateKindBody(body, kModifyField);
}
WYSimpleModifyFieldAction& WYSimpleModifyFieldAction::operator=(const WYSimpleModifyFieldAction& other) {
    TakeCopyOf(other, kModifyField);
    return *this;
}
WYCLASSID WYSimpleModifyFieldAction::GetClassID() const { return WYCLASSID_WYSIMPLEMODIFYFIELDACTION; }
WYString WYSimpleModifyFieldAction::GetFieldName() const {
    return static_cast<WYSimpleTextsActionBody*>(KindBody())->Text(0);
}
// Changing the name leaves the value string alone; SetText renews the length word of the name and
// that of the record.
unsigned long WYSimpleModifyFieldAction::SetFieldName(const WYString& name) {
    auto* body = static_cast<WYSimpleTextsActionBody*>(SetterBody(kModifyField));
    return body ? body->SetText(0, name) : wy::SetterStatus(nullptr);
}
WYString WYSimpleModifyFieldAction::GetValueString() const {
    return static_cast<WYSimpleTextsActionBody*>(KindBody())->Text(1);
}
// The value is stored as plain text behind the field name.
unsigned long WYSimpleModifyFieldAction::SetValueString(const WYString& value) {
    auto* body = static_cast<WYSimpleTextsActionBody*>(SetterBody(kModifyField));
    return body ? body->SetText(1, value) : wy::SetterStatus(nullptr);
}
// Replace and append are two bits of their own, and neither setter here touches the other's. A
// caller changing from one to the other has to set both.
int WYSimpleModifyFieldAction::GetReplaceField() const { return wy::ActionFlag(KindBody(), 0x1); }
unsigned long WYSimpleModifyFieldAction::SetReplaceField(int on) { return wy::SetActionFlag(SetterBody(kModifyField), 0x1, on); }
int WYSimpleModifyFieldAction::GetAppendToField() const { return wy::ActionFlag(KindBody(), 0x2); }
unsigned long WYSimpleModifyFieldAction::SetAppendToField(int on) { return wy::SetActionFlag(SetterBody(kModifyField), 0x2, on); }

WYSimpleRunFormulaAction::WYSimpleRunFormulaAction() = default;
WYSimpleRunFormulaAction::WYSimpleRunFormulaAction(const WYSimpleRunFormulaAction& other) : WYSimpleAction() {
    TakeCopyOf(other, kRunFormula);
}
WYSimpleRunFormulaAction::WYSimpleRunFormulaAction(const WYSimpleAction& other) { TakeCopyOf(other, kRunFormula); }
WYSimpleRunFormulaAction::WYSimpleRunFormulaAction(const WYSimpleRunFormulaActionBody* body) {
    CreateKindBody(body, kRunFormula);
}
WYSimpleRunFormulaAction& WYSimpleRunFormulaAction::operator=(const WYSimpleRunFormulaAction& other) {
    TakeCopyOf(other, kRunFormula);
    return *this;
}
WYCLASSID WYSimpleRunFormulaAction::GetClassID() const { return WYCLASSID_WYSIMPLERUNFORMULAACTION; }
// Reports by status instead of throwing, and so tests Body itself. The caller's formula is
// assigned after both checks and is left alone when one of them fails.
unsigned long WYSimpleRunFormulaAction::GetFormula(WYFormula* formula) const {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    if (!formula) return WYCheckStatus(WYERR_NULL_POINTER);
    *formula = static_cast<WYSimpleRunFormulaActionBody*>(Body)->Formula;
    return 0;
}
// Refuses in three ways before changing anything: no body and a record too long give a status, a
// formula without code throws.
unsigned long WYSimpleRunFormulaAction::SetFormula(const WYFormula& formula) {
    auto* body = static_cast<WYSimpleRunFormulaActionBody*>(SetterBody(kRunFormula));
    if (!body) return wy::SetterStatus(nullptr);
    // A formula without code is refused before the action changes.
    if (formula.IsNull() || formula.GetCodeLength() == 0) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    const unsigned long code = formula.GetCodeLength();
    // The new size is worked out in advance with the new code and the trailing bytes kept. With 10
    // bytes of fixed part and nothing trailing, 65524 bytes of code make 65534 and pass, while
    // 65525 make 65535, are rounded to 65536 and are refused.
    if (wy::EvenSize(ODSLength(_CDSAFORMULA) + code + static_cast<unsigned long>(body->Trailing.size())) > 0xFFFF)
        return WYCheckStatus(WYERR_RECORD_64K);
    // The formula goes in first, since GetSize, used for the record length below, measures its
    // code.
    body->Formula = formula;
    // The cast loses nothing: the check above has kept the whole record, and so the code, within
    // 16 bits.
    body->SetWord(8, static_cast<unsigned short>(code));
    body->SetWord(2, static_cast<unsigned short>(body->GetSize()));
    return 0;
}
// Flag bits are counted afresh for each kind, so 0x1 and 0x2 mean something else here than in the
// other handles.
int WYSimpleRunFormulaAction::GetSelectDocuments() const { return wy::ActionFlag(KindBody(), 0x1); }
unsigned long WYSimpleRunFormulaAction::SetSelectDocuments(int on) { return wy::SetActionFlag(SetterBody(kRunFormula), 0x1, on); }
int WYSimpleRunFormulaAction::GetCopyToNewDocument() const { return wy::ActionFlag(KindBody(), 0x2); }
unsigned long WYSimpleRunFormulaAction::SetCopyToNewDocument(int on) {
    return wy::SetActionFlag(SetterBody(kRunFormula), 0x2, on);
}

WYSimpleRunAgentAction::WYSimpleRunAgentAction() = default;
WYSimpleRunAgentAction::WYSimpleRunAgentAction(const WYSimpleRunAgentAction& other) : WYSimpleAction() {
    TakeCopyOf(other, kRunAgent);
}
WYSimpleRunAgentAction::WYSimpleRunAgentAction(const WYSimpleAction& other) { TakeCopyOf(other, kRunAgent); }
WYSimpleRunAgentAction::WYSimpleRunAgentAction(const WYSimpleRunAgentActionBody* body) { CreateKindBody(body, kRunAgent); }
WYSimpleRunAgentAction& WYSimpleRunAgentAction::operator=(const WYSimpleRunAgentAction& other) {
    TakeCopyOf(other, kRunAgent);
    return *this;
}
WYCLASSID WYSimpleRunAgentAction::GetClassID() const { return WYCLASSID_WYSIMPLERUNAGENTACTION; }
WYString WYSimpleRunAgentAction::GetAgentName() const { return static_cast<WYSimpleTextsActionBody*>(KindBody())->Text(0); }
// The agent name is the one string of this kind, hence text 0; a second index would have no length
// word.
unsigned long WYSimpleRunAgentAction::SetAgentName(const WYString& name) {
    auto* body = static_cast<WYSimpleTextsActionBody*>(SetterBody(kRunAgent));
    return body ? body->SetText(0, name) : wy::SetterStatus(nullptr);
}

WYSimpleSendReplyAction::WYSimpleSendReplyAction() = default;
WYSimpleSendReplyAction::WYSimpleSendReplyAction(const WYSimpleSendReplyAction& other) : WYSimpleAction() {
    TakeCopyOf(other, kReply);
}
WYSimpleSendReplyAction::WYSimpleSendReplyAction(const WYSimpleAction& other) { TakeCopyOf(other, kReply); }
WYSimpleSendReplyAction::WYSimpleSendReplyAction(const WYSimpleSendReplyActionBody* body) { CreateKindBody(body, kReply); }
WYSimpleSendReplyAction& WYSimpleSendReplyAction::operator=(const WYSimpleSendReplyAction& other) {
    TakeCopyOf(other, kReply);
    return *this;
}
WYCLASSID WYSimpleSendReplyAction::GetClassID() const { return WYCLASSID_WYSIMPLESENDREPLYACTION; }
// Returns the reply text as stored, without the zero byte that a message part of send mail
// carries.
WYString WYSimpleSendReplyAction::GetMessageBody() const {
    return static_cast<WYSimpleTextsActionBody*>(KindBody())->Text(0);
}
unsigned long WYSimpleSendReplyAction::SetMessageBody(const WYString& text) {
    auto* body = static_cast<WYSimpleTextsActionBody*>(SetterBody(kReply));
    return body ? body->SetText(0, text) : wy::SetterStatus(nullptr);
}
// Goes by the length word at offset 8, which reading fills and SetText renews. An empty text
// therefore counts as no message body, whereas an empty part of a send mail action still has 2
// bytes and counts as present.
int WYSimpleSendReplyAction::HasMessageBody() const {
    const WYSimpleActionBody* body = KindBody();
    // The length word lies in the fixed part, so the body must have one before it is read.
    if (body->Fixed.empty()) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return body->Word(8) ? 1 : 0;
}
int WYSimpleSendReplyAction::GetReplyToAll() const { return wy::ActionFlag(KindBody(), 0x1); }
unsigned long WYSimpleSendReplyAction::SetReplyToAll(int on) { return wy::SetActionFlag(SetterBody(kReply), 0x1, on); }
int WYSimpleSendReplyAction::GetIncludeDocument() const { return wy::ActionFlag(KindBody(), 0x2); }
unsigned long WYSimpleSendReplyAction::SetIncludeDocument(int on) { return wy::SetActionFlag(SetterBody(kReply), 0x2, on); }
int WYSimpleSendReplyAction::GetSaveMessage() const { return wy::ActionFlag(KindBody(), 0x4); }
unsigned long WYSimpleSendReplyAction::SetSaveMessage(int on) { return wy::SetActionFlag(SetterBody(kReply), 0x4, on); }
// The stored bit 0x8 means the opposite of the name: set, it stops replies to agents. The getter
// turns it round, giving 1 when the bit is clear, and the setter below stores !on.
int WYSimpleSendReplyAction::GetReplyToAgents() const { return wy::ActionFlag(KindBody(), 0x8) ? 0 : 1; }
unsigned long WYSimpleSendReplyAction::SetReplyToAgents(int on) { return wy::SetActionFlag(SetterBody(kReply), 0x8, !on); }
// Uses 0x10, the next bit after the inverted one, and is not inverted itself.
int WYSimpleSendReplyAction::GetReplyOnce() const { return wy::ActionFlag(KindBody(), 0x10); }
unsigned long WYSimpleSendReplyAction::SetReplyOnce(int on) { return wy::SetActionFlag(SetterBody(kReply), 0x10, on); }
