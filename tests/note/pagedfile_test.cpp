// The paged file kept in a note record's attachments and its byte-array adapter: growth across
// pages, reads past the end, flushes that store only changed pages and leave the stored file as
// it was when they fail, page tables that lie, and the adapter's COM answers.
#include "notefixture.h"
#include "wyextfile.h"

namespace {

std::string pagePattern(std::size_t size, unsigned seed) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 37 + seed * 11 + i / 97) & 0xFF);
    return s;
}

ULARGE_INTEGER at(std::uint64_t v) {
    ULARGE_INTEGER u;
    u.QuadPart = v;
    return u;
}

class PagedFile : public NoteTest {
protected:
    void SetUp() override {
        NoteTest::SetUp();
        ASSERT_EQ(EngEnvSetInt("QSF_LOCKBYTES_PAGESIZE", 4096), 0);
        note_ = create();
    }

    // The names of the note's attachments, in order.
    std::vector<std::string> attachments() {
        WYAttachmentArray list;
        note_.GetAttachments(&list);
        std::vector<std::string> names;
        for (unsigned long i = 0; i < (list.IsNull() ? 0 : list.GetCount()); ++i)
            names.push_back(bytesOf(list[i].GetAttachmentName()));
        return names;
    }

    std::string readAll(WYExtendableFile& file, unsigned long offset, unsigned long count, unsigned long* status) {
        std::string bytes(count, '\0');
        unsigned long got = 0;
        *status = file.Read(offset, &bytes[0], count, &got);
        bytes.resize(got);
        return bytes;
    }

    // Stores a page table attachment of the name with the record and slot bytes given.
    void storeTable(const std::string& name, DWORD version, DWORD count, DWORD pageSize, DWORD fileSize,
                    const std::string& slots) {
        const DWORD record[8] = {version, count, pageSize, 0, fileSize, 0, 0, 0};
        const std::string bytes = std::string(reinterpret_cast<const char*>(record), sizeof record) + slots;
        WYItem item;
        ASSERT_EQ(note_.GetNoteBody()->AllocateAttachment(WYString(name.c_str()), bytes.size(), 0x0700, &item,
                                                          WYString(""), 1, 0, 0, 1, 0),
                  0UL);
        WYAttachment table(item);
        ASSERT_EQ(static_cast<WYAttachmentBody*>(table.GetBody())->WriteObjectBytes(0, bytes.size(), bytes.data()), 0UL);
    }

    TestNote note_;
};

}  // namespace

TEST_F(PagedFile, GrowsAcrossPagesAndReadsBackAfterAFlush) {
    WYExtendableFile file;
    ASSERT_EQ(file.CreateNew(note_, WYString("STG")), 0UL);
    EXPECT_EQ(file.GetPageSize(), 4096UL);
    EXPECT_EQ(file.CreateNew(note_, WYString("STG")), 0xC00000E4UL);
    unsigned long status = 0;
    EXPECT_EQ(readAll(file, 0, 10, &status), "");
    EXPECT_EQ(status, 0xD000010AUL);

    // Ten bytes make one zero-filled page; the size moves only with SetSize.
    unsigned long written = 0;
    ASSERT_EQ(file.Write(0, "0123456789", 10, &written), 0UL);
    EXPECT_EQ(file.GetPageCount(), 1UL);
    EXPECT_EQ(file.GetSize(), 0UL);
    EXPECT_EQ(readAll(file, 8, 6, &status), std::string("89\0\0\0\0", 6));
    // Two pages past the end is refused, one page past appends; a write across a boundary
    // touches both pages.
    EXPECT_EQ(file.Write(2 * 4096, "x", 1, &written), 0xC00000E6UL);
    EXPECT_EQ(written, 0UL);
    const std::string body = pagePattern(6000, 1);
    ASSERT_EQ(file.Write(4000, body.data(), body.size(), &written), 0UL);
    EXPECT_EQ(file.GetPageCount(), 3UL);
    ASSERT_EQ(file.SetSize(10000), 0UL);
    EXPECT_EQ(attachments(), std::vector<std::string>{});  // nothing stored before a flush
    ASSERT_EQ(file.Flush(), 0UL);
    EXPECT_EQ(attachments().size(), 4UL);  // three pages and the table
    EngTestResetCounts();
    EXPECT_EQ(file.Flush(), 0UL);  // nothing changed: nothing stored
    EXPECT_EQ(EngTestCallCount("EngObjectAlloc"), 0u);
    ASSERT_EQ(file.CloseFile(), 0UL);
    EXPECT_EQ(file.CloseFile(), 0xC00000E5UL);

    // Changing one page stores that page and a new table; the old ones go.
    WYExtendableFile again;
    ASSERT_EQ(again.OpenExisting(note_, WYString("STG")), 0UL);
    EXPECT_EQ(again.GetSize(), 10000UL);
    EXPECT_EQ(readAll(again, 4000, 6000, &status), body);
    const std::vector<std::string> before = attachments();
    ASSERT_EQ(again.Write(0, "ab", 2, &written), 0UL);
    ASSERT_EQ(again.Flush(), 0UL);
    const std::vector<std::string> after = attachments();
    ASSERT_EQ(after.size(), 4UL);
    EXPECT_EQ(std::count(after.begin(), after.end(), "STG"), 1);
    EXPECT_EQ(std::count(after.begin(), after.end(), before[0]), 0);  // page 0 stored anew
    EXPECT_EQ(readAll(again, 0, 4, &status), "ab23");

    // Shrinking drops pages; their attachments go with the next flush, and the note survives a save.
    ASSERT_EQ(again.SetSize(100), 0UL);
    EXPECT_EQ(attachments().size(), 4UL);
    ASSERT_EQ(again.Flush(), 0UL);
    EXPECT_EQ(attachments().size(), 2UL);
    ASSERT_EQ(note_.Save(0), 0UL);
    WYExtendableFile reopened;
    ASSERT_EQ(reopened.OpenExisting(open(note_.GetNoteID()), WYString("STG")), 0UL);
    EXPECT_EQ(reopened.GetSize(), 100UL);
    EXPECT_EQ(readAll(reopened, 0, 10, &status), "ab23456789");
}

