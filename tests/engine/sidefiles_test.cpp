// A walk over the databases of a folder (a lookup by replica ID, the pairing of a replication, a
// directory search) leaves the side files of databases alone. POSIX locks belong to the process:
// opening and closing a database's log or shared index would drop the locks that the process's
// own connection holds on it, and another process would then take the index for unused and
// rebuild it (cut short) under the one still using it, which dies of a bus error at its next read.
#include "replica_fixture.h"

#include <fcntl.h>
#include <sys/wait.h>

namespace {

class EngineSideFiles : public EngineReplicate {
protected:
    // Whether another process finds a lock on the file: a child asks for the whole of it.
    static bool lockedElsewhere(const std::string& file) {
        const pid_t child = ::fork();
        if (child == 0) {
            const int fd = ::open(file.c_str(), O_RDWR);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            const bool held = fd >= 0 && ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
            ::_exit(held ? 0 : 1);
        }
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
};

TEST_F(EngineSideFiles, AWalkOverAFolderKeepsTheLocksOfTheDatabasesInUse) {
    makePair("held.qsf");
    struct Road {
        const char* name;
        std::function<void()> walk;
    } const roads[] = {
        {"lookup by replica ID",
         [] {
             for (const char* folder : {"", "Srv!!"}) {
                 DBHANDLE dir = NULLHANDLE;
                 ASSERT_EQ(EngDbOpen(folder, &dir), 0);
                 const TIMEDATE none{{1, 2}};
                 char path[256];
                 EXPECT_EQ(EngDbFindByReplicaId(dir, &none, path, sizeof path), ERR_NOEXIST);
                 EngDbClose(dir);
             }
         }},
        {"replication",
         [] {
             REPLSTATS stats{};
             EXPECT_EQ(EngReplReplicate(nullptr, "Srv", 0, 0, nullptr, nullptr, &stats), 0);
         }},
        {"directory search",
         [] {
             DBHANDLE dir = NULLHANDLE;
             ASSERT_EQ(EngDbOpen("", &dir), 0);
             int found = 0;
             EXPECT_EQ(EngDbSearch(
                           dir, NULLHANDLE, nullptr, SEARCH_FILETYPE, SEARCH_FILE_ALL | SEARCH_FILE_SUBFOLDERS, nullptr,
                           [](void* context, const SEARCH_MATCH*, const void*) -> STATUS {
                               ++*static_cast<int*>(context);
                               return NOERROR;
                           },
                           &found, nullptr),
                       0);
             EXPECT_EQ(found, 1);  // held.qsf, and none of its side files
             EngDbClose(dir);
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        // Both replicas in use, each with a change in its log.
        DBHANDLE local = openDb("held.qsf"), server = openDb("Srv!!held.qsf");
        saveNote(local, NOTE_CLASS_DOCUMENT, {{"Subject", "local"}});
        saveNote(server, NOTE_CLASS_DOCUMENT, {{"Subject", "server"}});
        for (const char* file : {"held.qsf-shm", "servers/Srv/held.qsf-shm"})
            ASSERT_TRUE(lockedElsewhere(env_.file(file))) << file;
        road.walk();
        for (const char* file : {"held.qsf-shm", "servers/Srv/held.qsf-shm"})
            EXPECT_TRUE(lockedElsewhere(env_.file(file))) << file;
        closeDb(local);
        closeDb(server);
    }
}

}  // namespace
