// The agent's searches in memory and in the note's "$AssistQuery" item: a header record and
// one record per search (text terms, field, fields in form, folder, forms), with a plain-text
// "AND" record between two searches unless either is a plain-text search.
#include "wydesignint.h"
#include "wyagent.h"
#include "wyform.h"
#include "wyrtfield.h"
#include "wyview.h"
#include "npendrel.h"

#include <cstring>

namespace {

using wy::agent::PutDword;
using wy::agent::PutWord;

constexpr unsigned short kQueryItemType = 15;
// The limit for the whole item value. Single records are checked against the same number
// separately, because their length is stored in a WORD.
constexpr std::size_t kValueLimit = 0xFFFF;
// The text-terms record has exactly this many length fields whether used or not, so writer and
// reader must agree on it.
constexpr unsigned kTermSlots = 10;
// The list header (structure 13) of a text list: one WORD, the entry count.
constexpr std::size_t kListHeader = 2;

constexpr unsigned kTextTerms = 0xFF82, kField = 0xFF83, kFieldsInForm = 0xFF87, kFolder = 0xFF88, kForms = 0xFF89;
constexpr unsigned long kAllTerms = 0x04, kAnyTerm = 0x08, kPlainText = 0x20;

// The index is the condition of the search class and the entry is the code in the record, so the
// order matters: condition 4 is stored as 8, and dateCondition turns 8 back into 4. Codes must
// stay unique for that to work.
constexpr unsigned kDateCodes[] = {6, 1, 2, 3, 8, 9, 10, 11, 4, 5};
// Built like kDateCodes: condition 1 is stored as 3, and numberCondition finds 3 at index 1.
constexpr unsigned kNumberCodes[] = {6, 3, 1, 2, 4, 5};
constexpr unsigned kContains = 7, kNotContains = 12;

constexpr unsigned long kFolderMissing = 0xC00000F7UL;
constexpr unsigned long kFieldsInFormInvalid = 0xC00000F8UL;
constexpr unsigned long kFormUsedInvalid = 0xC00000F9UL;

// The stored size of a structure, which can differ from sizeof because of padding in memory.
std::size_t ods(unsigned short code) { return ODSLength(code); }

std::string bytesOf(const WYString& s) { return std::string(s.GetBuf(), s.GetBufLength()); }

// Whether the writer puts a join between the search and a neighbour that joins too: every
// search but a plain-text one, and a plain-text search of exactly "AND" (joins around it keep
// it apart from the joins when it is read back).
bool joinsNeighbours(const WYSearch& search) {
    return search.GetSearchType() != WYSEARCHTYPE_BY_PLAIN_TEXT ||
           bytesOf(WYSearchByPlainText(search).GetSearchString()) == "AND";
}

// The counterpart of bytesOf; the length is in bytes although the pointer is passed as const int*.
WYString stringOf(const std::string& s) {
    return WYString(reinterpret_cast<const int*>(s.data()), static_cast<unsigned long>(s.size()));
}

// The query value under construction: every write checked against the value's limit.
class QueryWriter {
public:
    std::string value;
    // Fails when the value would no longer fit in the item.
    unsigned long check() const { return value.size() > kValueLimit ? WYERR_OUT_OF_RANGE : 0; }
    // Keeps every record at an even offset. The zero byte is not counted in the record's length;
    // the reader passes it with even(). The reader's offsets are two higher because of the type
    // word, which leaves odd and even the same.
    void pad() {
        if (value.size() & 1) value += '\0';
    }
};

// Writes the fixed part with ten DWORD lengths, then the terms back to back. "red" and "blue"
// store lengths 3 and 4, eight zeros and then "redblue".
unsigned long textTerms(QueryWriter& w, unsigned long flags, const std::vector<std::string>& terms) {
    if (terms.size() > kTermSlots) return WYERR_OUT_OF_RANGE;
    std::size_t total = 0;
    for (const std::string& t : terms) total += t.size();
    // Checked before the cast to a WORD below, which would otherwise cut off the high bits.
    if (ods(_CDQUERYTEXTTERMS) + total > 0xFFFF) return WYERR_OUT_OF_RANGE;
    PutWord(w.value, kTextTerms);
    PutWord(w.value, static_cast<unsigned>(ods(_CDQUERYTEXTTERMS) + total));
    PutDword(w.value, flags);
    // An unused slot is a zero length. The reader skips zeros, so an empty term leaves nothing to
    // read back.
    for (unsigned i = 0; i < kTermSlots; ++i) PutDword(w.value, i < terms.size() ? terms[i].size() : 0);
    for (const std::string& t : terms) w.value += t;
    return w.check();
}

// One record layout serves author, date, number and text-in-field searches; members a search does
// not set stay zero or empty. A kind of 1 marks the note's own dates, 2 marks authors and 0 a
// named field.
struct FieldRecord {
    unsigned long kind = 0;
    unsigned valueType = 0;
    unsigned op = 0;
    TIMEDATE date1 = {}, date2 = {};
    double number1 = 0, number2 = 0;
    std::string name, text;
};

unsigned long fieldRecord(QueryWriter& w, const FieldRecord& f) {
    const std::size_t fixed = ods(_CDQUERYFIELD);
    if (fixed + f.name.size() + f.text.size() > 0xFFFF) return WYERR_OUT_OF_RANGE;
    PutWord(w.value, kField);
    PutWord(w.value, static_cast<unsigned>(fixed + f.name.size() + f.text.size()));
    PutDword(w.value, f.kind);
    PutWord(w.value, f.valueType);
    PutWord(w.value, f.op);
    // Dates and numbers are copied as raw 8-byte values, which puts them at record offsets 12, 20,
    // 28 and 36 and the two lengths at 44 and 46. readRecord relies on these offsets.
    w.value.append(reinterpret_cast<const char*>(&f.date1), 8);
    w.value.append(reinterpret_cast<const char*>(&f.date2), 8);
    w.value.append(reinterpret_cast<const char*>(&f.number1), 8);
    w.value.append(reinterpret_cast<const char*>(&f.number2), 8);
    PutWord(w.value, static_cast<unsigned>(f.name.size()));
    PutWord(w.value, static_cast<unsigned>(f.text.size()));
    w.value += f.name;
    w.value += f.text;
    return w.check();
}

std::vector<std::string> entriesOf(const WYText& list) {
    std::vector<std::string> out;
    if (list.IsNull()) return out;
    for (unsigned long i = 0; i < list.GetCount(); ++i) out.push_back(bytesOf(WYString(list[i])));
    return out;
}

// A form of the database, opened; 0 or the status (kMissing when there is no such form).
unsigned long openForm(WYDatabaseBody* db, const WYString& name, WYForm* form, unsigned long missing) {
    // An empty name is reported like a form that does not exist. After a 0 the form is open and
    // the caller has to close it.
    if (name.IsNull() || name.GetBufLength() == 0) return missing;
    const unsigned long found = db->FindFormNote(name, 0, form);
    if (found == WYERR_NO_MATCH) return missing;
    if (found) return found;
    return form->Open(0);
}

// Works in two stages: while the form is open it collects a name, a value and a kind for each
// field, and after closing it encodes them. Nothing goes into the writer until every entry has
// been built and measured.
unsigned long fieldsInForm(QueryWriter& w, WYDatabaseBody* db, WYSearchByFieldsInForm& search) {
    const WYString formName = search.GetFormName();
    WYForm form;
    unsigned long status = openForm(db, formName, &form, kFieldsInFormInvalid);
    if (status) return status;
    struct Entry {
        std::string name, value;
        bool richText;
    };
    std::vector<Entry> entries;
    const WYText searched = search.GetFieldNames();
    for (const std::string& name : entriesOf(searched)) {
        // A searched field the form lacks fails the whole search. The status is kept instead of
        // returned at once so that the form is still closed below.
        if (!form.HasFormField(stringOf(name))) {
            status = kFieldsInFormInvalid;
            break;
        }
    }
    // One entry for every field of the form, in the form's order: the searched ones carry
    // their value, the others an empty one.
    WYFormFieldArray fields;
    if (!status) status = form.GetFormFields(&fields, WYRTTYPE_FORM_FIELD);
    for (unsigned long i = 0; !status && i < fields.GetCount(); ++i) {
        const WYFormField field = fields[i];
        const WYString name = field.GetName();
        WYString value("");
        unsigned long at = 0;
        // A field that is not searched keeps the empty value. A failing lookup of a searched one
        // leaves its status set, and that ends the loop.
        if (!searched.IsNull() && searched.FindEntry(name, &at) == 0 &&
            (status = search.GetFieldSearchString(name, &value)))
            break;
        entries.push_back({bytesOf(name), bytesOf(value), field.GetType() == WYRTTYPE_RICH_TEXT_FIELD});
    }
    // Closed before the status is looked at, so that error paths close it too; an earlier error
    // takes precedence over one from closing.
    const unsigned long closed = form.Close();
    if (status) return status;
    if (closed && closed != WYWARN_NOT_OPEN) return closed;

    const std::string form8 = bytesOf(formName);
    std::vector<std::string> made;
    std::size_t total = 0;
    for (const Entry& e : entries) {
        std::string value;
        if (e.richText) {
            if (ods(_CDTEXT) + e.value.size() > 0xFFFF) return WYERR_OUT_OF_RANGE;
            // A rich-text value is the composite type word followed by one text record. The
            // record's length counts from its signature and leaves out the type word.
            PutWord(value, TYPE_COMPOSITE);
            PutWord(value, 0xFF85);
            PutWord(value, static_cast<unsigned>(ods(_CDTEXT) + e.value.size()));
            PutDword(value, 0x0A000001UL);
        } else {
            // Any other field gets a text list of one entry: type word, count and length, 6 bytes
            // in all before the text. The reader cuts off the same 6 bytes.
            PutWord(value, TYPE_TEXT_LIST);
            PutWord(value, 1);
            PutWord(value, static_cast<unsigned>(e.value.size()));
        }
        value += e.value;
        // The stored entry size includes a pad byte while the value length does not. With 12 fixed
        // bytes, a 4-byte name and a 9-byte value the sum is 25, stored as 26.
        std::size_t size = ods(_CDSAFIELDVALUE) + e.name.size() + value.size();
        size += size & 1;
        // Lengths were already narrowed to WORDs above; a value too long for that is refused here
        // before its entry is used.
        if (size > 0xFFFF || e.value.size() > 0xFFFF) return WYERR_OUT_OF_RANGE;
        std::string entry;
        PutWord(entry, static_cast<unsigned>(size));
        PutWord(entry, 1);
        PutWord(entry, static_cast<unsigned>(e.name.size()));
        PutWord(entry, static_cast<unsigned>(value.size()));
        PutWord(entry, 0);
        PutWord(entry, 0);
        entry += e.name;
        entry += value;
        entry.resize(size, '\0');
        total += size;
        made.push_back(std::move(entry));
    }
    if (ods(_CDQUERYFIELDSINFORM) + total + form8.size() > 0xFFFF) return WYERR_OUT_OF_RANGE;
    PutWord(w.value, kFieldsInForm);
    PutWord(w.value, static_cast<unsigned>(ods(_CDQUERYFIELDSINFORM) + total + form8.size()));
    PutDword(w.value, 0);
    PutWord(w.value, static_cast<unsigned>(made.size()));
    PutWord(w.value, static_cast<unsigned>(form8.size()));
    for (const std::string& e : made) w.value += e;
    // The form name follows the last entry, so the reader can reach it only by walking through all
    // entries.
    w.value += form8;
    return w.check();
}

// The folder has to exist and is opened only to learn whether it is private, which the record
// stores as 1 or 0. The reader restores just the name.
unsigned long inFolder(QueryWriter& w, WYDatabaseBody* db, const WYString& name) {
    if (name.IsNull() || name.GetBufLength() == 0 || !db->ViewFolderExists(name)) return kFolderMissing;
    WYViewFolder folder;
    unsigned long status = db->GetViewFolder(name, &folder);
    if (!status) status = folder.Open(0);
    if (status) return status;
    const bool isPrivate = folder.IsPrivate() != 0;
    status = folder.Close();
    if (status && status != WYWARN_NOT_OPEN) return status;
    const std::string n = bytesOf(name);
    if (ods(_CDQUERYFOLDER) + n.size() > 0xFFFF) return WYERR_OUT_OF_RANGE;
    PutWord(w.value, kFolder);
    PutWord(w.value, static_cast<unsigned>(ods(_CDQUERYFOLDER) + n.size()));
    PutDword(w.value, isPrivate ? 1 : 0);
    PutWord(w.value, static_cast<unsigned>(n.size()));
    w.value += n;
    return w.check();
}

unsigned long formsUsed(QueryWriter& w, WYDatabaseBody* db, const WYText& list) {
    const std::vector<std::string> names = entriesOf(list);
    std::size_t total = 0;
    for (const std::string& n : names) {
        WYForm form;
        // Each form is only looked up, not opened; one unknown name fails the whole search.
        const unsigned long found = db->FindFormNote(stringOf(n), 0, &form);
        if (found == WYERR_NO_MATCH) return kFormUsedInvalid;
        if (found) return found;
        total += n.size();
    }
    // The count WORD, one length WORD per name and the names come after the fixed part: "Memo" and
    // "Task" add 2 + 4 + 8 = 14 bytes.
    const std::size_t length = ods(_CDQUERYFORMS) + kListHeader + ods(_WORD) * names.size() + total;
    if (length > 0xFFFF) return WYERR_OUT_OF_RANGE;
    PutWord(w.value, kForms);
    PutWord(w.value, static_cast<unsigned>(length));
    PutDword(w.value, 0);
    PutWord(w.value, static_cast<unsigned>(names.size()));
    for (const std::string& n : names) PutWord(w.value, static_cast<unsigned>(n.size()));
    for (const std::string& n : names) w.value += n;
    return w.check();
}

// Turns one search into one record, without joins or padding, which SetSearches adds. An unknown
// type is an error and is not skipped, so a list is never stored with a search missing.
unsigned long writeSearch(QueryWriter& w, WYDatabaseBody* db, const WYSearch& entry) {
    switch (entry.GetSearchType()) {
    case WYSEARCHTYPE_BY_AUTHOR: {
        WYSearchByAuthor s(entry);
        FieldRecord f;
        f.kind = 2;
        f.valueType = TYPE_TEXT;
        f.op = s.GetContains() ? kContains : kNotContains;
        // An author search is stored as a field record on this item, with kind 2 telling it apart
        // from a text search on the same field.
        f.name = "$UpdatedBy";
        WYString joined;
        const WYText authors = s.GetAuthorList();
        if (!authors.IsNull()) {
            const unsigned long status = authors.GetText(&joined, WYString(";"));
            if (status) return status;
        }
        f.text = bytesOf(joined);
        return fieldRecord(w, f);
    }
    case WYSEARCHTYPE_BY_DATE:
    case WYSEARCHTYPE_BY_DATE_IN_FIELD: {
        const bool inField = entry.GetSearchType() == WYSEARCHTYPE_BY_DATE_IN_FIELD;
        FieldRecord f;
        unsigned long condition;
        if (inField) {
            WYSearchByDateInField s(entry);
            condition = s.GetDateCondition();
            // Keeps the index inside kDateCodes, which has ten entries.
            if (condition >= 10) return WYERR_INVALID_PARAMETER;
            f.date1 = *s.GetDate1().GetTIMEDATE();
            f.date2 = *s.GetDate2().GetTIMEDATE();
            // The record has no place for a day count, so it travels as a double in number1; the
            // reader converts it back.
            f.number1 = s.GetNumberOfDays();
            f.name = bytesOf(s.GetFieldName());
        } else {
            WYSearchByDate s(entry);
            condition = s.GetDateCondition();
            if (condition >= 10) return WYERR_INVALID_PARAMETER;
            f.date1 = *s.GetDate1().GetTIMEDATE();
            f.date2 = *s.GetDate2().GetTIMEDATE();
            f.number1 = s.GetNumberOfDays();
            // The reader accepts only these two names for kind 1 and tells created from modified
            // by them.
            f.name = s.GetIsDateCreated() ? "_CreationDate" : "_RevisionDate";
            f.kind = 1;
        }
        f.valueType = TYPE_TIME;
        f.op = kDateCodes[condition];
        return fieldRecord(w, f);
    }
    case WYSEARCHTYPE_BY_TEXT_IN_FIELD: {
        WYSearchByTextInField s(entry);
        FieldRecord f;
        f.valueType = TYPE_TEXT;
        f.op = s.GetContains() ? kContains : kNotContains;
        f.name = bytesOf(s.GetFieldName());
        f.text = bytesOf(s.GetSearchString());
        return fieldRecord(w, f);
    }
    case WYSEARCHTYPE_BY_NUMBER_IN_FIELD: {
        WYSearchByNumberInField s(entry);
        const unsigned long condition = s.GetNumberCondition();
        if (condition >= 6) return WYERR_INVALID_PARAMETER;
        FieldRecord f;
        f.valueType = TYPE_NUMBER;
        f.op = kNumberCodes[condition];
        f.number1 = s.GetNumber1();
        f.number2 = s.GetNumber2();
        f.name = bytesOf(s.GetFieldName());
        return fieldRecord(w, f);
    }
    case WYSEARCHTYPE_BY_FIELDS_IN_FORM: {
        WYSearchByFieldsInForm s(entry);
        return fieldsInForm(w, db, s);
    }
    case WYSEARCHTYPE_IN_FOLDER:
        return inFolder(w, db, WYSearchInFolder(entry).GetFolderName());
    case WYSEARCHTYPE_BY_FORM_USED:
        return formsUsed(w, db, WYSearchByFormUsed(entry).GetFormNames());
    case WYSEARCHTYPE_BY_TEXT_TERMS: {
        WYSearchByTextTerms s(entry);
        return textTerms(w, s.GetIsAny() ? kAnyTerm : kAllTerms, entriesOf(s.GetSearchStrings()));
    }
    case WYSEARCHTYPE_BY_PLAIN_TEXT:
        // Plain text uses the same record as text terms, with its own flag and a single term.
        return textTerms(w, kPlainText, {bytesOf(WYSearchByPlainText(entry).GetSearchString())});
    default:
        return WYERR_INVALID_PARAMETER;
    }
}

// Reads the stored value with every length checked against what is there.
class QueryReader {
public:
    // Keeps a reference, so the string must outlive the reader.
    explicit QueryReader(const std::string& value) : v_(value) {}
    std::size_t pos = 0;
    std::size_t end() const { return v_.size(); }
    // The position is compared first because the unsigned subtraction would wrap round if pos were
    // past the end.
    bool has(std::size_t n) const { return pos <= v_.size() && v_.size() - pos >= n; }
    // Offsets count from pos, not from the start of the value; callers check has() before reading.
    unsigned word(std::size_t at) const { return wy::agent::Word(v_, pos + at); }
    unsigned long dword(std::size_t at) const { return wy::agent::Dword(v_, pos + at); }
    std::string bytes(std::size_t at, std::size_t n) const { return v_.substr(pos + at, n); }
    // May step one past the end when a last odd record has no pad byte; has() and the loop in
    // GetSearches both cope with that.
    void even() { pos += pos & 1; }

private:
    const std::string& v_;
};

int dateCondition(unsigned code) {
    // The inverse of kDateCodes; an unknown code gives -1, which callers must refuse before
    // casting to a condition.
    for (int i = 0; i < 10; ++i)
        if (kDateCodes[i] == code) return i;
    return -1;
}

int numberCondition(unsigned code) {
    for (int i = 0; i < 6; ++i)
        if (kNumberCodes[i] == code) return i;
    return -1;
}

WYText textList(const std::vector<std::string>& entries) {
    // Insert failures are thrown because the list itself is the return value; GetSearches turns
    // the exception back into a status.
    WYText list;
    // An empty first text would make an empty value rather than a list holding one empty
    // entry: empty entries are set once the list holds all of them.
    for (const std::string& e : entries)
        if (const unsigned long failed = list.Insert(list.GetCount(), stringOf(e.empty() ? std::string(" ") : e)))
            wy::Throw(failed);
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].empty()) list[static_cast<unsigned long>(i)] = stringOf("");
    return list;
}

