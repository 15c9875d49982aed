// Another process using a database file: opens it with SQLite, prints how many notes it holds
// and closes it again. Its close folds the log back and removes it when it finds no other
// process using the file, as any other program's would.
#include <sqlite3.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DATABASE-FILE\n", argv[0]);
        return 2;
    }
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    long long count = -1;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT count(*) FROM notes", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        count = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    const bool closed = sqlite3_close(db) == SQLITE_OK;
    if (count < 0 || !closed) return 1;
    std::printf("%lld\n", count);
    return 0;
}
