// Text runs as far as the object model needs them: the run record 0xFF85 (header with the font
// id, then the text), its prefix record written before it, characters and character handles,
// the run's font style, the searches that answer with character positions, appending and
// trimming text; and the text-run handle.
#include "wyrtint.h"

#include <algorithm>
#include <cstring>

namespace {

using wy::kRunSignature;
using wy::kRunHeader;
using wy::RunHeader;
// Both the offset of the text in the record and the amount by which the header's length field
// exceeds the text size.
constexpr unsigned long kHeader = kRunHeader;

}  // namespace

// Drops a carriage return only when a line feed follows it, so "a\r\nb" shrinks from four bytes to
// three while a lone or final carriage return stays. In "\r\r\n" the first return is kept and the
// second dropped.
WYString wy::WithLineFeeds(const WYString& text) {
    const char* bytes = text.GetBuf();
    const std::size_t length = text.GetBufLength();
    // Text without a carriage return, or without a buffer, is handed back as it is and costs no
    // second string.
    if (!bytes || !std::memchr(bytes, '\r', length)) return text;
    std::string folded;
    folded.reserve(length);
    for (std::size_t i = 0; i < length; ++i)
        if (bytes[i] != '\r' || i + 1 == length || bytes[i + 1] != '\n') folded += bytes[i];
    // An equal size means that nothing was dropped, so the original can be returned instead of a
    // rebuilt string.
    return folded.size() == length ? text : wy::EngineString(folded.data(), folded.size());
}

// Line ends are folded before the text is converted by StoredText, and the size limit in
// WriteRecord applies to the converted bytes. A constructor has no status to return, so a failed
// write is thrown.
WYStylizedTextBody::WYStylizedTextBody(const WYString& text) : WYRTContainerBody(kRunSignature) {
    SetType(WYRTTYPE_STYLIZED_TEXT);
    const unsigned long status = WriteRecord(wy::StoredText(wy::WithLineFeeds(text)));
    if (status) wy::Throw(status);
}

WYStylizedTextBody::WYStylizedTextBody() : WYRTContainerBody(kRunSignature) { SetType(WYRTTYPE_STYLIZED_TEXT); }

unsigned long WYStylizedTextBody::WriteRecord(const std::string& bytes) {
    // The header's length field is a WORD that counts header and text together. Testing first
    // keeps the cast below from cutting the sum short.
    if (bytes.size() > 0xFFFF - kHeader) return wy::Report(WYERR_STRING_TOO_LONG);
    const RunHeader header{kRunSignature, static_cast<WORD>(kHeader + bytes.size()), WYFONTID_DEFAULT};
    // The last argument makes the record long enough for header and text, so that the write of the
    // text behind the header finds its room. Empty text leaves a record of the header alone.
    unsigned long status = WriteODS(_CDTEXT, &header, 0, kHeader + bytes.size());
    if (!status && !bytes.empty()) status = Write(static_cast<unsigned long>(bytes.size()), bytes.data(), kHeader, 0);
    return status;
}

WYStylizedTextBody::WYStylizedTextBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length,
                                       WYFontTable* fonts)
    : WYRTContainerBody(signature, memory, offset, length) {
    // The signature is tested before the record's size, so a record of another kind is reported as
    // a wrong type and not as a damaged run.
    if (signature != kRunSignature) wy::Throw(WYERR_RT_TYPE_EXPECTED);
    SetType(WYRTTYPE_STYLIZED_TEXT);
    // The record must hold the whole header (signature, length, font id).
    if (CurrentBlockSize() < kRunHeader) wy::Throw(WYERR_RT_INVALID);
    if (fonts) SetFonts(wy::RTAccess::FontTableBody(*fonts));
}

WYStylizedTextBody::~WYStylizedTextBody() {
    try {
        // Closing and releasing the fonts have separate try blocks, so a failure while closing
        // does not keep the font table reference from being dropped.
        if (!Closed) WYStylizedTextBody::Close();
    } catch (...) {
        // A destructor cannot report it.
    }
    try {
        // FontsAndChars holds either a plain font table pointer or, with the flag set, a pointer
        // to an Extras block that owns the font reference as well as the character handles. The
        // field is zeroed before the block is deleted, so nothing run by the deletion can reach
        // the block through it.
        if (FontsAndChars & kHasExtras) {
            Extras* extras = ExtrasOf();
            FontsAndChars = 0;
            delete extras;
        } else {
            SetFonts(nullptr);
        }
    } catch (...) {
        // A destructor cannot report it.
    }
}

