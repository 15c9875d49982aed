// Makes the binary seed corpora of the fuzz targets: sound inputs of each kind, made through the
// engine (and the design records through the library), so that fuzzing starts from what the
// engine and the library themselves write. Text seeds are checked in
// under fuzz/seeds/; this program compiles the formula seeds among them into code seeds.
//
// Usage: fuzz_make_seeds <corpus folder> <text seeds folder>
#include "comstorage.h"
#include "compound_files.h"
#include "design.h"
#include "library.h"
#include "note_items.h"
#include "pdbfile.h"
#include "records.h"
#include "support.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

std::string g_out;
int g_written = 0;

void seed(const std::string& target, const std::string& name, const std::string& bytes) {
    const std::string dir = g_out + "/" + target;
    std::filesystem::create_directories(dir);
    if (!fuzz::writeFile(dir + "/" + name, bytes)) fuzz::fail("write a seed", dir + "/" + name);
    ++g_written;
}

template <typename T>
std::string raw(const T& value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

std::string word(WORD w) { return raw(w); }

// ---- ID files -------------------------------------------------------------------------------

// The user's ID file made at the first start, which the configuration asks for; one without a
// password, one with a secret key and one protected by a password.
void idFiles() {
    char dirTemplate[] = "/tmp/pendrel-seeds-XXXXXX";
    if (!::mkdtemp(dirTemplate)) fuzz::fail("mkdtemp");
    const std::string dir = dirTemplate, ini = dir + "/PENDREL.INI";
    fuzz::writeFile(ini, "[Pendrel]\nDirectory=" + dir + "\nKeyFileName=user.id\nCreateKeyFile=1\nUserName=CN=Fuzz Tester/OU=QA/O=Acme\n");
    if (EngInitStartFromConfig(ini.c_str()) != NOERROR) fuzz::fail("start with an ID file");
    seed("idfile", "plain", std::string(1, '\1') + fuzz::readFile(dir + "/user.id"));
    if (EngSecAddSecretKey("Team") != NOERROR) fuzz::fail("add a secret key");
    seed("idfile", "secret-key", std::string(1, '\1') + fuzz::readFile(dir + "/user.id"));
    if (EngSecSetIdPassword(nullptr, "", "pw") != NOERROR) fuzz::fail("set a password");
    seed("idfile", "password", std::string(1, '\1') + fuzz::readFile(dir + "/user.id"));
    EngInitStop();
    std::filesystem::remove_all(dir);
}

// ---- Database files -------------------------------------------------------------------------

void databases() {
    DBHANDLE db;
    if (EngDbOpen("base.qsf", &db) != NOERROR) fuzz::fail("open base.qsf");
    // An unread table and a deletion stub, so that the seed holds every table's rows.
    DHANDLE unread = NULLHANDLE;
    EngDbGetUnreadTable(db, "CN=Ann/O=Acme", 13, TRUE, &unread);
    if (unread) EngIdTableDestroy(unread);
    EngNoteDelete(db, 3, 0);
    EngDbClose(db);
    const std::string file = fuzz::databaseSnapshot(fuzz::dataDir() + "/base.qsf");
    if (file.empty()) fuzz::fail("snapshot base.qsf");
    seed("database_file", "base", std::string(1, '\0') + file);
    // The stored items and records of versions of each note, for the modes that put fuzzed
    // items or records into a sound file.
    const std::string path = fuzz::dataDir() + "/base.qsf.copy";
    fuzz::writeFile(path, file);
    sqlite3* sql = nullptr;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_open(path.c_str(), &sql) != SQLITE_OK ||
        sqlite3_prepare_v2(sql, "SELECT id, items, versions FROM notes", -1, &st, nullptr) != SQLITE_OK)
        fuzz::fail("read the stored items");
    while (sqlite3_step(st) == SQLITE_ROW) {
        const std::string id = std::to_string(sqlite3_column_int(st, 0));
        for (int column : {1, 2}) {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(st, column));
            const int n = sqlite3_column_bytes(st, column);
            if (column == 2 && !bytes) continue;
            seed("database_file", (column == 1 ? "items-" : "versions-") + id,
                 std::string(1, column == 1 ? '\1' : '\2') + std::string(bytes ? bytes : "", bytes ? n : 0));
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(sql);
    std::filesystem::remove(path);
}

// ---- Compiled formulas ----------------------------------------------------------------------

void formulaCode(const std::string& textSeeds) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(textSeeds + "/formula_compile", ec)) {
        const std::string text = fuzz::readFile(entry.path().string());
        MEMHANDLE code = NULLHANDLE;
        DWORD length = 0;
        if (EngFormulaCompile(nullptr, 0, text.data(), static_cast<WORD>(text.size()), &code, &length, nullptr,
                              nullptr, nullptr, nullptr, nullptr) != NOERROR)
            continue;  // seeds of compile errors have no code
        const std::string bytes = fuzz::memText(code, length);
        EngMemFree(code);
        const std::string name = entry.path().stem().string();
        seed("formula_code", name, std::string(1, '\1') + bytes);
        seed("formula_code", name + "-changed", std::string(1, '\3') + bytes);
    }
    if (ec) fuzz::fail("read the formula seeds", textSeeds);
}

