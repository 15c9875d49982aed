// wysearch.h - the options of a formula search of a database (WYDatabase::Search): a window
// of modification dates, a maximum count and the note classes searched; after a search, the
// time up to which the engine searched.
#ifndef WYSEARCH_H
#define WYSEARCH_H

#include "wycommon.h"
#include "wydtime.h"
#include "wystring.h"
#include "npendrel_types.h"

class WYDatabaseBody;

// A plain value object; copies copy every field. The dates default to the wildcard (both
// words 0xFFFFFFFF), which excludes no note record; maximum 0 means no limit.
class WYAPI WYSearchOptions : public WYPendrelClass {
public:
    // Wildcard begin, end and completed dates, no maximum, note type 1 (documents).
    WYSearchOptions();
    // Copies every field, the completed date included.
    WYSearchOptions(const WYSearchOptions& other);
    ~WYSearchOptions() override;  // Frees nothing: the object holds no handle.
    // Copies every field; assigning an object to itself changes nothing.
    WYSearchOptions& operator=(const WYSearchOptions& other);

    WYCLASSID GetClassID() const override;  // WYCLASSID_WYSEARCHOPTIONS.

    // The window of modification dates: a note record modified before the begin date or after
    // the end date is not collected (both ends included). The wildcard excludes nothing.
    // @{
    WYDatetime GetBeginDate() const;
    WYDatetime GetEndDate() const;
    // @}
    // The time up to which the last search run with these options searched (the wildcard before
    // any): copy it into the begin date of the next search to see only what changed since.
    WYDatetime GetCompletedDate() const;
    // Stores the date and returns 0; a null date is refused with WYERR_UNINITIALIZED_ARGUMENT
    // (0xC000001F) and changes nothing.
    // @{
    unsigned long SetBeginDate(const WYDatetime& date);
    unsigned long SetEndDate(const WYDatetime& date);
    // @}
    // Parses the text as a date (as WYDatetime's constructor from text does) and stores it; a
    // status other than 0 from the parser, warning or error, is returned and leaves the date as
    // it was.
    // @{
    unsigned long SetBeginDate(const WYString& text);
    unsigned long SetEndDate(const WYString& text);
    // @}

    // The most note records a search collects (0: no limit); the first matches in the engine's
    // order fill the array. The setter keeps any value (above 0xFFFFFFFF: 0xFFFFFFFF) and
    // returns 0.
    // @{
    unsigned long GetMaxPendrel() const { return MaxPendrel; }
    unsigned long SetMaxPendrel(unsigned long maximum);
    // @}
    // The engine note-class mask searched: 1 documents (the default), 4 forms, 8 views, 0x200
    // agents, 0x400 shared fields, 0x7FFF every class. The setter keeps any value and returns 0.
    // @{
    unsigned short GetNoteType() const { return NoteType; }
    unsigned long SetNoteType(unsigned short noteType);
    // @}

private:
    friend class WYDatabaseBody;

    unsigned long SetCompletedDate(TIMEDATE* date);
    static unsigned long StoreDate(const WYDatetime& date, TIMEDATE* field);
    static unsigned long StoreDate(const WYString& text, TIMEDATE* field);

    TIMEDATE BeginDate;
    TIMEDATE CompletedDate;
    TIMEDATE EndDate;
    std::uint32_t MaxPendrel = 0;
    std::uint16_t NoteType = 1;
};

#endif