WYCLASSID WYStylizedTextBody::GetClassID() const { return WYCLASSID_WYSTYLIZEDTEXTBODY; }

unsigned long WYStylizedTextBody::Close() {
    if (Closed) return WYWARN_NOT_OPEN;
    // Every character position in the run becomes null. The handles may hold all references
    // but the caller's, so the run keeps one of its own until it is closed.
    ++RefCount;
    unsigned long status = 0;
    try {
        if (WYRTCharArray* chars = CharHandles()) chars->Clear();
    } catch (unsigned long failure) {
        // A failure here is remembered, not returned at once, so the fonts are still released and
        // the record still closed.
        status = failure;
    }
    SetFonts(nullptr);
    const unsigned long closed = WYRTContainerBody::Close();
    // A plain decrement, not ReleaseReference, so the body is not deleted while its own method is
    // running.
    --RefCount;
    // The failure of clearing the handles came first and wins over the result of the base class's
    // close.
    return status ? status : closed;
}

// ---- Text ---------------------------------------------------------------------------------------------

unsigned long WYStylizedTextBody::GetByteCount() {
    const unsigned long block = CurrentBlockSize();
    if (block == 0) return 0;
    // The header may claim more than the block holds, so the smaller of the two counts. A header
    // length of kHeader + 30 in a block of kHeader + 20 gives 20 bytes of text, and a length not
    // above kHeader gives 0, which also keeps the subtraction from wrapping.
    const unsigned long length = std::min(HeaderLengthIn(block), block);
    return length > kHeader ? length - kHeader : 0;
}

// Holds bytes as stored in the record, without conversion. A failed read is thrown, so callers
// that return a status catch it.
std::string WYStylizedTextBody::GetTextBytes() {
    const unsigned long count = GetByteCount();
    std::string bytes(count, '\0');
    if (count) {
        const unsigned long status = Read(count, &bytes[0], kHeader);
        if (status) wy::Throw(status);
    }
    return bytes;
}

// Adds the run's stored bytes to the sink by one of two routes: through Read when the record is in
// a value block, otherwise straight from the locked shared memory. An empty run adds nothing and
// locks nothing.
unsigned long WYStylizedTextBody::AppendText(wy::TextSink& sink) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    try {
        const unsigned long count = GetByteCount();
        if (!count) return 0;
        if (UseValueBlock()) {
            // The old end is noted before the text grows, because it is where Read has to put the
            // new bytes.
            const std::size_t at = sink.text.size();
            sink.text.resize(at + count);
            return Read(count, &sink.text[at], kHeader);
        }
        // The sink keeps the handle locked until it is destroyed, so further runs in the same
        // memory share one lock.
        const unsigned char* base = sink.Address(SharedHandle);
        if (!base) return wy::Report(WYERR_CORRUPT);
        sink.text.append(reinterpret_cast<const char*>(base) + SharedOffset + kHeader, count);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
    return 0;
}

wy::TextSink::~TextSink() {
    // Address enters a handle once however often it is asked for, so one unlock per entry balances
    // the locks.
    for (const auto& entry : locked_) wy::Unreported(EngMemUnlock(entry.first));  // a destructor cannot report it
}

// Looks among the handles already locked before locking another. A failed lock is not entered, so
// the destructor does not unlock what was never locked; the caller gets null.
const unsigned char* wy::TextSink::Address(MEMHANDLE handle) {
    for (const auto& entry : locked_)
        if (entry.first == handle) return entry.second;
    const auto* base = static_cast<const unsigned char*>(EngMemLock(handle));
    if (base) locked_.emplace_back(handle, base);
    return base;
}

// Counts characters, not bytes, over a fresh copy of the text, so the cost grows with the length
// of the run. Character positions in the searches and in CopySelection are measured in this unit.
unsigned long WYStylizedTextBody::GetCharacterCount() {
    const std::string bytes = GetTextBytes();
    return wy::CharCount(bytes.data(), static_cast<unsigned long>(bytes.size()));
}

