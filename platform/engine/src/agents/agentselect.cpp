// The documents an agent run works on: those its documents option names (for the documents
// changed since the last run, with those another writer changed while it went on), kept when
// every search criterion of "$AssistQuery" (and the older form's text query) holds for them; a
// document deleted since it was found is passed over. Text
// searches go through the full-text index when the database has one, else through the
// documents' texts (docs/engine.md, "Agents").
#include "agent.h"
#include "cdrecords.h"
#include "names.h"
#include "notes.h"
#include "viewindex.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace eng {
namespace agent {
namespace {

// holdsAll picks the test for a record by these signatures, and a record with any other signature
// fails the selection with ERR_CORRUPT.
constexpr WORD kTextTerms = 0xFF82, kField = 0xFF83, kFieldsInForm = 0xFF87, kFolder = 0xFF88, kForms = 0xFF89;
// In prepare kPlainText is tested before the other two, so a record that carries it is read as one
// free query whatever else is set.
constexpr DWORD kAllTerms = 0x04, kAnyTerm = 0x08, kPlainText = 0x20;
// These two apply to text and author comparisons. The other operator numbers are handled in
// compareNumbers, which answers false for 7 and 12.
constexpr WORD kContains = 7, kNotContains = 12;

std::string folded(std::string s) {
    for (char& c : s) c = foldAscii(c);
    return s;
}

// An empty word is found in every text, so a caller for whom an empty term has another meaning
// must test for it first, as fieldsInFormHold does.
bool containsFolded(const std::string& text, const std::string& word) {
    return folded(text).find(folded(word)) != std::string::npos;
}

std::string trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// A name in its abbreviated form without case, so that every form of a user's name compares.
std::string nameKey(const std::string& name) {
    // When no abbreviated form can be made, the trimmed name itself is the key, so an odd name
    // still matches its own spelling.
    std::string out;
    if (abbreviatedName(trimmed(name), &out)) out = trimmed(name);
    return folded(out);
}

// Dropping the top byte leaves a plain day number, which can be compared and moved by whole days
// whatever the time of day.
int64_t dayOf(const TIMEDATE& td) { return td.Innards[1] & 0xFFFFFF; }

// Operators 1 to 6 compare with the given values, and 4 and 5 accept the two bounds in either
// order. Operators 8 to 11 take a as a number of days from today: with today 100 and a 7, operator
// 8 holds for 93 to 100, 9 for 100 to 107, 10 below 93 and 11 above 107.
bool compareNumbers(WORD op, double v, double a, double b, int64_t today) {
    const double low = std::min(a, b), high = std::max(a, b);
    switch (op) {
    case 1: return v > a;
    case 2: return v < a;
    case 3: return v != a;
    case 4: return v >= low && v <= high;
    case 5: return v < low || v > high;
    case 6: return v == a;
    case 8: return v <= double(today) && v >= double(today) - a;
    case 9: return v >= double(today) && v <= double(today) + a;
    case 10: return v < double(today) - a;
    case 11: return v > double(today) + a;
    default: return false;
    }
}

// The numbers, or the days of the times, of an item.
std::vector<double> itemNumbers(const Note& note, std::string_view name, bool times) {
    std::vector<double> out;
    const Item* it = firstItemNamed(note, name);
    const uint8_t* v = it ? itemValue(*it) : nullptr;
    if (!v) return out;
    const WORD type = readWord(v);
    // A TIMEDATE and a double both take 8 bytes, so one stride serves both kinds of list.
    constexpr size_t size = 8;
    auto take = [&](const uint8_t* p) {
        if (times) {
            TIMEDATE td;
            std::memcpy(&td, p, sizeof td);
            out.push_back(double(dayOf(td)));
        } else {
            double d;
            std::memcpy(&d, p, sizeof d);
            out.push_back(d);
        }
    };
    if (type == (times ? TYPE_TIME : TYPE_NUMBER)) {
        if (it->length >= 2 + size) take(v + 2);
    } else if (type == (times ? TYPE_TIME_RANGE : TYPE_NUMBER_RANGE) && it->length >= 6) {
        const size_t count = readWord(v + 2);
        // The stored count is not relied on alone. An item of 22 bytes yields at most two values,
        // (22 - 6) / 8, even if its count says more.
        for (size_t i = 0; i < count && 6 + (i + 1) * size <= it->length; ++i) take(v + 6 + i * size);
    }
    return out;
}

// The texts of the document that text searches read: its text items whose names do not begin
// with "$".
std::string documentText(const Note& note) {
    std::string text;
    std::vector<TextEntry> entries;
    for (const Item& it : note.items) {
        const uint8_t* v = itemValue(it);
        if (!v || it.name.empty() || it.name[0] == '$' || !valueTexts(v, it.length, &entries)) continue;
        // The line break keeps the end of one entry and the start of the next from joining into a
        // word that neither holds.
        for (const TextEntry& e : entries) text.append(e.text, e.length).push_back('\n');
    }
    return text;
}

// The words of a text query that the documents' texts must hold, without the operators.
std::vector<std::string> queryWords(const std::string& query) {
    // Quotes and parentheses separate words just as blanks do, so "annual report" in quotes gives
    // two words. Trailing asterisks are cut, which turns budget* into budget and drops a lone
    // asterisk. Only the upper-case operators are left out.
    std::vector<std::string> words;
    std::string word;
    auto flush = [&] {
        while (!word.empty() && word.back() == '*') word.pop_back();
        if (!word.empty() && word != "AND" && word != "OR" && word != "NOT") words.push_back(word);
        word.clear();
    };
    for (char c : query) {
        if (c == ' ' || c == '\t' || c == '"' || c == '(' || c == ')')
            flush();
        else
            word.push_back(c);
    }
    // The last word has no separator after it, so it would be lost without this call.
    flush();
    return words;
}

// One criterion of the query.
struct Criterion {
    // Points into the agent's query bytes, so the Agent must stay alive and its query unchanged
    // while the criteria are in use. It stays null for the older form's text query, whose test
    // does not read it.
    const uint8_t* record = nullptr;
    size_t length = 0;
    WORD signature = 0;
    // Text searches: the documents the index found, or (without an index) the words to find.
    bool indexed = false;
    std::set<NOTEID> hits;
    std::vector<std::string> words;
    // True when one of the words is enough, false when all of them must be found.
    bool any = false;
};

// A text search through the index: false (nothing done) when the database has none.
STATUS searchIndex(DBHANDLE db, const std::string& query, Criterion* c, bool* indexed) {
    *indexed = false;
    DHANDLE search = NULLHANDLE;
    if (STATUS st = EngFullTextOpenSearch(&search)) return st;
    MEMHANDLE results = NULLHANDLE;
    DWORD hits = 0;
    STATUS st = EngFullTextSearch(db, &search, 0, query.c_str(), FT_SEARCH_RET_IDTABLE, 0, 0, &hits, 0, &results);
    EngFullTextCloseSearch(search);
    HandleGuard guard(results);
    // Success with indexed still false tells the caller to fall back on the words.
    if (st == ERR_FT_NOT_INDEXED) return NOERROR;
    *indexed = true;
    // The index has answered here, so indexed stays true with no hits and textHolds then refuses
    // every document.
    if (st == ERR_FT_NO_MATCH) return NOERROR;
    if (st) return st;
    std::vector<DWORD> ids;
    if ((st = idTableIds(results, &ids))) return st;
    c->hits.insert(ids.begin(), ids.end());
    return NOERROR;
}

STATUS prepareText(DBHANDLE db, const std::string& query, const std::vector<std::string>& words, bool any,
                   Criterion* c) {
    if (STATUS st = searchIndex(db, query, c, &c->indexed)) return st;
    // Kept even when the index answered, though textHolds looks at them only when it did not.
    c->words = words;
    c->any = any;
    return NOERROR;
}

// The criteria of the stored query, the text searches run through the index.
STATUS prepare(const Agent& agent, std::vector<Criterion>* criteria) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(agent.query.data());
    const size_t size = agent.query.size();
    // The step is taken inside the loop by each record's own length, so a length of zero has to be
    // refused or the loop would not end.
    for (size_t at = 0; at < size;) {
        const size_t length = recordLength(bytes, size, at);
        if (length == 0 || length < 4) return ERR_CORRUPT;
        Criterion c;
        c.record = bytes + at;
        c.length = length;
        c.signature = readWord(c.record);
        at += length;
        // Other records are kept as raw bytes. Their contents are checked only when a document is
        // tested against them, so damage inside one does not show here.
        if (c.signature != kTextTerms) {
            criteria->push_back(std::move(c));
            continue;
        }
        // The fixed part is 48 bytes: ten term lengths of 4 bytes each fill offsets 8 to 47, and
        // the term texts follow back to back.
        if (length < 48) return ERR_CORRUPT;
        const DWORD flags = readDword(c.record + 4);
        std::vector<std::string> terms;
        size_t pos = 48;
        for (int i = 0; i < 10; ++i) {
            const DWORD n = readDword(c.record + 8 + 4 * i);
            // pos never passes length, so the subtraction cannot wrap. Lengths of 3 and 5 put the
            // first term at 48 to 50 and the second at 51 to 55.
            if (n > length - pos) return ERR_CORRUPT;
            if (n) terms.emplace_back(reinterpret_cast<const char*>(c.record) + pos, n);
            pos += n;
        }
        if (flags & kPlainText) {
            // The join record between two searches holds the single term "AND".
            if (terms.size() != 1 || terms[0] == "AND") continue;
            if (STATUS st = prepareText(agent.db, terms[0], queryWords(terms[0]), false, &c)) return st;
        } else if (flags & (kAllTerms | kAnyTerm)) {
            const bool any = (flags & kAnyTerm) != 0;
            std::string query;
            for (const std::string& t : terms) {
                std::string quoted = t;
                // A quote inside a term would end its phrase early in the built query. The terms
                // red and big "blue" become "red" AND "big blue".
                quoted.erase(std::remove(quoted.begin(), quoted.end(), '"'), quoted.end());
                if (!query.empty()) query += any ? " OR " : " AND ";
                query += "\"" + quoted + "\"";
            }
            // A record without terms adds no criterion and so restricts nothing.
            if (terms.empty()) continue;
            // The terms are passed whole, not split into words, so without an index a phrase must
            // appear in the text as it stands.
            if (STATUS st = prepareText(agent.db, query, terms, any, &c)) return st;
        } else {
            continue;
        }
        criteria->push_back(std::move(c));
    }
    if (!agent.plainQuery.empty()) {
        Criterion c;
        c.signature = kTextTerms;
        if (STATUS st = prepareText(agent.db, agent.plainQuery, queryWords(agent.plainQuery), false, &c)) return st;
        criteria->push_back(std::move(c));
    }
    return NOERROR;
}

bool textHolds(const Criterion& c, NOTEID id, const Note& note) {
    if (c.indexed) return c.hits.count(id) != 0;
    const std::string text = documentText(note);
    // With nothing to look for, the document is accepted.
    if (c.words.empty()) return true;
    for (const std::string& w : c.words) {
        const bool found = containsFolded(text, w);
        if (c.any && found) return true;
        if (!c.any && !found) return false;
    }
    // Reaching this point means either that no word was found in any-mode or that every word was
    // found in all-mode.
    return !c.any;
}

// The record has 48 fixed bytes, then the field name and the value text. The kind is looked at
// before the type, so author and document-date criteria do not depend on an item type, except that
// a kind other than 1 or 2 is tested by the type.
STATUS fieldHolds(const Criterion& c, const Note& note, bool* holds) {
    if (c.length < 48) return ERR_CORRUPT;
    const uint8_t* r = c.record;
    const DWORD kind = readDword(r + 4);
    const WORD type = readWord(r + 8), op = readWord(r + 10);
    TIMEDATE date1, date2;
    double number1, number2;
    std::memcpy(&date1, r + 12, 8);
    std::memcpy(&date2, r + 20, 8);
    std::memcpy(&number1, r + 28, 8);
    std::memcpy(&number2, r + 36, 8);
    const size_t n = readWord(r + 44), m = readWord(r + 46);
    // Both lengths come from 16-bit words, so the sum cannot overflow. A name of 6 and a value of
    // 4 need a record of at least 58 bytes.
    if (48 + n + m > c.length) return ERR_CORRUPT;
    const std::string name(reinterpret_cast<const char*>(r) + 48, n);
    const std::string value(reinterpret_cast<const char*>(r) + 48 + n, m);
    const int64_t today = dayOf(nowTimedate());
    if (kind == 2) {
        // Authors: the names sought (";" or "," between them) against "$UpdatedBy".
        std::set<std::string> sought;
        std::string part;
        // The added separator makes the last name end like the others. Blank pieces are skipped,
        // so A;;B seeks two names.
        for (char ch : value + ";") {
            if (ch == ';' || ch == ',') {
                if (!trimmed(part).empty()) sought.insert(nameKey(part));
                part.clear();
            } else {
                part.push_back(ch);
            }
        }
        bool found = false;
        // Both sides pass through nameKey, and one matching author is enough.
        for (const std::string& author : itemTexts(note, "$UpdatedBy")) found = found || sought.count(nameKey(author));
        *holds = op == kNotContains ? !found : found;
        return NOERROR;
    }
    if (kind == 1 || type == TYPE_TIME) {
        std::vector<double> days;
        if (kind == 1) {
            // Only the name "_CreationDate" selects the creation time; any other name of this kind
            // means the last change.
            const TIMEDATE td = name == "_CreationDate" ? note.oid.Note : timedateFromHundredths(note.modified);
            days.push_back(double(dayOf(td)));
        } else {
            days = itemNumbers(note, name, true);
        }
        const bool counted = op >= 8 && op <= 11;
        // For the operators counted from today the record's numbers are days; for the others the
        // bounds are the days of its two dates.
        const double a = counted ? number1 : double(dayOf(date1)), b = counted ? number2 : double(dayOf(date2));
        *holds = std::any_of(days.begin(), days.end(), [&](double d) { return compareNumbers(op, d, a, b, today); });
        return NOERROR;
    }
    if (type == TYPE_TEXT) {
        bool found = false;
        // A missing item leaves found false, so "does not contain" holds for a document without
        // the field. Operators other than the two text ones never hold.
        for (const std::string& t : itemTexts(note, name)) found = found || containsFolded(t, value);
        *holds = op == kNotContains ? !found : (op == kContains ? found : false);
        return NOERROR;
    }
    if (type == TYPE_NUMBER) {
        const std::vector<double> numbers = itemNumbers(note, name, false);
        *holds = std::any_of(numbers.begin(), numbers.end(),
                             [&](double d) { return compareNumbers(op, d, number1, number2, today); });
        return NOERROR;
    }
    return ERR_CORRUPT;
}

STATUS fieldsInFormHold(const Criterion& c, const Note& note, bool* holds) {
    if (c.length < 12) return ERR_CORRUPT;
    const WORD count = readWord(c.record + 8);
    const size_t formLength = readWord(c.record + 10);
    size_t at = 12;
    *holds = true;
    for (WORD i = 0; i < count; ++i) {
        if (c.length - at < 12) return ERR_CORRUPT;
        const uint8_t* e = c.record + at;
        const size_t total = readWord(e), n = readWord(e + 4), m = readWord(e + 6);
        // Each entry has a 12-byte head, then name and value, and the value needs at least its
        // 2-byte type word. A name of 4 and a value of 8 need a total of 24 or more.
        if (total < 12 + n + m || total > c.length - at || m < 2) return ERR_CORRUPT;
        const std::string name(reinterpret_cast<const char*>(e) + 12, n);
        const uint8_t* value = e + 12 + n;
        std::string sought;
        std::vector<TextEntry> entries;
        if (readWord(value) == TYPE_COMPOSITE) {
            if (STATUS st = compositePlainText(value, static_cast<DWORD>(m), "", 0, true, &sought)) return st;
        } else if (valueTexts(value, static_cast<DWORD>(m), &entries) && !entries.empty()) {
            // Only the first text of a list is sought.
            sought.assign(entries[0].text, entries[0].length);
        }
        // A field left blank, or whose value gives no text, sets no condition.
        if (!sought.empty()) {
            bool found = false;
            for (const std::string& t : itemTexts(note, name)) found = found || containsFolded(t, sought);
            *holds = *holds && found;
        }
        at += total + (total & 1);
    }
    // An odd last entry without its padding byte leaves at one past the end: an entry of 13 bytes
    // at 12 in a record of 25 moves it to 26. The clamp makes the remainder 0 instead of letting
    // it wrap.
    if (formLength > c.length - std::min(at, c.length)) return ERR_CORRUPT;
    *holds = *holds && formIs(note, std::string(reinterpret_cast<const char*>(c.record) + at, formLength));
    return NOERROR;
}

STATUS folderHoldsNote(DBHANDLE db, const Criterion& c, NOTEID id, bool* holds) {
    if (c.length < 10) return ERR_CORRUPT;
    const size_t n = readWord(c.record + 8);
    if (10 + n > c.length) return ERR_CORRUPT;
    const std::string name(reinterpret_cast<const char*>(c.record) + 10, n);
    NOTEID folder = 0;
    STATUS st = findDesign(db, name.c_str(), NOTE_CLASS_VIEW, false, &folder);
    // The second lookup is made only when the first finds nothing; any other failure is returned
    // as it is.
    if (st == ERR_NOT_FOUND) st = findDesign(db, name.c_str(), NOTE_CLASS_VIEW, true, &folder);
    // A folder that does not exist holds no document.
    *holds = false;
    if (st == ERR_NOT_FOUND) return NOERROR;
    if (st) return st;
    Database* d = findDatabase(db, &st);
    if (!d) return st;
    return view::folderHolds(*d->file, folder, id, holds);
}

STATUS formsHold(const Criterion& c, const Note& note, bool* holds) {
    if (c.length < 10) return ERR_CORRUPT;
    const size_t count = readWord(c.record + 8);
    // The length words come first and the names follow them. With two forms of lengths 4 and 6,
    // the names start at 14 and lie at 14 to 17 and 18 to 23.
    size_t names = 10 + 2 * count;
    if (names > c.length) return ERR_CORRUPT;
    *holds = false;
    for (size_t i = 0; i < count; ++i) {
        const size_t n = readWord(c.record + 10 + 2 * i);
        // The loop goes on after a match, so a bad length later in the record is still reported.
        if (n > c.length - names) return ERR_CORRUPT;
        *holds = *holds || formIs(note, std::string(reinterpret_cast<const char*>(c.record) + names, n));
        names += n;
    }
    return NOERROR;
}

STATUS holdsAll(DBHANDLE db, const std::vector<Criterion>& criteria, NOTEID id, const Note& note, bool* holds) {
    *holds = true;
    // Criteria are joined by "and", and the first that fails ends the test, so later records are
    // not examined for that document.
    for (const Criterion& c : criteria) {
        bool one = false;
        STATUS st = NOERROR;
        switch (c.signature) {
        case kTextTerms: one = textHolds(c, id, note); break;
        case kField: st = fieldHolds(c, note, &one); break;
        case kFieldsInForm: st = fieldsInFormHold(c, note, &one); break;
        case kFolder: st = folderHoldsNote(db, c, id, &one); break;
        case kForms: st = formsHold(c, note, &one); break;
        // An unknown criterion stops the selection, since skipping it would let through documents
        // it was meant to keep out.
        default: return ERR_CORRUPT;
        }
        if (st) return st;
        if (!one) {
            *holds = false;
            return NOERROR;
        }
    }
    return NOERROR;
}

STATUS collect(void* context, const SEARCH_MATCH* match, const void*) {
    // The class is compared whole, so a note whose class carries further bits is not taken.
    if (match->NoteClass == NOTE_CLASS_DOCUMENT && !(match->NoteID & 0x80000000u))
        static_cast<std::vector<NOTEID>*>(context)->push_back(match->NoteID);
    return NOERROR;
}

// The documents the documents option names.
STATUS byOption(const Agent& agent, NOTEHANDLE document, std::vector<NOTEID>* ids) {
    const WORD option = agent.documents;
    if (option == 4 || option == 8) {
        NOTEID id = 0;
        if (document) {
            if (STATUS st = EngNoteReadHeader(document, NOTE_MEMBER_ID, &id)) return st;
            // A note without an ID yet is not added, which leaves the selection empty.
            if (id) ids->push_back(id);
            return NOERROR;
        }
        // Without a document in hand, option 8 selects nothing, while option 4 goes on to the
        // search below.
        if (option == 8) return NOERROR;
    }
    LastRun last;
    // When no usable run information is found, ran stays false and the search gets no starting
    // time, so all documents are candidates.
    if (option == 3) lastRun(agent, &last);
    if (STATUS st = EngDbSearch(agent.db, 0, nullptr, SEARCH_MATCHING, NOTE_CLASS_DOCUMENT, last.ran ? &last.since : nullptr,
                                collect, ids, nullptr))
        return st;
    if (!last.missed.empty()) {
        ids->insert(ids->end(), last.missed.begin(), last.missed.end());
        // A document noted as missed may also turn up in the search and must not be worked on
        // twice. Found 5 and 9 with missed 5 and 7 gives 5, 7, 9.
        std::sort(ids->begin(), ids->end());
        ids->erase(std::unique(ids->begin(), ids->end()), ids->end());
    }
    if (option != 5) return NOERROR;
    // Unread by the current user (no table stored yet: every document is unread).
    const std::string user = currentUserName();
    DHANDLE table = NULLHANDLE;
    // Without a user name there is no unread table to ask for, so the candidates stay unfiltered.
    if (user.empty()) return NOERROR;
    if (STATUS st = EngDbGetUnreadTable(agent.db, user.c_str(), static_cast<WORD>(user.size()), FALSE, &table))
        return st;
    if (!table) return NOERROR;
    HandleGuard guard(table);
    std::vector<DWORD> unread;
    if (STATUS st = idTableIds(table, &unread)) return st;
    const std::set<DWORD> keep(unread.begin(), unread.end());
    ids->erase(std::remove_if(ids->begin(), ids->end(), [&](NOTEID id) { return !keep.count(id); }), ids->end());
    return NOERROR;
}

}  // namespace

