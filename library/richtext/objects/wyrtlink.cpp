// Links in rich text: the link records in their inline and table forms, the three texts of
// their tail, the target lookups, the moves between a note's link table and the inline form
// when rich text changes notes, the link handles, and anchor locations.
#include "rthandles.h"
#include "rtlink.h"

#include <algorithm>
#include <cstring>

namespace {

using wy::RTAccess;

constexpr const char* kModule = "wyrtlink";
// Bytes before the texts begin in each kind of record: 0xFF92 carries the ids themselves, 0xFF91
// just signature, length and index at two bytes each, and 0xFFCB belongs to anchor locations. The
// writers put the fixed struct in front of the tail while ReadTail cuts at these numbers, so a
// struct and its number have to stay equal.
constexpr unsigned long kInlineFixed = 44;
constexpr unsigned long kTableFixed = 6;
constexpr unsigned long kAnchorFixed = 10;

// Ids count as absent when all their bytes are zero; LinkType and the target lookups rest on this
// test.
bool allZero(const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    return std::all_of(b, b + n, [](unsigned char c) { return c == 0; });
}

std::string bytesOf(const WYString& s) { return std::string(s.GetBuf(), s.GetBufLength()); }

WYString engineString(const std::string& bytes) {
    // An empty string takes the literal constructor; the other one gets a pointer and a length
    // counted in bytes, not in ints.
    if (bytes.empty()) return WYString("");
    return WYString(reinterpret_cast<const int*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
}

// The tail of a link: description, hint and anchor, each ended by a zero byte.
std::string tailOf(const std::string& description, const std::string& hint, const std::string& anchor) {
    // All three zeros are written even for empty texts, so "Doc", "srv" and no anchor give
    // "Doc\0srv\0\0", nine bytes. A zero byte inside a text would shift the texts after it when
    // splitTail reads them back.
    std::string tail = description;
    tail.push_back('\0');
    tail += hint;
    tail.push_back('\0');
    tail += anchor;
    tail.push_back('\0');
    return tail;
}

// Splits a stored tail by the reading rules: shorter tails are accepted, and every text ends
// at the tail's end at the latest.
wy::LinkTexts splitTail(const std::string& tail) {
    wy::LinkTexts texts;
    const std::size_t t = tail.size();
    // The search stops at the first zero or at the terminator std::string keeps behind its data,
    // so a tail without a zero is a description as a whole.
    const std::size_t d = std::min(std::strlen(tail.c_str()), t);
    texts.description = tail.substr(0, d);
    std::size_t h = 0;
    // A hint is read if at least two bytes follow the description, its zero excluded. Otherwise h
    // stays 0 and the anchor position below falls at or past the end.
    if (d + 2 < t) {
        h = std::min(std::strlen(tail.c_str() + d + 1), t - d - 1);
        texts.hint = tail.substr(d + 1, h);
    }
    // Two zeros are skipped, the description's and the hint's. For "Doc\0srv\0sec\0", t is 12, d
    // and h are 3, so the anchor starts at 8 and reads "sec".
    const std::size_t a = d + h + 2;
    if (a < t) {
        texts.anchor = tail.substr(a, std::min(std::strlen(tail.c_str() + a), t - a));
        // This tells that the tail reaches as far as an anchor, not that the anchor has text: a
        // tail from tailOf sets it even with an empty anchor.
        texts.hasAnchor = true;
    }
    return texts;
}

NOTELINK entryOf(const TIMEDATE& replica, const UNIVERSALNOTEID& view, const UNIVERSALNOTEID& note) {
    // Starting from zeros matters because the callers compare whole entries byte by byte with
    // memcmp.
    NOTELINK link{};
    link.ReplicaId = replica;
    link.View = view;
    link.Note = note;
    return link;
}

}  // namespace

// Replaces the body's whole record. The length limit is what a 16-bit length field can hold, and
// an empty record is refused before the body is touched.
unsigned long wy::ReplaceRecord(WYRTObjectBody* body, const std::string& record) {
    if (record.size() > 0xFFFF || record.empty()) return wy::Report(WYERR_INVALID_PARAMETER);
    try {
        // The block takes its new size first, so that the write below fills it exactly. Resizing
        // tells of failure by throwing a status, which is turned into a returned one here.
        body->ResizeValueBlock(static_cast<unsigned long>(record.size()));
    } catch (unsigned long status) {
        return wy::Report(status);
    }
    const unsigned long status = body->Write(static_cast<unsigned long>(record.size()), record.data(), 0, 0);
    if (status) return status;
    return body->SetDirty(TRUE);
}

WYRTTYPE wy::LinkType(const UNIVERSALNOTEID& view, const UNIVERSALNOTEID& note, bool anchor) {
    // The view is tested before the note, so a zero view gives a database link whatever the note
    // holds. The anchor flag counts only when both ids are set.
    if (allZero(&view, sizeof view)) return WYRTTYPE_DATABASE_LINK;
    if (allZero(&note, sizeof note)) return WYRTTYPE_VIEW_LINK;
    return anchor ? WYRTTYPE_ANCHOR_LINK : WYRTTYPE_DOCUMENT_LINK;
}

// Appends the entry to the note's link table and hands back its position. Equal entries are not
// searched for, so adding the same target twice gives two positions. The rich text must belong to
// a note.
unsigned long wy::AddLink(WYRichTextBody* richText, const NOTELINK& link, std::uint32_t* index) {
    WYNoteBody* note = richText ? richText->GetNoteBody() : nullptr;
    if (!note) return wy::Report(WYERR_UNEXPECTED_CALL);
    WYLinks table;
    unsigned long status = richText->GetLinkTable(&table);
    if (status == WYWARN_NOT_FOUND) {
        // A new table holding the one entry: its count, then the entry.
        std::string value(2 + sizeof link, '\0');
        // The count takes the first two bytes of the item value and the entries follow from byte
        // 2.
        const WORD count = 1;
        std::memcpy(&value[0], &count, 2);
        std::memcpy(&value[2], &link, sizeof link);
        status = note->CreateItem(WYString(WYRichTextBody::LinkTableName(note)), TYPE_LINK_LIST, value.data(),
                                  static_cast<unsigned long>(value.size()), 0, WYITEMOPTION_FAIL_IF_PRESENT, nullptr);
        if (status) return status;
        *index = 0;
        return 0;
    }
    if (status) return status;
    *index = table.GetCount();
    // The position is the old count, and the count itself must still fit 16 bits after the append:
    // with 65534 entries the new one gets 65534 and the count becomes 65535, while a table of
    // 65535 is full.
    if (*index >= 0xFFFF) return wy::Report(WYERR_OUT_OF_RANGE);
    return table.Append(link);
}

// ---- Construction ------------------------------------------------------------------------------------

WYRTLinkBody::WYRTLinkBody(WYRTTYPE type) : WYRTElementBody(static_cast<WORD>(0xFF91)) {
    SetType(type);
    // A placeholder that the copy replaces.
    const wy::LinkIndex record{0xFF91, static_cast<WORD>(kTableFixed), 0};
    const unsigned long status = Write(sizeof record, &record, 0, 0);
    if (status) wy::Throw(status);
}

// Builds the link from a stored record. The inline form supplies its own ids; the table form looks
// them up in the table passed in. The type is worked out last, since it depends on the ids and on
// the anchor text.
WYRTLinkBody::WYRTLinkBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length, WYLinks* links)
    : WYRTElementBody(signature, memory, offset, length) {
    if (signature == 0xFF92) {
        wy::LinkInline link{};
        const unsigned long status = ReadODS(_CDLINKEXPORT2, &link, 0);
        if (status) wy::Throw(status);
        ReplicaID = link.replica;
        ViewID = link.view;
        NoteID = link.note;
    } else if (signature == 0xFF91) {
        wy::LinkIndex link{};
        const unsigned long status = ReadODS(_CDLINK, &link, 0);
        if (status) wy::Throw(status);
        // A table link without a table argument is an error, whereas a table object that is itself
        // null passes and just leaves the ids unset.
        if (!links) wy::Throw(WYERR_CORRUPT);
        // An index past the end does not fail the construction, so the rich text can still be
        // read. MakeInline refuses such a link later, when the ids are really needed.
        if (!links->IsNull() && link.index < links->GetCount()) {
            const NOTELINK entry = (*links)[link.index];
            ReplicaID = entry.ReplicaId;
            ViewID = entry.View;
            NoteID = entry.Note;
        }
    } else {
        wy::Throw(WYERR_RT_TYPE_EXPECTED);
    }
    wy::LinkTexts texts;
    // The test is for anchor text, not hasAnchor, because plain document links are written with an
    // empty anchor too. Texts that cannot be read count as no anchor.
    const bool anchor = ReadTexts(&texts) == 0 && !texts.anchor.empty();
    SetType(wy::LinkType(ViewID, NoteID, anchor));
}

