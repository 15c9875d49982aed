// Free-time search: the busy times of each person come from the calendar entries of the mail
// database that the person's document in the local address book names; the free intervals are
// the gaps of at least the asked duration that no person's busy time covers.
#include "docwalk.h"
#include "engine.h"
#include "encoding.h"
#include "storage.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace eng::walk;
// Finds the times within an interval at which all the named people are free.
// EngSchedFreeTimeSearch resolves each name through the address book to a mail database and adds
// that calendar's blocking entries to one list shared by all. freeGaps then sweeps the list once,
// and the gaps go into a new memory block as two count words followed by time pairs. Any name that
// cannot be resolved or read ends the whole search with its status.
constexpr WORD kResultMemoryType = 0x4000;

// As collected, begin is before end and the span meets the search interval, but it is not clipped
// to it.
struct Busy {
    TIMEDATE begin;
    TIMEDATE end;
};

bool earlier(const TIMEDATE& a, const TIMEDATE& b) { return EngTimeCompare(&a, &b) < 0; }

std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The canonical form of a name, lowered for comparison; empty when it cannot be converted.
std::string canonicalKey(const std::string& name) {
    char buffer[kTextSize] = {};
    WORD length = 0;
    // Flags and context must stay 0 and null, since the conversion refuses anything else.
    // "Alice/Acme" and "CN=Alice/O=Acme" both end up as "cn=alice/o=acme".
    if (EngNameCanonicalize(0, nullptr, name.c_str(), buffer, kTextSize, &length) != NOERROR) return {};
    return lowered(std::string(buffer, std::min<size_t>(length, kTextSize - 1)));
}

// The first date/time of a time item (a single time, or a list or range list); false without.
bool firstTime(NOTEHANDLE handle, const char* name, TIMEDATE* out) {
    eng::Note* note = eng::findNote(handle);
    const eng::Item* item = note ? eng::firstItemNamed(*note, name) : nullptr;
    // The value is checked before its type and counts are read from it.
    if (!item || eng::checkValue(eng::itemValue(*item), item->length) != NOERROR) return false;
    const uint8_t* value = eng::itemValue(*item);
    const WORD type = eng::readWord(value);
    const uint8_t* at = nullptr;
    // Ten bytes are the type word and one 8-byte time.
    if (type == TYPE_TIME && item->length == 10) at = value + 2;
    // Behind the type word come two counts, of single times and of ranges, so the first time is at
    // offset 6. With both counts 0 there is none.
    if (type == TYPE_TIME_RANGE && (eng::readWord(value + 2) > 0 || eng::readWord(value + 4) > 0)) at = value + 6;
    if (!at) return false;
    std::memcpy(out, at, sizeof *out);
    return true;
}

// The network path of the person's mail database, from the address book.
STATUS mailPathOf(DBHANDLE book, const std::string& key, std::string* path) {
    std::string file, server;
    bool found = false;
    STATUS status = forEachDocument(book, [&](NOTEHANDLE note, NOTEID) -> STATUS {
        // The first matching person wins; the remaining documents are still visited but ignored.
        if (found || lowered(itemText(note, "Form")) != "person") return NOERROR;
        const WORD count = EngItemGetTextListCount(note, "FullName");
        for (WORD i = 0; i < count && !found; ++i) {
            char name[kTextSize] = {};
            const WORD length = EngItemGetTextListEntry(note, "FullName", i, name, kTextSize);
            // A listed name that cannot be converted has an empty key, which never matches because
            // the caller refuses an empty key.
            if (canonicalKey(std::string(name, std::min<size_t>(length, kTextSize - 1))) != key) continue;
            found = true;
            file = itemText(note, "MailFile");
            server = itemText(note, "MailServer");
        }
        return NOERROR;
    });
    if (status != NOERROR) return status;
    // The first match also counts when it names no mail file; no later document is tried in its
    // place.
    if (!found || file.empty()) return ERR_SCHED_NO_CALENDAR;
    char netPath[NET_PATH_SIZE] = {};
    status = EngFileBuildNetPath(nullptr, server.c_str(), file.c_str(), netPath);
    if (status == NOERROR) *path = netPath;
    return status;
}

// The entries of the calendar that block time and meet the interval.
STATUS collectBusy(const std::string& path, const TIMEDATE_PAIR& interval, std::vector<Busy>* busy) {
    OwnedDb mail;
    STATUS status = EngDbOpen(path.c_str(), &mail.handle);
    if (status != NOERROR) return status;
    return forEachDocument(mail.handle, [&](NOTEHANDLE note, NOTEID) -> STATUS {
        if (lowered(itemText(note, "Form")) != "appointment") return NOERROR;
        if (itemText(note, "$BusyPriority") == "2") return NOERROR;  // penciled in
        Busy b;
        if (!firstTime(note, "StartDateTime", &b.begin) || !firstTime(note, "EndDateTime", &b.end)) return NOERROR;
        if (!earlier(b.begin, b.end)) return NOERROR;
        // Spans that only touch the interval are left out: for 9:00 to 17:00, an entry from 8:00
        // to 9:00 is dropped and one from 8:00 to 10:00 is kept.
        if (!earlier(b.begin, interval.Upper) || !earlier(interval.Lower, b.end)) return NOERROR;
        busy->push_back(b);
        return NOERROR;
    });
}