// ---- Item values ----------------------------------------------------------------------------

// A record of the item target; a type below 0x8000 is an index into the target's types.
std::string record(uint8_t flags, uint8_t name, WORD type, const std::string& value) {
    return std::string(1, static_cast<char>(flags)) + std::string(1, static_cast<char>(name)) + word(type) +
           std::string(1, static_cast<char>(value.size())) + value;
}

void itemValues() {
    const double one = 1.5, two = -2e10;
    TIMEDATE when{{4320000u, 2461042u}};
    const std::string textList = word(2) + word(3) + word(1) + "abcd";
    const std::string numbers = word(2) + word(1) + raw(one) + raw(two) + raw(one) + raw(two);
    const std::string times = word(1) + word(1) + raw(when) + raw(when) + raw(when);
    UNIVERSALNOTEID unid{};
    unid.Note = when;
    const std::string refs = word(1) + raw(unid);
    NOTELINK link{};
    link.ReplicaId = when;
    const std::string links = word(1) + raw(link);
    // Type choices are indexes into the target's list: text, text list, number, number range,
    // time, time range, note references, note links.
    seed("item_values", "text", record(4, 0, 0, "hello") + record(4, 1, 0, "world"));
    seed("item_values", "lists", record(4, 5, 1, textList) + record(0, 2, 3, numbers) + record(4, 0, 5, times));
    seed("item_values", "numbers", record(4, 0, 2, raw(one)) + record(4, 1, 2, raw(two)) + record(4, 2, 4, raw(when)));
    seed("item_values", "references", record(4, 4, 6, refs) + record(0, 7, 7, links));
    // A summary buffer as the last value: total length, count, name and value lengths, name, value.
    const std::string value = word(TYPE_TEXT) + "Hi";
    const std::string summary = word(static_cast<WORD>(8 + 7 + value.size())) + word(1) + word(7) +
                                word(static_cast<WORD>(value.size())) + "Subject" + value;
    seed("item_values", "summary", record(4, 3, 0, "x") + record(0, 0, 0x8123, summary));
}

// ---- ID tables and stored structures --------------------------------------------------------

void idTables() {
    const std::vector<std::vector<DWORD>> sets = {{}, {7}, {1, 2, 3, 4, 10}, {5, 10, 15, 20, 0x80000001u}};
    int n = 0;
    for (const auto& ids : sets) {
        DHANDLE t = NULLHANDLE;
        EngIdTableCreate(sizeof(NOTEID), &t);
        for (DWORD id : ids) EngIdTableInsert(t, id, nullptr);
        DWORD size = 0;
        EngMemGetSize(t, &size);
        const std::string bytes = fuzz::memText(t, size);
        EngIdTableDestroy(t);
        // Operations: insert 6, delete 10, copy, presence of 3, insert a large ID.
        const std::string ops = std::string("\x00\x06\x01\x0A\x04\x00\x07\x03", 8) + "\x80\xFF\xFF\xFF\x7F";
        const std::string structures = word(_IDTABLE_HEADER) + std::string(1, '\1') + bytes.substr(0, 22) +
                                       word(_DWORD) + std::string(1, '\2') + "abcdefgh" + word(99) + "\x01";
        seed("idtable", "table-" + std::to_string(n++),
             std::string(1, static_cast<char>(bytes.size())) + bytes + ops + structures);
    }
}

// ---- Rich-text records ----------------------------------------------------------------------