// New links start in the inline form, which needs no note; PutIntoTable changes them to the table
// form once a note's table is there to hold the ids.
WYRTLinkBody::WYRTLinkBody(const TIMEDATE& replica, const UNIVERSALNOTEID& view, const UNIVERSALNOTEID& note,
                           const WYString& description, const WYString& hint, const WYString& anchor,
                           const WYPendrelSession* session)
    : WYRTElementBody(static_cast<WORD>(0xFF92)) {
    if (allZero(&replica, sizeof replica) || !session) wy::Throw(WYERR_INVALID_PARAMETER);
    SetSession(session);
    // A null anchor asks for a plain link. A given one requires both view and note, since an
    // anchor is a place inside a document.
    const bool anchored = !anchor.IsNull();
    WYRTTYPE type = wy::LinkType(view, note, false);
    if (anchored) {
        if (type != WYRTTYPE_DOCUMENT_LINK) wy::Throw(WYERR_ANCHOR_INCONSISTENT);
        type = WYRTTYPE_ANCHOR_LINK;
    }
    SetType(type);
    const std::string tail = tailOf(bytesOf(description), bytesOf(hint), anchored ? bytesOf(anchor) : std::string());
    // The length stays 0 here; WriteRecord fills it in when the size of the tail is known.
    wy::LinkInline fixed{0xFF92, 0, replica, view, note};
    const unsigned long status = WriteRecord(std::string(reinterpret_cast<const char*>(&fixed), sizeof fixed), tail);
    if (status) wy::Throw(status);
    ReplicaID = replica;
    ViewID = view;
    NoteID = note;
}

// Lets go of the cached targets before the base closes the element, the document and view ahead of
// the database they were found in.
unsigned long WYRTLinkBody::Close() {
    AnchorTexts.clear();
    LinkedDocument = WYDocument();
    LinkedView = WYNote();
    LinkedDatabase = WYDatabase();
    return WYRTElementBody::Close();
}

