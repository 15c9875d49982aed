// Views and folders: the handle's class rules and open, the body over an opened view or folder
// design note (registered with the note folder's choice of body), and arrays of views.
#include "wyviewint.h"
#include "wyview.h"

namespace {

// The kind of view that the note's own items give (the view body reads it from them).
constexpr int kViewTypeUnknown = 2;

WYNoteBody* makeViewFolderBody(WYDatabaseBody* db, NOTEHANDLE note, unsigned long* status, unsigned long viewFlags) {
    return new WYViewFolderBody(db, note, status, kViewTypeUnknown, viewFlags);
}

const wy::DesignBodyRegistration g_viewFolderBody(wy::DesignBody::ViewFolder, makeViewFolderBody);

}  // namespace

WYViewFolderBody::WYViewFolderBody(WYDatabaseBody* db, NOTEHANDLE note, unsigned long* wyerror, int,
                                   unsigned long viewFlags)
    : WYNoteBody(note, db, wyerror), ViewFlags(static_cast<std::uint32_t>(viewFlags)) {}

WYViewFolderBody::~WYViewFolderBody() = default;

WYCLASSID WYViewFolderBody::GetClassID() const { return WYCLASSID_WYVIEWFOLDERBODY; }

WYViewFolder::WYViewFolder() = default;

WYViewFolder::WYViewFolder(const WYViewFolder& other) : WYNote(other) {}

WYViewFolder::~WYViewFolder() = default;

WYViewFolder& WYViewFolder::operator=(const WYViewFolder& other) {
    WYNote::operator=(other);
    return *this;
}

WYCLASSID WYViewFolder::GetClassID() const { return WYCLASSID_WYVIEWFOLDER; }

unsigned long WYViewFolder::Open(unsigned long flags) {
    if (GetBody()) return GetNoteBody()->Open(flags);
    return CreateNoteBody(0, flags, 1);
}

void WYViewFolder::ValidateNoteType(unsigned short noteClass) { wy::RequireNoteClass(noteClass, NOTE_CLASS_VIEW); }

void WYViewFolder::ValidateNoteType(const WYNoteBody* body) { wy::RequireBodyClass(body, WYCLASSID_WYVIEWFOLDERBODY); }

void WYViewFolder::ValidateNoteType(const WYNote& note) {
    wy::RequireSourceClass(note, {WYCLASSID_WYVIEWFOLDER, WYCLASSID_WYNOTE}, WYCLASSID_WYVIEWFOLDERBODY);
}

// ---- Arrays of views and folders ----------------------------------------------------------------

WYCLASSID WYViewFolderArray::GetClassID() const { return WYCLASSID_WYVIEWFOLDERARRAY; }

WYViewFolder WYViewFolderArray::operator[](unsigned long index) const {
    WYViewFolder view;
    GetNote(index, &view);
    return view;
}