// The rich-text tests' fixture streams, whole (flags 0) and cut into segments at record
// boundaries (flags 1: each segment {WORD length, bytes}).
void richTextRecords() {
    for (const rt::Fixture& fixture : rt::fixtures()) {
        // The target that brings a stored body into another: each road (whole, range, cursor,
        // item copy), with and without the source read first.
        for (char road : {'\0', '\1', '\2', '\3', '\4', '\5'})
            seed("richtext_append", std::string(fixture.name) + "-road" + char('0' + road), road + fixture.stream);
        seed("richtext_records", fixture.name, std::string(1, '\0') + fixture.stream);
        std::string cut(1, '\1');
        for (const std::string& value : rt::segments(fixture.stream, 64))
            cut += word(static_cast<WORD>(value.size() - 2)) + value.substr(2);
        seed("richtext_records", std::string(fixture.name) + "-segments", cut);
    }
}

// ---- Objects of rich text -------------------------------------------------------------------

// A stored note whose "Body" holds a paragraph of text, made through the engine.
NOTEID noteWithBody(DBHANDLE db) {
    NOTEHANDLE note = NULLHANDLE;
    const std::string body = rt::reference(1) + rt::run("text");
    NOTEID id = 0;
    if (EngNoteCreate(db, &note) != NOERROR ||
        EngItemAppend(note, 0, "Body", 4, TYPE_COMPOSITE, body.data(), static_cast<DWORD>(body.size())) != NOERROR ||
        EngNoteUpdate(note, 0) != NOERROR)
        fuzz::fail("store a note with rich text");
    EngNoteReadHeader(note, NOTE_MEMBER_ID, &id);
    EngNoteClose(note);
    return id;
}

// The items of the stored note in the input form of the targets over rich-text objects.
void seedNote(const std::string& target, const std::string& name, DBHANDLE db, NOTEID id, const std::string& scratch) {
    NOTEHANDLE note = NULLHANDLE;
    if (EngNoteOpen(db, id, 0, &note) != NOERROR) fuzz::fail("open a seed's note");
    seed(target, name, fuzz::encodeNoteItems(note, scratch));
    EngNoteClose(note);
}

// Writes a compound file with a stream into an OLE object's storage, through its byte array.
void fillStorage(WYRTOLEObject& object, const std::string& contents) {
    WYOLEObject entry;
    void* bytes = nullptr;
    IStorage* storage = nullptr;
    IStream* stream = nullptr;
    ULONG put = 0;
    if (object.GetOLEObject(&entry) != 0 || entry.GetOLEILockBytes(&bytes) != 0 ||
        FAILED(StgCreateDocfileOnILockBytes(static_cast<ILockBytes*>(bytes),
                                            STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &storage)) ||
        FAILED(storage->CreateStream(u"Contents", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream)) ||
        FAILED(stream->Write(contents.data(), static_cast<ULONG>(contents.size()), &put)))
        fuzz::fail("write an OLE object's storage");
    stream->Release();
    if (storage->Commit(0) != S_OK) fuzz::fail("commit an OLE object's storage");
    storage->Release();
    static_cast<ILockBytes*>(bytes)->Release();
}