// The gaps of at least duration minutes between the merged busy times inside the interval.
std::vector<TIMEDATE_PAIR> freeGaps(std::vector<Busy> busy, const TIMEDATE_PAIR& interval, WORD duration) {
    // The sweep relies on this order: once a span is reached, no later one can begin before it.
    std::sort(busy.begin(), busy.end(), [](const Busy& a, const Busy& b) { return earlier(a.begin, b.begin); });
    std::vector<TIMEDATE_PAIR> gaps;
    const long needed = static_cast<long>(duration) * 60;
    // Everything before this point is already covered or reported. With 9:00 to 17:00, 60 minutes,
    // and busy times 10:00 to 11:00 and 10:30 to 12:00, the gaps are 9:00 to 10:00 and 12:00 to
    // 17:00.
    TIMEDATE from = interval.Lower;
    auto gapUntil = [&](const TIMEDATE& to) {
        // A gap exactly as long as asked for is kept.
        if (earlier(from, to) && EngTimeDifference(&to, &from) >= needed) gaps.push_back({from, to});
    };
    for (const Busy& b : busy) {
        gapUntil(earlier(b.begin, interval.Upper) ? b.begin : interval.Upper);
        // Moves forward only, so a short entry inside a longer one does not reopen time that is
        // already covered.
        if (earlier(from, b.end)) from = b.end;
    }
    if (earlier(from, interval.Upper)) gapUntil(interval.Upper);
    return gaps;
}

STATUS openAddressBook(DBHANDLE* book) {
    char names[kTextSize] = {};
    std::string path;
    // The setting may list several files separated by commas; the first one is used.
    if (EngEnvGetString("names", names, kTextSize - 1)) path = std::string(names).substr(0, std::string(names).find(','));
    if (path.empty()) path = "names.qsf";
    return EngDbOpen(path.c_str(), book);
}

}  // namespace

STATUS EngSchedFreeTimeSearch(const void* reserved1, const void* reserved2, DWORD reserved3, DWORD reserved4,
                              const TIMEDATE_PAIR* interval, WORD duration, const void* names,
                              MEMHANDLE* result) try {
    ENG_ENTRY("EngSchedFreeTimeSearch");
    if (reserved1 || reserved2 || reserved3 || reserved4 || !interval || !names || !result || duration == 0)
        return ERR_BAD_PARAM;
    *result = 0;
    // Equal ends are accepted and lead to an empty result.
    if (earlier(interval->Upper, interval->Lower)) return ERR_BAD_PARAM;
    const WORD count = EngListGetCount(names, FALSE);
    if (count == 0) return ERR_BAD_PARAM;
    OwnedDb book;
    STATUS status = openAddressBook(&book.handle);
    if (status != NOERROR) return status;
    // Shared by all the people: a time blocked for one is blocked for the search, and whose it was
    // is not kept.
    std::vector<Busy> busy;
    for (WORD i = 0; i < count; ++i) {
        char* text = nullptr;
        WORD length = 0;
        status = EngListGetEntry(const_cast<void*>(names), FALSE, i, &text, &length);
        if (status != NOERROR) return status;
        const std::string key = canonicalKey(std::string(text, length));
        if (key.empty()) return ERR_NAME_INVALID;
        std::string path;
        status = mailPathOf(book.handle, key, &path);
        if (status == NOERROR) status = collectBusy(path, *interval, &busy);
        // Going on without this person's calendar would make them look free throughout.
        if (status != NOERROR) return status;
    }
    const std::vector<TIMEDATE_PAIR> gaps = freeGaps(std::move(busy), *interval, duration);
    // Keeps the block within 65535 bytes: 4 for the counts and 16 for each pair allow 4095 gaps.
    if (gaps.size() > (0xFFFFu - 4) / sizeof(TIMEDATE_PAIR)) return ERR_BAD_PARAM;
    std::string block;
    // No single times, only ranges: the same two counts that firstTime reads behind a type word.
    eng::putWord(block, 0);
    eng::putWord(block, static_cast<WORD>(gaps.size()));
    for (const TIMEDATE_PAIR& gap : gaps) block.append(reinterpret_cast<const char*>(&gap), sizeof gap);
    return eng::newMem(kResultMemoryType, block.data(), static_cast<DWORD>(block.size()), result);
} ENG_CATCH