// The plain text of a rich-text entry value.
unsigned long plainText(const std::string& value, std::string* text) {
    // The conversion takes its input as an engine memory block, so the value, type word included,
    // is first copied into one.
    MEMHANDLE block = NULLHANDLE;
    STATUS st = EngMemAlloc(0, static_cast<DWORD>(value.size()), &block);
    if (st != NOERROR) return st & ERR_MASK;
    auto* p = static_cast<char*>(EngMemLock(block));
    if (!p) {
        wy::Unreported(EngMemFree(block));
        return WYERR_NO_MEMORY;
    }
    std::memcpy(p, value.data(), value.size());
    wy::Unreported(EngMemUnlock(block));
    MEMHANDLE out = NULLHANDLE;
    DWORD length = 0;
    st = EngItemConvertToText(BLOCKID{block, 0}, static_cast<DWORD>(value.size()), "", 24, &out, &length, TRUE);
    // The input block is released before the status is checked, so success and failure both free
    // it. The output block is freed separately on the paths below.
    wy::Unreported(EngMemFree(block));
    if (st != NOERROR) return st & ERR_MASK;
    const char* q = static_cast<const char*>(EngMemLock(out));
    if (!q) {
        wy::Unreported(EngMemFree(out));
        return WYERR_NO_MEMORY;
    }
    text->assign(q, length);
    wy::Unreported(EngMemUnlock(out));
    wy::Unreported(EngMemFree(out));
    return 0;
}