unsigned long WYRTLinkBody::CopyFrom(WYRTObjectBody* source, WYRTCOPYOPTIONS options) {
    if (!source || source == this) return wy::Report(WYERR_INVALID_PARAMETER);
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    // This check is what makes the cast below valid.
    if (!source->IsType(WYRTTYPE_LINK)) return wy::Report(WYERR_INAPPROPRIATE);
    auto* link = static_cast<WYRTLinkBody*>(source);
    // Two links with different sessions cannot be mixed. A link without a session takes over the
    // source's, and a source without one is accepted.
    if (GetSession() && link->GetSession() && GetSession() != link->GetSession()) return wy::Report(WYERR_CORRUPT);
    if (!GetSession()) SetSession(link->GetSession());
    // The ids live in members beside the record, and MakeInline and PutIntoTable compare the two,
    // so they have to travel together with the record that the base copies.
    ReplicaID = link->ReplicaID;
    ViewID = link->ViewID;
    NoteID = link->NoteID;
    LinkedDatabase = link->LinkedDatabase;
    LinkedView = link->LinkedView;
    LinkedDocument = link->LinkedDocument;
    return WYRTElementBody::CopyFrom(source, options);
}

// ---- The record ---------------------------------------------------------------------------------------

unsigned long WYRTLinkBody::FixedLength() {
    const WORD signature = GetCDSignature();
    if (signature == 0xFF92) return kInlineFixed;
    if (signature == 0xFF91) return kTableFixed;
    return 0;
}

// Joins the parts and sets the length, so callers may pass any value in that field. A fixed part
// of 6 bytes and a tail of 12 give a length of 18, stored in bytes 2 and 3.
unsigned long WYRTLinkBody::WriteRecord(const std::string& fixed, const std::string& tail) {
    std::string record = fixed + tail;
    // A save stores the record whole in one value: a longer one would make every save fail.
    if (record.size() > wy::kMaxStoredRecord) return wy::Report(WYERR_INVALID_PARAMETER);
    const auto length = static_cast<WORD>(record.size());
    std::memcpy(&record[2], &length, 2);
    return wy::ReplaceRecord(this, record);
}

unsigned long WYRTLinkBody::ReadTail(std::string* tail) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    const unsigned long fixed = FixedLength();
    if (!fixed) return wy::Report(WYERR_CORRUPT);
    // The smaller of the two sizes wins, so a header that claims more than the block holds does
    // not lead to a read past its end.
    const unsigned long length = std::min(HeaderLength(), CurrentBlockSize());
    tail->clear();
    // A record with nothing after the fixed part is valid and has an empty tail.
    if (length <= fixed) return 0;
    tail->assign(length - fixed, '\0');
    return Read(length - fixed, &(*tail)[0], fixed);
}

unsigned long WYRTLinkBody::ReadTexts(wy::LinkTexts* texts) {
    std::string tail;
    const unsigned long status = ReadTail(&tail);
    if (status) return status;
    *texts = splitTail(tail);
    return 0;
}

// Exchanges the first text only. The record is rebuilt as a whole because a description of another
// length moves everything behind it.
unsigned long WYRTLinkBody::SetDescription(const WYString& description) {
    std::string tail;
    unsigned long status = ReadTail(&tail);
    if (status) return status;
    const unsigned long fixed = FixedLength();
    std::string head(fixed, '\0');
    status = Read(fixed, &head[0], 0);
    if (status) return status;
    // With the tail "Old\0srv\0\0" this is 3, so the kept rest is "\0srv\0\0", starting with the
    // zero that ends the new description as well. A tail without a zero gets one added.
    const std::size_t old = std::min(std::strlen(tail.c_str()), tail.size());
    // The hint and anchor after the old description stay as they are.
    const std::string rest = old < tail.size() ? tail.substr(old) : std::string(1, '\0');
    return WriteRecord(head, bytesOf(description) + rest);
}

unsigned long WYRTLinkBody::SetAnchorText(const WYString& anchor) {
    wy::LinkTexts texts;
    unsigned long status = ReadTexts(&texts);
    if (status) return status;
    const unsigned long fixed = FixedLength();
    std::string head(fixed, '\0');
    status = Read(fixed, &head[0], 0);
    if (status) return status;
    // The tail is built anew from the split texts, so a short stored tail comes out with all three
    // zeros, and bytes behind the old anchor are dropped.
    return WriteRecord(head, tailOf(texts.description, texts.hint, bytesOf(anchor)));
}

unsigned long WYRTLinkBody::GetLinkID(std::uint32_t* id) {
    *id = 0;
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    // An inline link answers 0 with success, the same number as the first table entry; callers
    // that must tell them apart check the form.
    if (GetCDSignature() != 0xFF91) return 0;
    wy::LinkIndex link{};
    const unsigned long status = ReadODS(_CDLINK, &link, 0);
    if (status) return status;
    *id = link.index;
    return 0;
}

// Changes just the index in the record, not the ids held in members. The table entry at the new
// index has to carry the same ids, or MakeInline will refuse the link.
unsigned long WYRTLinkBody::SetLinkID(std::uint32_t id) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    if (GetCDSignature() != 0xFF91) return 0;
    if (id > 0xFFFF) return wy::Report(WYERR_OUT_OF_RANGE);
    wy::LinkIndex link{};
    unsigned long status = ReadODS(_CDLINK, &link, 0);
    if (status) return status;
    // An unchanged index returns early, so the element is not marked dirty for nothing.
    if (link.index == id) return 0;
    link.index = static_cast<WORD>(id);
    status = WriteODS(_CDLINK, &link, 0, 0);
    if (status) return status;
    return SetDirty(TRUE);
}

