// Mail simple actions: send mail and send newsletter (five message parts, To, CC, BCC and
// Subject each a text or a compiled formula, and the message body; the newsletter adds a view
// name, a summary flag and a gather count), with their handles. Send reply, a kind with one
// string, lives with the other one-record kinds.
#include "wyaction.h"
#include "wycoreint.h"
#include "wysimplekind.h"
#include "npendrel.h"

#include <cstring>

namespace {

// Reads, edits and writes records made of a fixed part followed by packed runs of bytes: a view
// name for one of the two kinds, up to five message parts, then trailing bytes. Length words
// inside the fixed part say how long each run is, and bits in the dword at offset 4 tell formula
// code from text. A setter therefore changes content, bit and length word together, and the record
// length word last. The handles turn named calls into part numbers 0 to 4 and pass them to the
// shared body, whose ReadRecord and Update walk the runs in the same order.
constexpr unsigned long kMaxRecord = 0xFFFF;
constexpr unsigned long kParts = 5;

bool isSendMail(WYSIMPLEACTIONTYPE t) { return t == WYSIMPLEACTIONTYPE_SEND_MAIL; }
bool isNewsletter(WYSIMPLEACTIONTYPE t) { return t == WYSIMPLEACTIONTYPE_SEND_NEWSLETTER; }

// The handle below passes this descriptor to TakeCopyOf, CreateKindBody and SetterBody; its lambda
// makes a default body on the heap.
const WYSimpleActionKind kSendMail{WYCLASSID_WYSIMPLESENDMAILACTION, WYCLASSID_WYSIMPLESENDMAILACTIONBODY, isSendMail,
                                   true, false, []() -> WYSimpleActionBody* { return new WYSimpleSendMailActionBody(); }};
const WYSimpleActionKind kNewsletter{WYCLASSID_WYSIMPLESENDNEWSLETTERACTION, WYCLASSID_WYSIMPLESENDNEWSLETTERACTIONBODY,
                                     isNewsletter, true, false,
                                     []() -> WYSimpleActionBody* { return new WYSimpleSendNewsletterActionBody(); }};

// Parts 0 to 3 give 0x8, 0x10, 0x20 and 0x40, which leaves the bits 0x1, 0x2 and 0x4 to the
// options of the handles.
unsigned long formulaBit(unsigned long part) { return 0x8UL << part; }

// The room a text takes as a message part: its bytes and a zero byte, rounded up to even.
unsigned long textRoom(const WYString& text) { return wy::EvenSize(text.GetBufLength() + 1); }

// Throws when the body has no fixed part, since lengths and flags are read from it; otherwise it
// hands the body back so that the check can stand inside an expression. The pointer itself is not
// tested, so it must not be null.
const WYSimpleActionBody* fixedBody(const WYSimpleActionBody* body) {
    if (body->Fixed.empty()) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    return body;
}

}  // namespace

// ---- Bodies ----------------------------------------------------------------------------------------------

WYSimpleMessageActionBody::WYSimpleMessageActionBody(WYSIMPLEACTIONTYPE type, unsigned short structure,
                                                     unsigned long memoryLength, unsigned long partWords, long viewWord)
    : WYSimpleActionBody(type), Structure(structure), MemoryLength(memoryLength), PartWords(partWords), ViewWord(viewWord) {}

// The five length words lie side by side from PartWords on. For send mail, with PartWords 8, the
// Subject (part 3) has its length at offset 14. Zero means that the record has no such part.
unsigned short WYSimpleMessageActionBody::PartLength(unsigned long part) const { return Word(PartWords + 2 * part); }

// Part 4, the message body, is text whatever the flags say; without the bound its bit would be
// 0x80.
bool WYSimpleMessageActionBody::IsFormulaPart(unsigned long part) const {
    return part < 4 && (Dword(4) & formulaBit(part)) != 0;
}

