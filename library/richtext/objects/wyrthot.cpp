// Hotspots: new begin and end records, the data of the begin record (popup texts, formulas,
// URLs, a link hotspot's link description), the border flags, the content as rich text or
// replaced by a text, link hotspots with their link, and the hotspot handles.
#include "rthandles.h"
#include "rtkinds.h"
#include "wyrthot.h"

#include <cstring>

namespace {

using wy::RTAccess;

// Two separate bits describe the border. SetShowBorder keeps them opposite, while GetShowBorder
// looks at the hidden bit alone.
constexpr DWORD kBorderShown = 0x04;
constexpr DWORD kBorderHidden = 0x08;
constexpr DWORD kLinkHotspotFlagCleared = 0x00010000;

}  // namespace

// ---- The hotspot body -----------------------------------------------------------------------------------

WYHotspotBody::WYHotspotBody(WORD signature, WORD type, DWORD flags) : WYRTHoldingContainerBody(signature) {
    // Only these two signatures have an end record to go with them: 0xFFAD is closed by 0xAE and
    // 0xFFA9 by 0xAA.
    if (signature != 0xFFAD && signature != 0xFFA9) wy::Throw(WYERR_INVALID_PARAMETER);
    SetType(WYRTTYPE_HOTSPOT);
    // The record starts as the bare fixed part with a data length of 0; SetData puts the text or
    // formula behind it later.
    wy::HotspotBegin begin{signature, static_cast<WORD>(ODSLength(_CDHOTSPOTBEGIN)), type, flags, 0};
    unsigned long status = WriteODS(_CDHOTSPOTBEGIN, &begin, 0, 0);
    if (status) wy::Throw(status);
    // The end record matches the begin record's signature.
    WYRTObjectBody* end = wy::NewHotspotEnd(signature == 0xFFAD ? 0xAE : 0xAA);
    // The list must take its own hold on the end record before the reference from NewHotspotEnd is
    // given back, or the record could be destroyed in between. It is placed after the children, so
    // that it closes the content.
    HeldObjects.add(end, wy::HeldRecords::kAfterChildren);
    wy::ReleaseReference(end, "wyrthot");
}

// Returns the end record with one reference that belongs to the caller, who must release it once
// something else holds the record.
WYRTObjectBody* wy::NewHotspotEnd(BYTE signature) {
    auto* end = new WYRTObjectBody(static_cast<WORD>(signature));
    // Holds the new body while it is being set up, so that a failed write below releases it when
    // the exception leaves the function.
    const WYRTObject handle = RTAccess::Handle(end);
    end->SetType(WYRTTYPE_HOTSPOT_END);
    const BYTE record[2] = {signature, static_cast<BYTE>(ODSLength(_CDHOTSPOTEND))};
    const unsigned long status = end->WriteODS(_CDHOTSPOTEND, record, 0, 0);
    if (status) Throw(status);
    // Keeps the body alive when the local handle lets go at the return.
    ++end->RefCount;
    return end;
}

// The base constructor builds both records and sets the general hotspot type; the body of each
// constructor then narrows it to its own type.
#define WY_HOTSPOT_NEW(Name, Type)                                                                        \
    Name::Name(WORD signature, WORD type, DWORD flags) : WYHotspotBody(signature, type, flags) { SetType(Type); }

WY_HOTSPOT_NEW(WYURLLinkBody, WYRTTYPE_URL_LINK)
WY_HOTSPOT_NEW(WYTextPopupBody, WYRTTYPE_TEXT_POPUP)
WY_HOTSPOT_NEW(WYFormulaPopupBody, WYRTTYPE_FORMULA_POPUP)

#undef WY_HOTSPOT_NEW

unsigned long WYHotspotBody::ReadBegin(wy::HotspotBegin* begin) { return ReadODS(_CDHOTSPOTBEGIN, begin, 0); }