TEST_F(PagedFile, AFailedFlushLeavesTheStoredFileAndKeepsTheChanges) {
    WYExtendableFile file;
    ASSERT_EQ(file.CreateNew(note_, WYString("STG")), 0UL);
    const std::string first = pagePattern(9000, 2);
    unsigned long done = 0;
    ASSERT_EQ(file.Write(0, first.data(), first.size(), &done), 0UL);
    ASSERT_EQ(file.SetSize(9000), 0UL);
    ASSERT_EQ(file.Flush(), 0UL);
    const std::vector<std::string> stored = attachments();

    ASSERT_EQ(file.Write(5000, "CHANGED", 7, &done), 0UL);
    ASSERT_EQ(file.Write(100, "changed", 7, &done), 0UL);
    // The second page's object write fails: the first page stored in this flush goes again.
    EngTestFailCall("EngObjectWrite", 2, ERR_DISK_FULL);
    EXPECT_EQ(file.Flush(), static_cast<unsigned long>(ERR_DISK_FULL));
    EngTestClearFailures();
    EXPECT_EQ(attachments(), stored);
    WYExtendableFile old;
    ASSERT_EQ(old.OpenExisting(note_, WYString("STG")), 0UL);
    unsigned long status = 0;
    EXPECT_EQ(readAll(old, 0, 9000, &status), first);

    // The next flush stores what the failed one could not.
    ASSERT_EQ(file.Flush(), 0UL);
    WYExtendableFile now;
    ASSERT_EQ(now.OpenExisting(note_, WYString("STG")), 0UL);
    EXPECT_EQ(readAll(now, 100, 7, &status), "changed");
    EXPECT_EQ(readAll(now, 5000, 7, &status), "CHANGED");
}

TEST_F(PagedFile, LyingPageTablesGiveAStatus) {
    const std::string slots = std::string("EXT00001\0\0", 10);
    const struct {
        const char* name;
        DWORD version, count, pageSize, fileSize;
        std::string slots;
        unsigned long status;
    } cases[] = {
        {"V2", 2, 1, 4096, 0, slots, 0xC00000E3UL},
        {"ZERO", 1, 1, 0, 0, slots, 0xC0000024UL},        // no page size
        {"SLOTS", 1, 5, 4096, 0, slots, 0xC0000024UL},    // more pages than slots
        {"SIZE", 1, 1, 4096, 9000, slots, 0xC0000024UL},  // more bytes than pages
        {"HUGE", 1, 1, 0x7FFFFFFF, 0, slots, 0xC0000024UL},
    };
    for (const auto& c : cases) {
        storeTable(c.name, c.version, c.count, c.pageSize, c.fileSize, c.slots);
        WYExtendableFile file;
        EXPECT_EQ(file.OpenExisting(note_, WYString(c.name)), c.status) << c.name;
        EXPECT_EQ(file.GetState(), 0) << c.name;
    }
    // A table that names a page that is not there opens; reading that page fails.
    storeTable("GONE", 1, 1, 4096, 0, slots);
    WYExtendableFile file;
    ASSERT_EQ(file.OpenExisting(note_, WYString("GONE")), 0UL);
    EXPECT_EQ(file.GetSize(), 4096UL);
    unsigned long status = 0;
    EXPECT_EQ(readAll(file, 0, 10, &status), "");
    EXPECT_EQ(status, 0xC0000003UL);
    // A page shorter than the page size is refused by the read of its object.
    storeTable("EXT00001", 1, 0, 4096, 0, "");  // a 32-byte attachment named like the page
    EXPECT_EQ(readAll(file, 0, 10, &status), "");
    EXPECT_NE(status, 0UL);
}