// Takes the record apart from front to back. The fixed part has to come first, because the lengths
// of all later runs are read from it. A run that does not fit, or code that the formula refuses,
// clears Fixed and throws, so the body does not pass for an initialised one.
void WYSimpleMessageActionBody::ReadRecord(const char* record, unsigned long length) {
    ReadFixed(record, length, Structure, MemoryLength);
    // Runs start after the length the structure has in the record, which is asked from ODSLength
    // and kept apart from MemoryLength.
    unsigned long consumed = ODSLength(Structure);
    // Every run must lie inside the record.
    auto take = [&](unsigned long n) {
        // Compares with what is left instead of adding n to consumed. With length 40 and 30 bytes
        // consumed, a run of 10 still fits and one of 11 is refused.
        if (n > length - consumed) {
            Fixed.clear();
            wy::Throw(WYERR_RT_INVALID);
        }
        const char* at = record + consumed;
        consumed += n;
        return at;
    };
    // A negative ViewWord marks a kind without a view name; such a record goes straight on to its
    // parts.
    if (ViewWord >= 0) {
        const unsigned long v = Word(static_cast<unsigned long>(ViewWord));
        ViewName = wy::EngineString(take(v), v);
    }
    for (unsigned long part = 0; part < kParts; ++part) {
        const unsigned long n = PartLength(part);
        // An absent part takes no bytes, and its formula bit is not looked at.
        if (!n) continue;
        const char* at = take(n);
        if (IsFormulaPart(part)) {
            // The failure is wanted as a status here, so that Fixed can be cleared before the
            // error goes on to the caller.
            const unsigned long status = wy::StatusOrThrown([&] { return Formulas[part].SetCode(at, n, 0); });
            if (status) {
                Fixed.clear();
                wy::Throw(status);
            }
        } else {
            // The text runs to its zero byte, or fills the part when it has none.
            const void* zero = std::memchr(at, 0, n);
            // For a part of 4 bytes holding "ab" and two zero bytes, the text is 2 bytes long
            // although the part stays 4.
            const unsigned long text = zero ? static_cast<unsigned long>(static_cast<const char*>(zero) - at) : n;
            Texts[part] = wy::EngineString(at, text);
            // The raw bytes are kept beside the text, so that Update can write an unchanged part
            // back exactly as it came, including anything behind its zero byte.
            PartBytes[part].assign(at, n);
        }
    }
    // The end of the record is the smaller of its own length word and the length the caller gave:
    // a word of 50 with 46 bytes at hand gives 46.
    SetTrailingBytes(std::min<unsigned long>(Word(2), length), consumed, record + consumed);
}

// Takes over content, not layout: Structure, MemoryLength, PartWords and ViewWord are left alone,
// so both bodies must be of the same kind, as they are in the Clone methods. Fixed has to come
// along with the runs, because it holds their lengths and formula bits.
void WYSimpleMessageActionBody::CopyMessage(const WYSimpleMessageActionBody& other) {
    Type = other.Type;
    Fixed = other.Fixed;
    ViewName = other.ViewName;
    for (unsigned long part = 0; part < kParts; ++part) {
        if (part < 4) Formulas[part] = other.Formulas[part];
        Texts[part] = other.Texts[part];
        PartBytes[part] = other.PartBytes[part];
    }
    CopyTrailingBytes(other);
}

// Gives the unrounded record size as it would be if the given part had the given length, which
// lets a setter test a change before making it. With To at 6 and Subject at 10, asking for part 3
// at 20 counts 26 bytes for the two instead of 16. Passing kParts matches no part and gives the
// present size.
unsigned long WYSimpleMessageActionBody::SizeWith(unsigned long part, unsigned long length) const {
    unsigned long size = ODSLength(Structure) + static_cast<unsigned long>(Trailing.size());
    if (ViewWord >= 0) size += Word(static_cast<unsigned long>(ViewWord));
    for (unsigned long p = 0; p < kParts; ++p) size += p == part ? length : PartLength(p);
    return size;
}

// Sums the length words, not the stored texts, so these words must be up to date before it is
// called.
unsigned long WYSimpleMessageActionBody::GetSize() const {
    fixedBody(this);
    return wy::EvenSize(SizeWith(kParts, 0));
}

// Both limits are tested before anything changes, so a refused text leaves the old part in place.
// An empty text still takes 2 bytes, its zero byte and one of padding, and so the part counts as
// present afterwards.
unsigned long WYSimpleMessageActionBody::SetPartText(unsigned long part, const WYString& text) {
    if (const unsigned long status = wy::SetterStatus(this)) return status;
    const unsigned long room = textRoom(text);
    // The room goes into a 16-bit length word, and the whole record, rounded to even, into
    // another. Since the sum is rounded first, 0xFFFE is the largest record accepted: 0xFFFF would
    // become 0x10000.
    if (room > 0xFFFF || wy::EvenSize(SizeWith(part, room)) > kMaxRecord) return WYCheckStatus(WYERR_RECORD_64K);
    Texts[part] = text;
    // Without this, a new text needing the same room as the old one would pass the size test in
    // Update, and the old bytes would be written.
    PartBytes[part].clear();
    // The part may have been a formula until now. Its old formula object stays in Formulas but is
    // no longer read once the bit is off.
    if (part < 4) SetDword(4, Dword(4) & ~formulaBit(part));
    SetWord(PartWords + 2 * part, static_cast<unsigned short>(room));
    // Must follow the part's own length word, from which GetSize adds up the record.
    SetWord(2, static_cast<unsigned short>(GetSize()));
    return 0;
}