bool formIs(const Note& note, const std::string& form) {
    // A document without a "Form" text matches no form. Both names are folded alike before they
    // are compared.
    for (const std::string& f : itemTexts(note, "Form"))
        if (foldDesignName(f) == foldDesignName(form)) return true;
    return false;
}

bool goneSinceSelected(STATUS st) {
    // Only these statuses mean that the document may be passed over; selectDocuments returns any
    // other failure to its caller.
    return st == ERR_NOTE_NOT_OPENABLE || st == ERR_NOTE_NOT_FOUND || st == ERR_NOTE_DELETED;
}

STATUS selectDocuments(const Agent& agent, NOTEHANDLE document, std::vector<NOTEID>* ids) {
    std::vector<NOTEID> candidates;
    if (STATUS st = byOption(agent, document, &candidates)) return st;
    std::vector<Criterion> criteria;
    // Done once before the loop, so each index search runs a single time however many candidates
    // there are.
    if (STATUS st = prepare(agent, &criteria)) return st;
    for (NOTEID id : candidates) {
        // With no criteria the documents are not opened, so one deleted since the search is not
        // noticed here.
        if (criteria.empty()) {
            ids->push_back(id);
            continue;
        }
        OpenNote note;
        const STATUS opened = EngNoteOpen(agent.db, id, 0, &note.h);
        if (goneSinceSelected(opened)) continue;
        // IDs accepted so far remain in the caller's list on this and later failures, so the list
        // counts only when the status is NOERROR.
        if (opened) return opened;
        const Note* n = findNote(note.h);
        if (!n) return ERR_BAD_HANDLE;
        bool holds = false;
        if (STATUS st = holdsAll(agent.db, criteria, id, *n, &holds)) return st;
        if (holds) ids->push_back(id);
    }
    return NOERROR;
}

}  // namespace agent
}  // namespace eng
