// The registry: statuses and value types, bounds, persistence in its file, and failures that
// leave the file and the tree as they were.
#include "npendrel_test.h"
#include "win32registry.h"
#include "wytest.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Drives the registry calls and checks three things in turn: the status, what a later query sees,
// and often the exact text of the backing file. The fixture's useFile names that file in
// PENDREL_REGISTRY and resets the registry, which lets one test process play several in a row.
// Handles do not carry over such a reset, so the tests close theirs first and open keys anew.
// Damaged files are written by hand in the registry's own text form, to show that they are refused
// and left unchanged.
class Registry : public ::testing::Test {
protected:
    void SetUp() override { useFile(""); }
    // The environment belongs to the whole process, so the variable is removed here; otherwise a
    // later test could start from this test's path.
    void TearDown() override {
        unsetenv("PENDREL_REGISTRY");
        WyRegistryReset();
    }
    // An empty path removes the variable. The reset comes last, so that whatever is loaded
    // afterwards comes from the file just named; with the order reversed, a load could still use
    // the old name.
    void useFile(const std::string& path) {
        if (path.empty())
            unsetenv("PENDREL_REGISTRY");
        else
            setenv("PENDREL_REGISTRY", path.c_str(), 1);
        WyRegistryReset();
    }
    // Makes the whole path in one call, missing parents included. A failure is recorded without
    // stopping the test, and the handle stays null unless the call set it. The caller owns the
    // handle and has to close it.
    HKEY create(const char* path) {
        HKEY key = nullptr;
        DWORD disposition = 0;
        EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition),
                  ERROR_SUCCESS);
        return key;
    }
    // Passes the length without the terminating zero, so a query has to supply it: "Ann" goes in
    // as 3 bytes and is reported as 4.
    LONG setText(HKEY key, const char* name, const std::string& text) {
        return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()), static_cast<DWORD>(text.size()));
    }
    LONG setNumber(HKEY key, const char* name, DWORD value) {
        return RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    }

    // The test framework builds a new fixture object for each test, so no test finds another's
    // registry file here.
    wytest::TempDir dir;
};

}  // namespace