// Turns the part into a formula and reports trouble in two ways: a formula without code throws, a
// record grown too long returns a status. A former text stays in Texts and PartBytes, where it is
// ignored while the bit is set and replaced by the next SetPartText.
unsigned long WYSimpleMessageActionBody::SetPartFormula(unsigned long part, const WYFormula& formula) {
    if (const unsigned long status = wy::SetterStatus(this)) return status;
    // A formula without code is refused before the part changes.
    if (formula.IsNull() || formula.GetCodeLength() == 0) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    const unsigned long code = formula.GetCodeLength();
    // Code is counted at its exact length, without the zero byte and padding of a text; just the
    // record as a whole is rounded to even.
    if (wy::EvenSize(SizeWith(part, code)) > kMaxRecord) return WYCheckStatus(WYERR_RECORD_64K);
    Formulas[part] = formula;
    SetDword(4, Dword(4) | formulaBit(part));
    SetWord(PartWords + 2 * part, static_cast<unsigned short>(code));
    SetWord(2, static_cast<unsigned short>(GetSize()));
    return 0;
}

// Needs a kind with a view word, since ViewWord is used as an offset without a test; the
// newsletter handle is its caller here. The name is stored without a zero byte or padding, unlike
// a text part.
unsigned long WYSimpleMessageActionBody::SetViewName(const WYString& name) {
    if (const unsigned long status = wy::SetterStatus(this)) return status;
    const unsigned long old = Word(static_cast<unsigned long>(ViewWord));
    // Takes the old name out of the sum and puts the new one in: 100 bytes with a name of 10
    // replaced by one of 25 make 115, rounded to 116.
    if (wy::EvenSize(SizeWith(kParts, 0) - old + name.GetBufLength()) > kMaxRecord)
        return WYCheckStatus(WYERR_RECORD_64K);
    ViewName = name;
    SetWord(static_cast<unsigned long>(ViewWord), static_cast<unsigned short>(name.GetBufLength()));
    SetWord(2, static_cast<unsigned short>(GetSize()));
    return 0;
}

// Writes the runs in the order in which ReadRecord takes them. Each part fills exactly the bytes
// its length word promises, or the next one would be looked for in the wrong place.
unsigned long WYSimpleMessageActionBody::Update(char* dest, char** next) const {
    char* at = nullptr;
    if (const unsigned long status = BeginUpdate(dest, next, Structure, &at)) return status;
    if (ViewWord >= 0) {
        std::memcpy(at, ViewName.GetBuf(), ViewName.GetBufLength());
        at += ViewName.GetBufLength();
    }
    for (unsigned long part = 0; part < kParts; ++part) {
        const unsigned long n = PartLength(part);
        if (!n) continue;
        if (IsFormulaPart(part)) {
            // A missing formula, or one whose code differs in length from the word, ends the
            // update with an error before EndUpdate is reached.
            if (Formulas[part].IsNull() || Formulas[part].GetCodeLength() != n)
                return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
            std::memcpy(at, Formulas[part].GetCode(), n);
        } else if (PartBytes[part].size() == n) {
            std::memcpy(at, PartBytes[part].data(), n);
        } else {
            // The text, its zero byte and zeros up to the part's length word.
            const unsigned long text = std::min<unsigned long>(Texts[part].GetBufLength(), n);
            // With a text of 4 bytes in a part of 6, the 4 bytes are followed by 2 zeros; with 5
            // bytes there is 1.
            std::memcpy(at, Texts[part].GetBuf(), text);
            std::memset(at + text, 0, n - text);
        }
        at += n;
    }
    return EndUpdate(at, next);
}