// ---- Moving between notes --------------------------------------------------------------------------------

unsigned long WYRTLinkBody::MakeInline(const WYLinks& table) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    if (GetCDSignature() != 0xFF91) return 0;
    if (table.IsNull() || table.GetCount() == 0) return wy::Report(WYERR_CORRUPT);
    wy::LinkIndex link{};
    unsigned long status = ReadODS(_CDLINK, &link, 0);
    if (status) return status;
    if (link.index >= table.GetCount()) return wy::Report(WYERR_CORRUPT);
    const NOTELINK entry = table[link.index];
    const NOTELINK own = entryOf(ReplicaID, ViewID, NoteID);
    // The entry must still name the target this link was read with. A mismatch means index and
    // table do not belong together, and going on would lose track of which target is right.
    if (std::memcmp(&entry, &own, sizeof entry) != 0) return wy::Report(WYERR_CORRUPT);
    std::string tail;
    // The tail is taken out before the write, since it sits at offset 6 now and has to move to
    // offset 44.
    status = ReadTail(&tail);
    if (status) return status;
    wy::LinkInline fixed{0xFF92, 0, ReplicaID, ViewID, NoteID};
    return WriteRecord(std::string(reinterpret_cast<const char*>(&fixed), sizeof fixed), tail);
}

// The reverse of MakeInline: adds the ids to the target's table and leaves only the index in the
// record. A link already in the table form is refused, because its index belongs to a table not
// known here.
unsigned long WYRTLinkBody::PutIntoTable(WYRichTextBody* target) {
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    if (GetCDSignature() != 0xFF92 || !target) return wy::Report(WYERR_UNEXPECTED_CALL);
    wy::LinkInline link{};
    unsigned long status = ReadODS(_CDLINKEXPORT2, &link, 0);
    if (status) return status;
    const NOTELINK stored = entryOf(link.replica, link.view, link.note);
    const NOTELINK own = entryOf(ReplicaID, ViewID, NoteID);
    if (std::memcmp(&stored, &own, sizeof own) != 0) return wy::Report(WYERR_CORRUPT);
    std::string tail;
    // The tail is read before the table is touched, so an unreadable link adds no entry.
    status = ReadTail(&tail);
    if (status) return status;
    std::uint32_t index = 0;
    status = wy::AddLink(target, own, &index);
    if (status) return status;
    // The cast loses nothing, as AddLink gives out only indexes below 0xFFFF.
    wy::LinkIndex fixed{0xFF91, 0, static_cast<WORD>(index)};
    return WriteRecord(std::string(reinterpret_cast<const char*>(&fixed), sizeof fixed), tail);
}

// Chooses the form by where the two rich texts live. From note to note the link goes inline first
// and then into the new table; from a note to free rich text it stays inline; from free rich text
// into a note it needs just the second step; otherwise nothing changes.
unsigned long WYRTLinkBody::ConvertLinks(const WYRichText& source, const WYRichText& target) {
    WYRichTextBody* from = source.GetRichTextBody();
    WYRichTextBody* to = target.GetRichTextBody();
    const bool sourceInNote = from && from->GetNoteBody();
    const bool targetInNote = to && to->GetNoteBody();
    if (sourceInNote) {
        WYLinks table;
        const unsigned long read = from->GetLinkTable(&table);
        // A note without a link table is no error yet. The null table lets an inline link through
        // MakeInline, while a table link fails there as corrupt.
        if (read && read != WYWARN_NOT_FOUND) return read;
        const unsigned long status = MakeInline(table);
        if (status || !targetInNote) return status;
        return PutIntoTable(to);
    }
    if (targetInNote) return PutIntoTable(to);
    return 0;
}

// Shifts the index after entries moved in the note's table. With first 3 and delta 2, index 5
// becomes 7 and index 1 stays. A result below zero is corrupt, and SetLinkID refuses one above
// 0xFFFF.
unsigned long WYRTLinkBody::AdjustLinkIDs(unsigned long first, long delta) {
    WY_ASSERT_TEXT(delta != 0, "delta != 0", kModule);
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    const WORD signature = GetCDSignature();
    if (signature == 0xFF91) {
        std::uint32_t id = 0;
        const unsigned long status = GetLinkID(&id);
        if (status || id < first) return status;
        const long moved = static_cast<long>(id) + delta;
        if (moved < 0) return wy::Report(WYERR_CORRUPT);
        return SetLinkID(static_cast<std::uint32_t>(moved));
    }
    // An inline link has no index to shift. It is added to the table of the rich text that holds
    // it, and the index it gets there is already final, so first and delta play no part.
    if (signature == 0xFF92) {
        WYRichText richText;
        const unsigned long status = GetRichText(&richText);
        if (status || !richText.GetRichTextBody()) return wy::Report(WYERR_CORRUPT);
        return PutIntoTable(richText.GetRichTextBody());
    }
    return wy::Report(WYERR_CORRUPT);
}

// ---- Targets ----------------------------------------------------------------------------------------------

