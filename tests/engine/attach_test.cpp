// File attachments: attach, extract and delete, with sealed objects in encrypted notes, copies
// of notes, bad "$FILE" values and failing file operations.
#include "storage_fixture.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>

namespace {

// Bytes that differ from block to block, so that a moved or dropped block shows.
std::string pattern(size_t size, unsigned seed = 1) {
    std::string s(size, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        s[i] = static_cast<char>(x >> 24);
    }
    return s;
}

bool contains(const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
}

std::vector<std::string> folderNames(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct FileItem {
    BLOCKID block{};
    FILEOBJECT record{};
    std::string name;
    // Unpacked copies of the record's fields.
    DWORD objectId = 0, size = 0;
    WORD flags = 0, host = 0, compression = 0;
    DWORD modifiedDate = 0;
};

// The "$FILE" items of a note in stored order.
std::vector<FileItem> fileItems(NOTEHANDLE n) {
    std::vector<FileItem> out;
    BLOCKID item, value;
    WORD type;
    DWORD length;
    STATUS st = EngItemFind(n, "$FILE", 5, &item, &type, &value, &length);
    for (; st == NOERROR; st = EngItemFindNext(n, item, "$FILE", 5, &item, &type, &value, &length)) {
        if (type != TYPE_OBJECT || length < 2 + sizeof(FILEOBJECT)) continue;
        auto* p = static_cast<const char*>(EngMemLock(value.pool)) + value.block;
        FileItem f;
        f.block = item;
        std::memcpy(&f.record, p + 2, sizeof f.record);
        const bool fits = f.record.FileNameLength <= length - 2 - sizeof f.record;
        if (fits) f.name.assign(p + 2 + sizeof f.record, f.record.FileNameLength);
        EngMemUnlock(value.pool);
        f.objectId = f.record.ObjectId;
        f.size = f.record.FileSize;
        f.flags = f.record.Flags;
        f.host = f.record.HostType;
        f.compression = f.record.CompressionType;
        f.modifiedDate = f.record.FileModified.Innards[1];
        if (fits) out.push_back(f);
    }
    return out;
}

// Appends a "$FILE" item of the type and bytes; its block.
BLOCKID appendLast(NOTEHANDLE n, WORD type, const std::string& bytes) {
    EXPECT_EQ(EngItemAppend(n, 0, "$FILE", 5, type, bytes.data(), static_cast<DWORD>(bytes.size())), 0);
    BLOCKID item{}, next{};
    STATUS st = EngItemFind(n, "$FILE", 5, &item, nullptr, nullptr, nullptr);
    while (st == NOERROR && EngItemFindNext(n, item, "$FILE", 5, &next, nullptr, nullptr, nullptr) == NOERROR)
        item = next;
    return item;
}

std::string fileValue(DWORD objectId, DWORD size, const std::string& name) {
    FILEOBJECT r{};
    r.ObjectId = objectId;
    r.FileNameLength = static_cast<WORD>(name.size());
    r.FileSize = size;
    std::string v(2, '\0');
    v[0] = static_cast<char>(TYPE_OBJECT);
    v.append(reinterpret_cast<const char*>(&r), sizeof r);
    return v + name;
}

// The notes another process is told to work on.
struct NoteIds {
    NOTEID first = 0, second = 0;
};

// A process made before this one opens any database (a connection must not cross fork()). Told
// to go, it does its work on the notes given and ends with the work's result (0: done); killed
// if still there when it goes.
class LaterProcess {
public:
    explicit LaterProcess(std::function<int(NoteIds)> work) {
        int go[2];
        if (::pipe(go) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(go[1]);
            NoteIds ids;
            ::_exit(::read(go[0], &ids, sizeof ids) == static_cast<ssize_t>(sizeof ids) ? work(ids) : 90);
        }
        ::close(go[0]);
        go_ = go[1];
    }
    ~LaterProcess() {
        if (go_ >= 0) ::close(go_);
        if (pid_ > 0) kill();
    }
    LaterProcess(const LaterProcess&) = delete;
    LaterProcess& operator=(const LaterProcess&) = delete;
    void start(NoteIds ids) {
        EXPECT_EQ(::write(go_, &ids, sizeof ids), static_cast<ssize_t>(sizeof ids));
        ::close(go_);
        go_ = -1;
    }
    // Its exit status once it has ended (-1 when a signal ended it).
    int finish() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void kill() {
        ::kill(pid_, SIGKILL);
        finish();
    }

private:
    pid_t pid_ = -1;
    int go_ = -1;
};

}  // namespace

class Attachments : public EngineStorage {
protected:
    Attachments()
        : EngineStorage({{"UserName", "Ann Lee/Sales/Acme"}, {"KeyFileName", "user.id"}, {"CreateKeyFile", "1"}}) {}

    NOTEHANDLE newNote(DBHANDLE db) {
        NOTEHANDLE n = NULLHANDLE;
        EXPECT_EQ(EngNoteCreate(db, &n), 0);
        notes_.push_back(n);
        return n;
    }
    // A duplicate of the note, closed with the fixture.
    NOTEHANDLE duplicate(NOTEHANDLE n) {
        NOTEHANDLE dup = NULLHANDLE;
        EXPECT_EQ(EngNoteDuplicate(n, &dup), 0);
        notes_.push_back(dup);
        return dup;
    }
    // Makes the (unsaved) note a new note of `db`, as a copy into another database does.
    void moveTo(NOTEHANDLE n, DBHANDLE db) {
        ORIGINATORID oid{};
        EXPECT_EQ(EngDbNewOriginatorId(db, &oid), 0);
        EXPECT_EQ(EngNoteWriteHeader(n, NOTE_MEMBER_OID, &oid), 0);
        EXPECT_EQ(EngNoteWriteHeader(n, NOTE_MEMBER_ID, nullptr), 0);
        EXPECT_EQ(EngNoteWriteHeader(n, NOTE_MEMBER_DB, &db), 0);
    }
    NOTEID save(NOTEHANDLE n) {
        EXPECT_EQ(EngNoteUpdate(n, 0), 0);
        NOTEID id = 0;
        EngNoteReadHeader(n, NOTE_MEMBER_ID, &id);
        return id;
    }
    // Writes a disk file in the data directory and attaches it.
    STATUS attach(NOTEHANDLE n, const std::string& file, const std::string& bytes, const char* name = nullptr,
                  WORD encoding = 0) {
        wytest::writeFile(env_.file(file), bytes);
        return EngNoteAttachFile(n, "$FILE", 5, env_.file(file).c_str(), name, encoding);
    }
    std::string extract(NOTEHANDLE n, BLOCKID item, const std::string& file, const DECRYPTION_KEY* key = nullptr) {
        EXPECT_EQ(EngNoteExtractFile(n, item, env_.file(file).c_str(), key), 0) << file;
        return wytest::readFile(env_.file(file));
    }
    std::string stored(const std::string& db = "test.qsf") {
        return wytest::readFile(env_.file(db)) + wytest::readFile(env_.file(db + "-wal")) +
               wytest::readFile(env_.file(db + "-objects"));
    }
    // Writes size bytes of one value at the start of an object.
    static STATUS fillObject(DBHANDLE db, DWORD id, char fill, DWORD size) {
        MEMHANDLE bytes = NULLHANDLE;
        if (STATUS st = EngMemAlloc(0, size, &bytes)) return st;
        std::memset(EngMemLock(bytes), fill, size);
        EngMemUnlock(bytes);
        const STATUS st = EngObjectWrite(db, id, bytes, 0, size);
        EngMemFree(bytes);
        return st;
    }
    bool objectExists(DBHANDLE db, DWORD id) {
        return EngObjectGetSize(db, id, OBJECT_ANY_CLASS, nullptr, nullptr, nullptr) == NOERROR;
    }
    int64_t objectCount(const std::string& db = "test.qsf") {
        return sqlInt(env_.file(db), "SELECT count(*) FROM objects");
    }
    // Makes the duplicate a new note of `db` as a copy does (new originator ID, no note ID, the
    // database): the status of the last header call.
    STATUS copyInto(NOTEHANDLE dup, DBHANDLE db) {
        ORIGINATORID oid{};
        EXPECT_EQ(EngDbNewOriginatorId(db, &oid), 0);
        EXPECT_EQ(EngNoteWriteHeader(dup, NOTE_MEMBER_OID, &oid), 0);
        EXPECT_EQ(EngNoteWriteHeader(dup, NOTE_MEMBER_ID, nullptr), 0);
        return EngNoteWriteHeader(dup, NOTE_MEMBER_DB, &db);
    }
    void close(NOTEHANDLE h) {
        EXPECT_EQ(EngNoteClose(h), 0);
        notes_.erase(std::remove(notes_.begin(), notes_.end(), h), notes_.end());
    }
};

TEST_F(Attachments, FilesOfEverySizeComeBackWholeAfterSavingAndReopening) {
    DBHANDLE db = makeDb();
    NOTEHANDLE n = newNote(db);
    const size_t sizes[] = {0, 1, 65535, 65536, 65537, 200001};
    for (size_t i = 0; i < std::size(sizes); ++i)
        ASSERT_EQ(attach(n, "in" + std::to_string(i), pattern(sizes[i], unsigned(i)), "same.bin"), 0) << sizes[i];
    // The record: the name given (several attachments may share it), size, dates, no compression.
    std::vector<FileItem> files = fileItems(n);
    ASSERT_EQ(files.size(), std::size(sizes));
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(files[i].name, "same.bin");
        EXPECT_EQ(files[i].size, sizes[i]);
        EXPECT_EQ(files[i].compression, 0);
        EXPECT_NE(files[i].modifiedDate, 0u);
    }
    NOTEID id = save(n);
    EngDbClose(db);
    dbs_.clear();
    db = openDb("test.qsf");
    NOTEHANDLE h = open(db, id);
    files = fileItems(h);
    ASSERT_EQ(files.size(), std::size(sizes));
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(extract(h, files[i].block, "out" + std::to_string(i)), pattern(sizes[i], unsigned(i))) << sizes[i];

