// Rich text copied from another note record: its segments are loaded with that note record's
// font and link tables, whose entries are then merged into this note record (faces
// registered, links appended and renumbered, form objects checked against the note record and
// entered in its form); the link table of a note record; and the removal of the links of a
// rich text.
#include "rtitems.h"
#include "rtkinds.h"

namespace {

constexpr const char* kModule = "wyrtbody";

// The loader the note layer calls when it composes a message or copies a rich-text item.
unsigned long loadComposedBody(WYItemBody* body, WYItemBody* fonts, WYItemBody* links, WYNoteBody* source) {
    if (!body || body->GetClassID() != WYCLASSID_WYRICHTEXTBODY) return WYCheckStatus(WYERR_UNEXPECTED_CALL);
    WYFontTable foreignFonts;
    if (fonts) wy::RTAccess::SetFontTable(foreignFonts, static_cast<WYFontTableBody*>(fonts));
    WYLinks foreignLinks;
    if (links) {
        WYItem item;
        const unsigned long status = source->BindItem(links->GetItemBlockID(), &item);
        if (status) return status;
        foreignLinks = item;
    }
    auto* text = static_cast<WYRichTextBody*>(body);
    const unsigned long status =
        text->LoadWithForeignTables(fonts ? &foreignFonts : nullptr, links ? &foreignLinks : nullptr, source);
    if (status) return status;
    // The body, fitted to this note record, is kept only when its records read back once
    // written, as every road that brings records from another rich text requires.
    return wy::WrittenRecordsReadBack(text, text);
}

// The check the note layer makes before it copies a rich-text item.
unsigned long readsWhole(WYItemBody* body) {
    if (!body || body->GetClassID() != WYCLASSID_WYRICHTEXTBODY) return WYCheckStatus(WYERR_UNEXPECTED_CALL);
    return static_cast<WYRichTextBody*>(body)->EnsureLoadedWhole();
}

const struct ComposedBodyRegistration {
    ComposedBodyRegistration() {
        wy::RegisterComposedBodyLoader(&loadComposedBody);
        wy::RegisterRichTextReadCheck(&readsWhole);
    }
} g_composedBodyRegistration;

}  // namespace

// ---- Copies from another note record ------------------------------------------------------------------------

unsigned long WYRichTextBody::CopyFrom(WYRichTextBody* source) {
    if (Closed) return WYCheckStatus(WYERR_ALREADY_CLOSED);
    if (Top) return WYCheckStatus(WYERR_UNEXPECTED_CALL);
    if (!source) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (!Note) return WYCheckStatus(WYERR_UNEXPECTED_CALL);
    WYFontTable fonts;
    unsigned long status = source->GetFontTable(&fonts);
    if (status && status != WYWARN_NOT_FOUND) return status;
    WYLinks links;
    status = source->GetLinkTable(&links);
    if (status && status != WYWARN_NOT_FOUND) return status;
    return LoadWithForeignTables(fonts.IsNull() ? nullptr : &fonts, links.IsNull() ? nullptr : &links,
                                 source->GetNoteBody());
}

unsigned long WYRichTextBody::LoadWithForeignTables(WYFontTable* fonts, WYLinks* links, WYNoteBody* sourceNote) {
    if (Closed) return WYCheckStatus(WYERR_ALREADY_CLOSED);
    if (Top) return WYCheckStatus(WYERR_UNEXPECTED_CALL);
    if (fonts && fonts->IsNull()) fonts = nullptr;
    if (links && links->IsNull()) links = nullptr;
    const bool stored = sourceNote && sourceNote->GetDatabaseBody() != nullptr;
    const bool attachments = sourceNote && sourceNote->HasAttachments();
    if (!fonts && !links && !attachments && !stored) return 0;
    if (!Note) return WYCheckStatus(WYERR_UNEXPECTED_CALL);
    WYFontTable ownFonts;
    unsigned long status = GetFontTable(&ownFonts);
    if (status && status != WYWARN_NOT_FOUND) return status;
    WYLinks ownLinks;
    status = GetLinkTable(&ownLinks);
    if (status && status != WYWARN_NOT_FOUND) return status;
    const bool sameFonts = fonts ? (!ownFonts.IsNull() && ownFonts.GetBody() == fonts->GetBody()) : ownFonts.IsNull();
    if (sameFonts && !links && sourceNote && !attachments && !stored) return 0;
    WY_ASSERT_TEXT(!IsInitialized(), "!IsInitialized()", kModule);

    const unsigned long allSegments = static_cast<unsigned long>(Segments.size()) + 1;
    const auto build = [&]() -> unsigned long {
        return Top ? 0 : Load(allSegments, fonts, links);
    };
    // Fonts: a note record without a table takes the foreign one as it is (the face ids stay
    // valid); otherwise every run registers its face in this note record's table.
    if (ownFonts.IsNull()) {
        if (fonts) {
            status = Note->CreateItem(WYString("$Fonts"), *fonts, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
            if (status) return status;
        }
    } else if (!sameFonts) {
        status = build();
        if (status) return status;
        status = Top->RegisterFonts(WYRichText(this));
        if (status) return status;
    }
    // Links: the same for the link table; a merged table shifts every link index by the
    // entries this note record had.
    if (links) {
        if (ownLinks.IsNull()) {
            status = Note->CreateItem(WYString(LinkTableName(Note)), *links, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
            if (status) return status;
        } else {
            status = build();
            if (status) return status;
            const unsigned long count = ownLinks.GetCount();
            status = ownLinks.Append(*links);
            if (status) return status;
            status = Top->AdjustLinkIDs(0, static_cast<long>(count));
            if (status) return status;
        }
    }
    if (attachments) {
        status = build();
        if (status) return status;
        status = wy::CopyTreeAttachments(Top.get(), sourceNote);
        if (status) return status;
    }
    // Form fields and subforms of text from a stored note record must fit this note record (a
    // form: a document refuses them) and enter its form's lists.
    if (stored) {
        status = build();
        if (status) return status;
        status = Top->PrepareFormObjects(sourceNote->GetDatabaseBody(), wy::RTAccess::Handle(Top.get()));
        if (status) return status;
    }
    // Without a merge the tree is still built with the foreign tables, so that a later save
    // writes what was read.
    return build();
}

// ---- The link table ----------------------------------------------------------------------------------------------

unsigned long WYRichTextBody::AddLink(const NOTELINK& link, DWORD* index) {
    unsigned long status = Ready(false);
    if (status) return status;
    if (!index) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    WYLinks table;
    status = GetLinkTable(&table);
    if (status && status != WYWARN_NOT_FOUND) return status;
    if (!table.IsNull()) {
        status = table.Append(link);
        if (status) return status;
        *index = static_cast<DWORD>(table.GetCount() - 1);
        return 0;
    }
    if (!Note) return WYCheckStatus(WYERR_UNEXPECTED_CALL);
    WYLinks fresh;
    status = fresh.Append(link);
    if (status) return status;
    *index = 0;
    return Note->CreateItem(WYString(LinkTableName(Note)), fresh, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
}

// ---- Removals ----------------------------------------------------------------------------------------------------

unsigned long WYRichTextBody::DeleteLinks() {
    const unsigned long status = Ready(false);
    return status ? status : Top->DeleteLinks();
}

unsigned long WYRichTextBody::DeleteLinksByID(unsigned long count, const std::uint32_t* ids) {
    const unsigned long status = Ready(false);
    if (status) return status;
    WY_ASSERT_TEXT(count > 0, "count > 0", kModule);
    return Top->DeleteLinksByID(count, ids);
}