WYPendrelSession* WYRTLinkBody::LinkSession() {
    if (GetSession()) return GetSession();
    WYRichText richText;
    if (GetRichText(&richText) != 0 || !richText.GetRichTextBody()) return nullptr;
    WYNoteBody* note = richText.GetRichTextBody()->GetNoteBody();
    WYDatabaseBody* database = note ? note->GetDatabaseBody() : nullptr;
    return database ? database->GetSession() : nullptr;
}

unsigned long WYRTLinkBody::GetLinkedDatabase(WYDatabase* database) {
    if (!database) return wy::Report(WYERR_NULL_POINTER);
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    // The search runs once; its result is kept and given out again until Close drops it. A failed
    // search is not kept, so the next call tries again.
    if (LinkedDatabase.IsNull()) {
        if (allZero(&ReplicaID, sizeof ReplicaID)) return wy::Report(WYERR_CORRUPT);
        WYDatabase found;
        const unsigned long status = FindDatabase(&found);
        if (status) return status;
        // A search that reports success without a database is treated as an error, so callers
        // never get a null handle together with status 0.
        if (found.IsNull()) return wy::Report(WYERR_CORRUPT);
        LinkedDatabase = found;
    }
    *database = LinkedDatabase;
    return 0;
}

namespace {

// Runs a lookup in the link's database, opened for it when it is closed.
template <class Lookup>
unsigned long inDatabase(WYRTLinkBody* link, Lookup lookup) {
    WYDatabase database;
    unsigned long status = link->GetLinkedDatabase(&database);
    if (status) return status;
    const bool opened = !database.IsOpen();
    if (opened) {
        status = database.Open(0);
        if (status) return status;
    }
    status = lookup(database);
    if (opened) {
        const unsigned long closed = database.Close();
        // A failed lookup is the more useful news, so a close error is returned only when the
        // lookup went well.
        if (!status) status = closed;
    }
    return status;
}

}  // namespace

unsigned long WYRTLinkBody::GetLinkedView(WYNote* view) {
    if (!view) return wy::Report(WYERR_NULL_POINTER);
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    if (LinkedView.IsNull()) {
        // A database link has no view to look for, which is a wrong use of the link and not a
        // target that is missing.
        if (allZero(&ViewID, sizeof ViewID)) return wy::Report(WYERR_INAPPROPRIATE);
        const unsigned long status = inDatabase(this, [&](WYDatabase& database) {
            WYNote found;
            const unsigned long looked = database.GetNote(&ViewID, &found);
            if (looked) return looked;
            // A deletion stub is a target that is gone.
            if (found.GetNoteID() & NOTEID_DELETED_MASK) return wy::Report(ERR_NOTE_DELETED);
            // Kept only after the stub check, so a deleted target is looked up again on the next
            // call.
            LinkedView = found;
            // The suffix is needed because a lambda without a written return type must return the
            // same type everywhere, and the other returns are unsigned long.
            return 0UL;
        });
        if (status) return status;
    }
    *view = LinkedView;
    return 0;
}

// Works like GetLinkedView but searches by the note id alone; the view id takes no part in finding
// the document.
unsigned long WYRTLinkBody::GetLinkedDocument(WYDocument* document) {
    if (!document) return wy::Report(WYERR_NULL_POINTER);
    if (Closed) return wy::Report(WYERR_ALREADY_CLOSED);
    if (LinkedDocument.IsNull()) {
        if (allZero(&NoteID, sizeof NoteID)) return wy::Report(WYERR_INAPPROPRIATE);
        const unsigned long status = inDatabase(this, [&](WYDatabase& database) {
            WYDocument found;
            const unsigned long looked = database.GetDocument(&NoteID, &found);
            if (looked) return looked;
            if (found.GetNoteID() & NOTEID_DELETED_MASK) return wy::Report(ERR_NOTE_DELETED);
            LinkedDocument = found;
            return 0UL;
        });
        if (status) return status;
    }
    *document = LinkedDocument;
    return 0;
}

// ---- Link handles ---------------------------------------------------------------------------------------

namespace {

template <class Op>
unsigned long withLink(const WYRTObject& handle, Op op) {
    return wy::WithBody<WYRTLinkBody>(handle, op);
}

// For accessors that return a value and so have no status to give back: they throw on failure,
// while the methods built on withLink return a status.
WYRTLinkBody* requireLink(const WYRTObject& handle) { return wy::RequireBody<WYRTLinkBody>(handle); }

void requireAccepted(bool accepted, unsigned long status) {
    if (!accepted) wy::Throw(status);
}

// Passed for the ids a link does not have. LinkType reads a zero view as a database link and a
// zero note as a view link.
const UNIVERSALNOTEID kNoID{};

}  // namespace

WY_RT_HANDLE(WYDatabaseLink, WYRTElement, WYRTTYPE_LINK, false, WYCLASSID_WYDATABASELINK)

WYDatabaseLink::WYDatabaseLink(WYRTLinkBody* body) : WYRTElement() {
    WYRTObject::operator=(static_cast<WYRTObjectBody*>(body));
}

WYDatabaseLink::WYDatabaseLink(TIMEDATE replicaID, const WYString& description, const WYPendrelSession* session) {
    wy::RequireStarted();
    BindBody(new WYRTLinkBody(replicaID, kNoID, kNoID, description, WYString(""), WYString(""), session));
}

