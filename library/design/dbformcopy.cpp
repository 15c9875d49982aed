// Copying a form into a database: the source's pending attributes go into its note, then the
// note record is copied as any note is; and the database handle's forwarder.
#include "wydesignint.h"
#include "wydatabase.h"
#include "wyform.h"

unsigned long WYDatabaseBody::CreateForm(WYForm& source, WYForm* copy) {
    // The attributes of an open form live in its body until it is saved: without this step the
    // copy would be the form as last stored.
    WYFormBody* from = source.IsNull() ? nullptr : source.GetFormBodyObject();
    if (from && from->IsOpen() && from->IsFormOpen()) {
        const unsigned long status = from->WritePending();
        if (status) return WYCheckStatus(status);
    }
    return CreateNote(source, copy);
}

unsigned long WYDatabase::CreateForm(WYForm& source, WYForm* copy) {
    if (!Body) return WYCheckStatus(WYERR_OBJECT_NOT_INITIALIZED);
    return GetDatabaseBody()->CreateForm(source, copy);
}