// Fills both the fixed part and the data behind it. The usable length is the smaller of the stored
// length and the real record size. If the fixed part were 12 bytes and the usable length 20, a
// data length of 8 would pass and 9 would be corrupt.
unsigned long wy::ReadHotspotData(WYRTObjectBody* body, HotspotBegin* begin, std::string* data) {
    if (body->IsClosed()) return wy::Report(WYERR_ALREADY_CLOSED);
    unsigned long status = body->ReadODS(_CDHOTSPOTBEGIN, begin, 0);
    if (status) return status;
    const unsigned long fixed = ODSLength(_CDHOTSPOTBEGIN);
    const unsigned long length = std::min<unsigned long>(begin->length, body->RecordSize());
    // The first test must come first: it keeps the subtraction in the second from wrapping below
    // zero.
    if (length < fixed || begin->dataLength > length - fixed) return wy::Report(WYERR_CORRUPT);
    data->assign(begin->dataLength, '\0');
    if (begin->dataLength) status = body->Read(begin->dataLength, &(*data)[0], fixed);
    return status;
}

// Reads the old fixed part so that signature, type and the flags not named in clearFlags survive,
// then stores it with the new data as one record. The old data is dropped whole, whatever its
// length.
unsigned long wy::WriteHotspotData(WYRTObjectBody* body, const std::string& data, DWORD clearFlags) {
    if (body->IsClosed()) return wy::Report(WYERR_ALREADY_CLOSED);
    HotspotBegin begin{};
    const unsigned long status = body->ReadODS(_CDHOTSPOTBEGIN, &begin, 0);
    if (status) return status;
    const unsigned long fixed = ODSLength(_CDHOTSPOTBEGIN);
    // A save stores the record whole in one value: a longer one would make every save fail.
    if (fixed + data.size() > wy::kMaxStoredRecord) return wy::Report(WYERR_INVALID_PARAMETER);
    // Both lengths must change together, because ReadHotspotData checks one against the other.
    begin.length = static_cast<WORD>(fixed + data.size());
    begin.dataLength = static_cast<WORD>(data.size());
    begin.flags &= ~clearFlags;
    // The struct's bytes serve as the fixed part, so its size must equal
    // ODSLength(_CDHOTSPOTBEGIN); otherwise the data would not start where ReadHotspotData looks
    // for it.
    const std::string record(reinterpret_cast<const char*>(&begin), sizeof begin);
    return wy::ReplaceRecord(body, record + data);
}

unsigned long WYHotspotBody::GetData(std::string* data) {
    wy::HotspotBegin begin{};
    return wy::ReadHotspotData(this, &begin, data);
}

unsigned long WYHotspotBody::SetData(const std::string& data, DWORD clearFlags) {
    return wy::WriteHotspotData(this, data, clearFlags);
}

// Data "abc" with its zero byte gives a text of 3 bytes, and a lone zero byte gives the empty
// text. A record without data has no zero byte and is reported as corrupt.
unsigned long WYHotspotBody::GetTextData(WYString* text) {
    std::string data;
    const unsigned long status = GetData(&data);
    if (status) return status;
    // The text ends at its zero byte, which must lie inside the data.
    const std::size_t end = data.find('\0');
    if (end == std::string::npos) return wy::Report(WYERR_CORRUPT);
    *text = end ? WYString(reinterpret_cast<const int*>(data.data()), static_cast<unsigned long>(end)) : WYString("");
    return 0;
}

unsigned long WYHotspotBody::SetTextData(const WYString& text, DWORD clearFlags) {
    std::string data(text.GetBuf(), text.GetBufLength());
    // GetTextData needs this zero byte to find the end, so even an empty text is stored as one
    // byte of data.
    data.push_back('\0');
    return SetData(data, clearFlags);
}

unsigned long WYHotspotBody::GetShowBorder(int* shown) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    wy::HotspotBegin begin{};
    const unsigned long status = ReadBegin(&begin);
    // With neither border bit set the border counts as shown.
    if (!status) *shown = (begin.flags & kBorderHidden) ? FALSE : TRUE;
    return status;
}

// Sets one bit and clears the other, leaving the rest of the flags alone: hiding turns 0x05 into
// 0x09, and showing turns it back into 0x05.
unsigned long WYHotspotBody::SetShowBorder(int shown) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    wy::HotspotBegin begin{};
    unsigned long status = ReadBegin(&begin);
    if (status) return status;
    begin.flags = shown ? ((begin.flags & ~kBorderHidden) | kBorderShown) : ((begin.flags & ~kBorderShown) | kBorderHidden);
    // Rewrites just the fixed part in place. Its lengths are unchanged, so the data behind it
    // stays valid.
    status = WriteODS(_CDHOTSPOTBEGIN, &begin, 0, 0);
    if (status) return status;
    return SetDirty(TRUE);
}