    // Without a name the path's file-name part names it; the encoding gives flags and host type.
    ASSERT_EQ(attach(h, "plain.txt", "x", nullptr, ATTACH_IN_RICH_TEXT | ATTACH_COMPRESS), 0);
    ASSERT_EQ(attach(h, "applet.class", "y", nullptr, 0x0900), 0);
    files = fileItems(h);
    EXPECT_EQ(files[files.size() - 2].name, "plain.txt");
    EXPECT_EQ(files[files.size() - 2].flags, FILEFLAG_INDOC);
    EXPECT_EQ(files.back().host, 0x0900);
    EXPECT_EQ(files.back().flags, 0);
}

TEST_F(Attachments, ObjectsOfEarlierFilesMoveIntoTheSideFile) {
    // Version 5 kept each object whole in objects.data, version 6 in 64 KiB rows of
    // object_blocks; both come up to the side file on open, bytes and zero-filled objects alike
    // (an object nothing names goes).
    const std::string big = pattern(150000, 3);
    auto hex = [](const std::string& bytes) {
        static const char digits[] = "0123456789abcdef";
        std::string out = "x'";
        for (unsigned char c : bytes) out += {digits[c >> 4], digits[c & 15]};
        return out + "'";
    };
    for (int version : {5, 6}) {
        SCOPED_TRACE(version);
        const std::string name = "v" + std::to_string(version) + ".qsf", path = env_.file(name);
        DBHANDLE db = makeDb(name);
        NOTEHANDLE n = newNote(db);
        ASSERT_EQ(attach(n, "big", big, "big.bin"), 0);
        ASSERT_EQ(attach(n, "empty", "", "empty.bin"), 0);
        const DWORD bigId = fileItems(n)[0].objectId;
        DWORD zeroed = 0;
        ASSERT_EQ(EngObjectAlloc(db, 100, 0, 0, &zeroed), 0);
        const NOTEID id = save(n);
        ASSERT_EQ(EngDbClose(db), 0);
        dbs_.clear();
        std::string blocks;
        for (size_t i = 0; i * 65536 < big.size(); ++i)
            blocks += (i ? "," : "") + std::string("(") + std::to_string((int64_t(bigId) << 16) + int64_t(i)) + ", " +
                      hex(big.substr(i * 65536, 65536)) + ")";
        const std::string layout =
            version == 6 ? "CREATE TABLE object_blocks(id INTEGER PRIMARY KEY, data BLOB NOT NULL);"
                           "INSERT INTO object_blocks VALUES " + blocks + ";"
                           "DROP INDEX objects_by_owner; DROP INDEX objects_held;"
                           "ALTER TABLE objects DROP COLUMN owner; ALTER TABLE objects DROP COLUMN holder;"
                         : "CREATE TABLE old_objects(id INTEGER PRIMARY KEY AUTOINCREMENT, class INTEGER NOT NULL,"
                           " privileges INTEGER NOT NULL, data BLOB NOT NULL);"
                           "INSERT INTO old_objects SELECT id, class, privileges, CASE id WHEN " +
                               std::to_string(bigId) + " THEN " + hex(big) +
                               " ELSE zeroblob(size) END FROM objects;"
                               "DROP TABLE objects; ALTER TABLE old_objects RENAME TO objects;";
        sqlExec(path, "DROP TABLE object_extents; DELETE FROM meta WHERE key = 'objects_end';" + layout +
                          "UPDATE meta SET value = " + std::to_string(version) + " WHERE key = 'schema_version'");
        ASSERT_EQ(std::remove((path + "-objects").c_str()), 0);

        db = openDb(name);
        EXPECT_EQ(sqlInt(path, "SELECT value FROM meta WHERE key = 'schema_version'"), 17);
        EXPECT_EQ(sqlInt(path, "SELECT count(*) FROM sqlite_schema WHERE name = 'object_blocks'"), 0);
        EXPECT_TRUE(contains(wytest::readFile(path + "-objects"), big.substr(70000, 64)));
        NOTEHANDLE h = open(db, id);
        std::vector<FileItem> files = fileItems(h);
        ASSERT_EQ(files.size(), 2u);
        EXPECT_EQ(extract(h, files[0].block, "big.out"), big);
        EXPECT_EQ(extract(h, files[1].block, "empty.out"), "");
        // The upgrade made the note the owner of the objects it names: they go with it. The
        // object no note names went with the upgrade.
        EXPECT_FALSE(objectExists(db, zeroed));
        ASSERT_EQ(EngNoteDelete(db, id, 0), 0);
        EXPECT_FALSE(objectExists(db, bigId));
        EXPECT_EQ(objectCount(name), 0);
    }
}

// A file of version 12 or 13 whose rows lie: about an object nothing names (its extent put onto
// another object's bytes, or a length of 2 GiB over the bytes after it), which the upgrade frees
// giving back only bytes no other extent names; or about a note's object (a size of 2 GiB),
// whose reads are refused while the rest of the file upgrades. The other attachments come back
// whole. Freeing, shrinking or writing over an object whose length lies gives back none of it
// in a file of any version.
TEST_F(Attachments, AnUpgradeFreesOnlyBytesNoOtherObjectNames) {
    const std::string kept[] = {pattern(70000, 1), pattern(5000, 2)};
    enum Lie { Moved, LongExtent, BigSize };
    enum Call { Free, Shrink, Rewrite };
    const struct {
        int version;  // 0: this version, the stray object then changed by a call
        Lie lie;
        Call call;
    } cases[] = {{12, Moved, Free},      {13, Moved, Free},        {12, LongExtent, Free},   {13, LongExtent, Free},
                 {0, LongExtent, Free},  {0, LongExtent, Shrink},  {0, LongExtent, Rewrite}, {12, BigSize, Free},
                 {13, BigSize, Free}};
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + " " + std::to_string(c.lie) + " " + std::to_string(c.call));
        const std::string name = "f" + std::to_string(++made) + ".qsf";
        DBHANDLE db = makeDb(name);
        // The stray object first, so that its place comes before the attachments'.
        DWORD stray = 0;
        ASSERT_EQ(EngObjectAlloc(db, 5000, 0, 0, &stray), 0);
        ASSERT_EQ(fillObject(db, stray, 's', 5000), 0);
        NOTEID ids[2];
        DWORD objects[2];
        for (int i = 0; i < 2; ++i) {
            NOTEHANDLE n = newNote(db);
            ASSERT_EQ(attach(n, "in", kept[i], "kept.bin"), 0);
            objects[i] = fileItems(n)[0].objectId;
            ids[i] = save(n);
            close(n);
        }
        closeDb(db);
        const std::string strayRow = std::to_string(int64_t(stray) << 16);
        std::string damage =
            c.lie == Moved ? "UPDATE object_extents SET pos = (SELECT pos FROM object_extents WHERE id = " +
                                 std::to_string(int64_t(objects[1]) << 16) + ") WHERE id = " + strayRow + ";"
            : c.lie == LongExtent ? "UPDATE object_extents SET length = 2147483648 WHERE id = " + strayRow + ";"
                                  : "UPDATE objects SET size = 2147483648 WHERE id = " + std::to_string(objects[1]) + ";";
        if (c.version == 12)
            damage += "DROP INDEX objects_by_owner; DROP INDEX objects_held;"
                      "ALTER TABLE objects DROP COLUMN owner; ALTER TABLE objects DROP COLUMN holder;";
        if (c.version == 13)
            damage += "UPDATE objects SET owner = NULL, holder = NULL WHERE id = " + std::to_string(stray) + ";";
        if (c.version)
            damage += "UPDATE meta SET value = " + std::to_string(c.version) + " WHERE key = 'schema_version'";
        sqlExec(env_.file(name), damage);

        db = openDb(name);
        if (c.call == Free && !c.version) EXPECT_EQ(EngObjectFree(db, stray), 0);
        if (c.call == Shrink) EXPECT_EQ(EngObjectRealloc(db, stray, 0), 0);
        if (c.call == Rewrite) EXPECT_EQ(fillObject(db, stray, 'r', 5000), 0);
        EXPECT_EQ(objectExists(db, stray), c.call != Free);
        for (int i = 0; i < 2; ++i) {
            NOTEHANDLE h = open(db, ids[i]);
            const std::vector<FileItem> files = fileItems(h);
            ASSERT_EQ(files.size(), 1u);
            if (c.lie == BigSize && i == 1)
                EXPECT_NE(EngNoteExtractFile(h, files[0].block, env_.file("out.bin").c_str(), nullptr), 0);
            else
                EXPECT_TRUE(extract(h, files[0].block, "out.bin") == kept[i]) << i;
        }
    }
}