// The 18 bytes are 8 in front of the length words and five words of 2 bytes each; -1 says that
// there is no view name.
WYSimpleSendMailActionBody::WYSimpleSendMailActionBody()
    : WYSimpleMessageActionBody(WYSIMPLEACTIONTYPE_SEND_MAIL, _CDSASENDMAIL, 18, 8, -1) {
    NewFixed(Structure, MemoryLength);
}

// Throws when ReadRecord refuses the record, so that no half-read body is left over.
WYSimpleSendMailActionBody::WYSimpleSendMailActionBody(const char* record, unsigned long length)
    : WYSimpleMessageActionBody(WYSIMPLEACTIONTYPE_SEND_MAIL, _CDSASENDMAIL, 18, 8, -1) {
    ReadRecord(record, length);
}

WYCLASSID WYSimpleSendMailActionBody::GetClassID() const { return WYCLASSID_WYSIMPLESENDMAILACTIONBODY; }

// The new body belongs to the caller; CopyMessage replaces the default fixed part that the
// constructor gave it.
WYSimpleActionBody* WYSimpleSendMailActionBody::Clone() const {
    auto* copy = new WYSimpleSendMailActionBody();
    copy->CopyMessage(*this);
    return copy;
}

// The length words start at 16 and end at 26. The gather count at offset 8 and the view name's
// length word at 12 lie in front of them.
WYSimpleSendNewsletterActionBody::WYSimpleSendNewsletterActionBody()
    : WYSimpleMessageActionBody(WYSIMPLEACTIONTYPE_SEND_NEWSLETTER, _CDSANEWSLETTER, 26, 16, 12) {
    NewFixed(Structure, MemoryLength);
    SetDword(4, 0x1);  // include summary
}

WYSimpleSendNewsletterActionBody::WYSimpleSendNewsletterActionBody(const char* record, unsigned long length)
    : WYSimpleMessageActionBody(WYSIMPLEACTIONTYPE_SEND_NEWSLETTER, _CDSANEWSLETTER, 26, 16, 12) {
    ReadRecord(record, length);
}

WYCLASSID WYSimpleSendNewsletterActionBody::GetClassID() const { return WYCLASSID_WYSIMPLESENDNEWSLETTERACTIONBODY; }

WYSimpleActionBody* WYSimpleSendNewsletterActionBody::Clone() const {
    auto* copy = new WYSimpleSendNewsletterActionBody();
    copy->CopyMessage(*this);
    return copy;
}

// ---- Message parts of the handles ------------------------------------------------------------------------

WYSimpleMessageActionBody* WYSimpleMessageAction::MessageBody() const {
    // The cast is unchecked: the handle must hold a body derived from WYSimpleMessageActionBody.
    return static_cast<WYSimpleMessageActionBody*>(KindBody());
}

// Presence is tested before the kind of part, so an absent part is reported as missing even if its
// formula bit is set.
WYString WYSimpleMessageAction::PartText(unsigned long part) const {
    const WYSimpleMessageActionBody* body = MessageBody();
    fixedBody(body);
    if (!body->PartLength(part)) wy::Throw(WYERR_FIELD_DOES_NOT_EXIST);
    if (body->IsFormulaPart(part)) wy::Throw(WYERR_FIELD_IS_FORMULA);
    return body->Texts[part];
}

// MessageKind lets one setter serve both handles. When SetterBody gives no body, the error status
// is obtained by passing null to SetterStatus.
unsigned long WYSimpleMessageAction::SetPartText(unsigned long part, const WYString& text) {
    auto* body = static_cast<WYSimpleMessageActionBody*>(SetterBody(MessageKind()));
    return body ? body->SetPartText(part, text) : wy::SetterStatus(nullptr);
}

// Reports by status where PartText throws, and therefore looks at Body itself instead of going
// through KindBody. The caller's formula is assigned after the last check, so a failure leaves it
// as it was.
unsigned long WYSimpleMessageAction::PartFormula(unsigned long part, WYFormula* formula) const {
    const auto* body = static_cast<const WYSimpleMessageActionBody*>(Body);
    if (!body || body->Fixed.empty()) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    if (!formula) return WYCheckStatus(WYERR_NULL_POINTER);
    if (!body->PartLength(part)) return WYCheckStatus(WYERR_FIELD_DOES_NOT_EXIST);
    if (!body->IsFormulaPart(part)) return WYCheckStatus(WYERR_FIELD_IS_STRING);
    *formula = body->Formulas[part];
    return 0;
}