// Replaces the children only; the begin and end records are held apart from them and stay, as does
// the hotspot's data.
unsigned long WYHotspotBody::SetValue(const WYString& text, int newParagraphs) {
    if (text.IsNull()) return wy::Report(WYERR_NULL_POINTER);
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    try {
        // The old content goes first (so that the text is not merged into it) and comes back
        // when the text cannot be appended.
        return wy::Journaled(nullptr, [&](wy::EditJournal& journal) -> unsigned long {
            // Asks for the first child anew each time, as the journal takes the previous one out
            // of the tree. The loop ends when none is left.
            while (WYRTObjectBody* child = FirstChild()) {
                const unsigned long status = journal.take(child, true);
                if (status) return status;
            }
            return Append(text, newParagraphs);
        });
    } catch (unsigned long status) {
        // Exceptions from the journal or the edits leave this method as a status, like the other
        // failures.
        return wy::Report(status);
    }
}

// Copies the range between the hotspot's two cursors into a new rich text and then removes the
// hotspot around the copied content. This hotspot itself is not changed.
unsigned long WYHotspotBody::GetContent(WYRichText* out) {
    if (!out) return wy::Report(WYERR_NULL_POINTER);
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    // Without a child there is no content for the cursors to stand in.
    if (!FirstChild()) return wy::Report(WYERR_CORRUPT);
    try {
        WYRTCursor start;
        WYRTCursor end;
        unsigned long status = GetCursor(&start);
        if (!status) status = GetEndCursor(&end);
        if (!status) status = GetRichText(start, end, out);
        if (status) return status;
        WYRichTextBody* copy = out->GetRichTextBody();
        WYRTContainerBody* top = copy ? copy->GetTopContainerBody() : nullptr;
        if (!top) return 0;
        WYRTObject hotspot;
        status = top->FindFirst(WYRTTYPE_HOTSPOT, &hotspot);
        // A copy that came without a hotspot is already plain content, so this counts as success.
        if (status == WYWARN_NOT_FOUND) return 0;
        if (status) return status;
        // Works on the copy's own tree, through its top container, and takes away the hotspot
        // while the content is meant to remain.
        return top->ClearHotspot(static_cast<WYRTBaseContainerBody*>(RTAccess::Body(hotspot)));
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

// ---- Link hotspots ---------------------------------------------------------------------------------------

WYLinkHotspotBody::WYLinkHotspotBody(const WYRTObject& link) : WYHotspotBody(0xFFAD, 11, 0x00000005) {
    // Replaces the general type set by the base constructor, before the text and the link are
    // added.
    SetType(WYRTTYPE_LINK_HOTSPOT);
    WYStylizedText text{WYString("")};
    unsigned long status = SetHotspotText(&text);
    if (status) wy::Throw(status);
    WYRTObject copy;
    // The hotspot holds a copy, so the caller's link stays where it is and can be changed
    // independently.
    status = copy.Copy(link);
    // Once the copy is held, ReplaceLink finds it already in place and goes straight on to the
    // description.
    if (!status) status = SetLink(&copy);
    // A new hotspot keeps its begin record without data when the link has no description.
    if (!status) status = ReplaceLink(copy, FALSE);
    if (status) wy::Throw(status);
}

// Makes the given link the held one and stores its description as the hotspot's text data. The
// link is taken as it is, so callers that want to keep theirs pass a copy.
unsigned long WYLinkHotspotBody::ReplaceLink(const WYRTObject& link, int describeEmpty) {
    WYRTObjectBody* body = RTAccess::Body(link);
    if (!body || !body->IsType(WYRTTYPE_LINK)) return wy::Report(WYERR_NULL_POINTER);
    WYRTLinkBody* old = Link();
    if (old != body) {
        // With no link held yet, SetLink puts this one in and the call repeats. The second pass
        // finds it as the current link, so the recursion goes one level deep.
        if (!old) return SetLink(&link) ? wy::Report(WYERR_CORRUPT) : ReplaceLink(link, describeEmpty);
        HeldObjects.replace(old, body);
    }
    wy::LinkTexts texts;
    const unsigned long status = static_cast<WYRTLinkBody*>(body)->ReadTexts(&texts);
    if (status) return status;
    // When asked to describe an empty text, the method stores a single zero byte, which also
    // overwrites the description of the previous link.
    if (texts.description.empty() && !describeEmpty) return 0;
    const WYString description =
        texts.description.empty()
            ? WYString("")
            : WYString(reinterpret_cast<const int*>(texts.description.data()),
                       static_cast<unsigned long>(texts.description.size()));
    return SetTextData(description, kLinkHotspotFlagCleared);
}

// The link is a held object and not a child, so it is converted here before the base class does
// its part.
unsigned long WYLinkHotspotBody::ConvertLinks(const WYRichText& source, const WYRichText& target) {
    WYRTLinkBody* link = Link();
    if (!link) return wy::Report(WYERR_CORRUPT);
    const unsigned long status = link->ConvertLinks(source, target);
    if (status) return status;
    return WYHotspotBody::ConvertLinks(source, target);
}

// Applies the change to the held link and then to each child in order, stopping at the first
// status that is not 0.
unsigned long WYLinkHotspotBody::AdjustLinkIDs(unsigned long first, long delta) {
    WYRTLinkBody* link = Link();
    if (!link) return wy::Report(WYERR_CORRUPT);
    unsigned long status = link->AdjustLinkIDs(first, delta);
    for (WYRTObjectBody* child = FirstChild(); child && !status; child = child->Next())
        status = child->AdjustLinkIDs(first, delta);
    return status;
}

// ---- Handles ---------------------------------------------------------------------------------------------

namespace {

// Serves the handle methods that return a status; those that return a value use requireHotspot and
// throw instead.
template <class Op>
unsigned long withHotspot(const WYRTObject& handle, Op op) {
    return wy::WithBody<WYHotspotBody>(handle, op);
}

WYHotspotBody* requireHotspot(const WYRTObject& handle) { return wy::RequireBody<WYHotspotBody>(handle); }

// Payload operations need the 0xFFAD form of the begin record.
unsigned long requirePayloadForm(WYHotspotBody* body) {
    // A hotspot begun with 0xFFA9 is refused with WYERR_CONVERSION before its data is read or
    // written.
    return body->GetCDSignature() == 0xFFAD ? 0 : wy::Report(WYERR_CONVERSION);
}

// A new hotspot handle's content: a text run of the text.
void appendText(WYHotspotBody* body, const WYString& text, DWORD fontID) {
    WYStylizedText run(text);
    // A font id of 0 leaves the run with the style it was created with.
    if (fontID) {
        const DWORD id = fontID;
        // Writes the 4-byte font id at offset 4 of the run's record, before the run is added to
        // the hotspot.
        const unsigned long status = RTAccess::Body(run)->Write(sizeof id, &id, 4, 0);
        if (status) wy::Throw(status);
    }
    const unsigned long status = body->AppendChild(run);
    if (status) wy::Throw(status);
}

// Gathers the status of both steps and throws once, for the getters that return the text itself.
WYString textOf(WYHotspotBody* body) {
    unsigned long status = requirePayloadForm(body);
    WYString text;
    if (!status) status = body->GetTextData(&text);
    if (status) wy::Throw(status);
    return text;
}

unsigned long setText(const WYRTObject& handle, const WYString& text) {
    return withHotspot(handle, [&](WYHotspotBody* body) -> unsigned long {
        // Only a null text is refused. An empty one is valid and is stored as a lone zero byte.
        if (text.IsNull()) return wy::Report(WYERR_NULL_POINTER);
        const unsigned long status = requirePayloadForm(body);
        return status ? status : body->SetTextData(text);
    });
}

}  // namespace

WYHotspot::WYHotspot() = default;
WYHotspot::WYHotspot(const WYHotspot& other) : WYRTContainer(other) {}
// Starts as an empty handle and goes through the assignment, so that the type check also covers
// this way of making a hotspot handle.
WYHotspot::WYHotspot(const WYRTObject& other) : WYRTContainer() { *this = other; }
WYHotspot::WYHotspot(WYHotspotBody* body) : WYRTContainer() {
    WYRTObject::operator=(static_cast<WYRTObjectBody*>(body));
}
WYHotspot::~WYHotspot() = default;

WYHotspot& WYHotspot::operator=(const WYRTObject& other) {
    // Checked before the handle is rebound, so a wrong type leaves it with the body it had.
    ValidateRTType(other);
    WYRTObject::operator=(other);
    return *this;
}

WYHotspot& WYHotspot::operator=(const WYHotspot& other) {
    // Needs no type check, because the source is already a hotspot handle.
    WYRTObject::operator=(other);
    return *this;
}

WYCLASSID WYHotspot::GetClassID() const { return WYCLASSID_WYHOTSPOT; }
void WYHotspot::ValidateRTType(const WYRTObjectBody* body) const { wy::CheckRTType(body, WYRTTYPE_HOTSPOT, false); }
void WYHotspot::ValidateRTType(const WYRTObject& object) const {
    wy::CheckRTType(RTAccess::Body(object), WYRTTYPE_HOTSPOT, false);
}
// The cast is unchecked and relies on the constructors and assignments above to admit hotspot
// bodies only.
WYHotspotBody* WYHotspot::GetHotspotBody() const { return static_cast<WYHotspotBody*>(GetRTObjectBody()); }

unsigned long WYHotspot::Append(const WYRTObject& object, WYRTObject* result) {
    return withHotspot(*this, [&](WYHotspotBody* body) { return body->Append(object, result); });
}

unsigned long WYHotspot::Append(const WYString& text, int newParagraphs) {
    return withHotspot(*this, [&](WYHotspotBody* body) { return body->Append(text, newParagraphs); });
}

unsigned long WYHotspot::GetRichText(WYRichText* out) const {
    // Goes to GetContent, because the body's own GetRichText works on a range between cursors.
    return withHotspot(*this, [&](WYHotspotBody* body) { return body->GetContent(out); });
}

unsigned long WYHotspot::SetValue(const WYString& text, int newParagraphs) {
    return withHotspot(*this, [&](WYHotspotBody* body) { return body->SetValue(text, newParagraphs); });
}

int WYHotspot::GetShowBorder() const {
    int shown = FALSE;
    const unsigned long status = requireHotspot(*this)->GetShowBorder(&shown);
    if (status) wy::Throw(status);
    return shown;
}

void WYHotspot::SetShowBorder(int shown) {
    const unsigned long status = requireHotspot(*this)->SetShowBorder(shown);
    if (status) wy::Throw(status);
}

WY_RT_HANDLE(WYTextPopup, WYHotspot, WYRTTYPE_TEXT_POPUP, false, WYCLASSID_WYTEXTPOPUP)
WY_RT_HANDLE(WYFormulaPopup, WYHotspot, WYRTTYPE_FORMULA_POPUP, false, WYCLASSID_WYFORMULAPOPUP)
WY_RT_HANDLE(WYURLLink, WYHotspot, WYRTTYPE_URL_LINK, false, WYCLASSID_WYURLLINK)
WY_RT_HANDLE(WYLinkHotspot, WYHotspot, WYRTTYPE_LINK_HOTSPOT, false, WYCLASSID_WYLINKHOTSPOT)

// Text popups -----------------------------------------------------------------------------------------------

WYTextPopup::WYTextPopup(const WYString& popupText, const WYString& content) {
    wy::RequireStarted();
    if (popupText.IsNull()) wy::Throw(WYERR_NULL_POINTER);
    auto* body = new WYTextPopupBody(0xFFAD, 1, 0x00010005);
    // Bound at once, so that the handle owns the body: if a later step throws, C++ destroys the
    // finished base part of this object and the body is released with it.
    BindBody(body);
    const unsigned long status = body->SetTextData(popupText);
    if (status) wy::Throw(status);
    // The visible content is a child run, while the popup text lies in the begin record; changing
    // one does not touch the other.
    appendText(body, content, 0);
}

WYString WYTextPopup::GetPopupText() const { return textOf(requireHotspot(*this)); }
unsigned long WYTextPopup::SetPopupText(const WYString& text) { return setText(*this, text); }

// Formula popups ---------------------------------------------------------------------------------------------

WYFormulaPopup::WYFormulaPopup(const WYFormula& formula, const WYString& content) {
    wy::RequireStarted();
    auto* body = new WYFormulaPopupBody(0xFFAD, 1, 0x00010015);
    BindBody(body);
    // SetFormula works on the bound body and refuses a handle without one, so it can be called
    // only after BindBody.
    const unsigned long status = SetFormula(formula);
    if (status) wy::Throw(status);
    appendText(body, content, 0);
}

unsigned long WYFormulaPopup::GetFormula(WYFormula* formula) const {
    if (!formula) return wy::Report(WYERR_NULL_POINTER);
    return withHotspot(*this, [&](WYHotspotBody* body) -> unsigned long {
        unsigned long status = requirePayloadForm(body);
        std::string code;
        // Takes the raw data and its exact length instead of GetTextData, since formula code may
        // contain zero bytes and has no end mark here.
        if (!status) status = body->GetData(&code);
        if (status) return status;
        return formula->SetCode(code.data(), static_cast<unsigned long>(code.size()), 0);
    });
}

unsigned long WYFormulaPopup::SetFormula(const WYFormula& formula) {
    if (!RTAccess::Body(*this)) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    // A formula without a body throws 0xC000001E, whatever the throw-all switch says.
    const unsigned long length = formula.GetCodeLength();
    return withHotspot(*this, [&](WYHotspotBody* body) -> unsigned long {
        const unsigned long status = requirePayloadForm(body);
        if (status) return status;
        // Stores exactly the given number of bytes, without the zero byte that SetTextData would
        // add; GetFormula relies on this length.
        return body->SetData(std::string(formula.GetCode(), length));
    });
}

// URL links ---------------------------------------------------------------------------------------------------

WYURLLink::WYURLLink(const WYString& url, const WYString& content) {
    wy::RequireStarted();
    if (url.IsNull()) wy::Throw(WYERR_NULL_POINTER);
    // These flags contain 0x08 and not 0x04, so a new URL link starts with its border hidden,
    // whereas the two popups above start with it shown.
    auto* body = new WYURLLinkBody(0xFFAD, 11, 0x10011009);
    BindBody(body);
    const unsigned long status = body->SetTextData(url);
    if (status) wy::Throw(status);
    // The link style: the default font with attributes 5.
    WYFontStyle style(0x0A000001UL, static_cast<const WYFontTable*>(nullptr));
    const unsigned long styled = style.SetAttributes(5);
    if (styled) wy::Throw(styled);
    // The font id is read after SetAttributes, so it includes the attributes that the run is to
    // show.
    appendText(body, content, style.GetFontID());
}

WYString WYURLLink::GetURL() const { return textOf(requireHotspot(*this)); }
unsigned long WYURLLink::SetURL(const WYString& url) { return setText(*this, url); }

// Link hotspots ------------------------------------------------------------------------------------------------

WYLinkHotspot::WYLinkHotspot(const WYDatabaseLink& link, const WYString& content) {
    wy::RequireStarted();
    if (link.IsNull()) wy::Throw(WYERR_NULL_POINTER);
    auto* body = new WYLinkHotspotBody(static_cast<const WYRTObject&>(link));
    BindBody(body);
    // The body's constructor has already set an empty hotspot text; the content is added to it as
    // a run of its own.
    appendText(body, content, 0);
}

unsigned long WYLinkHotspot::GetLink(WYDatabaseLink* link) const {
    if (!link) return wy::Report(WYERR_NULL_POINTER);
    return withHotspot(*this, [&](WYHotspotBody* body) -> unsigned long {
        WYRTLinkBody* own = static_cast<WYLinkHotspotBody*>(body)->Link();
        // A hotspot without a link gives a warning and leaves the caller's handle unchanged.
        if (!own) return WYWARN_NOT_FOUND;
        WYRTObject copy;
        // Hands out a copy, so changes made to it reach the hotspot only when it is passed back
        // through SetLink.
        const unsigned long status = copy.Copy(RTAccess::Handle(own));
        if (status) return status;
        *link = copy;
        return 0;
    });
}

unsigned long WYLinkHotspot::SetLink(const WYDatabaseLink& link) {
    if (link.IsNull()) return wy::Report(WYERR_NULL_POINTER);
    try {
        // An empty handle gets a new hotspot around the link, with "link hotspot" as its visible
        // text. The constructors report failure by throwing, so the try block turns that into a
        // status.
        if (IsNull()) {
            auto* body = new WYLinkHotspotBody(static_cast<const WYRTObject&>(link));
            BindBody(body);
            appendText(body, WYString("link hotspot"), 0);
            return 0;
        }
    } catch (unsigned long status) {
        return wy::Report(status);
    }
    return withHotspot(*this, [&](WYHotspotBody* body) -> unsigned long {
        WYRTObject copy;
        // The copy becomes the held link, which leaves the caller's link untouched. The hotspot's
        // visible content stays as it is; only the link and its description change.
        const unsigned long status = copy.Copy(link);
        if (status) return status;
        return static_cast<WYLinkHotspotBody*>(body)->ReplaceLink(copy);
    });
}
