// The code of an agent run on one document: a formula (a formula agent holds one formula
// record) or a list of simple actions, applied to the open note; what happens outside the note
// (folders, copies, unread marks, deletion) is collected and applied after the note's save.
#include "acl.h"
#include "agent.h"
#include "cdrecords.h"
#include "docwalk.h"
#include "names.h"
#include "notes.h"
#include "viewindex.h"

#include <cstring>

namespace eng {
namespace agent {
namespace {

// Walks an agent's records in order and dispatches each by its signature: formulas and field
// actions change the open note, mail is sent at once, and folder, copy, unread and delete requests
// are only gathered in Effects. runCode is the first step; applyEffects is the second, run by the
// caller once the changed note is saved. A nested agent works on the same note and the same
// Effects as the agent that runs it. A failing record ends the walk with its status, while a
// formula that does not select the document ends it without an error.
constexpr int kMaxDepth = 4;  // agents running agents
constexpr WORD kSelectDocuments = 0x1, kCopyToNew = 0x2;

// A new document of the database holding copies of the note's items.
STATUS copyNote(DBHANDLE db, NOTEHANDLE source, NOTEHANDLE* copy) {
    // The holder closes the half-filled copy on each early return below.
    OpenNote made;
    if (STATUS st = EngNoteCreate(db, &made.h)) return st;
    BLOCKID item{};
    STATUS st = EngItemFind(source, nullptr, 0, &item, nullptr, nullptr, nullptr);
    while (st == NOERROR) {
        if ((st = EngItemCopy(made.h, item))) return st;
        st = EngItemFindNext(source, item, nullptr, 0, &item, nullptr, nullptr, nullptr);
    }
    // Running out of items is the normal end of the loop; another status is a real failure.
    if (st != ERR_ITEM_NOT_FOUND) return st;
    *copy = made.h;
    // Clearing the holder keeps its destructor from closing the note, which now belongs to the
    // caller.
    made.h = NULLHANDLE;
    return NOERROR;
}

// Runs compiled code on the note; *value (may be null) gets the result (type word first).
STATUS evaluate(const uint8_t* code, WORD length, NOTEHANDLE note, bool* selected, BOOL* del, BOOL* modified,
                std::string* value = nullptr) {
    MEMHANDLE block = NULLHANDLE;
    if (STATUS st = newMem(0, code, length, &block)) return st;
    // The guard keeps the block until the function returns, so the code outlives the compute
    // context started on it.
    HandleGuard guard(block);
    const void* p = EngMemLock(block);
    if (!p) return ERR_MEMORY;
    DHANDLE context = NULLHANDLE;
    STATUS st = EngFormulaStartCompute(0, p, &context);
    if (st) return st;
    MEMHANDLE result = NULLHANDLE;
    DWORD resultLength = 0;
    BOOL matches = FALSE;
    st = EngFormulaEvaluate(context, note, &result, &resultLength, &matches, del, modified);
    // Stopped before the status is looked at, so a failed evaluation releases its context too; the
    // result block below is likewise freed whether or not the caller wants the value.
    EngFormulaStopCompute(context);
    if (result) {
        const MemBlock* b = findMem(result);
        if (value && b && b->size >= resultLength) value->assign(reinterpret_cast<const char*>(b->data), resultLength);
        EngMemFree(result);
    }
    // A formula without SELECT takes every document.
    const bool hasSelect = length >= 8 && (readWord(code + 6) & 0x0001) != 0;
    *selected = hasSelect ? matches != FALSE : true;
    // *selected is set even when the evaluation failed, and is true for code without SELECT, so
    // callers must check the status first.
    return st;
}

// A formula record (an agent's formula or a run-formula action): flags 0x1 only select, 0x2
// work on a new copy of the document, else change the document.
STATUS runFormula(DBHANDLE db, const uint8_t* r, size_t length, NOTEHANDLE note, Effects* fx) {
    // The header takes ten bytes: flags at 4, code length at 8, code from 10. This test also keeps
    // length - 10 from wrapping; a record of 30 bytes can then hold at most 20 bytes of code.
    if (length < 10) return ERR_CORRUPT;
    const DWORD flags = readDword(r + 4);
    const WORD code = readWord(r + 8);
    if (code > length - 10) return ERR_CORRUPT;
    // An empty formula changes nothing and leaves the document selected, so the walk goes on.
    if (code == 0) return NOERROR;
    bool selected = false;
    BOOL del = FALSE, modified = FALSE;
    // The formula runs on the copy, so neither modified nor remove is set for the source. A copy
    // that is selected and not deleted waits in fx->made for the caller to store and close;
    // otherwise it is closed here unsaved.
    if (flags & kCopyToNew) {
        NOTEHANDLE copy = NULLHANDLE;
        if (STATUS st = copyNote(db, note, &copy)) return st;
        STATUS st = evaluate(r + 10, code, copy, &selected, &del, &modified);
        if (st || !selected || del) {
            EngNoteClose(copy);
        } else {
            fx->made.push_back(copy);
        }
        // The verdict reached on the copy decides for the source as well, but a copy the formula
        // deleted does not by itself deselect the source.
        fx->selected = st == NOERROR && selected;
        return st;
    }
    if (STATUS st = evaluate(r + 10, code, note, &selected, &del, &modified)) return st;
    // Ends the loop in runCode. runOnDocument then returns before its save, so item changes made
    // by earlier records are not stored either.
    if (!selected) {
        fx->selected = false;
        return NOERROR;
    }
    // A select-only formula contributes just its verdict: modified and del are not passed on.
    if (flags & kSelectDocuments) return NOERROR;
    // Or-ed, not assigned, so a formula that changes nothing keeps what earlier records noted.
    fx->modified = fx->modified || modified;
    fx->remove = fx->remove || del;
    return NOERROR;
}

// Sets one item. The value must begin with its two-byte type word, as appendTexts builds it, and
// the length counts that word.
STATUS putValue(NOTEHANDLE note, const std::string& name, const std::string& value) {
    Note* n = findNote(note);
    if (!n) return ERR_BAD_HANDLE;
    std::vector<NamedValue> values(1);
    values[0].name = name;
    values[0].length = static_cast<DWORD>(value.size());
    if (STATUS st = newItemValue(value.data(), values[0].length, values[0].value.out())) return st;
    return putItemValues(*n, values);
}

// The item's texts with more appended, as a text list.
STATUS appendTexts(NOTEHANDLE note, const std::string& name, const std::vector<std::string>& more) {
    const Note* n = findNote(note);
    if (!n) return ERR_BAD_HANDLE;
    std::vector<std::string> texts = itemTexts(*n, name);
    texts.insert(texts.end(), more.begin(), more.end());
    std::vector<TextEntry> entries;
    size_t total = 0;
    for (const std::string& t : texts) {
        // Entry lengths are words: without this test a text of 65537 bytes would be cast to a
        // length of 1.
        if (t.size() > 0xFFFF) return ERR_TOO_BIG;
        // The entry points into the string instead of copying it, so texts must stay unchanged
        // until putTextList has run.
        entries.push_back({t.data(), static_cast<WORD>(t.size())});
        total += 2 + t.size();
    }
    // Each text counts with two bytes extra and the list with four more: texts of 10 and 20 bytes
    // give 34 + 4 = 38.
    if (total + 4 > 0xFFFF) return ERR_TOO_BIG;
    std::string value;
    putWord(value, TYPE_TEXT_LIST);
    putTextList(value, entries);
    return putValue(note, name, value);
}

// Modify field: flags 0x1 replace, 0x2 append (neither: replace).
STATUS modifyField(const uint8_t* r, size_t length, NOTEHANDLE note, Effects* fx) {
    if (length < 12) return ERR_CORRUPT;
    const DWORD flags = readDword(r + 4);
    const size_t n = readWord(r + 8), m = readWord(r + 10);
    // The name starts at 12 and the value follows without padding, so a name of 4 and a value of
    // 10 bytes need a record of at least 26. Both lengths were widened from words, so the sum
    // cannot wrap.
    if (n == 0 || 12 + n + m > length) return ERR_CORRUPT;
    const std::string name(reinterpret_cast<const char*>(r) + 12, n);
    const std::string value(reinterpret_cast<const char*>(r) + 12 + n, m);
    // Replace wins when both bits are set: flags 0x3 act like 0x1, and only 0x2 without 0x1
    // appends.
    const STATUS st = (flags & 0x2) && !(flags & 0x1) ? appendTexts(note, name, {value})
                                                      : putValue(note, name, textItemValue(value));
    // Set only on success; it is what makes runOnDocument save the note.
    if (!st) fx->modified = true;
    return st;
}

// Fields in form, on documents of that form: operator 1 replaces the field with the entry's
// value, 2 appends its texts, 3 removes the field; other operators do nothing here.
STATUS fieldsInForm(const uint8_t* r, size_t length, NOTEHANDLE note, Effects* fx) {
    if (length < 12) return ERR_CORRUPT;
    const WORD count = readWord(r + 8);
    const size_t formLength = readWord(r + 10);
    struct Entry {
        WORD op;
        std::string name, value;
    };
    // The entries are gathered before a field is touched, because the form's name, which decides
    // whether they apply, stands behind the last one.
    std::vector<Entry> entries;
    size_t at = 12;
    for (WORD i = 0; i < count; ++i) {
        if (length - at < 12) return ERR_CORRUPT;
        const uint8_t* e = r + at;
        const size_t total = readWord(e), n = readWord(e + 4), m = readWord(e + 6);
        if (total < 12 + n + m || total > length - at || n == 0) return ERR_CORRUPT;
        entries.push_back({readWord(e + 2), std::string(reinterpret_cast<const char*>(e) + 12, n),
                           std::string(reinterpret_cast<const char*>(e) + 12 + n, m)});
        at += total + (total & 1);
    }
    if (at > length || formLength > length - at) return ERR_CORRUPT;
    const Note* n = findNote(note);
    if (!n) return ERR_BAD_HANDLE;
    // A document of another form is no error: the record does not apply, and the walk continues.
    if (!formIs(*n, std::string(reinterpret_cast<const char*>(r) + at, formLength))) return NOERROR;
    for (const Entry& e : entries) {
        STATUS st = NOERROR;
        std::vector<TextEntry> texts;
        const auto* v = reinterpret_cast<const uint8_t*>(e.value.data());
        // Two bytes are the least a value needs for its type word; the value is stored with the
        // type it carries.
        if (e.op == 1 && e.value.size() >= 2) {
            st = putValue(note, e.name, e.value);
        } else if (e.op == 2 && valueTexts(v, static_cast<DWORD>(e.value.size()), &texts)) {
            std::vector<std::string> more;
            for (const TextEntry& t : texts) more.emplace_back(t.text, t.length);
            st = appendTexts(note, e.name, more);
        } else if (e.op == 3) {
            st = EngItemDeleteByName(note, e.name.data(), static_cast<WORD>(e.name.size()));
            // A field the document lacks counts as removed, and skipping the flag below avoids a
            // needless save.
            if (st == ERR_ITEM_NOT_FOUND) continue;
        } else {
            // Besides other operators, this passes over a replacement too short for a type word
            // and an append whose value yields no texts.
            continue;
        }
        if (st) return st;
        fx->modified = true;
    }
    return NOERROR;
}

std::string textAt(const uint8_t* r, size_t at, size_t n) { return std::string(reinterpret_cast<const char*>(r) + at, n); }

STATUS runAgentAction(DBHANDLE db, const uint8_t* r, size_t length, NOTEHANDLE note, int depth, Effects* fx) {
    if (length < 12 || readWord(r + 8) > length - 12) return ERR_CORRUPT;
    // The agent being run starts at depth 0, so one at depth 3 may still run another, which at
    // depth 4 may not. This also stops an agent that runs itself.
    if (depth + 1 > kMaxDepth) return ERR_AGENT_NESTING;
    const std::string name = textAt(r, 12, readWord(r + 8));
    NOTEID id = 0;
    STATUS st = findDesign(db, name.c_str(), NOTE_CLASS_AGENT, false, &id);
    // The second lookup runs only when the first finds nothing, so a match of the first kind wins;
    // other failures are returned as they are.
    if (st == ERR_NOT_FOUND) st = findDesign(db, name.c_str(), NOTE_CLASS_AGENT, true, &id);
    if (st) return st;
    Agent target;
    if ((st = loadAgent(db, id, &target))) return st;
    if (target.code == CodeKind::Script || target.code == CodeKind::Java) return ERR_AGENT_NO_RUNTIME;
    // Only the target's code is used, on the document at hand: its own documents option and query
    // play no part. If its formula deselects the document, the calling agent's walk ends too.
    return runCode(db, target.records, note, depth + 1, fx);
}


// The names or text of a mail part: a formula computed on the document (its texts), or a text
// (up to a zero byte) whose recipients are split at "," and ";".
STATUS mailPart(const uint8_t* part, size_t length, bool formula, bool names, NOTEHANDLE note,
                std::vector<std::string>* out) {
    if (formula) {
        bool selected = false;
        std::string value;
        // Only the value counts here; the formula's verdict on the document is ignored. The cast
        // loses nothing, since sendMail reads the length from a word.
        if (STATUS st = evaluate(part, static_cast<WORD>(length), note, &selected, nullptr, nullptr, &value)) return st;
        std::vector<TextEntry> entries;
        if (valueTexts(reinterpret_cast<const uint8_t*>(value.data()), static_cast<DWORD>(value.size()), &entries))
            for (const TextEntry& e : entries) out->emplace_back(e.text, e.length);
        return NOERROR;
    }
    // Without a zero byte the whole part is the text, so it need not be terminated.
    const auto* zero = static_cast<const uint8_t*>(std::memchr(part, 0, length));
    const std::string text(reinterpret_cast<const char*>(part), zero ? size_t(zero - part) : length);
    if (!names) {
        if (!text.empty()) out->push_back(text);
        return NOERROR;
    }
    std::string name;
    // The added comma flushes the last name. "Sales Team; Ops,," gives "Sales Team" and "Ops":
    // outer spaces are trimmed, inner ones kept, empty names dropped.
    for (char c : text + ",") {
        if (c == ',' || c == ';') {
            const size_t a = name.find_first_not_of(' ');
            if (a != std::string::npos) out->push_back(name.substr(a, name.find_last_not_of(' ') - a + 1));
            name.clear();
        } else {
            name.push_back(c);
        }
    }
    return NOERROR;
}

STATUS putTexts(NOTEHANDLE note, const char* name, const std::vector<std::string>& texts) {
    // An empty list leaves the item out of the memo instead of storing an empty one.
    if (texts.empty()) return NOERROR;
    std::vector<TextEntry> entries;
    for (const std::string& t : texts) {
        if (t.size() > 0xFFFF) return ERR_TOO_BIG;
        entries.push_back({t.data(), static_cast<WORD>(t.size())});
    }
    std::string value;
    putWord(value, TYPE_TEXT_LIST);
    putTextList(value, entries);
    if (value.size() > 0xFFFF) return ERR_TOO_BIG;
    // The type goes in as an argument of its own, so the type word at the head is skipped: of a
    // 20-byte value 18 bytes are passed.
    return EngItemAppend(note, ITEM_SUMMARY, name, static_cast<WORD>(std::strlen(name)), TYPE_TEXT_LIST,
                         value.data() + 2, static_cast<DWORD>(value.size() - 2));
}

// Send mail (0xFF86): a memo deposited in the "mail.box" of the user's mail server (the local
// one for local mail), made when there is none, as the library's sending does.
STATUS sendMail(const uint8_t* r, size_t length, NOTEHANDLE note, std::string* mailBox) {
    // The header ends with five length words at 8 to 16, for the To, copy and blind copy names,
    // the subject and the body, whose bytes follow from 18 in that order.
    if (length < 18) return ERR_CORRUPT;
    const DWORD flags = readDword(r + 4);
    std::vector<std::string> parts[5];
    size_t at = 18;
    for (int i = 0; i < 5; ++i) {
        const size_t n = readWord(r + 8 + 2 * i);
        // at never exceeds length, because each part is checked before it is added, so the
        // subtraction cannot wrap.
        if (n > length - at) return ERR_CORRUPT;
        if (n) {
            // Bits 0x8, 0x10, 0x20 and 0x40 mark the first four parts as formulas; the body is
            // plain text. Flags 0x48 compute the To names and the subject.
            const bool formula = i < 4 && (flags & (0x8u << i));
            if (STATUS st = mailPart(r + at, n, formula, i < 3, note, &parts[i])) return st;
        }
        at += n;
    }
    std::vector<std::string> recipients;
    for (int i = 0; i < 3; ++i) recipients.insert(recipients.end(), parts[i].begin(), parts[i].end());
    if (recipients.empty()) return ERR_AGENT_ACTION;  // a message to no one
    std::string found;
    // With the run's string the path is worked out once and reused for later messages; without it,
    // found serves this message alone.
    std::string& path = mailBox ? *mailBox : found;
    if (path.empty()) {
        const std::string server = walk::userMailServer();
        path = server.empty() ? "mail.box" : server + "!!mail.box";
    }
    DBHANDLE box = NULLHANDLE;
    STATUS st = EngDbOpen(path.c_str(), &box);
    // Only a missing mailbox is created. If creating fails, its status stays in st and the second
    // open is not tried.
    if (st == ERR_NOEXIST && !(st = EngDbCreate(path.c_str(), 0, FALSE, 0, 0, 0))) st = EngDbOpen(path.c_str(), &box);
    if (st) return st;
    // From here on failures are carried in st rather than returned, so that the mailbox is closed
    // on each of these paths.
    OpenNote memo;
    st = EngNoteCreate(box, &memo.h);
    const std::string user = currentUserName();
    std::string subject, body;
    for (const std::string& t : parts[3]) subject += t;
    for (const std::string& t : parts[4]) body += t;
    if (!st) st = putTexts(memo.h, "Form", {"Memo"});
    if (!st) st = putTexts(memo.h, "SendTo", parts[0]);
    if (!st) st = putTexts(memo.h, "CopyTo", parts[1]);
    if (!st) st = putTexts(memo.h, "BlindCopyTo", parts[2]);
    if (!st) st = putTexts(memo.h, "Recipients", recipients);
    if (!st && !user.empty()) st = putTexts(memo.h, "From", {user});
    if (!st && !subject.empty()) st = putTexts(memo.h, "Subject", {subject});
    if (!st && !body.empty()) st = putTexts(memo.h, "Body", {body});
    if (!st) {
        const TIMEDATE now = nowTimedate();
        st = EngItemAppend(memo.h, ITEM_SUMMARY, "PostedDate", 10, TYPE_TIME, &now, sizeof now);
    }
    if (!st) st = EngNoteUpdate(memo.h, 0);
    // Closed by hand because the holder's destructor would run only after EngDbClose; clearing the
    // handle prevents a second close.
    if (memo.h) {
        EngNoteClose(memo.h);
        memo.h = NULLHANDLE;
    }
    const STATUS closed = EngDbClose(box);
    return st ? st : closed;
}

}  // namespace

STATUS runCode(DBHANDLE db, const std::string& records, NOTEHANDLE note, int depth, Effects* fx) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(records.data());
    const size_t size = records.size();
    // The loop also ends, with NOERROR, once a record deselects the document, so callers must look
    // at fx->selected as well as the status.
    for (size_t at = 0; at < size && fx->selected;) {
        const size_t length = recordLength(bytes, size, at);
        // A zero step would also keep the loop on the same record forever.
        if (length == 0) return ERR_CORRUPT;
        const uint8_t* r = bytes + at;
        at += length;
        const BYTE high = r[1];
        // The second byte tells the header's form. 0xFF belongs to a word signature with a length
        // word at 2; 0 leaves the length to recordLength; another value is itself the length.
        // Bytes 88 06 thus mean signature 0x88 with 6 bytes.
        const WORD signature = high == 0xFF || high == 0 ? readWord(r) : r[0];
        const size_t declared = high == 0xFF ? readWord(r + 2) : high == 0 ? length : high;
        STATUS st = NOERROR;
        switch (signature) {
        case 0xFF84:
        case 0xFF92: st = runFormula(db, r, declared, note, fx); break;
        case 0xFF82: st = modifyField(r, declared, note, fx); break;
        case 0xFF89: st = fieldsInForm(r, declared, note, fx); break;
        case 0xFF8C:
        case 0xFF8D:
        case 0xFF8E:
            if (declared < 12 || readWord(r + 8) > declared - 12) return ERR_CORRUPT;
            // Folder records are kept in order and applied in that order; the cast keeps the low
            // 16 bits of the flags.
            fx->folders.push_back({textAt(r, 12, readWord(r + 8)), static_cast<WORD>(readDword(r + 4)), signature});
            break;
        case 0xFF87: {
            if (declared < 12) return ERR_CORRUPT;
            const size_t n = readWord(r + 8), m = readWord(r + 10);
            if (12 + n + m > declared) return ERR_CORRUPT;
            fx->copies.push_back({textAt(r, 12, n), textAt(r, 12 + n, m)});
            // Bit 0x1 turns the copy into a move: the source is deleted, but only after the copies
            // are stored.
            if (readDword(r + 4) & 0x1) fx->remove = true;
            break;
        }
        // Only noted, so the records after it still run.
        case 0x88: fx->remove = true; break;
        // One value holds the read state, so the last such record wins.
        case 0x8A: fx->read = 1; break;
        case 0x8B: fx->read = 0; break;
        case 0xFF90: st = runAgentAction(db, r, declared, note, depth, fx); break;
        // Sent during the walk, unlike the gathered effects: a later record that fails or
        // deselects the document does not take the message back.
        case 0xFF86: st = sendMail(r, declared, note, fx->mailBox); break;
        default: return ERR_AGENT_ACTION;  // replies, newsletters, 0x91 and unknown records
        }
        if (st) return st;
    }
    return NOERROR;
}

STATUS applyEffects(DBHANDLE db, NOTEID id, NOTEHANDLE note, Effects& fx) {
    STATUS st;
    if (fx.read >= 0) {
        const std::string user = currentUserName();
        if (user.empty()) return ERR_BAD_PARAM;
        DHANDLE table = NULLHANDLE;
        if ((st = EngDbGetUnreadTable(db, user.c_str(), static_cast<WORD>(user.size()), TRUE, &table))) return st;
        HandleGuard guard(table);
        BOOL changed = FALSE;
        // The table lists unread documents, so marking as read takes the id out and marking as
        // unread puts it in.
        st = fx.read ? EngIdTableDelete(table, id, &changed) : EngIdTableInsert(table, id, &changed);
        if (st) return st;
        if ((st = EngDbSetUnreadTable(db, user.c_str(), static_cast<WORD>(user.size()), FALSE, NULLHANDLE, table)))
            return st;
    }
    if (!fx.folders.empty()) {
        DHANDLE table = NULLHANDLE;
        // The folder calls take a table of ids, so one holding just this document is built and
        // shared by all the folder records.
        if ((st = EngIdTableCreate(sizeof(NOTEID), &table))) return st;
        HandleGuard guard(table);
        BOOL inserted = FALSE;
        if ((st = EngIdTableInsert(table, id, &inserted))) return st;
        for (const Effects::Folder& f : fx.folders) {
            NOTEID folder = 0;
            st = findDesign(db, f.name.c_str(), NOTE_CLASS_VIEW, false, &folder);
            if (st == ERR_NOT_FOUND) st = findDesign(db, f.name.c_str(), NOTE_CLASS_VIEW, true, &folder);
            if (st) return st;
            if (f.signature == 0xFF8D) {
                // Moving: out of every other folder first.
                Database* d = findDatabase(db, &st);
                if (!d) return st;
                std::vector<NOTEID> holding;
                if ((st = view::foldersHolding(*d->file, id, &holding))) return st;
                Rights rights;
                if ((st = rightsIn(*d, &rights))) return st;
                for (NOTEID other : holding) {
                    // The target is left alone here, since the document is added to it below.
                    if (other == folder) continue;
                    // Another user's private folder (one the user may not read) is theirs: the
                    // document stays in it.
                    WORD cls = NOTE_CLASS_VIEW;
                    if ((st = EngNoteGetInfoById(db, other, nullptr, nullptr, &cls))) return st;
                    bool readable = true;
                    // Where rights are not enforced, readable stays true and the document leaves
                    // each of the other folders.
                    if (rights.enforced && (st = storedNoteReadable(d->path, rights, *d->file, other, cls, &readable)))
                        return st;
                    if (readable && (st = EngCollectionFolderRemove(db, NULLHANDLE, other, table, 0))) return st;
                }
            }
            // Copy and move both end in an add; only 0xFF8E takes the document out of the named
            // folder.
            st = f.signature == 0xFF8E ? EngCollectionFolderRemove(db, NULLHANDLE, folder, table, 0)
                                       : EngCollectionFolderAdd(db, NULLHANDLE, folder, table, 0);
            if (st) return st;
        }
    }
    for (const Effects::Copy& c : fx.copies) {
        // Server "Hub" and path "logs.db" give "Hub!!logs.db"; without a server the path is used
        // alone.
        const std::string path = c.server.empty() ? c.path : c.server + "!!" + c.path;
        DBHANDLE target = NULLHANDLE;
        if ((st = EngDbOpen(path.c_str(), &target))) return st;
        NOTEHANDLE copy = NULLHANDLE;
        st = copyNote(target, note, &copy);
        // copyNote closes its own note when it fails, so there is a copy to store and close only
        // on success.
        if (!st) {
            st = EngNoteUpdate(copy, 0);
            EngNoteClose(copy);
        }
        // Closed before st is tested, so a failed copy does not leave the target open; the copy's
        // status wins over that of the close.
        const STATUS closed = EngDbClose(target);
        if (st || (st = closed)) return st;
    }
    // Deletion comes last, so a folder or copy step that fails returns before the document is
    // removed.
    if (fx.remove) return EngNoteDelete(db, id, 0);
    return NOERROR;
}

}  // namespace agent
}  // namespace eng