TEST_F(Attachments, TheStoredNameIsDataNeverAPathThatLeavesTheFolder) {
    DBHANDLE db = makeDb();
    NOTEHANDLE n = newNote(db);
    ASSERT_EQ(mkdir(env_.file("box").c_str(), 0700), 0);
    struct Case {
        const char* name;
        STATUS status;
        const char* lands;  // inside box
    } cases[] = {
        {"../../escape.txt", NOERROR, "escape.txt"},
        {"C:\\temp\\win.txt", NOERROR, "win.txt"},
        {"..", ERR_BAD_PATH, nullptr},
        {"dir/", ERR_BAD_PATH, nullptr},
        {"bad\nname", ERR_BAD_PATH, nullptr},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(attach(n, "src", c.name, c.name), 0) << c.name;
        BLOCKID item = fileItems(n).back().block;
        EXPECT_EQ(EngNoteExtractFile(n, item, env_.file("box").c_str(), nullptr), c.status) << c.name;
        if (c.lands) {
            EXPECT_EQ(wytest::readFile(env_.file(std::string("box/") + c.lands)), c.name);
        }
        // A path that is not a folder is the file itself, whatever the name.
        EXPECT_EQ(extract(n, item, "exact.out"), c.name);
    }
    EXPECT_EQ(folderNames(env_.file("box")), (std::vector<std::string>{"escape.txt", "win.txt"}));
    EXPECT_FALSE(contains(wytest::readFile(env_.file("escape.txt")), "escape"));
}

// Deleting a document frees the objects its attachments name, and only those: a value that
// names an object of another size (copied from elsewhere without its bytes) leaves it alone.
// A note owns the objects its values name: one naming another note's object (of the right size)
// is not stored, and a deletion frees the deleted note's objects alone.
TEST_F(Attachments, DeletingADocumentFreesItsOwnAttachmentsOnly) {
    DBHANDLE db = makeDb();
    NOTEHANDLE keep = newNote(db);
    ASSERT_EQ(attach(keep, "k", "KEEP-" + pattern(5000)), 0);
    save(keep);
    const DWORD kept = fileItems(keep).front().objectId;
    NOTEHANDLE doomed = newNote(db);
    ASSERT_EQ(attach(doomed, "d", "GONE-" + pattern(70000)), 0);
    const BLOCKID stray = appendLast(doomed, TYPE_OBJECT, fileValue(kept, 5005, "stray").substr(2));
    EXPECT_EQ(EngNoteUpdate(doomed, 0), ERR_OBJECT_NOT_FOUND);
    NOTEID id = 0;
    EngNoteReadHeader(doomed, NOTE_MEMBER_ID, &id);
    EXPECT_EQ(id, 0u);
    ASSERT_EQ(EngItemDeleteByBlock(doomed, stray), 0);
    id = save(doomed);
    const DWORD own = fileItems(doomed).front().objectId;
    ASSERT_EQ(EngNoteDelete(db, id, 0), 0);
    EXPECT_FALSE(objectExists(db, own));
    EXPECT_TRUE(objectExists(db, kept));
    ASSERT_EQ(EngDbClose(db), 0);
    dbs_.clear();
    EXPECT_FALSE(contains(stored(), "GONE-"));
    EXPECT_TRUE(contains(stored(), "KEEP-"));
}

// A note may store a file value naming an object no stored note owns only when this process made
// that object: an agent's run information, or an object another process holds for a note it has
// not stored yet, is not the note's (a value received without its bytes may name either by its
// ID). Stored, the note would take it over and its deletion would free it; nor are its bytes
// read through the note.
TEST_F(Attachments, ANoteNeverTakesAnObjectThisProcessDidNotMakeForIt) {
    int told[2];
    ASSERT_EQ(::pipe(told), 0);
    LaterProcess other([&](NoteIds) {
        DBHANDLE db = NULLHANDLE;
        DWORD id = 0;
        if (EngDbOpen("test.qsf", &db) || EngObjectAlloc(db, 64, 0, 0, &id)) return 2;
        if (::write(told[1], &id, sizeof id) != static_cast<ssize_t>(sizeof id)) return 3;
        ::pause();  // until killed: it holds the object
        return 4;
    });
    DBHANDLE db = makeDb();
    DWORD runInfo = 0;
    ASSERT_EQ(EngObjectAlloc(db, 64, 0, 0, &runInfo), 0);
    NOTEHANDLE agent = newNote(db);
    const WORD agentClass = NOTE_CLASS_AGENT;
    ASSERT_EQ(EngNoteWriteHeader(agent, NOTE_MEMBER_CLASS, &agentClass), 0);
    std::string descriptor("\x08\x00", 2);
    descriptor.append(reinterpret_cast<const char*>(&runInfo), sizeof runInfo);
    ASSERT_EQ(EngItemAppend(agent, 0, "$AssistRunInfo", 14, TYPE_OBJECT, descriptor.data(), 6), 0);
    save(agent);
    other.start({});
    DWORD held = 0;
    ASSERT_EQ(::read(told[0], &held, sizeof held), static_cast<ssize_t>(sizeof held));

    for (const DWORD object : {runInfo, held}) {
        SCOPED_TRACE(object == runInfo ? "an agent's run information" : "held by another process");
        NOTEHANDLE n = newNote(db);
        const BLOCKID item = appendLast(n, TYPE_OBJECT, fileValue(object, 64, "taken").substr(2));
        EXPECT_EQ(EngNoteExtractFile(n, item, env_.file("taken.out").c_str(), nullptr), ERR_OBJECT_NOT_FOUND);
        EXPECT_EQ(EngNoteUpdate(n, 0), ERR_OBJECT_NOT_FOUND);
        EXPECT_EQ(sqlInt(env_.file("test.qsf"), "SELECT count(*) FROM notes WHERE class = 1"), 0);
        // Still there (the calls on objects by ID find another process's work none of this one's).
        EXPECT_EQ(sqlInt(env_.file("test.qsf"), "SELECT count(*) FROM objects WHERE id = " + std::to_string(object)), 1);
    }
    other.kill();
    ::close(told[0]);
    ::close(told[1]);
}

TEST_F(Attachments, BadFileValuesGiveAStatusAndChangeNothing) {
    DBHANDLE db = makeDb();
    NOTEHANDLE n = newNote(db);
    ASSERT_EQ(attach(n, "good", "good bytes"), 0);
    DWORD small = 0, gone = 0;
    ASSERT_EQ(EngObjectAlloc(db, 4, 1, 0, &small), 0);
    ASSERT_EQ(EngObjectAlloc(db, 4, 1, 0, &gone), 0);
    ASSERT_EQ(EngObjectFree(db, gone), 0);
    const std::string values[] = {
        fileValue(gone, 4, "missing"),  // object gone
        fileValue(small, 10, "short"),  // object shorter than the record says
        fileValue(small, 4, std::string(3, 'n')).substr(0, 2 + sizeof(FILEOBJECT) + 1),  // name cut off
    };
    const STATUS expected[] = {ERR_OBJECT_NOT_FOUND, ERR_CORRUPT, ERR_BAD_PARAM};
    wytest::writeFile(env_.file("target"), "old");
    for (size_t i = 0; i < std::size(values); ++i) {
        BLOCKID item = appendLast(n, TYPE_OBJECT, values[i].substr(2));
        EXPECT_EQ(EngNoteExtractFile(n, item, env_.file("target").c_str(), nullptr), expected[i]) << i;
        EXPECT_EQ(wytest::readFile(env_.file("target")), "old");
    }
    // A text item is no attachment; the good one still extracts and the folder holds no leftovers.
    BLOCKID text = appendLast(n, TYPE_TEXT, "ab");
    EXPECT_EQ(EngNoteExtractFile(n, text, env_.file("target").c_str(), nullptr), ERR_BAD_PARAM);
    EXPECT_EQ(EngNoteDeleteAttachment(n, text), ERR_BAD_PARAM);
    EXPECT_EQ(extract(n, fileItems(n).front().block, "target"), "good bytes");
    for (const std::string& name : folderNames(env_.dir())) EXPECT_FALSE(contains(name, ".new-")) << name;
    // Attaching what is not a readable file.
    EXPECT_EQ(EngNoteAttachFile(n, "$FILE", 5, env_.file("nothing").c_str(), nullptr, 0), ERR_NOEXIST);
    EXPECT_EQ(EngNoteAttachFile(n, "$FILE", 5, env_.dir().c_str(), "d", 0), ERR_DIRECTORY);
    EXPECT_EQ(fileItems(n).size(), 3u);
}

