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
    WYSearchOptions();
    WYSearchOptions(const WYSearchOptions& other);
    ~WYSearchOptions() override;
    WYSearchOptions& operator=(const WYSearchOptions& other);

    WYCLASSID GetClassID() const override;

    // Note records modified before the begin date or after the end date are not collected.
    WYDatetime GetBeginDate() const;
    WYDatetime GetEndDate() const;
    // The time up to which the last search run with these options searched.
    WYDatetime GetCompletedDate() const;
    // Store the date; a null date is refused with 0xC000001F and changes nothing.
    unsigned long SetBeginDate(const WYDatetime& date);
    unsigned long SetEndDate(const WYDatetime& date);
    // Parse the text as a date; a status other than 0 (the parser's) leaves the date as it was.
    unsigned long SetBeginDate(const WYString& text);
    unsigned long SetEndDate(const WYString& text);

    // At most this many note records are collected (0: no limit).
    unsigned long GetMaxPendrel() const { return MaxPendrel; }
    unsigned long SetMaxPendrel(unsigned long maximum);
    // The engine note-class mask searched (1 documents, 0x7FFF every class).
    unsigned short GetNoteType() const { return NoteType; }
    unsigned long SetNoteType(unsigned short noteType);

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
