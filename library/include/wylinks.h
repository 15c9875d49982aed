// wylinks.h - note-link lists: items of type 7 holding links to databases, views and documents.
#ifndef WYLINKS_H
#define WYLINKS_H

#include "wyitem.h"

#include <vector>

// A note-link list: {WORD type 7, WORD count n, n NOTELINKs of 40 bytes}. Its body is a plain
// item body; every change builds the whole new value in new engine memory. A default WYLinks
// has no value (a null list).
class WYAPI WYLinks : public WYItem {
public:
    // A null handle.
    WYLinks();
    // A handle to the other's object (the body is shared).
    WYLinks(const WYLinks& other);
    // The item must be of type 7 (else 0xC0000021, thrown); a null item throws 0xC000001E.
    WYLinks(const WYItem& item);
    // Lets go of the body.
    ~WYLinks();
    // Refers to the other's object, letting go of its own.
    WYLinks& operator=(const WYLinks& other);
    // A non-null item must be of type 7 (else 0xC0000021, thrown); a null item makes the list
    // null.
    WYLinks& operator=(const WYItem& item);
    // WYCLASSID_WYLINKS.
    WYCLASSID GetClassID() const override;

    // The number of links (0 for a null list).
    unsigned long GetCount() const;
    // A copy of entry index; 0xC000001E (thrown) for a null list, 0xC0000019 past the count.
    NOTELINK operator[](unsigned long index) const;
    // Appends the link (a null list gets it as its value); status.
    unsigned long Append(const NOTELINK& link);
    // Appends the other list's links.
    unsigned long Append(const WYLinks& other);
    // Appends the link; a failure is thrown.
    WYLinks& operator<<(const NOTELINK& link);
    // Appends the other list's links; a failure is thrown.
    WYLinks& operator<<(const WYLinks& other);
    // Inserts the link before the entry at index (index up to the count, else
    // WYERR_INVALID_PARAMETER; a null list takes it at index 0).
    unsigned long Insert(unsigned long index, const NOTELINK& link);
    // Inserts the other list's links before the entry at index.
    unsigned long Insert(unsigned long index, const WYLinks& other);
    // Removes count entries from index; a list is never emptied this way (0xC0000019).
    unsigned long Delete(unsigned long index, unsigned long count);
    // Removes the entries at the given strictly rising indexes.
    unsigned long Delete(unsigned long count, unsigned long* indexes);
    // Makes the value the one link.
    unsigned long SetValue(const NOTELINK& link);
    // Makes the value a copy of the other's links.
    unsigned long SetValue(const WYLinks& other);

protected:
    WYLinks(WYItemBody* body);
    WYLinks& operator=(WYItemBody* body);

private:
    // The entries of the value (validated against its size) copied out; status.
    unsigned long ReadEntries(std::vector<NOTELINK>* entries) const;
    // Stores a new value holding the entries; status.
    unsigned long Store(const std::vector<NOTELINK>& entries);
};

#endif