TEST_F(Attachments, FailingFileOperationsLeaveTheOldFileAndTheNote) {
    DBHANDLE db = makeDb();
    NOTEHANDLE n = newNote(db);
    const std::string bytes = pattern(150000);
    ASSERT_EQ(attach(n, "src", bytes), 0);
    // A file large enough that its first parts are written out and waited for while the rest
    // is still being written.
    const std::string large = pattern(25 << 20, 3);
    ASSERT_EQ(attach(n, "large", large), 0);
    wytest::writeFile(env_.file("out.bin"), "old");
    // Extraction: every open, write, flush and rename of the new file fails in turn.
    struct Case {
        size_t file;
        const std::string& bytes;
        std::vector<WORD> ops;
    };
    const Case cases[] = {{0, bytes, {FILE_OP_OPEN, FILE_OP_WRITE, FILE_OP_SYNC, FILE_OP_RENAME}},
                          {1, large, {FILE_OP_SYNC}}};
    for (const Case& c : cases) {
        const BLOCKID item = fileItems(n)[c.file].block;
        for (WORD op : c.ops) {
            for (int k = 1;; ++k) {
                EngTestFailFile(op, k, 1, FILE_FAULT_DISK_FULL, "out.bin*");
                STATUS st = EngNoteExtractFile(n, item, env_.file("out.bin").c_str(), nullptr);
                const bool reached = EngTestFileFailuresPending() == 0;
                EngTestClearFileFailures();
                if (!reached) {
                    EXPECT_EQ(st, 0);
                    break;
                }
                EXPECT_EQ(st, ERR_DISK_FULL) << c.file << " " << op << " " << k;
                EXPECT_TRUE(wytest::readFile(env_.file("out.bin")) == "old") << c.file << " " << op << " " << k;
                char message[256] = {};
                EngMiscGetLastError(message, sizeof message);
                EXPECT_TRUE(contains(message, "out.bin")) << message;
            }
            EXPECT_TRUE(wytest::readFile(env_.file("out.bin")) == c.bytes) << c.file << " " << op;
            wytest::writeFile(env_.file("out.bin"), "old");
        }
    }
    for (const std::string& name : folderNames(env_.dir())) EXPECT_FALSE(contains(name, ".new-")) << name;

    // Attaching: a failing read of the source, or a full database, adds nothing.
    wytest::writeFile(env_.file("src2"), pattern(100000, 2));
    EngTestFailFile(FILE_OP_READ, 2, 1, FILE_FAULT_IO, "src2");
    EXPECT_EQ(EngNoteAttachFile(n, "$FILE", 5, env_.file("src2").c_str(), nullptr, 0), ERR_IO);
    EngTestClearFileFailures();
    EngTestFailFile(FILE_OP_WRITE, 1, 0, FILE_FAULT_DISK_FULL, "test.qsf*");
    EXPECT_EQ(EngNoteAttachFile(n, "$FILE", 5, env_.file("src2").c_str(), nullptr, 0), ERR_DISK_FULL);
    EngTestClearFileFailures();
    EXPECT_EQ(fileItems(n).size(), 2u);
    DWORD next = 0;
    ASSERT_EQ(EngObjectAlloc(db, 1, 0, 0, &next), 0);
    EXPECT_EQ(next, fileItems(n).back().objectId + 1);  // no object stayed behind
}

TEST_F(Attachments, DeletingFreesTheObjectOnlyWhenTheNoteIsStored) {
    DBHANDLE db = makeDb();
    NOTEHANDLE n = newNote(db);
    ASSERT_EQ(attach(n, "a", "first"), 0);
    ASSERT_EQ(attach(n, "b", "second", "a"), 0);
    NOTEID id = save(n);
    std::vector<FileItem> files = fileItems(n);
    ASSERT_EQ(files.size(), 2u);

    // Deleted but not stored: the stored note keeps both.
    NOTEHANDLE h = open(db, id);
    ASSERT_EQ(EngNoteDeleteAttachment(h, fileItems(h).front().block), 0);
    EXPECT_EQ(EngNoteDeleteAttachment(h, files.front().block), ERR_BAD_PARAM);  // another note's block
    EXPECT_EQ(fileItems(h).size(), 1u);
    EXPECT_TRUE(objectExists(db, files[0].objectId));
    NOTEHANDLE again = open(db, id);
    EXPECT_EQ(extract(again, fileItems(again).front().block, "x"), "first");

    // Stored: the deleted one's object goes, the other one stays.
    save(h);
    EXPECT_FALSE(objectExists(db, files[0].objectId));
    EXPECT_TRUE(objectExists(db, files[1].objectId));
    NOTEHANDLE after = open(db, id);
    ASSERT_EQ(fileItems(after).size(), 1u);
    EXPECT_EQ(extract(after, fileItems(after).front().block, "y"), "second");
}

TEST_F(Attachments, AFailedWriteOrFlushOfTheSideFileNamesNoBytes) {
    DBHANDLE db = makeDb();
    NOTEHANDLE n = newNote(db);
    ASSERT_EQ(attach(n, "kept", pattern(70000, 4)), 0);
    const std::string path = env_.file("test.qsf");
    auto state = [&] {
        return std::to_string(sqlInt(path, "SELECT count(*) FROM object_extents")) + "/" +
               std::to_string(sqlInt(path, "SELECT count(*) FROM objects")) + "/" +
               std::to_string(sqlInt(path, "SELECT value FROM meta WHERE key = 'objects_end'"));
    };
    const std::string before = state();
    DWORD object = 0;
    ASSERT_EQ(EngObjectAlloc(db, 200000, 0, 0, &object), 0);
    MEMHANDLE block = NULLHANDLE;
    ASSERT_EQ(EngMemAlloc(0, 200000, &block), 0);
    std::memset(EngMemLock(block), 'z', 200000);
    EngMemUnlock(block);
    wytest::writeFile(env_.file("src"), pattern(200000, 5));
    struct Case {
        WORD op;
        uint32_t nth;
        STATUS status;
    } cases[] = {{FILE_OP_WRITE, 1, ERR_DISK_FULL}, {FILE_OP_WRITE, 3, ERR_DISK_FULL}, {FILE_OP_SYNC, 1, ERR_IO}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.op) + " " + std::to_string(c.nth));
        EngTestFailFile(c.op, c.nth, 1, c.op == FILE_OP_SYNC ? FILE_FAULT_IO : FILE_FAULT_DISK_FULL, "test.qsf-objects");
        EXPECT_EQ(EngNoteAttachFile(n, "$FILE", 5, env_.file("src").c_str(), nullptr, 0), c.status);
        EngTestClearFileFailures();
        EXPECT_EQ(fileItems(n).size(), 1u);
        // A write of an existing object fails the same way and leaves its zeros.
        EngTestFailFile(c.op, c.nth, 1, c.op == FILE_OP_SYNC ? FILE_FAULT_IO : FILE_FAULT_DISK_FULL, "test.qsf-objects");
        EXPECT_EQ(EngObjectWrite(db, object, block, 0, 200000), c.status);
        EngTestClearFileFailures();
        MEMHANDLE data = NULLHANDLE;
        ASSERT_EQ(EngObjectRead(db, object, 199990, 10, &data), 0);
        EXPECT_EQ(std::string(static_cast<const char*>(EngMemLock(data)), 10), std::string(10, '\0'));
        EngMemUnlock(data);
        EngMemFree(data);
    }
    ASSERT_EQ(EngObjectFree(db, object), 0);
    EXPECT_EQ(state(), before);
    // Bytes a failed attempt left past the end are written over by the next one.
    ASSERT_EQ(EngNoteAttachFile(n, "$FILE", 5, env_.file("src").c_str(), nullptr, 0), 0);
    const std::vector<FileItem> files = fileItems(n);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(extract(n, files[0].block, "one"), pattern(70000, 4));
    EXPECT_EQ(extract(n, files[1].block, "two"), pattern(200000, 5));
    EngMemFree(block);
}

TEST_F(Attachments, TheSideFileGoesWithItsDatabaseAndShrinksWhenCompacted) {
    DBHANDLE db = makeDb();
    NOTEHANDLE n = newNote(db);
    ASSERT_EQ(attach(n, "gone", pattern(300000, 6)), 0);
    ASSERT_EQ(attach(n, "kept", pattern(150000, 7)), 0);
    const NOTEID id = save(n);
    const std::string side = env_.file("test.qsf-objects");
    auto onDisk = [](const std::string& file) {
        struct stat sb {};
        return ::stat(file.c_str(), &sb) == 0 ? int64_t(sb.st_blocks) * 512 : int64_t(-1);
    };
    const int64_t full = onDisk(side);
    ASSERT_GE(full, 450000);
    // A deleted attachment's bytes leave the side file once the note is stored.
    ASSERT_EQ(EngNoteDeleteAttachment(n, fileItems(n).front().block), 0);
    save(n);
    EXPECT_LT(onDisk(side), full - 250000);
    EXPECT_FALSE(contains(wytest::readFile(side), pattern(300000, 6).substr(100000, 64)));

    ASSERT_EQ(EngDbClose(db), 0);
    dbs_.clear();
    COMPACT_STATS stats{};
    ASSERT_EQ(EngDbCompact("test.qsf", 0, &stats), 0);
    EXPECT_LT(stats.BytesAfter, stats.BytesBefore);
    EXPECT_EQ(wytest::readFile(side), pattern(150000, 7));

    // A copy carries the bytes in a side file of its own; deleting a database deletes its side
    // file, and a database made over another takes its place.
    ASSERT_EQ(EngDbCopyContents("test.qsf", "copy.qsf", NOTE_CLASS_ALL, 0, 0, nullptr), 0);
    ASSERT_EQ(EngDbDelete("test.qsf"), 0);
    EXPECT_EQ(onDisk(side), -1);
    db = openDb("copy.qsf");
    NOTEHANDLE h = open(db, id);
    ASSERT_EQ(fileItems(h).size(), 1u);
    EXPECT_EQ(extract(h, fileItems(h).front().block, "out"), pattern(150000, 7));
    EngNoteClose(h);
    ASSERT_EQ(EngDbClose(db), 0);
    dbs_.clear();
    ASSERT_EQ(EngDbCreate("copy.qsf", 0, TRUE, 0, 0, 0), 0);
    EXPECT_EQ(onDisk(env_.file("copy.qsf-objects")), -1);
}