TEST_F(Registry, KeysAndValuesAnswerThePlatformsStatuses) {
    HKEY users = create("Software\\Mivora\\Brisca for PalmPilot\\Users");
    ASSERT_NE(users, nullptr);
    HKEY open = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Mivora\\Nothing", 0, KEY_ALL_ACCESS, &open), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(open, nullptr);
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "software\\MIVORA", 0, KEY_ALL_ACCESS, &open), ERROR_SUCCESS);  // any case

    ASSERT_EQ(setText(users, "PalmDevice", "Ann"), ERROR_SUCCESS);
    ASSERT_EQ(setNumber(users, "Count", 7), ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    // With no data buffer the call reports just the type and the size needed, which is how a
    // caller learns how much room to provide.
    EXPECT_EQ(RegQueryValueEx(users, "palmdevice", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 4u);  // the text and its terminating zero
    EXPECT_EQ(RegQueryValueEx(users, "Quiet Harbour", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    DWORD number = 0;
    // The size goes in as the buffer's capacity and comes out as the data's length, so it is set
    // again before each read; left over from the queries above it would describe another value.
    size = 4;
    ASSERT_EQ(RegQueryValueEx(users, "Count", nullptr, &type, reinterpret_cast<BYTE*>(&number), &size), ERROR_SUCCESS);
    EXPECT_EQ(number, 7u);
    EXPECT_EQ(type, REG_DWORD);
    // A number has to be 4 bytes long. The refused value leaves nothing behind, as the count of
    // two values further down confirms.
    EXPECT_EQ(RegSetValueEx(users, "Short", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 2), ERROR_INVALID_PARAMETER);

    // Enumerations: values in the order set, subkeys by name; 259 past the end.
    RegCloseKey(create("Software\\Mivora\\Brisca for PalmPilot\\Users\\zed"));
    // Made after "zed", yet found at index 0 below, so the order of creation does not decide. Both
    // handles are closed at once; the keys remain.
    RegCloseKey(create("Software\\Mivora\\Brisca for PalmPilot\\Users\\Ann"));
    char name[300];
    DWORD nameSize = sizeof name;
    ASSERT_EQ(RegEnumValue(users, 0, name, &nameSize, nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, "PalmDevice");
    nameSize = sizeof name;
    // The key holds "PalmDevice" at 0 and "Count" at 1, so 2 is the first index past the end.
    EXPECT_EQ(RegEnumValue(users, 2, name, &nameSize, nullptr, &type, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    nameSize = sizeof name;
    ASSERT_EQ(RegEnumKeyEx(users, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, "Ann");
    nameSize = sizeof name;
    EXPECT_EQ(RegEnumKeyEx(users, 2, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    DWORD subKeys = 0, values = 0;
    ASSERT_EQ(RegQueryInfoKey(users, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr,
                              nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 2u);
    EXPECT_EQ(values, 2u);

    // A key with subkeys is not deleted; a deleted key's open handles answer so.
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\Mivora\\Brisca for PalmPilot\\Users"), ERROR_ACCESS_DENIED);
    // Opened before the deletion, to have a handle whose key then disappears. Such a handle
    // answers ERROR_KEY_DELETED, not ERROR_INVALID_HANDLE, and it still has to be closed.
    HKEY ann = nullptr;
    ASSERT_EQ(RegOpenKeyEx(users, "Ann", 0, KEY_ALL_ACCESS, &ann), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKey(users, "Ann"), ERROR_SUCCESS);
    EXPECT_EQ(setNumber(ann, "x", 1), ERROR_KEY_DELETED);
    EXPECT_EQ(RegDeleteKey(users, "Ann"), ERROR_FILE_NOT_FOUND);

    // Rights of the handle are kept; bad handles are refused.
    HKEY readOnly = nullptr;
    // The rights are those asked for at opening: the same key accepts changes through a handle
    // opened with KEY_ALL_ACCESS.
    ASSERT_EQ(RegOpenKeyEx(users, "zed", 0, KEY_READ, &readOnly), ERROR_SUCCESS);
    EXPECT_EQ(setNumber(readOnly, "x", 1), ERROR_ACCESS_DENIED);
    for (HKEY key : {open, ann, readOnly, users})
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // The loop has already closed this handle, so a second close and any further use are refused.
    EXPECT_EQ(RegCloseKey(users), ERROR_INVALID_HANDLE);
    EXPECT_EQ(setNumber(users, "x", 1), ERROR_INVALID_HANDLE);
    // Counts handles left open by this test: the four closed in the loop and the two closed
    // straight after creation must all be gone.
    EXPECT_EQ(WyRegistryOpenKeys(), 0u);
}

TEST_F(Registry, TextsAreReadWithABoundAndAlwaysTerminated) {
    HKEY key = create("Software\\Test");
    ASSERT_EQ(setText(key, "Path", "/opt/desk"), ERROR_SUCCESS);  // stored without its zero
    char buffer[16];
    // Filled with letters so that a missing terminating zero would show in the text comparison
    // rather than be hidden by a zero already there.
    std::memset(buffer, 'x', sizeof buffer);
    DWORD size = 9;  // room for the text, none for its zero
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueEx(key, "Path", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size), ERROR_MORE_DATA);
    // The size asked for is reported even when the read fails: 9 characters and the zero make 10,
    // so a caller can enlarge its buffer and try again.
    EXPECT_EQ(size, 10u);
    size = sizeof buffer;
    ASSERT_EQ(RegQueryValueEx(key, "Path", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size), ERROR_SUCCESS);
    EXPECT_STREQ(buffer, "/opt/desk");
    // No bytes are stored at all, yet a read gives one byte, the terminating zero, so callers can
    // treat the result as a text.
    ASSERT_EQ(setText(key, "Empty", ""), ERROR_SUCCESS);
    size = sizeof buffer;
    ASSERT_EQ(RegQueryValueEx(key, "Empty", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 1u);
    EXPECT_STREQ(buffer, "");

    // Names and data beyond the bounds are refused, never cut.
    HKEY sub = nullptr;
    std::string longName(256, 'k');
    EXPECT_EQ(RegCreateKeyEx(key, longName.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
              ERROR_INVALID_PARAMETER);
    // The literal stands for a, two backslashes and b, that is, a path with an empty name in its
    // middle.
    EXPECT_EQ(RegCreateKeyEx(key, "a\\\\b", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), ERROR_INVALID_PARAMETER);
    // One byte over the limit is enough for a refusal.
    std::string huge(WY_REG_MAX_DATA + 1, 'd');
    EXPECT_EQ(setText(key, "Huge", huge), ERROR_INVALID_PARAMETER);
    char small[4];
    DWORD smallSize = sizeof small;
    // Value 0 is "Path": four letters fill the buffer and leave no room for the zero, so the name
    // is refused rather than cut to "Pat".
    EXPECT_EQ(RegEnumValue(key, 0, small, &smallSize, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    RegCloseKey(key);
}

TEST_F(Registry, TheTreeLastsInItsFile) {
    const std::string file = dir.file("registry");
    useFile(file);
    HKEY key = create("Software\\Mivora\\Brisca for PalmPilot\\DefaultUser\\Mail");
    ASSERT_EQ(setNumber(key, "SentSaveOption", 2), ERROR_SUCCESS);
    // The backslash belongs to the data here and must come back as it is; it separates keys only
    // in a path.
    ASSERT_EQ(setText(key, "ViewFolderName", "Work\\Projects"), ERROR_SUCCESS);
    // The zero at the start and the 0xFF at the end show that binary data is kept by its length
    // and not as a text.
    const BYTE binary[] = {0, 1, 2, 0xFF};
    ASSERT_EQ(RegSetValueEx(key, "Blob", 0, REG_BINARY, binary, sizeof binary), ERROR_SUCCESS);
    RegCloseKey(key);

    useFile(file);  // a new process reads the same file
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Mivora\\Brisca for PalmPilot\\DefaultUser\\Mail", 0,
                           KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    DWORD type = 0, number = 0, size = 4;
    ASSERT_EQ(RegQueryValueEx(key, "SentSaveOption", nullptr, &type, reinterpret_cast<BYTE*>(&number), &size), ERROR_SUCCESS);
    EXPECT_EQ(number, 2u);
    char text[64];
    size = sizeof text;
    ASSERT_EQ(RegQueryValueEx(key, "ViewFolderName", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
    EXPECT_STREQ(text, "Work\\Projects");
    BYTE back[8];
    // Offers 8 bytes and gets 4 back: binary data receives no added zero, unlike the texts.
    size = sizeof back;
    ASSERT_EQ(RegQueryValueEx(key, "Blob", nullptr, &type, back, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::memcmp(back, binary, 4), 0);
    char name[64];
    DWORD nameSize = sizeof name;
    // Index 2 is the third value set, so the order of setting survives the file too.
    ASSERT_EQ(RegEnumValue(key, 2, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, "Blob");
    RegCloseKey(key);
}

TEST_F(Registry, TheMachineTreeIsASecondRootKeptInTheSameFile) {
    const std::string file = dir.file("registry");
    useFile(file);
    const char* const path = "Software\\Shared";
    // The same path and value name are used under both roots, with 1 for the user and 2 for the
    // machine, so that a mix-up of the trees shows as a wrong number.
    HKEY user = create(path);
    ASSERT_EQ(setNumber(user, "Owner", 1), ERROR_SUCCESS);
    RegCloseKey(user);
    HKEY machine = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &machine, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(setNumber(machine, "Owner", 2), ERROR_SUCCESS);
    RegCloseKey(machine);
    // Closing a root answers success and takes nothing away; the loop below opens keys under it
    // again.
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);

    useFile(file);  // both trees come back, each with its own value
    for (const auto& root : {std::make_pair(HKEY_CURRENT_USER, 1u), std::make_pair(HKEY_LOCAL_MACHINE, 2u)}) {
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyEx(root.first, path, 0, KEY_READ, &key), ERROR_SUCCESS);
        DWORD value = 0, size = 4;
        ASSERT_EQ(RegQueryValueEx(key, "Owner", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
        EXPECT_EQ(value, root.second);
        RegCloseKey(key);
    }
    // Deleting under one root must leave the key of the same path under the other, which the next
    // two opens check.
    ASSERT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, path), ERROR_SUCCESS);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);

    // A file from before the machine tree holds only the user's keys; a second machine part is damage.
    wytest::writeFile(file, "WYREG 1\nK -\nK 4b\n");
    useFile(file);
    // Names stand in the file as hexadecimal character codes: 4b is the letter K.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "K", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "K", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    wytest::writeFile(file, "WYREG 1\nR machine\nR machine\n");
    useFile(file);
    // ERROR_CANTREAD, not ERROR_FILE_NOT_FOUND: an unreadable file must not look like a tree that
    // merely lacks the key, or a caller would go on to create it.
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "K", 0, KEY_READ, &key), ERROR_CANTREAD);
}

TEST_F(Registry, AChangeThatCannotBeWrittenIsUndoneAndADamagedFileIsNeverOverwritten) {
    const std::string file = dir.file("registry");
    useFile(file);
    HKEY key = create("Software\\Test");
    ASSERT_EQ(setNumber(key, "Kept", 1), ERROR_SUCCESS);
    const std::string before = wytest::readFile(file);
    // The fault stays in force for all three changes below, until it is cleared. It strikes the
    // rename, the step that would put the new text in the place of the old.
    EngTestFailFile(FILE_OP_RENAME, 1, 0, FILE_FAULT_DISK_FULL, nullptr);
    EXPECT_EQ(setNumber(key, "Lost", 2), ERROR_CANTWRITE);
    // Replacing a value needs a different undo from adding one: the old content has to return, so
    // the read below must give 1 and not 3.
    EXPECT_EQ(setNumber(key, "Kept", 3), ERROR_CANTWRITE);
    HKEY sub = nullptr;
    EXPECT_EQ(RegCreateKeyEx(key, "New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), ERROR_CANTWRITE);
    EngTestClearFileFailures();
    EXPECT_EQ(wytest::readFile(file), before);
    // The file was compared above; from here on the tree in memory is checked through the same
    // handle, which stays usable after the failures.
    DWORD value = 0, size = 4;
    EXPECT_EQ(RegQueryValueEx(key, "Lost", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegQueryValueEx(key, "Kept", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(RegOpenKeyEx(key, "New", 0, KEY_ALL_ACCESS, &sub), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);

    // "zz" is not hexadecimal, and the entry announces 4 bytes but gives one pair of digits.
    wytest::writeFile(file, "WYREG 1\nV zz 4 00\n");
    useFile(file);
    // Creating a key would normally save the tree. The call has to stop at the failed read, or a
    // nearly empty tree would replace the user's file.
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_CANTREAD);
    EXPECT_EQ(wytest::readFile(file), "WYREG 1\nV zz 4 00\n");
}

// A process killed while it saved the registry leaves its new file beside the old one
// ("registry.new-<process>-…"); the next process to read the registry removes it, and finds the
// tree as the last whole save left it.
TEST_F(Registry, WhatAKilledSaveLeftIsRemovedByTheNextRead) {
    const std::string file = dir.file("registry");
    useFile(file);
    HKEY key = create("Software\\Test");
    ASSERT_EQ(setNumber(key, "Kept", 1), ERROR_SUCCESS);
    RegCloseKey(key);
    // Lists the folder anew at each call. The comparison covers the 13 characters of
    // "registry.new-", so the registry file itself does not match.
    auto leftovers = [&] {
        std::vector<std::string> names;
        if (DIR* d = ::opendir(dir.path().c_str())) {
            while (dirent* e = ::readdir(d))
                if (std::strncmp(e->d_name, "registry.new-", 13) == 0) names.push_back(e->d_name);
            ::closedir(d);
        }
        return names;
    };
    // The fault is set in the child alone, so the kill ends that process and the test goes on in
    // the parent, whose memory is separate.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Death at the rename is the moment that matters: the new file is there, but it has not
        // yet taken the name of the old one.
        EngTestFailFile(FILE_OP_RENAME, 1, 1, FILE_FAULT_KILL, "registry");
        HKEY k = nullptr;
        RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Test", 0, KEY_ALL_ACCESS, &k);
        setNumber(k, "Lost", 2);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    // Confirms that the killed save really left its file; without this the check for an empty list
    // below would prove nothing.
    ASSERT_EQ(leftovers().size(), 1u);

    useFile(file);  // the next process
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Test", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    EXPECT_EQ(RegQueryValueEx(key, "Lost", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    DWORD value = 0, size = 4;
    ASSERT_EQ(RegQueryValueEx(key, "Kept", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(value, 1u);
    RegCloseKey(key);
}

TEST_F(Registry, FaultSwitchFailsTheNthCallOfAFunction) {
    HKEY key = create("Software\\Test");
    // The second call fails with the given status, 5, and changes nothing about its neighbours:
    // setNumber makes one call each time, so "a" and "c" succeed and only "b" fails.
    WyRegistryFailCall("RegSetValueEx", 2, 5);
    EXPECT_EQ(setNumber(key, "a", 1), ERROR_SUCCESS);
    EXPECT_EQ(setNumber(key, "b", 1), 5);
    EXPECT_EQ(setNumber(key, "c", 1), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(Registry, KeysNestAtMostTheDepthLimitAndAFileWithADeeperOneIsNotRead) {
    const std::string file = dir.file("registry");
    useFile(file);
    // Joins as many one-letter names as asked for: a depth of 3 gives k\k\k.
    const auto path = [](size_t depth) {
        std::string p = "k";
        for (size_t i = 1; i < depth; ++i) p += "\\k";
        return p;
    };
    HKEY key = create(path(WY_REG_MAX_DEPTH).c_str());
    ASSERT_NE(key, nullptr);
    HKEY deeper = nullptr;
    // The limit counts from the root and not from the handle, so even a single name under the
    // deepest key is too much.
    EXPECT_EQ(RegCreateKeyEx(key, "one", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &deeper, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(deeper, nullptr);
    RegCloseKey(key);
    useFile(file);  // the deepest key is written and read back
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, path(WY_REG_MAX_DEPTH).c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);

    // A file nesting one level deeper, or tens of thousands deeper, is refused and kept.
    const auto hexPath = [&](size_t depth) {
        // Writes the path as the file holds it, with 6b for k and 5c for the backslash: a depth of
        // 2 becomes 6b5c6b.
        std::string hex;
        for (char c : path(depth)) hex += c == 'k' ? "6b" : "5c";
        return hex;
    };
    // The first depth is the nearest one past the limit; the second gives a path of 79,999
    // characters, which must also end in a status and not in a crash.
    for (size_t depth : {size_t(WY_REG_MAX_DEPTH) + 1, size_t(40000)}) {
        SCOPED_TRACE(depth);
        const std::string text = "WYREG 1\nK -\nK " + hexPath(depth) + "\n";
        wytest::writeFile(file, text);
        useFile(file);
        EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_CANTREAD);
        EXPECT_EQ(wytest::readFile(file), text);
    }
}

TEST_F(Registry, AFileNamingOneValueTwiceInAKeyIsNotRead) {
    const std::string file = dir.file("registry");
    // "x" and "X" under the key "a": the same name, as names compare without regard to case.
    for (const char* text : {"WYREG 1\nK 61\nV 78 4 01000000\nV 58 4 02000000\n",
                             "WYREG 1\nK 61\nV 78 4 01000000\nK 62\nK 61\nV 78 4 02000000\n"}) {
        wytest::writeFile(file, text);
        useFile(file);
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "a", 0, KEY_ALL_ACCESS, &key), ERROR_CANTREAD);
        EXPECT_EQ(wytest::readFile(file), text);
    }
    // The same name in two keys is two values.
    wytest::writeFile(file, "WYREG 1\nK 61\nV 78 4 01000000\nK 62\nV 78 4 02000000\n");
    useFile(file);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "a", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    // Deleting by name and then finding nothing shows why a repeat is refused: with two values of
    // one name, a second could surface after the first was deleted.
    EXPECT_EQ(RegDeleteValue(key, "x"), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueEx(key, "x", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}