// Describes an existing database: its title becomes the description and its server the hint. A
// closed database is opened for reading these and closed again.
WYDatabaseLink::WYDatabaseLink(const WYDatabase& database) {
    wy::RequireStarted();
    WYDatabase target = database;
    if (target.IsNull()) wy::Throw(WYERR_INVALID_PARAMETER);
    const bool opened = !target.IsOpen();
    if (opened) {
        const unsigned long status = target.Open(0);
        if (status) wy::Throw(status);
    }
    const WYString title = target.GetTitle();
    const WYString server = target.GetServer();
    // Copied by value while the database is open, as the pointer returned belongs to the database.
    const TIMEDATE replica = *target.GetReplicaID();
    WYDatabaseBody* body = target.GetDatabaseBody();
    if (opened) target.Close();
    // The new link takes the replica id and the session, not the database handle passed in.
    auto* link = new WYRTLinkBody(replica, kNoID, kNoID, title, server, WYString(""), body->GetSession());
    BindBody(link);
}

WYRTLinkBody* WYDatabaseLink::GetRTLinkBody() const { return static_cast<WYRTLinkBody*>(GetRTObjectBody()); }

WYString WYDatabaseLink::GetDescription() const {
    wy::LinkTexts texts;
    const unsigned long status = requireLink(*this)->ReadTexts(&texts);
    if (status) wy::Throw(status);
    return engineString(texts.description);
}

unsigned long WYDatabaseLink::SetDescription(const WYString& description) {
    return withLink(*this, [&](WYRTLinkBody* body) { return body->SetDescription(description); });
}

unsigned long WYDatabaseLink::GetLinkedDatabase(WYDatabase* database) const {
    return withLink(*this, [&](WYRTLinkBody* body) { return body->GetLinkedDatabase(database); });
}

TIMEDATE* WYDatabaseLink::GetLinkedDatabaseReplicaID() const { return requireLink(*this)->Replica(); }

unsigned long WYDatabaseLink::GetLinkedServerHint(WYString* hint) const {
    // The result is emptied next, so a caller finds no old hint in it after a failure or a missing
    // hint.
    if (!hint) return wy::Report(WYERR_INVALID_PARAMETER);
    *hint = WYString("");
    // The return type is written out because the returns below differ in type, a plain 0 among
    // them.
    return withLink(*this, [&](WYRTLinkBody* body) -> unsigned long {
        wy::LinkTexts texts;
        const unsigned long status = body->ReadTexts(&texts);
        if (status) return status;
        if (texts.hint.empty()) return WYWARN_NOT_FOUND;
        *hint = engineString(texts.hint);
        return 0;
    });
}

int WYDatabaseLink::ValidateLink() const {
    requireLink(*this);
    wy::Throw(WYERR_NOT_IMPLEMENTED);
}

unsigned long WYDatabaseLink::GetLinkID() const {
    std::uint32_t id = 0;
    const unsigned long status = requireLink(*this)->GetLinkID(&id);
    if (status) wy::Throw(status);
    return id;
}

unsigned long WYDatabaseLink::SetLinkID(unsigned long id) {
    return withLink(*this, [&](WYRTLinkBody* body) -> unsigned long {
        // The body would accept the call on an inline link and do nothing, so it is refused here
        // to let the caller know.
        if (body->IsInline()) return wy::Report(WYERR_UNEXPECTED_CALL);
        return body->SetLinkID(static_cast<std::uint32_t>(id));
    });
}

// WYViewLink ----------------------------------------------------------------------------------------------

WYViewLink::WYViewLink() = default;
WYViewLink::WYViewLink(const WYViewLink& other) : WYDatabaseLink(other) {}
// Goes through the assignment below, so that the type check for view links applies to this
// constructor too.
WYViewLink::WYViewLink(const WYRTObject& other) : WYDatabaseLink() { *this = other; }

WYViewLink::WYViewLink(TIMEDATE replicaID, const UNIVERSALNOTEID* view, const WYString& description,
                       const WYPendrelSession* session) {
    wy::RequireStarted();
    // A zero view is refused here because the body would accept it and become a database link.
    if (!view || allZero(view, sizeof *view)) wy::Throw(WYERR_INVALID_PARAMETER);
    BindBody(new WYRTLinkBody(replicaID, *view, kNoID, description, WYString(""), WYString(""), session));
}

WYViewLink::~WYViewLink() = default;

WYViewLink& WYViewLink::operator=(const WYRTObject& other) {
    // Checked before the assignment, so a refused object leaves this handle on its old body.
    ValidateRTType(other);
    WYRTObject::operator=(other);
    return *this;
}

WYViewLink& WYViewLink::operator=(const WYViewLink& other) {
    // No check is needed, as the other handle is already of this class.
    WYRTObject::operator=(other);
    return *this;
}

WYCLASSID WYViewLink::GetClassID() const { return WYCLASSID_WYVIEWLINK; }

void WYViewLink::ValidateRTType(const WYRTObjectBody* body) const {
    // A document link is accepted as well because it also names a view. A null body passes, which
    // lets an empty handle be assigned.
    requireAccepted(!body || body->GetType() == WYRTTYPE_VIEW_LINK || body->GetType() == WYRTTYPE_DOCUMENT_LINK,
                    WYERR_INAPPROPRIATE);
}

void WYViewLink::ValidateRTType(const WYRTObject& object) const {
    ValidateRTType(RTAccess::Body(object));
}

unsigned long WYViewLink::GetLinkedView(WYNote* view) const {
    return withLink(*this, [&](WYRTLinkBody* body) { return body->GetLinkedView(view); });
}

UNIVERSALNOTEID* WYViewLink::GetLinkedViewUniversalID() const { return requireLink(*this)->ViewUNID(); }