// A copy of some classes of notes carries the objects of the notes it takes, and neither the
// rows nor the bytes of those it leaves out.
TEST_F(Attachments, ACopyOfSomeClassesLeavesTheOtherNotesObjectsBehind) {
    DBHANDLE db = makeDb();
    NOTEHANDLE document = newNote(db);
    ASSERT_EQ(attach(document, "document", pattern(100000, 11)), 0);
    save(document);
    NOTEHANDLE form = newNote(db);
    const WORD formClass = NOTE_CLASS_FORM;
    ASSERT_EQ(EngNoteWriteHeader(form, NOTE_MEMBER_CLASS, &formClass), 0);
    ASSERT_EQ(attach(form, "form", pattern(70000, 12)), 0);
    const NOTEID formId = save(form);
    ASSERT_EQ(objectCount(), 2);

    ASSERT_EQ(EngDbCopyContents("test.qsf", "design.qsf", NOTE_CLASS_ALL & ~NOTE_CLASS_DOCUMENT, 0, 0, nullptr), 0);
    EXPECT_EQ(objectCount("design.qsf"), 1);
    const std::string side = wytest::readFile(env_.file("design.qsf-objects"));
    EXPECT_FALSE(contains(side, pattern(100000, 11).substr(50000, 64)));
    EXPECT_EQ(side.size(), 70000u);
    DBHANDLE copy = openDb("design.qsf");
    NOTEHANDLE h = open(copy, formId);
    EXPECT_EQ(extract(h, fileItems(h).front().block, "out"), pattern(70000, 12));
    EngNoteClose(h);
}

TEST_F(Attachments, ASideFileThatIsShortGoneOrLyingIsCorruptAndWritesNothing) {
    DBHANDLE db = makeDb();
    NOTEHANDLE n = newNote(db);
    ASSERT_EQ(attach(n, "src", pattern(150000, 8)), 0);
    const NOTEID id = save(n);
    const DWORD object = fileItems(n).front().objectId;
    ASSERT_EQ(EngDbClose(db), 0);
    dbs_.clear();
    const std::string path = env_.file("test.qsf"), side = path + "-objects";
    const std::string row = std::to_string((int64_t(object) << 16) + 2);  // the last block
    const std::string sound = wytest::readFile(side);
    const int64_t pos = sqlInt(path, "SELECT pos FROM object_extents WHERE id = " + row);
    struct Case {
        const char* what;
        std::function<void()> damage;
    } cases[] = {
        {"cut short", [&] { ASSERT_EQ(::truncate(side.c_str(), 140000), 0); }},
        {"gone", [&] { ASSERT_EQ(std::remove(side.c_str()), 0); }},
        {"a length that lies", [&] { sqlExec(path, "UPDATE object_extents SET length = 9 WHERE id = " + row); }},
        {"a place past the end", [&] { sqlExec(path, "UPDATE object_extents SET pos = 1 << 40 WHERE id = " + row); }},
    };
    wytest::writeFile(env_.file("target"), "old");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.damage();
        db = openDb("test.qsf");
        NOTEHANDLE h = open(db, id);
        EXPECT_EQ(EngNoteExtractFile(h, fileItems(h).front().block, env_.file("target").c_str(), nullptr), ERR_CORRUPT);
        EXPECT_EQ(wytest::readFile(env_.file("target")), "old");
        MEMHANDLE data = NULLHANDLE;
        EXPECT_EQ(EngObjectRead(db, object, 0, 150000, &data), ERR_CORRUPT);
        EngNoteClose(h);
        ASSERT_EQ(EngDbClose(db), 0);
        dbs_.clear();
        // Put back as it was for the next case.
        wytest::writeFile(side, sound);
        sqlExec(path, "UPDATE object_extents SET pos = " + std::to_string(pos) +
                          ", length = " + std::to_string(150000 - 131072) + " WHERE id = " + row);
    }
    db = openDb("test.qsf");
    NOTEHANDLE h = open(db, id);
    EXPECT_EQ(extract(h, fileItems(h).front().block, "whole"), pattern(150000, 8));
    EngNoteClose(h);
    for (const std::string& name : folderNames(env_.dir())) EXPECT_FALSE(contains(name, ".new-")) << name;
}

TEST_F(Attachments, CopiesOfANoteOwnTheirObjects) {
    DBHANDLE db = makeDb();
    DBHANDLE other = makeDb("other.qsf");
    NOTEHANDLE n = newNote(db);
    ASSERT_EQ(attach(n, "a", "payload"), 0);
    const NOTEID id = save(n);
    const DWORD original = fileItems(n).front().objectId;

    // A note moved to another database takes its attachments along.
    NOTEHANDLE moved = duplicate(n);
    moveTo(moved, other);
    const NOTEID movedId = save(moved);
    NOTEHANDLE there = open(other, movedId);
    EXPECT_EQ(extract(there, fileItems(there).front().block, "moved.out"), "payload");

    // Deleting in a duplicate frees the duplicate's copy alone; stored over the note, it leaves
    // the note's object named by no stored note, and that goes too. The handle opened before
    // can no longer store over it.
    NOTEHANDLE dup = duplicate(n);
    const DWORD copy = fileItems(dup).front().objectId;
    EXPECT_NE(copy, original);
    ASSERT_EQ(EngNoteDeleteAttachment(dup, fileItems(dup).front().block), 0);
    save(dup);
    EXPECT_FALSE(objectExists(db, copy));
    EXPECT_FALSE(objectExists(db, original));
    ASSERT_EQ(EngItemSetText(n, "Subject", "stale", TEXT_NUL_TERMINATED), 0);
    EXPECT_EQ(EngNoteUpdate(n, 0), ERR_NOTE_CHANGED);
    EXPECT_TRUE(fileItems(open(db, id)).empty());
    EXPECT_EQ(text(open(db, id), "Subject"), "");
}

// A duplicate borrows its source's objects until it moves, and its copies are then made in the
// other database alone, or until it is used: whatever the source does with them afterwards, the
// duplicate keeps its bytes. Copies never stored go with the note that made them, and a
// duplicate that borrows them gets its own first.
TEST_F(Attachments, ADuplicatesCopiesAreMadeWhereItGoes) {
    DBHANDLE db = makeDb();
    DBHANDLE other = makeDb("other.qsf");
    auto objects = [this](const char* file) { return sqlInt(env_.file(file), "SELECT count(*) FROM objects"); };
    NOTEHANDLE n = newNote(db);
    ASSERT_EQ(attach(n, "a", "payload"), 0);
    save(n);

    NOTEHANDLE moved = duplicate(n);
    moveTo(moved, other);
    EXPECT_EQ(objects("test.qsf"), 1);
    EXPECT_EQ(objects("other.qsf"), 1);
    close(moved);
    EXPECT_EQ(objects("other.qsf"), 0);

    // A failure to make the copies is the status of the call that needed them; the next call
    // makes them.
    NOTEHANDLE failed = duplicate(n);
    EngTestFailFile(FILE_OP_WRITE, 1, 1, FILE_FAULT_DISK_FULL, "test.qsf-objects");
    EXPECT_EQ(EngItemSetText(failed, "Subject", "x", TEXT_NUL_TERMINATED), ERR_DISK_FULL);
    EngTestClearFileFailures();
    EXPECT_EQ(objects("test.qsf"), 1);
    EXPECT_EQ(EngItemSetText(failed, "Subject", "x", TEXT_NUL_TERMINATED), 0);
    EXPECT_EQ(objects("test.qsf"), 2);
    close(failed);
    EXPECT_EQ(objects("test.qsf"), 1);

    NOTEHANDLE dup = duplicate(n);
    ASSERT_EQ(EngNoteDeleteAttachment(n, fileItems(n).front().block), 0);
    save(n);
    EXPECT_EQ(extract(dup, fileItems(dup).front().block, "dup.out"), "payload");

    NOTEHANDLE second = duplicate(dup);
    close(dup);
    EXPECT_EQ(extract(second, fileItems(second).front().block, "second.out"), "payload");
    close(second);
    EXPECT_EQ(objects("test.qsf"), 0);
}

