// The fuzz targets' shared pieces: the private engine environment and the property checks.
#include "support.h"

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fuzz {
namespace {

std::string g_dataDir;

void removeTree(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

void stopEngine() {
    EngInitStop();
    if (!g_dataDir.empty()) removeTree(g_dataDir);
}

void check(STATUS st, const char* what) {
    if (st != NOERROR) fail(what, "status " + std::to_string(st));
}

// A database with a few documents of the usual item types and a view, for targets that read
// notes.
void makeBaseDatabase() {
    check(EngDbCreate("base.qsf", 0, FALSE, 0, 0, 0), "EngDbCreate base.qsf");
    DBHANDLE db;
    check(EngDbOpen("base.qsf", &db), "EngDbOpen base.qsf");
    for (int i = 0; i < 3; ++i) {
        NOTEHANDLE note;
        check(EngNoteCreate(db, &note), "EngNoteCreate");
        const std::string subject = "Note " + std::to_string(i);
        EngItemSetText(note, "Subject", subject.c_str(), TEXT_NUL_TERMINATED);
        const double number = i * 1.5;
        EngItemAppend(note, ITEM_SUMMARY, "Amount", 6, TYPE_NUMBER, &number, sizeof number);
        TIMEDATE when;
        EngTimeNow(&when);
        EngItemAppend(note, ITEM_SUMMARY, "When", 4, TYPE_TIME, &when, sizeof when);
        const char list[] = "\x02\x00\x01\x00\x02\x00" "abc";
        EngItemAppend(note, ITEM_SUMMARY, "Tags", 4, TYPE_TEXT_LIST, list, sizeof list - 1);
        check(EngNoteUpdate(note, 0), "EngNoteUpdate");
        EngNoteClose(note);
    }
    NOTEHANDLE view;
    check(EngNoteCreate(db, &view), "EngNoteCreate view");
    const WORD viewClass = NOTE_CLASS_VIEW;
    EngNoteWriteHeader(view, NOTE_MEMBER_CLASS, &viewClass);
    EngItemSetText(view, "$TITLE", "All", TEXT_NUL_TERMINATED);
    check(EngNoteUpdate(view, 0), "EngNoteUpdate view");
    EngNoteClose(view);
    EngDbClose(db);
}

}  // namespace

std::vector<std::string> split(const uint8_t* data, size_t size, char separator) {
    std::vector<std::string> out(1);
    for (size_t i = 0; i < size; ++i) {
        if (static_cast<char>(data[i]) == separator)
            out.emplace_back();
        else
            out.back() += static_cast<char>(data[i]);
    }
    return out;
}

void startEngine(const std::string& extraIni) {
    if (!g_dataDir.empty()) return;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/pendrel-fuzz-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (!::mkdtemp(buffer.data())) fail("mkdtemp");
    g_dataDir = buffer.data();
    ::mkdir((g_dataDir + "/sub").c_str(), 0700);
    ::mkdir((g_dataDir + "/servers").c_str(), 0700);
    ::mkdir((g_dataDir + "/servers/Mail1").c_str(), 0700);
    writeFile(g_dataDir + "/servers/Mail1/server.name", "CN=Mail1/O=Acme\n");
    // A link that leads out of the data directory: resolution must refuse paths through it.
    if (::symlink("/", (g_dataDir + "/out").c_str()) != 0) std::perror("fuzz: symlink");
    const std::string ini = g_dataDir + "/PENDREL.INI";
    writeFile(ini, "[Pendrel]\nDirectory=" + g_dataDir + "\nServersDirectory=" + g_dataDir + "/servers\n" + extraIni);
    pinClock();
    // Each connection's page cache takes its room in one block at its first page (as much as
    // the cache holds, at most the engine's 8 MiB): pages dropped when a database shrinks go
    // back to the block, and pages read as it grows again come from it. Taken page by page, a
    // page the cache takes late in a run stays allocated after the input, and libFuzzer runs an
    // input that leaves more blocks than it freed a second time, to look for a leak.
    if (sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, -8192) != SQLITE_OK)
        fail("size SQLite's page cache before it starts");
    check(EngInitStartFromConfig(ini.c_str()), "EngInitStartFromConfig");
    std::atexit(stopEngine);
    makeBaseDatabase();
}

const std::string& dataDir() { return g_dataDir; }

std::string iniPath() { return g_dataDir + "/PENDREL.INI"; }

void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz: property broken: %s %s\n", what, detail.c_str());
    std::abort();
}

NoLeaks::~NoLeaks() {
    const uint32_t after = EngTestLiveHandles();
    if (after != before_) fail("no engine handles left behind", std::to_string(after - before_) + " more");
}

std::string memText(MEMHANDLE handle, DWORD length) {
    const char* p = static_cast<const char*>(EngMemLock(handle));
    if (!p) fail("EngMemLock of a handle the engine gave");
    std::string s(p, length);
    EngMemUnlock(handle);
    return s;
}

MEMHANDLE memOf(const std::string& bytes) {
    MEMHANDLE h = NULLHANDLE;
    if (EngMemAlloc(0, static_cast<DWORD>(bytes.size()), &h) != NOERROR) fail("EngMemAlloc");
    void* p = EngMemLock(h);
    if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    EngMemUnlock(h);
    return h;
}

std::string scratchFolder(const std::string& name) {
    static std::vector<std::string> made;
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/pendrel-fuzz-" + name + "-XXXXXX";
    if (!::mkdtemp(&path[0])) fail("mkdtemp", path);
    if (made.empty())
        std::atexit([] {
            for (const std::string& folder : made) std::filesystem::remove_all(folder);
        });
    made.push_back(path);
    return path;
}

bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string databaseSnapshot(const std::string& path) {
    const std::string copy = path + ".snapshot";
    ::unlink(copy.c_str());
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    sqlite3_stmt* st = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "VACUUM INTO ?1", -1, &st, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_bind_text(st, 1, copy.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK;
    ok = ok && sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    sqlite3_close(db);
    std::string bytes = ok ? readFile(copy) : std::string();
    ::unlink(copy.c_str());
    return bytes;
}

void pinClock() {
    EngTestSetClock(1767225600, 0);  // 1 January 2026, 00:00 UTC
    EngTestSetZone(0, 0);
}

}  // namespace fuzz
