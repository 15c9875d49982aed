// The storage elements of a database: objects allocated, named and freed through the database.
#include "wydbint.h"
#include "wydatabase.h"
#include "wystorage.h"

// Creating an element and deleting by ID go through a temporary handle on this database, and its
// status is passed back unchanged.
unsigned long WYDatabaseBody::CreateStorageElement(unsigned long size, unsigned short objectClass,
                                                   unsigned short privileges, WYStorageElement* element) {
    WYStorageElement made;
    const unsigned long status = made.Allocate(this, size, objectClass, privileges);
    if (status) return status;
    // Assigned only after success, so a failed call leaves the caller's element as it was.
    if (element) *element = made;
    return 0;
}

// The ID is taken as given and not checked here.
WYStorageElement WYDatabaseBody::GetStorageElement(unsigned long objectID) { return WYStorageElement(this, objectID); }

unsigned long WYDatabaseBody::DeleteStorageElement(unsigned long objectID) {
    WYStorageElement element(this, objectID);
    return element.Free();
}

unsigned long WYDatabaseBody::DeleteStorageElement(WYStorageElement& element) { return element.Free(); }