// WYDocumentLink ------------------------------------------------------------------------------------------

WY_RT_HANDLE(WYDocumentLink, WYViewLink, WYRTTYPE_DOCUMENT_LINK, true, WYCLASSID_WYDOCUMENTLINK)

WYDocumentLink::WYDocumentLink(TIMEDATE replicaID, const UNIVERSALNOTEID* view, const UNIVERSALNOTEID* document,
                               const WYString& description, const WYPendrelSession* session) {
    wy::RequireStarted();
    // Both ids must be set: without the note the body would come out as a view link, without the
    // view as a database link.
    if (!view || !document || allZero(view, sizeof *view) || allZero(document, sizeof *document))
        wy::Throw(WYERR_INVALID_PARAMETER);
    BindBody(new WYRTLinkBody(replicaID, *view, *document, description, WYString(""), WYString(""), session));
}

unsigned long WYDocumentLink::GetLinkedDocument(WYDocument* document) const {
    return withLink(*this, [&](WYRTLinkBody* body) { return body->GetLinkedDocument(document); });
}

UNIVERSALNOTEID* WYDocumentLink::GetLinkedDocumentUniversalID() const { return requireLink(*this)->DocumentUNID(); }

// WYAnchorLink --------------------------------------------------------------------------------------------

WY_RT_HANDLE(WYAnchorLink, WYDocumentLink, WYRTTYPE_ANCHOR_LINK, true, WYCLASSID_WYANCHORLINK)

WYAnchorLink::WYAnchorLink(TIMEDATE replicaID, const UNIVERSALNOTEID* view, const UNIVERSALNOTEID* document,
                           const WYString& description, const WYString& anchorText, const WYPendrelSession* session) {
    wy::RequireStarted();
    // Zero ids are not tested here; the body constructor rejects them, since LinkType then gives
    // no document link and an anchor needs one.
    if (!view || !document) wy::Throw(WYERR_INVALID_PARAMETER);
    // The body takes a null anchor as a wish for a plain document link, so it has to be stopped
    // before it gets there.
    if (anchorText.IsNull()) wy::Throw(WYERR_ANCHOR_INCONSISTENT);
    BindBody(new WYRTLinkBody(replicaID, *view, *document, description, WYString(""), anchorText, session));
}

WYString WYAnchorLink::GetAnchorText() const {
    wy::LinkTexts texts;
    const unsigned long status = requireLink(*this)->ReadTexts(&texts);
    if (status) wy::Throw(status);
    return engineString(texts.anchor);
}

unsigned long WYAnchorLink::SetAnchorText(const WYString& text) {
    return withLink(*this, [&](WYRTLinkBody* body) { return body->SetAnchorText(text); });
}

// Finds the target document, then searches its rich text items for an anchor location with the
// link's anchor text. The result is WYWARN_NOT_FOUND when the document is there but the anchor is
// not.
unsigned long WYAnchorLink::GetAnchorLocation(WYAnchorLocation* location) const {
    if (!location) return wy::Report(WYERR_NULL_POINTER);
    return withLink(*this, [&](WYRTLinkBody* body) -> unsigned long {
        if (body->GetType() != WYRTTYPE_ANCHOR_LINK) return wy::Report(WYERR_NOT_ANCHOR_LINK);
        *location = WYAnchorLocation();
        wy::LinkTexts texts;
        unsigned long status = body->ReadTexts(&texts);
        if (status) return status;
        if (texts.anchor.empty()) return wy::Report(WYERR_ANCHOR_INCONSISTENT);
        // The database and the document stay open, held by the link, so that the location
        // found stays part of its document's rich text.
        WYDatabase database;
        status = body->GetLinkedDatabase(&database);
        if (status) return status;
        // Opened before GetLinkedDocument, so that inDatabase finds it open and does not close it
        // after the lookup.
        if (!database.IsOpen()) {
            status = database.Open(0);
            if (status) return status;
        }
        WYDocument document;
        status = body->GetLinkedDocument(&document);
        // A document that is not there is reported as an inconsistent anchor, which leaves
        // WYWARN_NOT_FOUND to mean that only the anchor is missing. A deleted document keeps its
        // own error.
        if (status == WYWARN_NOT_FOUND) return wy::Report(WYERR_ANCHOR_INCONSISTENT);
        if (status) return status;
        if (!document.IsOpen()) {
            status = document.Open(0);
            if (status) return status;
        }
        const WYString wanted = engineString(texts.anchor);
        WYItemArray items;
        const unsigned long listed = document.GetItems(&items, WYITEMTYPE_COMPOSITE);
        // A failed listing skips the loop and is returned at the end. The search goes no further
        // than the first item that yields a location.
        for (unsigned long i = 0; !listed && location->IsNull() && i < items.GetCount(); ++i) {
            const WYItem item = items[i];
            auto* itemBody = static_cast<WYItemBody*>(item.GetBody());
            if (!itemBody) continue;
            // An item read as a plain value is read as rich text here.
            WYRichText holder;
            if (itemBody->GetClassID() == WYCLASSID_WYRICHTEXTBODY)
                holder = static_cast<WYRichTextBody*>(itemBody);
            else
                holder = new WYRichTextBody(itemBody->GetNoteBody(), itemBody->GetItemBlockID(), TYPE_COMPOSITE,
                                            itemBody->GetFlags(), itemBody->GetValueBlockID(),
                                            itemBody->GetValueSize());
            WYRichTextBody* richText = holder.GetRichTextBody();
            // Rich text that cannot be loaded is passed over, so one bad item does not hide an
            // anchor in another.
            if (richText->EnsureLoaded()) continue;
            WYRTContainerBody* container = richText->GetTopContainerBody();
            if (!container) continue;
            WYRTObject found;
            for (unsigned long s = container->FindFirst(WYRTTYPE_ANCHOR_LOCATION, &found); s == 0;
                 s = container->FindNext(found, WYRTTYPE_ANCHOR_LOCATION, &found)) {
                const WYAnchorLocation candidate(found);
                if (WYStringCompare(candidate.GetAnchorText(), wanted, 0) == 0) *location = candidate;
            }
            // The holder ends with this turn of the loop, but the location found lies in its rich
            // text, so the link is given the rich text to keep.
            if (!location->IsNull()) body->KeepRichText(holder);
        }
        status = location->IsNull() ? WYWARN_NOT_FOUND : 0;
        return listed ? listed : status;
    });
}