// A plain-text record holding "AND" right after a search that joins its neighbours is the join
// the writer put there; anywhere else (first, after a join, after a plain-text search) it is a
// plain-text search of that text. *afterSearch tells whether the record read last made a
// search that joins its neighbours.
unsigned long readRecord(QueryReader& r, WYSearches* list, bool* afterSearch) {
    // The caller guarantees the two signature bytes; each case checks the rest. On success pos is
    // past the record and its pad byte. Sizes come from the fixed part and the inner lengths, not
    // from the record's own length WORD.
    const unsigned signature = r.word(0);
    switch (signature) {
    case kTextTerms: {
        const std::size_t fixed = ods(_CDQUERYTEXTTERMS);
        if (!r.has(fixed)) return WYERR_ITEM_OFFSET;
        const unsigned long flags = r.dword(4);
        std::size_t lengths[kTermSlots];
        for (unsigned i = 0; i < kTermSlots; ++i) lengths[i] = r.dword(8 + 4 * i);
        r.pos += fixed;
        std::vector<std::string> terms;
        for (std::size_t n : lengths) {
            // Skips unused slots; their position is not kept, so the terms close up.
            if (!n) continue;
            if (!r.has(n)) return WYERR_ITEM_OFFSET;
            terms.push_back(r.bytes(0, n));
            r.pos += n;
        }
        r.even();
        if (flags & kPlainText) {
            if (terms.size() != 1) return 0;
            // For author, plain text "AND", folder the writer stores author, AND, AND, AND,
            // folder. The first AND follows a search and is dropped, which clears the mark; the
            // second becomes the plain-text search and sets it again; the third is dropped.
            if (terms[0] == "AND" && *afterSearch) {
                *afterSearch = false;
                return 0;
            }
            return list->Append(WYSearchByPlainText(stringOf(terms[0])));
        }
        if (flags & (kAnyTerm | kAllTerms))
            return list->Append(WYSearchByTextTerms((flags & kAnyTerm) ? 1 : 0, textList(terms)));
        // Terms with none of the known flags are passed over without an error and add no search.
        return 0;
    }
    case kField: {
        const std::size_t fixed = ods(_CDQUERYFIELD);
        if (!r.has(fixed)) return WYERR_ITEM_OFFSET;
        const unsigned long kind = r.dword(4);
        const unsigned valueType = r.word(8);
        const unsigned op = r.word(10);
        TIMEDATE date1, date2;
        double number1, number2;
        // The two dates and two numbers are taken as one 32-byte piece and copied out, so their
        // alignment in the value does not matter.
        const std::string fixedBytes = r.bytes(12, 32);
        std::memcpy(&date1, fixedBytes.data(), 8);
        std::memcpy(&date2, fixedBytes.data() + 8, 8);
        std::memcpy(&number1, fixedBytes.data() + 16, 8);
        std::memcpy(&number2, fixedBytes.data() + 24, 8);
        const std::size_t n = r.word(44), m = r.word(46);
        r.pos += fixed;
        if (!r.has(n)) return WYERR_ITEM_OFFSET;
        const std::string name = r.bytes(0, n);
        r.pos += n;
        // Converting a double outside the integer's range is undefined, so zero, negative and too
        // large values, and not-a-number, become 0; 2.5 becomes 2.
        const unsigned long days = number1 > 0 && number1 < 4294967296.0 ? static_cast<unsigned long>(number1) : 0;
        if (kind == 1) {
            // The writer leaves the text empty for date and number searches, so once the name is
            // passed only a pad byte can be left.
            r.even();
            const int condition = dateCondition(op);
            if (condition < 0) return WYERR_INVALID_PARAMETER;
            int created;
            if (name == "_CreationDate")
                created = 1;
            else if (name == "_RevisionDate")
                created = 0;
            else
                return WYERR_CORRUPT;
            return list->Append(WYSearchByDate(created, static_cast<WYSEARCHDATECOND>(condition), WYDatetime(date1),
                                               WYDatetime(date2), days));
        }
        // Kind 2 counts as an author search whatever its value type says.
        if (kind == 2 || valueType == TYPE_TEXT) {
            if (!r.has(m)) return WYERR_ITEM_OFFSET;
            const std::string text = r.bytes(0, m);
            r.pos += m;
            r.even();
            if (kind == 2) {
                // Written joined with ";": read back at the same separator (and at ",").
                WYText names;
                const unsigned long parsed = stringOf(text).Parse(WYString(";,"), &names, 1);
                if (parsed && parsed != WYWARN_NOT_FOUND) return parsed;
                // Every operator except kNotContains is read as "contains".
                return list->Append(WYSearchByAuthor(names, op != kNotContains ? 1 : 0));
            }
            return list->Append(WYSearchByTextInField(op != kNotContains ? 1 : 0, stringOf(name), stringOf(text)));
        }
        r.even();
        if (valueType == TYPE_TIME) {
            const int condition = dateCondition(op);
            if (condition < 0) return WYERR_INVALID_PARAMETER;
            WYSearchByDateInField s(stringOf(name), static_cast<WYSEARCHDATECOND>(condition), WYDatetime(date1),
                                    WYDatetime(date2));
            s.SetNumberOfDays(days);
            return list->Append(s);
        }
        if (valueType == TYPE_NUMBER) {
            const int condition = numberCondition(op);
            if (condition < 0) return WYERR_INVALID_PARAMETER;
            return list->Append(
                WYSearchByNumberInField(stringOf(name), static_cast<WYSEARCHNUMBERCOND>(condition), number1, number2));
        }
        return WYERR_INVALID_PARAMETER;
    }
    case kFieldsInForm: {
        const std::size_t fixed = ods(_CDQUERYFIELDSINFORM);
        if (!r.has(fixed)) return WYERR_ITEM_OFFSET;
        const unsigned count = r.word(8);
        const std::size_t f = r.word(10);
        r.pos += fixed;
        std::vector<std::string> names, values;
        const std::size_t entryFixed = ods(_CDSAFIELDVALUE);
        for (unsigned i = 0; i < count; ++i) {
            const std::size_t start = r.pos;
            if (!r.has(entryFixed)) return WYERR_ITEM_OFFSET;
            const std::size_t total = r.word(0), n = r.word(4), m = r.word(6);
            // The stored size must cover the fixed part, the name and the value, and must itself
            // be present. That one test covers the reads of n and m bytes below.
            if (total < entryFixed + n + m || !r.has(total)) return WYERR_CORRUPT;
            r.pos += entryFixed;
            names.push_back(r.bytes(0, n));
            r.pos += n;
            const std::string value = r.bytes(0, m);
            // A value needs at least its type word, which is read next.
            if (m < 2) return WYERR_CORRUPT;
            const unsigned type = wy::agent::Word(value, 0);
            std::string text;
            if (type == TYPE_COMPOSITE) {
                // The value's own length: the entry's total may count a pad byte after it.
                const unsigned long status = plainText(value, &text);
                if (status) return status;
            } else if (type == TYPE_TEXT_LIST) {
                // Type word, entry count and a single entry length, 6 bytes: the list form
                // fieldsInForm writes. The text is everything after them.
                const std::size_t header = 2 * ods(_WORD) + kListHeader;
                if (m < header) return WYERR_CORRUPT;
                text = value.substr(header);
            } else {
                return WYERR_CORRUPT;
            }
            values.push_back(text);
            // Moves by the entry's stored size, which also skips the pad byte that n and m leave
            // out.
            r.pos = start + total;
        }
        if (!r.has(f)) return WYERR_ITEM_OFFSET;
        const std::string form = r.bytes(0, f);
        r.pos += f;
        r.even();
        return list->Append(WYSearchByFieldsInForm(stringOf(form), textList(names), textList(values)));
    }
    case kFolder: {
        const std::size_t fixed = ods(_CDQUERYFOLDER);
        if (!r.has(fixed)) return WYERR_ITEM_OFFSET;
        const std::size_t n = r.word(8);
        r.pos += fixed;
        if (!r.has(n)) return WYERR_ITEM_OFFSET;
        const std::string name = r.bytes(0, n);
        r.pos += n;
        r.even();
        return list->Append(WYSearchInFolder(stringOf(name)));
    }
    case kForms: {
        const std::size_t fixed = ods(_CDQUERYFORMS);
        if (!r.has(fixed + kListHeader)) return WYERR_ITEM_OFFSET;
        r.pos += fixed;
        const unsigned count = r.word(0);
        r.pos += kListHeader;
        if (!r.has(ods(_WORD) * count)) return WYERR_ITEM_OFFSET;
        // All lengths stand before the first name, so they are collected before pos moves on to
        // the names.
        std::vector<std::size_t> lengths;
        for (unsigned i = 0; i < count; ++i) lengths.push_back(r.word(2 * i));
        r.pos += ods(_WORD) * count;
        std::vector<std::string> names;
        for (std::size_t n : lengths) {
            if (!r.has(n)) return WYERR_ITEM_OFFSET;
            names.push_back(r.bytes(0, n));
            r.pos += n;
        }
        r.even();
        return list->Append(WYSearchByFormUsed(textList(names)));
    }
    default:
        return WYERR_CORRUPT;
    }
}

}  // namespace

