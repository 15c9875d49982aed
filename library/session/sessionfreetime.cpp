// The session's free-time search: the engine's free intervals of one or more people's schedules
// inside each searched date/time range.
#include "wysessionint.h"
#include "wydatetimes.h"
#include "wydtime.h"
#include "npendrel.h"

#include <cstring>

namespace {

// The engine's text list of the names, locked while it lives; freed at the end.
class NameList {
public:
    NameList() = default;
    NameList(const NameList&) = delete;
    NameList& operator=(const NameList&) = delete;
    ~NameList() {
        if (!handle_) return;
        if (locked_) wy::Unreported(EngMemUnlock(handle_));
        wy::Unreported(EngMemFree(handle_));
    }

    unsigned long Build(const WYText& names) {
        void* list = nullptr;
        WORD size = 0;
        unsigned long status = EngListCreate(0, 0, FALSE, &handle_, &list, &size);
        if (status) {
            handle_ = NULLHANDLE;
            return status;
        }
        status = EngMemUnlock(handle_);
        if (status) return status;
        // Each name goes in at position 1, as the engine's list takes them.
        const unsigned long count = names.GetCount();
        for (unsigned long i = 0; i < count; ++i) {
            const WYString name(names[i]);
            status = EngListInsertEntry(handle_, FALSE, &size, 1, name.GetBuf(), static_cast<WORD>(name.GetBufLength()));
            if (status) return status;
        }
        list_ = EngMemLock(handle_);
        if (!list_) return WYERR_NO_MEMORY;
        locked_ = true;
        return 0;
    }
    const void* Get() const { return list_; }

private:
    MEMHANDLE handle_ = NULLHANDLE;
    const void* list_ = nullptr;
    bool locked_ = false;
};

// Appends the free intervals of the engine's result block {WORD, WORD n, n pairs} to found;
// a block shorter than its count says is refused.
unsigned long appendIntervals(MEMHANDLE result, WYDatetimes* found) {
    DWORD size = 0;
    unsigned long status = EngMemGetSize(result, &size);
    if (status) return status;
    wy::MemLock lock(result);
    const unsigned char* block = lock.get();
    if (!block || size < 4) return WYERR_CORRUPT;
    const unsigned long count = static_cast<unsigned long>(block[2] | (block[3] << 8));
    if (4 + count * sizeof(TIMEDATE_PAIR) > size) return WYERR_CORRUPT;
    for (unsigned long i = 0; i < count; ++i) {
        TIMEDATE_PAIR pair;
        std::memcpy(&pair, block + 4 + i * sizeof pair, sizeof pair);
        status = found->Append(WYDatetimeRange(pair));
        if (status) return status;
    }
    return 0;
}

}  // namespace

// The one-range forms search a list that holds the range alone.
unsigned long WYPendrelSession::FreeTimeSearch(const WYDatetimeRange& range, unsigned long duration,
                                               WYDatetimes* found) {
    WYDatetimes ranges;
    ranges << range;
    return FreeTimeSearch(ranges, duration, found);
}

unsigned long WYPendrelSession::FreeTimeSearch(const WYDatetimeRange& range, unsigned long duration,
                                               WYDatetimes* found, const WYString& name) const {
    WYDatetimes ranges;
    ranges << range;
    return FreeTimeSearch(ranges, duration, found, name);
}

unsigned long WYPendrelSession::FreeTimeSearch(const WYDatetimeRange& range, unsigned long duration,
                                               WYDatetimes* found, WYText& names) const {
    WYDatetimes ranges;
    ranges << range;
    return FreeTimeSearch(ranges, duration, found, names);
}

unsigned long WYPendrelSession::FreeTimeSearch(const WYDatetimes& ranges, unsigned long duration,
                                               WYDatetimes* found) {
    const unsigned long status = CheckInitialized();
    if (status) return WYCheckStatus(status);
    return FreeTimeSearch(ranges, duration, found, GetUserName());
}

unsigned long WYPendrelSession::FreeTimeSearch(const WYDatetimes& ranges, unsigned long duration,
                                               WYDatetimes* found, const WYString& name) const {
    const unsigned long status = CheckInitialized();
    if (status) return WYCheckStatus(status);
    if (name.GetBufLength() == 0) return WYCheckStatus(WYERR_NULL_STRING);
    WYText names;
    names << name;
    return FreeTimeSearch(ranges, duration, found, names);
}

// The duration is in minutes and must fit the engine's 16 bits.
unsigned long WYPendrelSession::FreeTimeSearch(const WYDatetimes& ranges, unsigned long duration,
                                               WYDatetimes* found, WYText& names) const {
    unsigned long status = CheckInitialized();
    if (status) return WYCheckStatus(status);
    if (duration == 0 || duration > 0xFFFF) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (names.GetCount() == 0 || !found) return WYCheckStatus(WYERR_NULL_POINTER);
    NameList list;
    status = wy::StatusOrThrown([&] { return list.Build(names); });
    if (status) return WYCheckStatus(status);
    // Ranges follow the single date/times in the list; only ranges are searched.
    const unsigned long singles = ranges.GetDatetimeCount();
    const unsigned long end = singles + ranges.GetDatetimeRangeCount();
    for (unsigned long i = singles; i < end; ++i) {
        status = wy::StatusOrThrown([&]() -> unsigned long {
            const WYDatetimeRange range(ranges[i]);
            MEMHANDLE result = NULLHANDLE;
            unsigned long searched = EngSchedFreeTimeSearch(nullptr, nullptr, 0, 0, range.GetTIMEDATEPAIR(),
                                                            static_cast<WORD>(duration), list.Get(), &result);
            if (searched) return searched;
            searched = appendIntervals(result, found);
            return wy::FirstFailure(searched, EngMemFree(result));
        });
        if (status) return WYCheckStatus(status);
    }
    return 0;
}