// Notes the library made: an applet with parameters and code files, and OLE objects with their
// storages, each beside text in "Body".
void richTextObjects() {
    // Kept for the process's life, as the targets keep theirs.
    static WYPendrelSession* session = fuzz::startLibrary();
    WYDatabase db;
    if (session->GetDatabase("base.qsf", &db, "") != 0 || db.Open(0) != 0) fuzz::fail("open base.qsf");
    const DBHANDLE handle = db.GetDatabaseBody()->GetDatabaseHandle();
    const std::string dir = fuzz::dataDir() + "/seedfiles";
    std::filesystem::create_directories(dir);
    fuzz::writeFile(dir + "/Main.class", "code of Main");
    fuzz::writeFile(dir + "/util.jar", std::string(300, 'u'));
    fuzz::writeFile(dir + "/storage.bin", "not yet a storage");
    {
        const NOTEID id = noteWithBody(handle);
        WYNote note;
        WYRichText body;
        if (db.GetNote(id, &note) != 0 || note.Open(0) != 0 || note.GetItem(WYString("Body"), &body) != 0)
            fuzz::fail("open the applet's note");
        WYText files;
        files.Append(WYString("Main.class"));
        files.Append(WYString("util.jar"));
        WYRTJavaApplet applet;
        WYActiveObjectParameters parameters;
        if (body.CreateJavaApplet(WYString("Main"), WYString("an applet"), files, WYString(dir.c_str()), nullptr,
                                  &applet) != 0 ||
            parameters.CreateStringParameter(WYString("width"), WYString("a=b")) != 0 ||
            parameters.CreateFormulaParameter(WYString("sum"), WYFormula("1 + 2")) != 0 ||
            applet.SetActiveObjectParameters(parameters) != 0 || note.Save(0) != 0)
            fuzz::fail("make an applet");
        body = WYRichText();
        note.Close();
        seedNote("active_objects", "applet", handle, id, dir);
    }
    {
        const NOTEID id = noteWithBody(handle);
        WYNote note;
        WYRichText body;
        if (db.GetNote(id, &note) != 0 || note.Open(0) != 0 || note.GetItem(WYString("Body"), &body) != 0)
            fuzz::fail("open the OLE objects' note");
        const WYOLEGUID sheet = {0x00020906, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
        for (const char* name : {"", "EXT00007"}) {
            WYRTCursor end;
            WYRTOLEObject made;
            if (body.GetEndCursor(&end) != 0 ||
                body.CreateOLEObject(WYString((dir + "/storage.bin").c_str()), sheet, 9, WYString("Sheet"),
                                     WYString("Chart"), &end, WYString(name), &made) != 0)
                fuzz::fail("make an OLE object");
            fillStorage(made, std::string("the contents of ") + (*name ? name : "the first"));
        }
        if (note.Save(0) != 0) fuzz::fail("save the OLE objects");
        body = WYRichText();
        note.Close();
        seedNote("ole_objects", "two-objects", handle, id, dir);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace

// ---- Compound files -----------------------------------------------------------------------------

// A compound file written through the storage stand-in (a class, a small and a large stream, a
// storage with times and state bits holding one more), and directories made by hand whose
// entries form one chain of siblings, one of them looping back to its start.
void compoundFiles() {
    compound_files::MemoryBytes bytes;
    IStorage* root = nullptr;
    IStorage* inner = nullptr;
    const std::uint32_t mode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
    auto stream = [&](IStorage* storage, const char16_t* name, const std::string& text) {
        IStream* made = nullptr;
        ULONG put = 0;
        if (FAILED(storage->CreateStream(name, mode, 0, 0, &made)) ||
            FAILED(made->Write(text.data(), ULONG(text.size()), &put)))
            fuzz::fail("write a seed's stream");
        made->Release();
    };
    const CLSID sheet = {0x00020906, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    const FILETIME when{0x10000000u, 0x01D00000u};
    if (FAILED(StgCreateDocfileOnILockBytes(&bytes, mode, 0, &root)) || FAILED(root->SetClass(sheet)))
        fuzz::fail("make a seed's compound file");
    stream(root, u"Contents", "small contents");
    stream(root, u"\u0001Ole", std::string(20, '\1'));
    stream(root, u"Big", std::string(5000, 'b'));
    if (FAILED(root->CreateStorage(u"Inner", mode, 0, 0, &inner)) || FAILED(inner->SetStateBits(0x5A, 0xFF)) ||
        FAILED(inner->SetElementTimes(nullptr, &when, nullptr, &when)))
        fuzz::fail("make a seed's storage");
    stream(inner, u"Deep", "deep bytes");
    inner->Release();
    if (root->Commit(0) != S_OK) fuzz::fail("commit a seed's compound file");
    root->Release();
    seed("compound_file", "written", std::string(bytes.bytes.begin(), bytes.bytes.end()));
    for (bool loop : {false, true}) {
        const std::vector<std::uint8_t> chain = compound_files::siblingChain(loop ? 40 : 300, loop);
        seed("compound_file", loop ? "sibling-loop" : "sibling-chain", std::string(chain.begin(), chain.end()));
    }
}

// ---- Handheld database files ------------------------------------------------------------------

// A Mail database as a handheld keeps it: a category block, records of several categories,
// changed, private, deleted and archived ones.
void handheldFiles() {
    wy::pdb::Database db;
    db.name = "MailDB";
    db.type = wy::pdb::FourCC("DATA");
    db.creator = wy::pdb::FourCC("mail");
    wy::pdb::Categories categories;
    const char* names[] = {"Inbox", "Outbox", "Deleted", "Filed", "Draft"};
    for (int i = 0; i < 5; ++i) {
        categories.names[i] = names[i];
        categories.ids[i] = static_cast<std::uint8_t>(i);
    }
    categories.renamed = 0x0010;
    wy::pdb::WriteCategories(categories, &db.appInfo);
    db.appInfo.push_back(0x42);
    const std::uint8_t flags[] = {0, wy::pdb::kRecDirty, wy::pdb::kRecSecret, wy::pdb::kRecDeleted | wy::pdb::kRecDirty,
                                  wy::pdb::kRecDeleted | wy::pdb::kRecArchived | wy::pdb::kRecDirty};
    for (std::uint32_t i = 0; i < 5; ++i) {
        wy::pdb::Record r;
        r.uniqueId = 0x100 + i;
        r.flags = flags[i];
        r.category = (flags[i] & wy::pdb::kRecDeleted) ? 0 : static_cast<std::uint8_t>(i);
        if (!(flags[i] & wy::pdb::kRecDeleted) || (flags[i] & wy::pdb::kRecArchived))
            r.data = {0xC0, 0x5D, 0x0A, 0x07, 0x80, 0, 'S', 0, 'F', 0, 'T', 0, 0, 0, 0, 0, 'B', 0};
        db.records.push_back(r);
    }
    std::vector<std::uint8_t> bytes;
    if (!wy::pdb::Serialise(db, &bytes)) fuzz::fail("serialise the handheld seed");
    seed("handheld_file", "maildb", std::string(bytes.begin(), bytes.end()));
    // Records another tool stored with unique ID 0 (the value that asks for one): an Outbox
    // message and a deleted one, written with IDs of their own that the file then loses (a
    // database the format writer takes holds no ID twice).
    for (std::uint8_t category : {1, 0}) {
        wy::pdb::Record r = db.records[category];
        r.uniqueId = 0x200 + category;
        r.flags = category ? wy::pdb::kRecDirty : wy::pdb::kRecDeleted | wy::pdb::kRecDirty;
        r.category = category;
        db.records.push_back(r);
    }
    if (!wy::pdb::Serialise(db, &bytes)) fuzz::fail("serialise the handheld seed");
    for (std::size_t entry = db.records.size() - 2; entry < db.records.size(); ++entry)
        std::fill_n(bytes.begin() + 78 + 8 * entry + 5, 3, 0);
    seed("handheld_file", "unique-id-zero", std::string(bytes.begin(), bytes.end()));
    db.records.resize(db.records.size() - 2);
    // A sync-state database: the conduit's two records, one of them lengthened, and another
    // tool's records of the sizes around the conduit's old buffer.
    wy::pdb::Database state;
    state.name = "MailDBSync";
    state.type = wy::pdb::FourCC("DATA");
    state.creator = wy::pdb::FourCC("mail");
    for (std::size_t size : {28u, 400u, 256u, 257u}) {
        wy::pdb::Record r;
        r.uniqueId = wy::pdb::NewUniqueId(&state);
        r.data.assign(size, 0);
        r.data[0] = size == 28 ? 'r' : size == 400 ? 'd' : 'x';
        state.records.push_back(r);
    }
    if (!wy::pdb::Serialise(state, &bytes)) fuzz::fail("serialise the handheld seed");
    seed("handheld_file", "sync-state", std::string(bytes.begin(), bytes.end()));
    db.records.clear();
    db.appInfo.clear();
    if (!wy::pdb::Serialise(db, &bytes)) fuzz::fail("serialise the handheld seed");
    seed("handheld_file", "empty", std::string(bytes.begin(), bytes.end()));
}

// HTML files with a link whose address is as long as a link record holds, and a byte longer (in
// the target's short form: 0x01, then 16 + how much longer, stretches the first address).
// The mapping database's pairings changed as another tool might leave them: a flags byte, then
// changes of (document, name index, kind, length, value); see mapping_file.cpp.
void mappingFiles() {
    auto change = [](int doc, int name, int kind, const std::string& value) {
        return std::string{char(doc), char(name), char(kind), char(value.size())} + value;
    };
    enum { recordId = 0, noteRef = 1, sequence = 2, sequenceTime = 3, pendingRemoval = 4, pendingFolder = 5,
           deposit = 6, read = 8, category = 9 };
    seed("mapping_file", "as-left", std::string(1, '\0'));
    seed("mapping_file", "outgoing", std::string(1, '\1'));
    seed("mapping_file", "slow", std::string(1, '\2'));
    seed("mapping_file", "record-id-number", std::string(1, '\0') + change(0, recordId, 4, "") + change(1, recordId, 4, ""));
    seed("mapping_file", "record-id-other-text", std::string(1, '\2') + change(1, recordId, 1, "x12"));
    seed("mapping_file", "pending-removal-number", std::string(1, '\2') + change(0, pendingRemoval, 2, "1") +
                                                       change(1, pendingRemoval, 2, "0"));
    seed("mapping_file", "pending-removal-outgoing", std::string(1, '\3') + change(2, pendingRemoval, 1, "drop") +
                                                         change(2, deposit, 1, "N"));
    seed("mapping_file", "sequence-missing", std::string(1, '\0') + change(0, sequence, 0, "") + change(1, sequenceTime, 1, "later"));
    seed("mapping_file", "sequence-text", std::string(1, '\0') + change(2, sequence, 3, "1|2|x"));
    seed("mapping_file", "same-record-twice", std::string(1, '\0') + change(0, recordId, 5, std::string(1, '\1')) +
                                                  change(0, noteRef, 5, std::string(1, '\2')));
    seed("mapping_file", "new-pairing", std::string(1, '\0') + change(255, recordId, 1, "5") + change(255, noteRef, 1, "0"));
    seed("mapping_file", "note-ref-gone", std::string(1, '\1') + change(1, noteRef, 0, ""));
    seed("mapping_file", "read-category", std::string(1, '\0') + change(0, read, 2, "1") + change(1, category, 6, std::string("\x00\x05" "3", 3)) +
                                              change(2, pendingFolder, 2, "3"));
}

void htmlFiles() {
    const std::string page = "<p>before <a href=\"http://x/\">link</a> after</p>";
    seed("html_filter", "longest-link", std::string("\x01\x10") + page);
    seed("html_filter", "link-a-byte-too-long", std::string("\x01\x11") + page);
}

// View navigation: reads that walk the whole view, skips whose navigation stays on its entry
// with the largest count, and finds by key.
std::string readOp(std::vector<DWORD> at, WORD skipNavigation, BYTE skipCount, WORD returnNavigation, BYTE returnCount,
                   DWORD mask) {
    std::string op(1, '\0');
    op += char(at.size() - 1);
    op += '\0';
    op += char(31);
    for (DWORD n : at) op += char(n);
    op += word(skipNavigation) + char(skipCount) + word(returnNavigation) + char(returnCount) + raw(mask);
    return op + '\0';
}

void viewNavigation() {
    const BYTE all = 0xFF;  // a count of 0xFFFFFFFF
    seed("view_navigation", "stay-put",
         readOp({1, 2}, NAVIGATE_CURRENT, all, NAVIGATE_NEXT, 1, READ_MASK_NOTEID) +
             readOp({1, 2}, NAVIGATE_FIRST_PEER, all, 0, 0, 0) +
             readOp({1, 1}, NAVIGATE_LAST_PEER | NAVIGATE_CONTINUE, all, 0, 0, 0) +
             readOp({2, 2, 1}, NAVIGATE_CURRENT_MAIN, all, NAVIGATE_NEXT, 2, READ_MASK_NOTEID));
    seed("view_navigation", "walk-all",
         readOp({0}, NAVIGATE_NEXT, 1, NAVIGATE_NEXT, all, READ_MASK_SUPPORTED) +
             readOp({0}, NAVIGATE_NEXT, 1, NAVIGATE_NEXT, all, READ_MASK_NOTEID) +
             readOp({2}, NAVIGATE_NEXT_UNREAD, all, NAVIGATE_DESCENDANTS, all, READ_MASK_COUNTS));
    std::string value = word(TYPE_TEXT) + "beta";
    std::string table = word(WORD(8 + value.size())) + word(1) + word(0) + word(WORD(value.size())) + value;
    seed("view_navigation", "find", std::string(1, '\3') + word(FIND_CASE_INSENSITIVE | FIND_PARTIAL) +
                                        char(table.size()) + table + std::string(4, '\0'));
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <corpus folder> <text seeds folder>\n", argv[0]);
        return 2;
    }
    g_out = argv[1];
    idFiles();
    // The engine starts with the library session of the design seeds (with an ID file).
    fuzz::design::session();
    databases();
    formulaCode(argv[2]);
    itemValues();
    idTables();
    richTextRecords();
    handheldFiles();
    mappingFiles();
    htmlFiles();
    viewNavigation();
    fuzz::design::designSeeds(seed);
    richTextObjects();
    compoundFiles();
    std::printf("%d binary seeds written to %s\n", g_written, g_out.c_str());
    return 0;
}
