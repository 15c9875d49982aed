// The body of links in rich text: the inline (0xFF92) and table (0xFF91) forms of the link
// record with their texts, the target kept as replica ID and universal IDs, the lookups of the
// target it caches, and the moves between the inline form and a note's link table.
#pragma once

#include "wyrtint.h"
#include "wyrtlink.h"

#include <string>
#include <vector>

namespace wy {

#pragma pack(push, 1)
struct LinkInline {
    WORD signature;
    WORD length;
    TIMEDATE replica;
    UNIVERSALNOTEID view;
    UNIVERSALNOTEID note;
};
struct LinkIndex {
    WORD signature;
    WORD length;
    WORD index;
};
#pragma pack(pop)

// The three texts of a link's tail.
struct LinkTexts {
    std::string description;
    std::string hint;
    std::string anchor;
    bool hasAnchor = false;  // the stored tail reaches the anchor text
};

}  // namespace wy

class WYRTLinkBody : public WYRTElementBody {
public:
    // New, of a link type, for a copy (filled by CopyFrom).
    explicit WYRTLinkBody(WYRTTYPE type);
    // From a link record 0xFF91 (an index into the link table; no table: 0xC0000024) or 0xFF92
    // (the link inline); another signature throws 0xC000009C. An index past the table leaves
    // the target unknown (all zero), which its lookups report.
    WYRTLinkBody(WORD signature, MEMHANDLE memory, DWORD offset, DWORD length, WYLinks* links);
    // A new inline link; throws 0xC0000019 for a zero replica ID or no session, 0xC00000B8 for
    // an anchor text on a link that names no document, 0xC0000019 for texts too long for the
    // record.
    WYRTLinkBody(const TIMEDATE& replica, const UNIVERSALNOTEID& view, const UNIVERSALNOTEID& note,
                 const WYString& description, const WYString& hint, const WYString& anchor,
                 const WYPendrelSession* session);
    WYCLASSID GetClassID() const override { return WYCLASSID_WYRTLINKBODY; }
    unsigned long Close() override;
    unsigned long CopyFrom(WYRTObjectBody* source, WYRTCOPYOPTIONS options) override;
    unsigned long ConvertLinks(const WYRichText& source, const WYRichText& target) override;
    unsigned long AdjustLinkIDs(unsigned long first, long delta) override;

    // The index of the link's entry in the note's link table; an inline link reports 0.
    unsigned long GetLinkID(std::uint32_t* id);
    // Points the link at another entry (an inline link keeps its record); status.
    unsigned long SetLinkID(std::uint32_t id);
    int IsInline() { return GetCDSignature() == 0xFF92 ? TRUE : FALSE; }

    unsigned long ReadTexts(wy::LinkTexts* texts);
    unsigned long SetDescription(const WYString& description);
    unsigned long SetAnchorText(const WYString& anchor);

    TIMEDATE* Replica() { return &ReplicaID; }
    UNIVERSALNOTEID* ViewUNID() { return &ViewID; }
    UNIVERSALNOTEID* DocumentUNID() { return &NoteID; }

    // Target lookups, cached until the body closes. The database is found by replica ID on the
    // server of the hint (none: locally); a target that is gone gives 0xC0000024 (database) or
    // the lookup's status.
    unsigned long GetLinkedDatabase(WYDatabase* database);
    unsigned long GetLinkedView(WYNote* view);
    unsigned long GetLinkedDocument(WYDocument* document);
    // The session the link was made in, else the one of the note holding its rich text.
    WYPendrelSession* LinkSession();
    // Keeps a rich text of the target document read for an anchor location, so that the
    // location stays in its tree while the link lives.
    void KeepRichText(const WYRichText& richText) { AnchorTexts.push_back(HeldText{richText}); }

private:
    unsigned long FixedLength();
    unsigned long WriteRecord(const std::string& fixed, const std::string& tail);
    unsigned long ReadTail(std::string* tail);
    // Looks the database up through the session (library/session: the session lives above).
    unsigned long FindDatabase(WYDatabase* database);
    // Turns a table-form record into the inline form (table: the source note's link table).
    unsigned long MakeInline(const WYLinks& table);
    // Turns an inline record into the table form of the rich text's note.
    unsigned long PutIntoTable(WYRichTextBody* target);

    TIMEDATE ReplicaID{};
    UNIVERSALNOTEID ViewID{};
    UNIVERSALNOTEID NoteID{};
    WYDatabase LinkedDatabase;
    WYNote LinkedView;
    WYDocument LinkedDocument;
    // Held by value in a struct: the handle class is not destroyed through a pointer to it.
    struct HeldText {
        WYRichText text;
    };
    std::vector<HeldText> AnchorTexts;
};

namespace wy {
// Replaces an object's whole record by the bytes (their length field already set), padded to
// even with a zero byte; a record past 0xFFFF bytes is refused with 0xC0000019 and nothing
// changes. The object is marked changed.
unsigned long ReplaceRecord(WYRTObjectBody* body, const std::string& record);
// The RT type that a link's target and anchor text give it.
WYRTTYPE LinkType(const UNIVERSALNOTEID& view, const UNIVERSALNOTEID& note, bool anchor);
// Appends an entry to the link table of the rich text's note (the table item is made when the
// note has none); the entry's index.
unsigned long AddLink(WYRichTextBody* richText, const NOTELINK& link, std::uint32_t* index);
}  // namespace wy