unsigned long WYSimpleMessageAction::SetPartFormula(unsigned long part, const WYFormula& formula) {
    auto* body = static_cast<WYSimpleMessageActionBody*>(SetterBody(MessageKind()));
    return body ? body->SetPartFormula(part, formula) : wy::SetterStatus(nullptr);
}

// Goes by the length word alone, so a part set to an empty text counts as present.
int WYSimpleMessageAction::HasPart(unsigned long part) const {
    return fixedBody(MessageBody()) && MessageBody()->PartLength(part) ? 1 : 0;
}

// Goes by the flag alone and does not ask whether the part has any bytes.
int WYSimpleMessageAction::IsFormula(unsigned long part) const {
    return fixedBody(MessageBody()) && MessageBody()->IsFormulaPart(part) ? 1 : 0;
}

// The numbers follow the order of the length words in the record: To 0, CC 1, BCC 2, Subject 3,
// message body 4. The accessors below must keep to it.
WYString WYSimpleMessageAction::GetToString() const { return PartText(0); }
WYString WYSimpleMessageAction::GetCCString() const { return PartText(1); }
WYString WYSimpleMessageAction::GetBCCString() const { return PartText(2); }
WYString WYSimpleMessageAction::GetSubjectString() const { return PartText(3); }
WYString WYSimpleMessageAction::GetMessageBody() const { return PartText(4); }
unsigned long WYSimpleMessageAction::SetToString(const WYString& text) { return SetPartText(0, text); }
unsigned long WYSimpleMessageAction::SetCCString(const WYString& text) { return SetPartText(1, text); }
unsigned long WYSimpleMessageAction::SetBCCString(const WYString& text) { return SetPartText(2, text); }
unsigned long WYSimpleMessageAction::SetSubjectString(const WYString& text) { return SetPartText(3, text); }
unsigned long WYSimpleMessageAction::SetMessageBody(const WYString& text) { return SetPartText(4, text); }
// There is no formula pair for part 4, which has no formula bit.
unsigned long WYSimpleMessageAction::GetToFormula(WYFormula* formula) const { return PartFormula(0, formula); }
unsigned long WYSimpleMessageAction::GetCCFormula(WYFormula* formula) const { return PartFormula(1, formula); }
unsigned long WYSimpleMessageAction::GetBCCFormula(WYFormula* formula) const { return PartFormula(2, formula); }
unsigned long WYSimpleMessageAction::GetSubjectFormula(WYFormula* formula) const { return PartFormula(3, formula); }
unsigned long WYSimpleMessageAction::SetToFormula(const WYFormula& formula) { return SetPartFormula(0, formula); }
unsigned long WYSimpleMessageAction::SetCCFormula(const WYFormula& formula) { return SetPartFormula(1, formula); }
unsigned long WYSimpleMessageAction::SetBCCFormula(const WYFormula& formula) { return SetPartFormula(2, formula); }
unsigned long WYSimpleMessageAction::SetSubjectFormula(const WYFormula& formula) { return SetPartFormula(3, formula); }
int WYSimpleMessageAction::HasToField() const { return HasPart(0); }
int WYSimpleMessageAction::HasCCField() const { return HasPart(1); }
int WYSimpleMessageAction::HasBCCField() const { return HasPart(2); }
int WYSimpleMessageAction::HasSubjectField() const { return HasPart(3); }
int WYSimpleMessageAction::HasMessageBody() const { return HasPart(4); }
int WYSimpleMessageAction::IsToFormula() const { return IsFormula(0); }
int WYSimpleMessageAction::IsCCFormula() const { return IsFormula(1); }
int WYSimpleMessageAction::IsBCCFormula() const { return IsFormula(2); }
int WYSimpleMessageAction::IsSubjectFormula() const { return IsFormula(3); }

// ---- Send mail and newsletter handles --------------------------------------------------------------------