// With noteMode 0 this returns the list held in memory; otherwise it decodes the note's item,
// without updating Searches. A missing item gives an empty list, and *searches is assigned only
// once the whole value was read without error.
unsigned long WYAgentBody::GetSearches(WYSearches* searches, int noteMode) {
    if (!searches) return WYCheckStatus(WYERR_INVALID_PARAMETER);
    if (!noteMode) {
        *searches = Searches.IsNull() ? WYSearches(static_cast<const WYSearchesBody*>(nullptr)) : Searches;
        return 0;
    }
    WYSearches read(static_cast<const WYSearchesBody*>(nullptr));
    std::string value;
    unsigned long status = wy::agent::ReadItemBytes(this, "$AssistQuery", &value);
    if (status == WYWARN_NOT_FOUND) {
        *searches = read;
        return 0;
    }
    if (status) return WYCheckStatus(status);
    QueryReader reader(value);
    // Skips the type word and the list header. A value no longer than that never enters the loop
    // and gives an empty list.
    reader.pos = ods(_WORD) + ods(_CDQUERYHEADER);
    status = wy::StatusOrThrown([&]() -> unsigned long {
        bool afterSearch = false;
        while (reader.pos < reader.end()) {
            if (!reader.has(2)) return WYERR_ITEM_OFFSET;
            // The count shows whether the record produced a search. If so, that search decides
            // whether a following "AND" is a join; if not, the mark stays as readRecord left it.
            const unsigned long before = read.GetCount();
            if (const unsigned long failed = readRecord(reader, &read, &afterSearch)) return failed;
            if (read.GetCount() > before) afterSearch = joinsNeighbours(read[read.GetCount() - 1]);
        }
        return 0;
    });
    if (status) return WYCheckStatus(status);
    *searches = read;
    return 0;
}

