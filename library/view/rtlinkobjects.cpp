// Rich-text links made from the objects they point at: a view of a database, a document shown
// in a view, an anchor location in a document. The target's replica ID and universal IDs are
// taken from the objects, which are opened for it and closed again. Rich text lies below the
// view layer, so these constructors are made here.
#include "rtlink.h"
#include "wyviewint.h"

#include <cstring>
#include <string>

namespace {

std::string bytesOf(const WYString& text) {
    return text.IsNull() ? std::string() : std::string(text.GetBuf(), text.GetBufLength());
}

WYString engineText(const std::string& bytes) {
    return bytes.empty() ? WYString("")
                         : WYString(reinterpret_cast<const int*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
}

bool sameDatabase(WYDatabaseBody* a, WYDatabaseBody* b) {
    return a == b || std::memcmp(a->GetDatabaseID(), b->GetDatabaseID(), sizeof(TIMEDATE)) == 0;
}

// Closes on leaving what was opened here.
template <class Handle>
struct OpenedHere {
    Handle* handle = nullptr;
    ~OpenedHere() {
        if (handle) wy::Unreported(handle->Close());
    }
    void open(Handle& h, unsigned long status) {
        if (status) wy::Throw(status);
        handle = &h;
    }
};

// The body of a link to the objects given (empty handles stand for none).
WYRTLinkBody* linkFromObjects(const WYDatabase& databaseIn, const WYViewFolder& viewIn, const WYDocument& documentIn,
                              const WYAnchorLocation& anchor) {
    WYDatabase database = databaseIn;
    WYViewFolder view = viewIn;
    WYDocument document = documentIn;
    if (database.IsNull() && view.IsNull() && document.IsNull()) wy::Throw(WYERR_INVALID_PARAMETER);
    if (!document.IsNull() && view.IsNull()) wy::Throw(WYERR_INVALID_PARAMETER);
    if (database.IsNull() && (view.IsNull() || (document.IsNull() && anchor.IsNull())))
        wy::Throw(WYERR_INVALID_PARAMETER);

    // The document: given, or the note whose rich text holds the anchor location.
    OpenedHere<WYDocument> documentOpened;
    UNIVERSALNOTEID documentID{};
    WYDatabaseBody* documentDatabase = nullptr;
    if (!document.IsNull()) {
        if (!document.IsOpen()) documentOpened.open(document, document.Open(0));
        documentID = *document.GetUniversalID();
        documentDatabase = document.GetDatabase().GetDatabaseBody();
    } else if (!anchor.IsNull()) {
        WYRichText richText;
        WYRTObjectBody* location = wy::RTAccess::Body(anchor);
        WYNoteBody* note = nullptr;
        if (location->GetRichText(&richText) == 0 && !richText.IsNull())
            note = richText.GetRichTextBody()->GetNoteBody();
        if (!note) wy::Throw(WYERR_ANCHOR_NOT_IN_RICH_TEXT);
        std::memcpy(&documentID, note->GetOriginatorID(), sizeof documentID);
        documentDatabase = note->GetDatabaseBody();
    }

    // The link database: given, or the document's.
    if (database.IsNull()) {
        if (!documentDatabase) wy::Throw(WYERR_CORRUPT);
        wy::SetDatabase(&database, documentDatabase);
    }
    OpenedHere<WYDatabase> databaseOpened;
    if (!database.IsOpen()) databaseOpened.open(database, database.Open(0));
    WYDatabaseBody* linkDatabase = database.GetDatabaseBody();
    const std::string title = bytesOf(database.GetTitle());
    const WYString server = database.GetServer();
    const TIMEDATE replica = *database.GetReplicaID();

    // The view: opened in its own database when that is the link database, else in it.
    UNIVERSALNOTEID viewID{};
    std::string viewName;
    OpenedHere<WYViewFolder> viewOpened;
    if (!view.IsNull()) {
        if (!view.IsOpen()) {
            WYDatabaseBody* home = view.GetDatabase().GetDatabaseBody();
            const bool own = home && sameDatabase(home, linkDatabase);
            viewOpened.open(view, own ? view.Open(0) : view.Open(0, database));
        }
        viewName = bytesOf(view.GetName());
        viewID = *view.GetUniversalID();
        const WYDatabase entries = view.GetEntryDatabase();
        if (entries.IsNull() || !sameDatabase(entries.GetDatabaseBody(), linkDatabase))
            wy::Throw(WYERR_INVALID_PARAMETER);
    }

    const std::string description =
        view.IsNull() ? title : "Database '" + title + "'" + ", View '" + viewName + "'";
    return new WYRTLinkBody(replica, viewID, documentID, engineText(description), server,
                            anchor.IsNull() ? WYString() : anchor.GetAnchorText(), linkDatabase->GetSession());
}

}  // namespace

WYViewLink::WYViewLink(const WYDatabase& database, const WYViewFolder& view) {
    wy::RequireStarted();
    if (view.IsNull()) wy::Throw(WYERR_INVALID_PARAMETER);
    BindBody(linkFromObjects(database, view, WYDocument(), WYAnchorLocation()));
}

WYDocumentLink::WYDocumentLink(const WYViewFolder& view, const WYDocument& document) {
    wy::RequireStarted();
    if (document.IsNull()) wy::Throw(WYERR_INVALID_PARAMETER);
    BindBody(linkFromObjects(WYDatabase(), view, document, WYAnchorLocation()));
}

WYAnchorLink::WYAnchorLink(const WYViewFolder& view, const WYAnchorLocation& location) {
    wy::RequireStarted();
    if (location.IsNull()) wy::Throw(WYERR_INVALID_PARAMETER);
    BindBody(linkFromObjects(WYDatabase(), view, WYDocument(), location));
}

WYAnchorLink::WYAnchorLink(const WYViewFolder& view, const WYDocument& document, const WYString& anchorText) {
    wy::RequireStarted();
    const WYAnchorLocation location(anchorText);
    BindBody(linkFromObjects(WYDatabase(), view, document, location));
}