TEST_F(PagedFile, TheAdapterAnswersInCOMTerms) {
    auto* bytes = new WYExtendableFileLockBytes();
    ULONG n = 99;
    EXPECT_EQ(bytes->ReadAt(at(0), &n, 1, &n), E_FAIL);  // no file yet
    EXPECT_EQ(n, 0u);
    ASSERT_EQ(bytes->CreateNew(note_, WYString("LB")), 0UL);
    EXPECT_EQ(bytes->AddRef(), 1u);

    void* object = &n;
    EXPECT_EQ(bytes->QueryInterface(IID_IStorage, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    ASSERT_EQ(bytes->QueryInterface(IID_IUnknown, &object), S_OK);
    EXPECT_EQ(object, static_cast<ILockBytes*>(bytes));
    EXPECT_EQ(bytes->Release(), 1u);

    STATSTG stat;
    ASSERT_EQ(bytes->Stat(&stat, 0), S_OK);
    EXPECT_EQ(stat.grfMode, 0x11012u);
    EXPECT_EQ(stat.cbSize.QuadPart, 0u);
    EXPECT_EQ(stat.type, STGTY_LOCKBYTES);
    EXPECT_EQ(stat.pwcsName, nullptr);
    EXPECT_EQ(bytes->Stat(nullptr, 0), STG_E_INVALIDPOINTER);
    EXPECT_EQ(bytes->LockRegion(at(0), at(1), 0), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(bytes->SetSize(at(1ull << 32)), E_INVALIDARG);

    const std::string data = pagePattern(4096 + 60, 5);
    ULONG done = 0;
    ASSERT_EQ(bytes->WriteAt(at(0), data.data(), static_cast<ULONG>(data.size()), &done), S_OK);
    EXPECT_EQ(done, data.size());
    ASSERT_EQ(bytes->SetSize(at(data.size())), S_OK);
    char buffer[100];
    EXPECT_EQ(bytes->ReadAt(at(1ull << 32), buffer, 10, &done), E_INVALIDARG);
    EXPECT_EQ(bytes->ReadAt(at(0), nullptr, 10, &done), E_INVALIDARG);
    // 100 bytes from 40 before the end of the last page: the 40 that are there.
    ASSERT_EQ(bytes->ReadAt(at(2 * 4096 - 40), buffer, 100, &done), S_OK);
    EXPECT_EQ(done, 40u);
    ASSERT_EQ(bytes->Flush(), S_OK);
    bytes->Release();  // closes and frees it

    auto* opened = new WYExtendableFileLockBytes();
    ASSERT_EQ(opened->OpenExisting(note_, WYString("LB")), 0UL);
    ASSERT_EQ(opened->Stat(&stat, 0), S_OK);
    EXPECT_EQ(stat.grfMode, 0x10012u);
    EXPECT_EQ(stat.cbSize.QuadPart, data.size());
    ASSERT_EQ(opened->ReadAt(at(4090), buffer, 10, &done), S_OK);
    EXPECT_EQ(std::string(buffer, 10), data.substr(4090, 10));
    opened->Release();  // a count already at 0 still closes and frees

    // Milliseconds round to hundredths both ways: 994 ms come back as 990.
    SYSTEMTIME system = {2024, 3, 0, 1, 12, 0, 0, 994};
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&system, &ft));
    WYDatetime back;
    ASSERT_EQ(WYFileTimeToDatetime(ft, &back), 0UL);
    EXPECT_EQ(back.GetHundredth(), 99UL);
    FILETIME again;
    ASSERT_EQ(WYDatetimeToFileTime(back, &again), 0UL);
    const auto ticks = [](const FILETIME& f) { return (std::uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
    EXPECT_EQ(ticks(ft) - ticks(again), 40000u);
    EXPECT_EQ(WYDatetimeToFileTime(back, nullptr), 0xC0000017UL);
}