unsigned long WYStylizedTextBody::GetText(WYString* out) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    if (!out) return wy::Report(WYERR_INVALID_PARAMETER);
    try {
        const std::string bytes = GetTextBytes();
        *out = wy::EngineString(bytes.data(), bytes.size());
    } catch (unsigned long status) {
        return wy::Report(status);
    }
    return 0;
}

// Throws on a failed read, since any returned number could be taken for a font id.
unsigned long WYStylizedTextBody::GetFontID() {
    RunHeader header{};
    const unsigned long status = ReadODS(_CDTEXT, &header, 0);
    if (status) wy::Throw(status);
    return header.fontID;
}

// Builds a style from the font id in the header, the run's font table and its prefix record, then
// copies it into the caller's object. Failures thrown on the way are returned as a status.
unsigned long WYStylizedTextBody::GetFontStyle(WYFontStyle* style) {
    if (!style) return wy::Report(WYERR_INVALID_PARAMETER);
    try {
        WYFontTable table;
        // Without a font table the handle stays null, and the style body is given that null table.
        if (WYFontTableBody* fonts = Fonts()) wy::RTAccess::SetFontTable(table, fonts);
        WYRTObject prefix;
        // The loop does not stop at a match, so with several prefix children the last one is used.
        for (WYRTObjectBody* child = FirstChild(); child; child = child->Next())
            if (child->GetType() == WYRTTYPE_TEXT_RUN_PREFIX) wy::RTAccess::Bind(prefix, child);
        auto* body = new WYFontStyleBody(GetFontID(), &table, nullptr, prefix.IsNull() ? nullptr : &prefix);
        WYFontStyle made;
        wy::RTAccess::SetFontStyle(made, body);
        return style->Copy(made);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

// Adds bytes exactly as given; line ends are not folded and no conversion takes place here. Zero
// bytes succeed without touching the record.
unsigned long WYStylizedTextBody::AppendTextBytes(const char* bytes, unsigned long length) {
    if (length == 0) return 0;
    try {
        RunHeader header{};
        unsigned long status = ReadODS(_CDTEXT, &header, 0);
        if (status) return status;
        // The end comes from GetByteCount, not from the header just read, so a header that claims
        // more than the block holds does not put the new text past the real end.
        const unsigned long end = kHeader + GetByteCount();
        // The limit is on header and text together: an end of 65000 plus 600 new bytes makes
        // 65600, above 65535, and is refused before anything is written.
        if (end + length > 0xFFFF) return wy::Report(WYERR_STRING_TOO_LONG);
        header.length = static_cast<WORD>(end + length);
        // The header goes first and lengthens the record to its new size; the bytes are then
        // written at the old end.
        status = WriteODS(_CDTEXT, &header, 0, end + length);
        if (status) return status;
        return Write(length, bytes, end, 0);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

// Cuts the text down to count characters from a 0-based first. Both limits are turned into byte
// offsets, so a character of several bytes is kept or dropped whole. For "abcd", first 1 and count
// 2 give the bytes from 1 up to 3, "bc"; a count of 0 empties the run.
unsigned long WYStylizedTextBody::KeepCharacters(unsigned long first, unsigned long count) {
    try {
        const std::string bytes = GetTextBytes();
        const auto n = static_cast<unsigned long>(bytes.size());
        const unsigned long from = wy::ByteOffsetOfChar(bytes.data(), n, first);
        const unsigned long to = wy::ByteOffsetOfChar(bytes.data(), n, first + count);
        const std::string kept = bytes.substr(from, to - from);
        RunHeader header{};
        // Reading the old header before the record is resized preserves the font id. The text was
        // likewise copied out beforehand, since both are written back into the resized record.
        unsigned long status = ReadODS(_CDTEXT, &header, 0);
        if (status) return status;
        header.length = static_cast<WORD>(kHeader + kept.size());
        // The record is made anew at its new size.
        ResizeValueBlock(kHeader + kept.size());
        status = WriteODS(_CDTEXT, &header, 0, 0);
        if (!status && !kept.empty()) status = Write(static_cast<unsigned long>(kept.size()), kept.data(), kHeader, 0);
        return status;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

// ---- Character handles -------------------------------------------------------------------------------

void WYStylizedTextBody::RegisterRTChar(WYRTObject* handle) {
    // The Extras block is made when the first character handle is registered, so a run without
    // such handles keeps just its font table pointer.
    if (!(FontsAndChars & kHasExtras)) {
        auto* extras = new Extras;
        // The block takes over the run's counted reference to its font table.
        extras->fonts.adopt(reinterpret_cast<WYFontTableBody*>(FontsAndChars));
        FontsAndChars = reinterpret_cast<std::uintptr_t>(extras) | kHasExtras;
    }
    // The run stores the handle's address, which is how Close can later turn the handle null. The
    // handle therefore has to be unregistered before it goes away.
    ExtrasOf()->chars.Add(handle);
}

// Replaces the run's counted reference to its font table; null just drops it. With an Extras block
// the reference belongs to the block, and the flagged field must stay untouched or the block would
// be lost.
void WYStylizedTextBody::SetFonts(WYFontTableBody* table) {
    if (FontsAndChars & kHasExtras) {
        ExtrasOf()->fonts.reset(table);
        return;
    }
    // The new reference is taken before the old one is dropped (they may be the same table).
    if (table) ++table->RefCount;
    auto* old = reinterpret_cast<WYFontTableBody*>(FontsAndChars);
    FontsAndChars = reinterpret_cast<std::uintptr_t>(table);
    // Released last, when the field already holds the new table, so the run does not point to a
    // table that this release may delete.
    if (old) wy::ReleaseReference(old, "wyrtobjb");
}

void WYStylizedTextBody::UnregisterRTChar(WYRTObject* handle) {
    // Without an Extras block no handle was registered, and there is nothing to remove.
    if (WYRTCharArray* chars = CharHandles()) chars->Remove(handle);
}

// ---- Tree operations ---------------------------------------------------------------------------------

unsigned long WYStylizedTextBody::Update(unsigned long offset, WYRichTextBody* richText, unsigned long* next) {
    // The prefix record stands before the run in the stream.
    unsigned long at = offset;
    // The first of two passes over the children, handling prefixes alone. Each Update starts at
    // the offset in at and leaves there the offset where the next record begins, so the order of
    // the calls is the order in the stream.
    for (WYRTObjectBody* child = FirstChild(); child; child = child->Next()) {
        if (child->GetType() != WYRTTYPE_TEXT_RUN_PREFIX) continue;
        const unsigned long status = child->Update(at, richText, &at);
        if (status) return status;
    }
    unsigned long status = WYRTObjectBody::Update(at, richText, &at);
    if (status) return status;
    // The second pass skips the prefixes, which would otherwise be written twice. An error in
    // either pass returns before next is set.
    for (WYRTObjectBody* child = FirstChild(); child; child = child->Next()) {
        if (child->GetType() == WYRTTYPE_TEXT_RUN_PREFIX) continue;
        status = child->Update(at, richText, &at);
        if (status) return status;
    }
    *next = at;
    return 0;
}

unsigned long WYStylizedTextBody::FindFirst(WYRTTYPE type, WYRTObject* out) {
    *out = WYRTObject();
    // Types that the run itself answers to yield the run as a whole. The general object type is
    // held back from this test and answered below with a character position.
    if (type != WYRTTYPE_OBJECT && IsType(type)) {
        wy::RTAccess::Bind(*out, this);
        return 0;
    }
    // Character positions count from 1, and position 1 is given even for an empty run, without
    // reading the text.
    if (type == WYRTTYPE_OBJECT || type == WYRTTYPE_ELEMENT || type == WYRTTYPE_CHAR ||
        type == WYRTTYPE_BASE_CONTAINER) {
        *out = wy::RTAccess::Char(this, 1);
        return 0;
    }
    return WYWARN_NOT_FOUND;
}

unsigned long WYStylizedTextBody::FindLast(WYRTTYPE type, WYRTObject* out) {
    *out = WYRTObject();
    // The same division as in FindFirst: a search for the run's own type gives the whole run, so
    // first and last are then the same object.
    if (type != WYRTTYPE_OBJECT && IsType(type)) {
        wy::RTAccess::Bind(*out, this);
        return 0;
    }
    if (type == WYRTTYPE_OBJECT || type == WYRTTYPE_ELEMENT || type == WYRTTYPE_CHAR ||
        type == WYRTTYPE_BASE_CONTAINER) {
        // The last position equals the character count. An empty run gives 1 and not 0, because
        // offset 0 marks a handle to the whole run, not to a character.
        const unsigned long count = GetCharacterCount();
        *out = wy::RTAccess::Char(this, count ? count : 1);
        return 0;
    }
    return WYWARN_NOT_FOUND;
}

unsigned long WYStylizedTextBody::CopySelection(WYRTSelection* selection, WYRTBaseContainerBody* source,
                                                const WYRTObject*) {
    // This run is a copy of source: keep the characters that the selection covers in source.
    if (!selection || !source) return wy::Report(WYERR_INVALID_PARAMETER);
    // The limits start out covering the whole run. A selection end that lies in another body, or
    // that names the run as a whole with offset 0, leaves its limit unchanged.
    const unsigned long count = GetCharacterCount();
    unsigned long first = 1;
    unsigned long last = count;
    if (wy::RTAccess::Body(selection->FirstObject) == source && selection->FirstObject.GetOffset())
        first = selection->FirstObject.GetOffset();
    if (wy::RTAccess::Body(selection->LastObject) == source && selection->LastObject.GetOffset())
        last = selection->LastObject.GetOffset();
    // Full coverage leaves the record as it is. An empty run also ends here, with first 1 and last
    // 0 against a count of 0.
    if (first == 1 && last >= count) return 0;
    // Reversed limits empty the run; the test also keeps the unsigned subtraction below from
    // wrapping.
    if (last < first) return KeepCharacters(0, 0);
    // Turns 1-based inclusive limits into a 0-based start and a count: characters 3 to 6 of 10
    // become KeepCharacters(2, 4).
    return KeepCharacters(first - 1, last - first + 1);
}

unsigned long WYStylizedTextBody::CopyFrom(WYRTObjectBody* source, WYRTCOPYOPTIONS options) {
    // The type is tested only for an open source other than this run, with this run open too. A
    // null or closed body and a copy to itself go on to the base class for their answer.
    if (source && !source->IsClosed() && !Closed && source != this && !source->IsType(WYRTTYPE_STYLIZED_TEXT))
        return wy::Report(WYERR_INAPPROPRIATE);
    const unsigned long status = WYRTContainerBody::CopyFrom(source, options);
    if (status) return status;
    if (source->IsType(WYRTTYPE_STYLIZED_TEXT)) {
        auto* run = static_cast<WYStylizedTextBody*>(source);
        // The copied header carries the source's font id, which refers to the source's font table,
        // so the copy has to share that table until RegisterFonts moves it to another.
        SetFonts(run->Fonts());
    }
    return 0;
}

// The run's face is entered in the font table of the item's note record and the run refers to
// it there from then on (a run copied from another note record read its face from that one's
// table).
unsigned long WYStylizedTextBody::RegisterFonts(const WYItem& item) {
    // An item that is null, is no note item or has no rich text body leaves the run unchanged and
    // counts as success.
    if (item.IsNull() || !item.IsNoteItem()) return 0;
    WYBody* body = item.GetBody();
    if (!body || body->GetClassID() != WYCLASSID_WYRICHTEXTBODY) return 0;
    try {
        WYFontStyle style;
        // The style is read while the run still refers to its old table. After the switch below,
        // the old id would be looked up in the wrong table.
        unsigned long status = GetFontStyle(&style);
        if (!status) status = static_cast<WYRichTextBody*>(body)->RegisterFontStyle(&style, &style, 0xFFFFFFFFul);
        if (status) return status;
        // Registration may have given the style another id, since the same object is passed in and
        // out. The record is rewritten only when the id differs.
        if (style.GetFontID() != GetFontID()) {
            status = SetFontStyle(style);
            if (status) return status;
        }
        WYNoteBody* note = static_cast<WYRichTextBody*>(body)->GetNoteBody();
        if (!note) return 0;
        WYFontTable table;
        status = note->GetFontTable(&table);
        if (status == 0 && !table.IsNull()) SetFonts(wy::RTAccess::FontTableBody(table));
        // A note without a font table is no failure; the run then keeps the table it had.
        return status == WYWARN_NOT_FOUND ? 0 : status;
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}

// ---- WYStylizedText ------------------------------------------------------------------------------------

WYStylizedText::WYStylizedText() = default;
// Goes through the assignment operator, so a handle to a character position becomes a handle to
// its run here too.
WYStylizedText::WYStylizedText(const WYRTObject& other) : WYRTContainer() { *this = other; }
WYStylizedText::WYStylizedText(const WYStylizedText& other) : WYRTContainer(other) {}

WYStylizedText::WYStylizedText(const WYString& text) {
    wy::RequireStarted();
    // Names the base class's assignment because it takes a body; the operators of this class take
    // handles.
    WYRTObject::operator=(static_cast<WYRTObjectBody*>(new WYStylizedTextBody(text)));
}

WYStylizedText::~WYStylizedText() = default;

WYStylizedText& WYStylizedText::operator=(const WYRTObject& other) {
    // A nonzero offset marks a character position. Binding a fresh handle to the same body drops
    // the offset.
    if (other.GetOffset()) {
        // A character position stands for its run.
        WYRTObject run;
        wy::RTAccess::Bind(run, wy::RTAccess::Body(other));
        WYRTContainer::operator=(run);
    } else {
        WYRTContainer::operator=(other);
    }
    return *this;
}

WYStylizedText& WYStylizedText::operator=(const WYStylizedText& other) {
    WYRTContainer::operator=(other);
    return *this;
}

WYCLASSID WYStylizedText::GetClassID() const { return WYCLASSID_WYSTYLIZEDTEXT; }

void WYStylizedText::ValidateRTType(const WYRTObjectBody* body) const {
    // Null passes, so a text handle can be emptied by assigning a null object. Refusing every
    // other type is what makes the casts to WYStylizedTextBody below valid.
    if (body && !body->IsType(WYRTTYPE_STYLIZED_TEXT)) wy::Throw(WYERR_CONVERSION);
}

void WYStylizedText::ValidateRTType(const WYRTObject& object) const {
    if (!object.IsNull() && !object.IsType(WYRTTYPE_STYLIZED_TEXT)) wy::Throw(WYERR_CONVERSION);
}

unsigned long WYStylizedText::Append(const WYString& text, int newParagraphs) {
    // An existing run does its own appending; the rest of this method makes a first run for a null
    // handle.
    if (!IsNull()) return static_cast<WYStylizedTextBody*>(GetRTObjectBody())->Append(text, newParagraphs);
    // With newParagraphs set, a line feed would have to start a new paragraph, which a null handle
    // cannot provide: "a\nb" is refused, but accepted as one run when newParagraphs is 0.
    if (newParagraphs) {
        unsigned long at = 0;
        const unsigned long status = text.FindChar('\n', 0, &at);
        if (status == 0) return wy::Report(WYERR_RT_NULLS_TO_PARAGRAPHS);
        // Not found is the answer that lets the text through; another status is a failure of the
        // search itself and is returned.
        if (status != WYWARN_NOT_FOUND) return status;
    }
    try {
        WYRTObject::operator=(static_cast<WYRTObjectBody*>(new WYStylizedTextBody(text)));
    } catch (unsigned long status) {
        return wy::Report(status);
    }
    return 0;
}

// A run takes text alone, so an object of any type is refused, whether the handle is null or not.
unsigned long WYStylizedText::Append(const WYRTObject&, WYRTObject*) { return wy::Report(WYERR_CANNOT_INSERT_TYPE); }

unsigned long WYStylizedText::GetByteCount() const {
    // A null handle counts as empty text, whereas the font style methods below report it as an
    // error.
    if (IsNull()) return 0;
    return static_cast<WYStylizedTextBody*>(GetRTObjectBody())->GetByteCount();
}

unsigned long WYStylizedText::GetCharacterCount() const {
    if (IsNull()) return 0;
    return static_cast<WYStylizedTextBody*>(GetRTObjectBody())->GetCharacterCount();
}

unsigned long WYStylizedText::GetFontStyle(WYFontStyle* style) const {
    // There is no run to take a font from, so the caller's style is left untouched.
    if (IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    return static_cast<WYStylizedTextBody*>(GetRTObjectBody())->GetFontStyle(style);
}

unsigned long WYStylizedText::SetFontStyle(const WYFontStyle& style) {
    if (IsNull()) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    return static_cast<WYStylizedTextBody*>(GetRTObjectBody())->SetFontStyle(style);
}