// A handle whose document loses its attachment (to another process deleting the document, or
// to a second handle) cannot copy it into another database: the gone object's ID would there name
// that database's own object of the same ID (IDs are counted per database), whose bytes the
// copy would extract and whose deletion would destroy them.
TEST_F(Attachments, AStaleHandleCopiedIntoAnotherDatabaseNeverNamesThatDatabasesObjects) {
    LaterProcess other([](NoteIds ids) {
        DBHANDLE db = NULLHANDLE;
        if (EngDbOpen("test.qsf", &db) || EngNoteDelete(db, ids.first, 0)) return 2;
        return EngDbClose(db) ? 3 : 0;
    });
    DBHANDLE theirs = makeDb("theirs.qsf");
    NOTEHANDLE t = newNote(theirs);
    const std::string theirBytes = "THEIRS-" + pattern(993, 7);
    ASSERT_EQ(attach(t, "t", theirBytes, "t.bin"), 0);
    const NOTEID theirId = save(t);
    DBHANDLE db = makeDb();
    NOTEID ids[2];
    for (NOTEID& id : ids) {
        NOTEHANDLE mine = newNote(db);
        ASSERT_EQ(attach(mine, "m", "MINE---" + pattern(993, 8), "m.bin"), 0);
        id = save(mine);
    }
    ASSERT_EQ(fileItems(open(db, ids[0])).front().objectId, fileItems(t).front().objectId);
    NOTEHANDLE stale[2] = {open(db, ids[0]), open(db, ids[1])};

    other.start({ids[0], 0});
    ASSERT_EQ(other.finish(), 0);
    NOTEHANDLE second = open(db, ids[1]);
    ASSERT_EQ(EngNoteDeleteAttachment(second, fileItems(second).front().block), 0);
    save(second);

    for (NOTEHANDLE h : stale) {
        NOTEHANDLE copy = duplicate(h);
        EXPECT_EQ(copyInto(copy, theirs), ERR_OBJECT_NOT_FOUND);
        EXPECT_EQ(EngNoteUpdate(copy, 0), ERR_OBJECT_NOT_FOUND);  // still a note of its own database
    }
    EXPECT_EQ(objectCount("theirs.qsf"), 1);
    EXPECT_EQ(sqlInt(env_.file("theirs.qsf"), "SELECT count(*) FROM notes WHERE class = 1"), 1);
    NOTEHANDLE h = open(theirs, theirId);
    EXPECT_EQ(extract(h, fileItems(h).front().block, "t.out"), theirBytes);
}

// A duplicate borrows its source's objects until its next use: when another process frees them
// meanwhile (it replaces the attachment), the duplicate's update has nothing to copy and fails
// rather than store a value naming nothing.
TEST_F(Attachments, ADuplicateWhoseSourcesObjectsAnotherProcessFreedIsNotStored) {
    LaterProcess other([this](NoteIds ids) {
        DBHANDLE db = NULLHANDLE;
        NOTEHANDLE n = NULLHANDLE;
        if (EngDbOpen("test.qsf", &db) || EngNoteOpen(db, ids.first, 0, &n)) return 2;
        const std::vector<FileItem> files = fileItems(n);
        if (files.size() != 1 || EngNoteDeleteAttachment(n, files[0].block) || attach(n, "b", "replaced") ||
            EngNoteUpdate(n, 0))
            return 3;
        return EngNoteClose(n) || EngDbClose(db) ? 4 : 0;
    });
    DBHANDLE db = makeDb();
    NOTEHANDLE n = newNote(db);
    ASSERT_EQ(attach(n, "a", "payload"), 0);
    const NOTEID id = save(n);
    NOTEHANDLE dup = duplicate(open(db, id));
    ORIGINATORID oid{};
    ASSERT_EQ(EngDbNewOriginatorId(db, &oid), 0);
    ASSERT_EQ(EngNoteWriteHeader(dup, NOTE_MEMBER_OID, &oid), 0);
    ASSERT_EQ(EngNoteWriteHeader(dup, NOTE_MEMBER_ID, nullptr), 0);

    other.start({id, 0});
    ASSERT_EQ(other.finish(), 0);
    EXPECT_EQ(EngNoteUpdate(dup, 0), ERR_OBJECT_NOT_FOUND);
    EXPECT_EQ(sqlInt(env_.file("test.qsf"), "SELECT count(*) FROM notes WHERE class = 1"), 1);
    EXPECT_EQ(objectCount(), 1);
    NOTEHANDLE h = open(db, id);
    EXPECT_EQ(extract(h, fileItems(h).front().block, "b.out"), "replaced");
}

TEST_F(Attachments, AnEncryptedNotesObjectsAreSealed) {
    ASSERT_EQ(EngSecAddSecretKey("Sales"), 0);
    DBHANDLE db = makeDb();
    NOTEHANDLE n = newNote(db);
    const std::string secret = "TOPSECRET-ATTACHMENT-" + pattern(70000);
    ASSERT_EQ(attach(n, "clear", secret), 0);
    ASSERT_EQ(EngItemSetText(n, "SecretEncryptionKeys", "Sales", TEXT_NUL_TERMINATED), 0);
    save(n);
    const DWORD clearObject = fileItems(n).front().objectId;
    EXPECT_TRUE(contains(stored(), "TOPSECRET-ATTACHMENT"));

    // The encrypted copy, stored over the note, names a sealed copy; the clear object goes.
    NOTEHANDLE copy = NULLHANDLE;
    ASSERT_EQ(EngNoteCopyEncrypted(n, 0, &copy), 0);
    notes_.push_back(copy);
    // Attached to the encrypted note: sealed as well.
    ASSERT_EQ(attach(copy, "later", "TOPSECRET-LATER-" + pattern(1000)), 0);
    NOTEID id = save(copy);
    EXPECT_FALSE(objectExists(db, clearObject));
    ASSERT_EQ(EngDbClose(db), 0);
    dbs_.clear();
    EXPECT_FALSE(contains(stored(), "TOPSECRET-ATTACHMENT"));
    EXPECT_FALSE(contains(stored(), "TOPSECRET-LATER"));

    db = openDb("test.qsf");
    NOTEHANDLE h = open(db, id);
    EXPECT_TRUE(fileItems(h).empty());  // the items themselves are sealed
    DECRYPTION_KEY key{};
    ASSERT_EQ(EngNoteDecrypt(h, 0, &key), 0);
    std::vector<FileItem> files = fileItems(h);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(extract(h, files[0].block, "one", &key), secret);
    EXPECT_EQ(extract(h, files[1].block, "two"), "TOPSECRET-LATER-" + pattern(1000));

    // A sealed block that was changed is refused, and nothing is written.
    ASSERT_EQ(EngDbClose(db), 0);
    dbs_.clear();
    notes_.erase(std::remove(notes_.begin(), notes_.end(), h), notes_.end());
    EngNoteClose(h);
    // Stored byte 70000 lies in the object's second 64 KiB block.
    const int64_t row = (int64_t(files[0].objectId) << 16) + 1;
    const int64_t at = sqlInt(env_.file("test.qsf"), "SELECT pos FROM object_extents WHERE id = " + std::to_string(row));
    {
        std::fstream side(env_.file("test.qsf-objects"), std::ios::in | std::ios::out | std::ios::binary);
        side.seekg(at + 70000 - 65536);
        char byte = static_cast<char>(side.get() ^ 0x01);
        side.seekp(at + 70000 - 65536);
        side.put(byte);
        ASSERT_TRUE(side.good());
    }
    db = openDb("test.qsf");
    h = open(db, id);
    ASSERT_EQ(EngNoteDecrypt(h, 0, nullptr), 0);
    EXPECT_EQ(EngNoteExtractFile(h, fileItems(h)[0].block, env_.file("bad").c_str(), nullptr), ERR_SEC_TAMPERED);
    for (const std::string& name : folderNames(env_.dir()))
        EXPECT_TRUE(name != "bad" && !contains(name, ".new-")) << name;
}