// WYAnchorLocation ----------------------------------------------------------------------------------------

namespace {

// Reads the fixed part, checks it, and reads the text only when the caller passes a string for it.
unsigned long readAnchor(WYRTObjectBody* body, CDANCHOR* anchor, std::string* text) {
    if (body->IsClosed()) return wy::Report(WYERR_ALREADY_CLOSED);
    unsigned long status = body->Read(kAnchorFixed, anchor, 0);
    if (status) return status;
    // The order matters: the length is known to be at least 10 before 10 is taken off, as the
    // unsigned result would otherwise wrap to a huge number. With length 15 a text of 5 bytes
    // passes and one of 6 is corrupt.
    if (anchor->Length < kAnchorFixed || anchor->Length > body->RecordSize() ||
        anchor->TextLength > anchor->Length - kAnchorFixed)
        return wy::Report(WYERR_CORRUPT);
    if (text) {
        text->assign(anchor->TextLength, '\0');
        if (anchor->TextLength) status = body->Read(anchor->TextLength, &(*text)[0], kAnchorFixed);
    }
    return status;
}

}  // namespace

WY_RT_HANDLE(WYAnchorLocation, WYRTElement, WYRTTYPE_ANCHOR_LOCATION, true, WYCLASSID_WYANCHORLOCATION)

WYAnchorLocation::WYAnchorLocation(const WYString& text) {
    wy::RequireStarted();
    if (text.IsNull()) wy::Throw(WYERR_NULL_STRING);
    auto* body = new WYRTElementBody(static_cast<WORD>(0xFFCB));
    body->SetType(WYRTTYPE_ANCHOR_LOCATION);
    // The body is bound before the text is set, because SetAnchorText finds it through the handle.
    // At that point it has no record, and SetAnchorText makes the first one.
    BindBody(body);
    const unsigned long status = SetAnchorText(text);
    if (status) wy::Throw(status);
}

WYString WYAnchorLocation::GetAnchorText() const {
    WYRTObjectBody* body = GetRTObjectBody();
    if (!body) wy::Throw(WYERR_OBJECT_NOT_INITIALIZED);
    CDANCHOR anchor{};
    std::string text;
    const unsigned long status = readAnchor(body, &anchor, &text);
    if (status) wy::Throw(status);
    return engineString(text);
}

unsigned long WYAnchorLocation::GetCDAnchor(CDANCHOR* anchor) const {
    if (!anchor) return wy::Report(WYERR_NULL_POINTER);
    WYRTObjectBody* body = GetRTObjectBody();
    if (!body) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    return readAnchor(body, anchor, nullptr);
}

// Serves new and existing locations alike: a body without a full fixed part starts from a fresh
// header, while an existing one keeps its other header field and the bytes behind its text.
unsigned long WYAnchorLocation::SetAnchorText(const WYString& text) {
    WYRTObjectBody* body = GetRTObjectBody();
    if (!body) return wy::Report(WYERR_OBJECT_NOT_INITIALIZED);
    if (text.IsNull()) return wy::Report(WYERR_NULL_STRING);
    try {
        CDANCHOR anchor{0xFFCB, static_cast<std::uint16_t>(kAnchorFixed), 0, 0};
        std::string rest;
        if (body->RecordSize() >= kAnchorFixed) {
            std::string old;
            const unsigned long status = readAnchor(body, &anchor, &old);
            if (status) return status;
            // Data after the text stays as it is.
            const unsigned long after = anchor.Length - kAnchorFixed - anchor.TextLength;
            rest.assign(after, '\0');
            if (after && body->Read(after, &rest[0], kAnchorFixed + anchor.TextLength)) return wy::Report(WYERR_CORRUPT);
        }
        const std::string bytes = bytesOf(text);
        const std::size_t length = kAnchorFixed + bytes.size() + rest.size();
        // Tested on the full-width sum, before the lengths are narrowed to 16 bits below.
        if (length > wy::kMaxStoredRecord) return wy::Report(WYERR_INVALID_PARAMETER);
        anchor.Signature = 0xFFCB;
        anchor.Length = static_cast<std::uint16_t>(length);
        anchor.TextLength = static_cast<std::uint16_t>(bytes.size());
        std::string record(reinterpret_cast<const char*>(&anchor), sizeof anchor);
        return wy::ReplaceRecord(body, record + bytes + rest);
    } catch (unsigned long status) {
        return wy::Report(status);
    }
}