WYSimpleSendMailAction::WYSimpleSendMailAction() = default;
// The base starts out empty, and the content comes through TakeCopyOf with the descriptor, as in
// the assignment below.
WYSimpleSendMailAction::WYSimpleSendMailAction(const WYSimpleSendMailAction& other) : WYSimpleMessageAction() {
    TakeCopyOf(other, kSendMail);
}
WYSimpleSendMailAction::WYSimpleSendMailAction(const WYSimpleAction& other) { TakeCopyOf(other, kSendMail); }
WYSimpleSendMailAction::WYSimpleSendMailAction(const WYSimpleSendMailActionBody* body) { CreateKindBody(body, kSendMail); }
WYSimpleSendMailAction& WYSimpleSendMailAction::operator=(const WYSimpleSendMailAction& other) {
    TakeCopyOf(other, kSendMail);
    return *this;
}
WYCLASSID WYSimpleSendMailAction::GetClassID() const { return WYCLASSID_WYSIMPLESENDMAILACTION; }
const WYSimpleActionKind& WYSimpleSendMailAction::MessageKind() const { return kSendMail; }
// The three options use the bits just below 0x8, where the formula bits begin.
int WYSimpleSendMailAction::GetIncludeDocument() const { return wy::ActionFlag(KindBody(), 0x1); }
unsigned long WYSimpleSendMailAction::SetIncludeDocument(int on) { return wy::SetActionFlag(SetterBody(kSendMail), 0x1, on); }
int WYSimpleSendMailAction::GetIncludeDoclink() const { return wy::ActionFlag(KindBody(), 0x2); }
unsigned long WYSimpleSendMailAction::SetIncludeDoclink(int on) { return wy::SetActionFlag(SetterBody(kSendMail), 0x2, on); }
int WYSimpleSendMailAction::GetSaveMessage() const { return wy::ActionFlag(KindBody(), 0x4); }
unsigned long WYSimpleSendMailAction::SetSaveMessage(int on) { return wy::SetActionFlag(SetterBody(kSendMail), 0x4, on); }

WYSimpleSendNewsletterAction::WYSimpleSendNewsletterAction() = default;
WYSimpleSendNewsletterAction::WYSimpleSendNewsletterAction(const WYSimpleSendNewsletterAction& other)
    : WYSimpleMessageAction() {
    TakeCopyOf(other, kNewsletter);
}
WYSimpleSendNewsletterAction::WYSimpleSendNewsletterAction(const WYSimpleAction& other) { TakeCopyOf(other, kNewsletter); }
WYSimpleSendNewsletterAction::WYSimpleSendNewsletterAction(const WYSimpleSendNewsletterActionBody* body) {
    CreateKindBody(body, kNewsletter);
}
WYSimpleSendNewsletterAction& WYSimpleSendNewsletterAction::operator=(const WYSimpleSendNewsletterAction& other) {
    TakeCopyOf(other, kNewsletter);
    return *this;
}
WYCLASSID WYSimpleSendNewsletterAction::GetClassID() const { return WYCLASSID_WYSIMPLESENDNEWSLETTERACTION; }
const WYSimpleActionKind& WYSimpleSendNewsletterAction::MessageKind() const { return kNewsletter; }
WYString WYSimpleSendNewsletterAction::GetViewName() const { return MessageBody()->ViewName; }
unsigned long WYSimpleSendNewsletterAction::SetViewName(const WYString& name) {
    auto* body = static_cast<WYSimpleMessageActionBody*>(SetterBody(kNewsletter));
    return body ? body->SetViewName(name) : wy::SetterStatus(nullptr);
}
// Flag bits have their meaning per kind: 0x1 is the summary here and the included document in send
// mail.
int WYSimpleSendNewsletterAction::GetIncludeSummary() const { return wy::ActionFlag(KindBody(), 0x1); }
unsigned long WYSimpleSendNewsletterAction::SetIncludeSummary(int on) {
    return wy::SetActionFlag(SetterBody(kNewsletter), 0x1, on);
}
int WYSimpleSendNewsletterAction::HasGatherCount() const { return wy::ActionFlag(KindBody(), 0x2); }
// The count is valid only while bit 0x2 is set; otherwise this throws, so callers ask
// HasGatherCount first.
unsigned long WYSimpleSendNewsletterAction::GetGatherCount() const {
    const WYSimpleActionBody* body = fixedBody(KindBody());
    if (!(body->Dword(4) & 0x2)) wy::Throw(WYERR_GATHER_DISABLED);
    return body->Dword(8);
}
// Zero switches gathering off: 5 sets bit 0x2 and stores 5, while 0 clears the bit and stores 0.
// The flag goes first, so that an error status ends the call before the count is touched.
unsigned long WYSimpleSendNewsletterAction::SetGatherCount(unsigned long count) {
    WYSimpleActionBody* body = SetterBody(kNewsletter);
    if (const unsigned long status = wy::SetActionFlag(body, 0x2, count != 0)) return status;
    body->SetDword(8, count);
    return 0;
}