// A signature covers the bytes of the files the signed note attaches, not only their "$FILE"
// values: bytes rewritten, cut or freed under a signed value no longer verify. A sealed copy of
// the file still does, since the clear bytes are what was signed.
TEST_F(Attachments, ASignatureCoversTheBytesOfTheAttachedFiles) {
    DBHANDLE db = makeDb();
    const std::string report = pattern(70000, 5);
    auto signedNote = [&]() {
        NOTEHANDLE n = newNote(db);
        EXPECT_EQ(EngItemSetText(n, "Subject", "Figures", TEXT_NUL_TERMINATED), 0);
        EXPECT_EQ(attach(n, "report.bin", report), 0);
        EXPECT_EQ(EngNoteAddSignature(n), 0);
        return save(n);
    };
    auto rewriteByte = [&](DWORD object, DWORD at) {
        MEMHANDLE bytes = NULLHANDLE;
        ASSERT_EQ(EngObjectRead(db, object, at, 1, &bytes), 0);
        static_cast<char*>(EngMemLock(bytes))[0] ^= 0x01;
        EngMemUnlock(bytes);
        EXPECT_EQ(EngObjectWrite(db, object, bytes, at, 1), 0);
        EngMemFree(bytes);
    };
    const struct {
        const char* what;
        std::function<void(DWORD)> change;
    } changes[] = {
        {"a byte of the second block rewritten", [&](DWORD object) { rewriteByte(object, 70000 - 100); }},
        {"the first byte rewritten", [&](DWORD object) { rewriteByte(object, 0); }},
        {"the file cut short", [&](DWORD object) { EXPECT_EQ(EngObjectRealloc(db, object, 1000), 0); }},
        {"the bytes freed", [&](DWORD object) { EXPECT_EQ(EngObjectFree(db, object), 0); }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.what);
        const NOTEID id = signedNote();
        NOTEHANDLE h = open(db, id);
        ASSERT_EQ(EngNoteVerifySignature(h, 0, nullptr, nullptr, nullptr), 0);
        change.change(fileItems(h).front().objectId);
        EXPECT_EQ(EngNoteVerifySignature(h, 0, nullptr, nullptr, nullptr), ERR_SEC_MODIFIED);
        EXPECT_EQ(EngNoteVerifySignature(open(db, id), 0, nullptr, nullptr, nullptr), ERR_SEC_MODIFIED);
    }

    // Encrypted after signing, the file is sealed anew and the signature still holds.
    NOTEHANDLE n = open(db, signedNote());
    NOTEHANDLE copy = NULLHANDLE;
    ASSERT_EQ(EngNoteCopyEncrypted(n, ENCRYPT_WITH_USER_PUBLIC_KEY, &copy), 0);
    notes_.push_back(copy);
    const NOTEID sealed = save(copy);
    NOTEHANDLE h = open(db, sealed);
    EXPECT_EQ(EngNoteVerifySignature(h, 0, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(EngNoteDecrypt(h, 0, nullptr), 0);
    EXPECT_EQ(EngNoteVerifySignature(h, 0, nullptr, nullptr, nullptr), 0);
}

// OLE objects: storages kept as pages among the note's attachments.
class OleObjects : public Attachments {
protected:
    const BYTE classId_[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

    STATUS create(NOTEHANDLE n, const std::string& bytes, const char* storage, const char* field = "Body") {
        wytest::writeFile(env_.file("ole.src"), bytes);
        return EngObjectOleCreate(n, env_.file("ole.src").c_str(), storage, 1, "Sheet", field, classId_, 3, 0x28, 0, 0);
    }
    std::string extractOle(NOTEHANDLE n, const char* storage, STATUS expect = NOERROR) {
        std::remove(env_.file("ole.out").c_str());
        EXPECT_EQ(EngObjectOleExtract(n, storage, env_.file("ole.out").c_str(), nullptr, 1, 0), expect) << storage;
        return wytest::readFile(env_.file("ole.out"));
    }
    // The "$OLEOBJINFO" values in stored order.
    std::vector<std::string> infoValues(NOTEHANDLE n) {
        std::vector<std::string> out;
        BLOCKID item, value;
        WORD type;
        DWORD length;
        for (STATUS st = EngItemFind(n, "$OLEOBJINFO", 11, &item, &type, &value, &length); st == NOERROR;
             st = EngItemFindNext(n, item, "$OLEOBJINFO", 11, &item, &type, &value, &length)) {
            auto* p = static_cast<const char*>(EngMemLock(value.pool)) + value.block;
            out.emplace_back(p, length);
            EngMemUnlock(value.pool);
        }
        return out;
    }
    // A page table record and its slots.
    static std::string table(DWORD version, DWORD count, DWORD pageSize, DWORD fileSize,
                             const std::vector<std::string>& slots) {
        DWORD record[8] = {version, count, pageSize, 0, fileSize, 0, 0, 0};
        std::string t(reinterpret_cast<const char*>(record), sizeof record);
        for (const std::string& s : slots) t += s + std::string(10 - s.size(), '\0');
        return t;
    }
};

TEST_F(OleObjects, StorageIsKeptInPagesAndComesBackWhole) {
    ASSERT_EQ(EngEnvSetString("QSF_LOCKBYTES_PAGESIZE", "4096"), 0);
    DBHANDLE db = makeDb();
    NOTEHANDLE n = newNote(db);
    ASSERT_EQ(attach(n, "plain", "an ordinary attachment"), 0);
    const std::string bytes = pattern(10000, 7);
    ASSERT_EQ(create(n, bytes, "Storage1"), 0);
    EXPECT_EQ(create(n, "x", "Storage1"), ERR_BAD_PARAM) << "the name is taken";
    ASSERT_EQ(create(n, "", nullptr, ""), 0) << "an empty file, named by the engine";

    std::vector<FileItem> files = fileItems(n);
    ASSERT_EQ(files.size(), 1u + 3 + 1 + 1);  // plain, three pages and a table, an empty table
    for (size_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(files[i].name.substr(0, 3), "EXT");
        EXPECT_EQ(files[i].name.size(), 8u);
        EXPECT_EQ(files[i].size, 4096u);
        EXPECT_EQ(files[i].host, OLE_PAGE_HOST_TYPE);
        EXPECT_EQ(files[i].flags, FILEFLAG_INDOC);
    }
    EXPECT_EQ(files[4].name, "Storage1");
    EXPECT_EQ(files[4].size, 32u + 3 * 10);
    std::vector<std::string> infos = infoValues(n);
    ASSERT_EQ(infos.size(), 2u);
    ASSERT_EQ(infos[0].size(), 2u + 48 + 8 + 5 + 4);
    WORD words[6];
    std::memcpy(words, infos[0].data() + 2, sizeof words);
    EXPECT_EQ(words[0], OLE_INFO_SIGNATURE);
    EXPECT_EQ(words[1], 48);
    EXPECT_EQ(words[2], 8);
    EXPECT_EQ(words[3], 5);
    EXPECT_EQ(words[4], 4);
    EXPECT_EQ(infos[0].substr(2 + 12, 16), std::string(reinterpret_cast<const char*>(classId_), 16));
    EXPECT_EQ(infos[0].substr(2 + 48), "Storage1SheetBody");
    const std::string engineName = infos[1].substr(2 + 48, 8);
    EXPECT_EQ(engineName.substr(0, 3), "OLE");

    EXPECT_EQ(extractOle(n, "Storage1"), bytes);
    EXPECT_EQ(extractOle(n, nullptr), bytes) << "no name: the first object";
    NOTEID id = save(n);
    ASSERT_EQ(EngDbClose(db), 0);
    dbs_.clear();
    db = openDb("test.qsf");
    NOTEHANDLE h = open(db, id);
    EXPECT_EQ(extractOle(h, "Storage1"), bytes);
    EXPECT_EQ(extractOle(h, engineName.c_str()), "");
    EXPECT_EQ(EngObjectOleExtract(h, "Storage1", env_.file("x").c_str(), nullptr, 2, 0), ERR_BAD_PARAM);

    // Deleting takes pages, table and item; the other attachment and object stay.
    const DWORD pageObject = fileItems(h)[1].objectId;
    ASSERT_EQ(EngObjectOleDelete(h, "Storage1", 1, nullptr, 0), 0);
    EXPECT_EQ(EngObjectOleDelete(h, "Storage1", 1, nullptr, 0), ERR_ITEM_NOT_FOUND);
    files = fileItems(h);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, "plain");
    EXPECT_EQ(infoValues(h).size(), 1u);
    save(h);
    EXPECT_FALSE(objectExists(db, pageObject));
    EXPECT_EQ(extract(h, files[0].block, "plain.out"), "an ordinary attachment");
}

// The pages of a deleted storage leave the side file as an attachment's blocks do: rounds of
// making and deleting an object of many pages leave the space they took no larger than one.
TEST_F(OleObjects, DeletedStoragesGiveTheirSpaceBack) {
    const std::string side = env_.file("test.qsf-objects");
    auto onDisk = [&] {
        struct stat sb {};
        return ::stat(side.c_str(), &sb) == 0 ? int64_t(sb.st_blocks) * 512 : int64_t(-1);
    };
    DBHANDLE db = makeDb();
    NOTEHANDLE n = newNote(db);
    // A file beside the storages that stays (an odd size, so that the pages never start on a
    // block of the file system).
    ASSERT_EQ(attach(n, "kept", pattern(1001, 3)), 0);
    save(n);
    const int64_t base = onDisk();
    {
        // Where the file system cannot make holes, nothing can be given back.
        ASSERT_EQ(attach(n, "probe", pattern(200000, 4)), 0);
        save(n);
        const int64_t full = onDisk();
        ASSERT_EQ(EngNoteDeleteAttachment(n, fileItems(n).back().block), 0);
        save(n);
        if (onDisk() > full - 150000) GTEST_SKIP() << "no holes in this file system";
    }
    for (int round = 0; round < 20; ++round) {
        ASSERT_EQ(create(n, pattern(100000, round), "Sheet"), 0);
        save(n);
        ASSERT_EQ(EngObjectOleDelete(n, "Sheet", 1, nullptr, 0), 0);
        save(n);
    }
    EXPECT_LE(onDisk(), base + 3 * 4096) << "before: " << base;
    const NOTEID id = save(n);
    NOTEHANDLE h = open(db, id);
    EXPECT_EQ(infoValues(h).size(), 0u);
    ASSERT_EQ(fileItems(h).size(), 1u);
    EXPECT_EQ(extract(h, fileItems(h)[0].block, "kept.out"), pattern(1001, 3));
}

TEST_F(OleObjects, PageTablesThatLieGiveAStatusAndWriteNothing) {
    DBHANDLE db = makeDb();
    NOTEHANDLE n = newNote(db);
    ASSERT_EQ(attach(n, "p1", std::string(100, 'a'), "EXT00001"), 0);
    ASSERT_EQ(attach(n, "p2", std::string(4096, 'b'), "EXT00002"), 0);
    struct Case {
        const char* name;
        std::string table;
    } cases[] = {
        {"Version2", table(2, 1, 4096, 0, {"EXT00002"})},
        {"MorePagesThanSlots", table(1, 3, 4096, 0, {"EXT00002"})},
        {"SizePastThePages", table(1, 1, 4096, 5000, {"EXT00002"})},
        {"PageMissing", table(1, 2, 4096, 0, {"EXT00002", "EXT09999"})},
        {"PageShorterThanSaid", table(1, 1, 4096, 200, {"EXT00001"})},
        {"ZeroPageSize", table(1, 1, 0, 0, {"EXT00002"})},
        {"ShortRecord", std::string(20, '\1')},
    };
    for (const Case& c : cases) ASSERT_EQ(attach(n, "t", c.table, c.name), 0) << c.name;
    const size_t before = fileItems(n).size();
    for (const Case& c : cases) {
        EXPECT_EQ(extractOle(n, c.name, ERR_CORRUPT), "") << c.name;
        for (const std::string& name : folderNames(env_.dir()))
            EXPECT_TRUE(name != "ole.out" && !contains(name, ".new-")) << c.name << ": " << name;
    }
    EXPECT_EQ(fileItems(n).size(), before);
    // A table that holds together over a short last page reads its bytes.
    ASSERT_EQ(attach(n, "t", table(1, 2, 4096, 4196, {"EXT00002", "EXT00001"}), "Good"), 0);
    EXPECT_EQ(extractOle(n, "Good"), std::string(4096, 'b') + std::string(100, 'a'));
    EXPECT_EQ(extractOle(n, "Missing", ERR_ITEM_NOT_FOUND), "");
}

TEST_F(OleObjects, AnEncryptedNotesPagesAreSealed) {
    ASSERT_EQ(EngSecAddSecretKey("Sales"), 0);
    DBHANDLE db = makeDb();
    NOTEHANDLE n = newNote(db);
    ASSERT_EQ(EngItemSetText(n, "SecretEncryptionKeys", "Sales", TEXT_NUL_TERMINATED), 0);
    NOTEHANDLE copy = NULLHANDLE;
    ASSERT_EQ(EngNoteCopyEncrypted(n, 0, &copy), 0);
    notes_.push_back(copy);
    const std::string secret = "TOPSECRET-STORAGE-" + pattern(9000);
    ASSERT_EQ(create(copy, secret, "Storage1"), 0);
    NOTEID id = save(copy);
    ASSERT_EQ(EngDbClose(db), 0);
    dbs_.clear();
    EXPECT_FALSE(contains(stored(), "TOPSECRET-STORAGE"));
    db = openDb("test.qsf");
    NOTEHANDLE h = open(db, id);
    DECRYPTION_KEY key{};
    ASSERT_EQ(EngNoteDecrypt(h, 0, &key), 0);
    EXPECT_EQ(extractOle(h, "Storage1"), secret);
}

// Another process replaces a document's attachment and OLE object, and gives an attachment to a
// document that had none, while this one holds both open. Neither stale handle stores its change
// over the version it did not see, whatever the note holds; nor can a copy of the first, naming
// objects that are gone, be stored in this database or another. The other process's versions
// stay whole, and no object is left that no stored note names.
TEST_F(OleObjects, AStaleHandleNeitherStoresNorCopiesObjectsThatAreGone) {
    LaterProcess other([this](NoteIds ids) {
        DBHANDLE db = NULLHANDLE;
        NOTEHANDLE n = NULLHANDLE, plain = NULLHANDLE;
        if (EngDbOpen("test.qsf", &db) || EngNoteOpen(db, ids.first, 0, &n) || EngNoteOpen(db, ids.second, 0, &plain))
            return 2;
        const std::vector<FileItem> files = fileItems(n);
        const auto a = std::find_if(files.begin(), files.end(), [](const FileItem& f) { return f.name == "a.txt"; });
        if (a == files.end() || EngNoteDeleteAttachment(n, a->block) || EngObjectOleDelete(n, "Sheet", 1, nullptr, 0))
            return 3;
        if (attach(n, "b", "SECOND", "b.txt") || create(n, pattern(20000, 2), "Sheet2") || EngNoteUpdate(n, 0)) return 4;
        if (attach(plain, "c", "THIRD", "c.txt") || EngNoteUpdate(plain, 0)) return 5;
        return EngNoteClose(n) || EngNoteClose(plain) || EngDbClose(db) ? 6 : 0;
    });
    DBHANDLE db = makeDb();
    DBHANDLE elsewhere = makeDb("other.qsf");
    NOTEHANDLE n = newNote(db);
    ASSERT_EQ(attach(n, "a", "FIRST", "a.txt"), 0);
    ASSERT_EQ(create(n, pattern(20000, 1), "Sheet"), 0);
    const NOTEID id = save(n);
    NOTEHANDLE m = newNote(db);
    ASSERT_EQ(EngItemSetText(m, "Subject", "plain", TEXT_NUL_TERMINATED), 0);
    const NOTEID plainId = save(m);
    NOTEHANDLE stale = open(db, id), stalePlain = open(db, plainId);

    other.start({id, plainId});
    ASSERT_EQ(other.finish(), 0);
    ASSERT_EQ(EngItemSetText(stale, "Subject", "stale", TEXT_NUL_TERMINATED), 0);
    EXPECT_EQ(EngNoteUpdate(stale, 0), ERR_NOTE_CHANGED);
    NOTEHANDLE copy = duplicate(stale);
    ASSERT_EQ(copyInto(copy, db), 0);
    EXPECT_EQ(EngNoteUpdate(copy, 0), ERR_OBJECT_NOT_FOUND);
    EXPECT_EQ(copyInto(duplicate(stale), elsewhere), ERR_OBJECT_NOT_FOUND);
    ASSERT_EQ(EngItemSetText(stalePlain, "Subject", "changed", TEXT_NUL_TERMINATED), 0);
    EXPECT_EQ(EngNoteUpdate(stalePlain, 0), ERR_NOTE_CHANGED);

    EXPECT_EQ(sqlInt(env_.file("test.qsf"), "SELECT count(*) FROM notes WHERE class = 1"), 2);
    EXPECT_EQ(objectCount("other.qsf"), 0);
    NOTEHANDLE h = open(db, id);
    EXPECT_EQ(text(h, "Subject"), "");
    const std::vector<FileItem> files = fileItems(h);
    const auto b = std::find_if(files.begin(), files.end(), [](const FileItem& f) { return f.name == "b.txt"; });
    ASSERT_NE(b, files.end());
    EXPECT_EQ(extract(h, b->block, "b.out"), "SECOND");
    EXPECT_EQ(extractOle(h, "Sheet2"), pattern(20000, 2));
    EXPECT_EQ(extractOle(h, "Sheet", ERR_ITEM_NOT_FOUND), "");
    NOTEHANDLE p = open(db, plainId);
    EXPECT_EQ(text(p, "Subject"), "plain");
    const std::vector<FileItem> plainFiles = fileItems(p);
    ASSERT_EQ(plainFiles.size(), 1u);
    EXPECT_EQ(extract(p, plainFiles.front().block, "c.out"), "THIRD");
    EXPECT_EQ(objectCount(), static_cast<int64_t>(files.size() + 1));
}

// Objects written for a note that is never stored go: when the note closes, or, when the process
// that wrote them is killed first, at the next open of the file after its end (while it runs,
// they are its own).
TEST_F(OleObjects, ObjectsOfANoteNeverStoredDoNotStayBehind) {
    int written[2];
    ASSERT_EQ(::pipe(written), 0);
    LaterProcess other([&](NoteIds) {
        DBHANDLE db = NULLHANDLE;
        NOTEHANDLE n = NULLHANDLE;
        if (EngDbOpen("test.qsf", &db) || EngNoteCreate(db, &n)) return 2;
        if (attach(n, "x", "LOSTBYTES-" + pattern(70000, 5)) || create(n, pattern(30000, 6), "Sheet")) return 3;
        if (::write(written[1], "w", 1) != 1) return 4;
        ::pause();  // until killed, before it stores the note
        return 5;
    });
    DBHANDLE db = makeDb();
    NOTEHANDLE kept = newNote(db);
    ASSERT_EQ(attach(kept, "k", "KEPT"), 0);
    const NOTEID id = save(kept);

    // Closed without being stored: a new note, and a stored one given more.
    for (NOTEHANDLE h : {newNote(db), open(db, id)}) {
        ASSERT_EQ(attach(h, "d", "DROPPED-" + pattern(70000, 3)), 0);
        ASSERT_EQ(create(h, pattern(30000, 4), "Sheet"), 0);
        EXPECT_GT(objectCount(), 1);
        close(h);
        EXPECT_EQ(objectCount(), 1);
    }

    other.start({});
    char c = 0;
    ASSERT_EQ(::read(written[0], &c, 1), 1);
    const int64_t held = objectCount();
    EXPECT_GT(held, 1);
    closeDb(db);
    db = openDb("test.qsf");
    EXPECT_EQ(objectCount(), held);
    other.kill();
    closeDb(db);
    db = openDb("test.qsf");
    EXPECT_EQ(objectCount(), 1);
    NOTEHANDLE h = open(db, id);
    EXPECT_EQ(extract(h, fileItems(h).front().block, "k.out"), "KEPT");
    for (NOTEHANDLE n : notes_) EngNoteClose(n);
    notes_.clear();
    closeDb(db);
    EXPECT_FALSE(contains(stored(), "DROPPED-"));
    EXPECT_FALSE(contains(stored(), "LOSTBYTES-"));
    ::close(written[0]);
    ::close(written[1]);
}