// Marks the agent changed in both modes, even if encoding then fails. With noteMode set only the
// item is written and Searches stays as it is; otherwise only Searches changes.
unsigned long WYAgentBody::SetSearches(const WYSearches& searches, int noteMode) {
    MarkChanged();
    if (!noteMode) {
        Searches = searches.IsNull() ? WYSearches(static_cast<const WYSearchesBody*>(nullptr)) : searches;
        return 0;
    }
    QueryWriter w;
    // The header is zero-filled, then gets its signature in the first byte and its own length in
    // the second.
    w.value.assign(ods(_CDQUERYHEADER), '\0');
    w.value[0] = static_cast<char>(0x81);
    w.value[1] = static_cast<char>(ods(_CDQUERYHEADER));
    const unsigned long status = wy::StatusOrThrown([&]() -> unsigned long {
        if (searches.IsNull()) return 0;
        WYDatabaseBody* db = GetDatabaseBody();
        bool previous = false;
        for (unsigned long i = 0; i < searches.GetCount(); ++i) {
            const WYSearch entry = searches[i];
            const bool joined = joinsNeighbours(entry);
            // A join needs a joining search on both sides: two author searches store three
            // records, while an author search beside the plain text "red" stores two.
            if (i > 0 && joined && previous) {
                if (const unsigned long failed = textTerms(w, kPlainText, {"AND"})) return failed;
                w.pad();
            }
            if (const unsigned long failed = writeSearch(w, db, entry)) return failed;
            w.pad();
            // The second check is for the pad byte: a value of 65535 bytes passes inside
            // writeSearch but is 65536 after padding.
            if (const unsigned long failed = w.check()) return failed;
            previous = joined;
        }
        return 0;
    });
    if (status) return WYCheckStatus(status);
    // Reached only when every search was encoded, so a failure leaves the stored item alone. A
    // null list writes the bare header, which reads back as an empty list.
    return wy::agent::WriteItem(this, "$AssistQuery", kQueryItemType, w.value, 1);
}
