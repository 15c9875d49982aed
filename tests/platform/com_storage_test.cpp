// The structured-storage stand-in: compound files written over a byte array, read back, copied,
// and damaged ones refused.
#include "comstorage.h"
#include "compound_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using compound_files::MemoryBytes;
using compound_files::put16;
using compound_files::put32;
using compound_files::startHeader;

// There is no STGM_TRANSACTED here, so a storage opened with this alone is in direct mode; tests
// that need commit semantics add the flag themselves.
constexpr std::uint32_t kWrite = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
const CLSID kClass = {0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};

std::string readStream(IStorage* storage, const char16_t* name) {
    IStream* stream = nullptr;
    if (FAILED(storage->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream))) return "<none>";
    std::string text(100000, '\0');
    ULONG got = 0;
    // An EXPECT is used because gtest's fatal assertions only work in functions that return void.
    EXPECT_EQ(S_OK, stream->Read(&text[0], ULONG(text.size()), &got));
    stream->Release();
    text.resize(got);
    return text;
}

// A failed ASSERT leaves only this helper; the calling test records the failure and carries on
// with its next line.
void writeStream(IStorage* storage, const char16_t* name, const std::string& text) {
    IStream* stream = nullptr;
    ASSERT_EQ(S_OK, storage->CreateStream(name, kWrite | STGM_CREATE, 0, 0, &stream));
    ULONG put = 0;
    ASSERT_EQ(S_OK, stream->Write(text.data(), ULONG(text.size()), &put));
    EXPECT_EQ(text.size(), put);
    stream->Release();
}

// A storage with a class, a small and a large stream and a nested storage.
void fill(IStorage* root, const std::string& big) {
    ASSERT_EQ(S_OK, root->SetClass(kClass));
    writeStream(root, u"Contents", "hello");
    writeStream(root, u"Big", big);
    IStorage* inner = nullptr;
    ASSERT_EQ(S_OK, root->CreateStorage(u"Inner", kWrite, 0, 0, &inner));
    writeStream(inner, u"Deep", "deep bytes");
    inner->Release();
}

// The counterpart of fill(): it takes the same big text and checks each thing fill() put in, so
// the two have to change together.
void expectFilled(IStorage* root, const std::string& big) {
    STATSTG stat;
    // STATFLAG_NONAME keeps Stat from allocating a name that the caller would have to free.
    ASSERT_EQ(S_OK, root->Stat(&stat, STATFLAG_NONAME));
    EXPECT_TRUE(stat.clsid == kClass);
    EXPECT_EQ("hello", readStream(root, u"Contents"));
    EXPECT_EQ("hello", readStream(root, u"CONTENTS")) << "names compare without regard to case";
    EXPECT_EQ(big, readStream(root, u"Big"));
    IStorage* inner = nullptr;
    ASSERT_EQ(S_OK, root->OpenStorage(u"Inner", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &inner));
    EXPECT_EQ("deep bytes", readStream(inner, u"Deep"));
    inner->Release();
}

TEST(ComStorage, WrittenCompoundFileReadsBackAfterCommit) {
    MemoryBytes bytes;
    std::string big(9000, 'x');  // above the small-stream threshold
    // The repeating alphabet makes misplaced sectors visible: 512 is not a multiple of 26, so the
    // first 512-byte stretch starts with 'a' and the next with 's' (512 % 26 = 18). Swapping the
    // two would change the text.
    for (size_t i = 0; i < big.size(); ++i) big[i] = char('a' + i % 26);
    IStorage* root = nullptr;
    ASSERT_EQ(S_OK, StgCreateDocfileOnILockBytes(&bytes, kWrite | STGM_TRANSACTED, 0, &root));
    EXPECT_EQ(2u, bytes.refs) << "the storage holds the byte array";
    fill(root, big);
    ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));
    EXPECT_GE(bytes.flushes, 1);
    root->Release();
    // The byte array lives on the stack, so the storage must have given its reference back by now,
    // leaving the one it started with.
    EXPECT_EQ(1u, bytes.refs);

    static const std::uint8_t kSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    // This has to be fatal: the comparison below reads from the array and needs the whole 512-byte
    // header to be there.
    ASSERT_GE(bytes.bytes.size(), 512u);
    EXPECT_EQ(0, std::memcmp(bytes.bytes.data(), kSignature, 8)) << "a standard compound file";

    // A new storage is built from the bytes alone, so what follows shows what reached the array
    // and not what the first storage held in memory.
    ASSERT_EQ(S_OK, StgOpenStorageOnILockBytes(&bytes, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root));
    expectFilled(root, big);
    IStream* stream = nullptr;
    // The root was opened with STGM_READ, so creating an element is refused even though the
    // requested stream mode asks for writing.
    EXPECT_EQ(STG_E_ACCESSDENIED, root->CreateStream(u"New", kWrite, 0, 0, &stream));
    EXPECT_EQ(STG_E_FILENOTFOUND, root->OpenStream(u"Missing", nullptr, STGM_READ, 0, &stream));
    EXPECT_EQ(nullptr, stream);
    root->Release();
}

// A byte array in memory whose writes at or past an offset fail, or put fewer bytes than asked.
class FailingBytes final : public ILockBytes {
public:
    // Holds the bytes and also the reference count, since AddRef and Release forward to it. Tests
    // can therefore keep the wrapper on the stack.
    MemoryBytes inner;
    // The first offset that may not be written. The default is the largest 64-bit value, so writes
    // go through until a test lowers it.
    std::uint64_t failFrom = ~std::uint64_t(0);
    // Chooses how a write past the limit goes wrong: false refuses it outright, true stores only
    // the part that fits below failFrom.
    bool shortWrite = false;

    HRESULT QueryInterface(REFIID riid, void** object) override { return inner.QueryInterface(riid, object); }
    ULONG AddRef() override { return inner.AddRef(); }
    ULONG Release() override { return inner.Release(); }
    HRESULT ReadAt(ULARGE_INTEGER offset, void* buffer, ULONG count, ULONG* read) override {
        return inner.ReadAt(offset, buffer, count, read);
    }
    HRESULT WriteAt(ULARGE_INTEGER offset, const void* buffer, ULONG count, ULONG* written) override {
        // The end of the write decides, and ending exactly on the limit still passes. With
        // failFrom 70000, a write of 4464 bytes at 65536 ends at 70000 and is taken; one byte more
        // is not.
        if (offset.QuadPart + count <= failFrom) return inner.WriteAt(offset, buffer, count, written);
        if (!shortWrite) return STG_E_ACCESSDENIED;
        // Only the bytes below the limit are handed on: 30000 bytes at 65536 with failFrom 70000
        // become 4464, and a write starting at or past the limit becomes 0. The result is whatever
        // the inner array returns for that smaller write, so the shortfall shows in the written
        // count.
        return inner.WriteAt(offset, buffer, ULONG(failFrom > offset.QuadPart ? failFrom - offset.QuadPart : 0), written);
    }
    HRESULT Flush() override { return inner.Flush(); }
    HRESULT SetSize(ULARGE_INTEGER size) override { return inner.SetSize(size); }
    // Region locking is refused throughout, yet the last case of the test below expects a clean
    // commit, so a storage has to work over byte arrays without locks.
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, std::uint32_t) override { return STG_E_INVALIDFUNCTION; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, std::uint32_t) override { return STG_E_INVALIDFUNCTION; }
    HRESULT Stat(STATSTG* stat, std::uint32_t flag) override { return inner.Stat(stat, flag); }
};

// A commit whose writes fail anywhere in the file, or fall short, says so; none is taken for a
// written file.
TEST(ComStorage, ACommitWhoseWritesFailReportsIt) {
    const std::string big(90000, 'b');  // a file of two pieces
    const struct {
        std::uint64_t failFrom;
        bool shortWrite;
        HRESULT expected;
    } cases[] = {
        {0, false, STG_E_ACCESSDENIED},          // the header
        {70000, false, STG_E_ACCESSDENIED},      // the second piece
        {70000, true, STG_E_WRITEFAULT},         // a piece written in part
        {~std::uint64_t(0), false, S_OK},        // every write taken
    };
    // Each case gets its own byte array, so a file left half written by one failure cannot
    // influence the next.
    for (const auto& c : cases) {
        FailingBytes bytes;
        IStorage* root = nullptr;
        ASSERT_EQ(S_OK, StgCreateDocfileOnILockBytes(&bytes, kWrite | STGM_TRANSACTED, 0, &root));
        fill(root, big);
        // The limit is set only after the storage has been created and filled, so that the failure
        // arises in Commit, whose result is under test.
        bytes.failFrom = c.failFrom;
        bytes.shortWrite = c.shortWrite;
        EXPECT_EQ(c.expected, root->Commit(STGC_DEFAULT)) << c.failFrom << " " << c.shortWrite;
        root->Release();
        // After a failed commit nothing is promised about the bytes; only the case that reported
        // success is opened again and compared.
        if (c.expected != S_OK) continue;
        ASSERT_EQ(S_OK, StgOpenStorageOnILockBytes(&bytes, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root));
        expectFilled(root, big);
        root->Release();
    }
}

// The same array goes through three opens: a direct one that writes on release, a transacted one
// that is dropped without Commit, and a read-only one that looks at what remains.
TEST(ComStorage, TransactedChangesWithoutCommitAreLostDirectOnesKept) {
    MemoryBytes bytes;
    IStorage* root = nullptr;
    ASSERT_EQ(S_OK, StgCreateDocfileOnILockBytes(&bytes, kWrite, 0, &root));
    writeStream(root, u"Kept", "direct");
    root->Release();  // direct mode: written when released

    ASSERT_EQ(S_OK, StgOpenStorageOnILockBytes(&bytes, nullptr, kWrite | STGM_TRANSACTED, nullptr, 0, &root));
    EXPECT_EQ("direct", readStream(root, u"Kept"));
    writeStream(root, u"Dropped", "never committed");
    root->Release();

    ASSERT_EQ(S_OK, StgOpenStorageOnILockBytes(&bytes, nullptr, STGM_READ, nullptr, 0, &root));
    EXPECT_EQ("direct", readStream(root, u"Kept"));
    EXPECT_EQ("<none>", readStream(root, u"Dropped"));
    root->Release();
    EXPECT_EQ(1u, bytes.refs);
}

TEST(ComStorage, CopyToCarriesEveryElement) {
    MemoryBytes from, to;
    IStorage* source = nullptr;
    IStorage* target = nullptr;
    ASSERT_EQ(S_OK, StgCreateDocfileOnILockBytes(&from, kWrite, 0, &source));
    fill(source, "big enough");
    // STGM_CREATE is what lets an empty array be opened here; without it the same call gives
    // STG_E_FILEALREADYEXISTS, as EmptyOrDamagedByteArraysAreRefused checks.
    ASSERT_EQ(S_OK, StgOpenStorageOnILockBytes(&to, nullptr, kWrite | STGM_CREATE, nullptr, 0, &target));
    // No interface and no name is excluded (0 and two nulls), so the class, both streams and the
    // nested storage should all arrive in the target.
    ASSERT_EQ(S_OK, source->CopyTo(0, nullptr, nullptr, target));
    ASSERT_EQ(S_OK, target->Commit(STGC_DEFAULT));
    // Both storages are released before the target's bytes are opened again, so the check reads
    // the finished file through a fresh storage.
    source->Release();
    target->Release();
    ASSERT_EQ(S_OK, StgOpenStorageOnILockBytes(&to, nullptr, STGM_READ, nullptr, 0, &target));
    expectFilled(target, "big enough");
    target->Release();
}

// The offset of the directory entry of that name in a written file.
size_t entryOf(const std::vector<std::uint8_t>& file, const std::u16string& name) {
    // Directory names are stored as little-endian UTF-16, so on a little-endian host the bytes of
    // the char16_t text can be searched for as they are.
    const auto* begin = reinterpret_cast<const std::uint8_t*>(name.data());
    auto at = std::search(file.begin(), file.end(), begin, begin + 2 * name.size());
    // The name is the first field of its 128-byte entry, so the position of the match is also the
    // start of the entry. Zero can mean "not found" because the header occupies the start of the
    // file. The first match wins, so the name must not occur earlier in stream data.
    return at == file.end() ? 0 : size_t(at - file.begin());
}
void resizeStream(std::vector<std::uint8_t>& file, const std::u16string& name, std::uint32_t size) {
    const size_t entry = entryOf(file, name);
    ASSERT_NE(0u, entry);
    // The stream's size is at 0x78 in its directory entry; only its low 32 bits are replaced.
    std::memcpy(&file[entry + 0x78], &size, 4);
}
// The second stream's entry made to start at the first's sector, as large as the first.
void shareSectors(std::vector<std::uint8_t>& file, const std::u16string& first, const std::u16string& second) {
    const size_t a = entryOf(file, first), b = entryOf(file, second);
    ASSERT_TRUE(a && b);
    // Eight bytes cover two neighbouring fields, the start sector at 0x74 and the low half of the
    // size at 0x78. Copying the size matters too: with its own 5 bytes "Contents" would count as a
    // small stream and its start would be looked up in the small-stream table.
    std::memcpy(&file[b + 0x74], &file[a + 0x74], 8);
}

TEST(ComStorage, EmptyOrDamagedByteArraysAreRefused) {
    MemoryBytes empty;
    // The pointer starts as a non-null value that is never followed, so the null check below
    // proves that a failed open clears it.
    IStorage* root = reinterpret_cast<IStorage*>(&empty);
    EXPECT_EQ(STG_E_FILEALREADYEXISTS, StgOpenStorageOnILockBytes(&empty, nullptr, kWrite, nullptr, 0, &root));
    EXPECT_EQ(nullptr, root);

    MemoryBytes good;
    ASSERT_EQ(S_OK, StgCreateDocfileOnILockBytes(&good, kWrite, 0, &root));
    // At 10,000 bytes "Big" is above the 4,096-byte cutoff and has ordinary sectors of its own,
    // which the cases that share sectors or stretch a stream depend on.
    fill(root, std::string(10000, 'b'));
    root->Release();
    // One way to spoil a good file. The lambdas below capture nothing, which is what lets them
    // convert to a plain function pointer.
    struct Damage {
        const char* what;
        void (*apply)(std::vector<std::uint8_t>&);
    };
    // The offsets are those of the compound file header: 0x30 is the directory's first sector and
    // 0x4C the first of 109 four-byte slots that locate the sector table. Filling them with 0x7F
    // gives sector 0x7F7F7F7F, far beyond the end. Cutting to 700 bytes leaves the 512-byte header
    // and 188 bytes of the first sector.
    const Damage cases[] = {
        {"garbage header", [](std::vector<std::uint8_t>& b) { std::memset(b.data(), 0x5A, 512); }},
        {"truncated", [](std::vector<std::uint8_t>& b) { b.resize(700); }},
        {"sector table points far away",
         [](std::vector<std::uint8_t>& b) { std::memset(b.data() + 0x4C, 0x7F, 4 * 109); }},
        {"directory start out of range", [](std::vector<std::uint8_t>& b) { std::memset(b.data() + 0x30, 0x7F, 4); }},
        {"two streams on the same sectors", [](std::vector<std::uint8_t>& b) { shareSectors(b, u"Big", u"Contents"); }},
        {"a stream longer than the file", [](std::vector<std::uint8_t>& b) { resizeStream(b, u"Big", 0x3FFFFFFF); }},
    };
    for (const Damage& d : cases) {
        MemoryBytes damaged;
        // Every case damages a fresh copy of the good file, so the damages do not add up.
        damaged.bytes = good.bytes;
        d.apply(damaged.bytes);
        root = nullptr;
        HRESULT hr = StgOpenStorageOnILockBytes(&damaged, nullptr, STGM_READ, nullptr, 0, &root);
        EXPECT_TRUE(FAILED(hr)) << d.what;
        EXPECT_EQ(nullptr, root) << d.what;
        // A refused open must also return any reference it took on the byte array while reading.
        EXPECT_EQ(1u, damaged.refs) << d.what;
    }
}

TEST(ComStorage, ElementNamesAndModesAreChecked) {
    MemoryBytes bytes;
    IStorage* root = nullptr;
    ASSERT_EQ(S_OK, StgCreateDocfileOnILockBytes(&bytes, kWrite, 0, &root));
    IStream* stream = nullptr;
    // An empty name, one with a separator, and one of 34 characters. An entry's name field has 64
    // bytes, which is room for 31 characters and the terminator.
    for (const char16_t* bad : {u"", u"a/b", u"0123456789012345678901234567890123"})
        EXPECT_EQ(STG_E_INVALIDNAME, root->CreateStream(bad, kWrite, 0, 0, &stream));
    writeStream(root, u"One", "1");
    EXPECT_EQ(STG_E_FILEALREADYEXISTS, root->CreateStream(u"one", kWrite, 0, 0, &stream));
    // Case is folded beyond ASCII too.
    writeStream(root, u"\u00C4nderung \u0416", "2");
    EXPECT_EQ(STG_E_FILEALREADYEXISTS, root->CreateStream(u"\u00E4NDERUNG \u0436", kWrite, 0, 0, &stream));
    EXPECT_EQ("2", readStream(root, u"\u00E4nderung \u0436"));
    // A rename must keep the content: the text written as "One" is then read as "Two", and
    // destroying "Two" a second time finds nothing.
    EXPECT_EQ(S_OK, root->RenameElement(u"One", u"Two"));
    EXPECT_EQ("1", readStream(root, u"Two"));
    EXPECT_EQ(S_OK, root->DestroyElement(u"Two"));
    EXPECT_EQ(STG_E_FILENOTFOUND, root->DestroyElement(u"Two"));
    void* other = nullptr;
    EXPECT_EQ(E_NOINTERFACE, root->QueryInterface(IID_ILockBytes, &other));
    EXPECT_EQ(nullptr, other);
    root->Release();
}

// A directory from outside whose entries form one long chain of siblings (the shape that is
// deepest for a reader that follows the chain by recursion), also one that loops back to its
// start: each opens with every entry, each entry taken once; written again, it reads back.
TEST(ComStorage, LongSiblingChainsOpen) {
    for (bool loop : {false, true}) {
        MemoryBytes bytes;
        bytes.bytes = compound_files::siblingChain(34000, loop);
        // Confirms that the file really has the size the test is about: 34,000 entries of 128
        // bytes are 4,352,000 bytes.
        ASSERT_GT(bytes.bytes.size(), 4000000u);
        IStorage* root = nullptr;
        ASSERT_EQ(S_OK, StgOpenStorageOnILockBytes(&bytes, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root))
            << loop;
        for (const char16_t* name : {u"S1", u"S17000", u"S34000"}) EXPECT_EQ("", readStream(root, name)) << loop;
        EXPECT_EQ("<none>", readStream(root, u"S34001")) << loop;
        root->Release();
        EXPECT_EQ(1u, bytes.refs);
    }
    // Written again, the siblings form a balanced tree (no path longer than twice log2 of them).
    MemoryBytes bytes;
    bytes.bytes = compound_files::siblingChain(34000);
    IStorage* root = nullptr;
    ASSERT_EQ(S_OK, StgOpenStorageOnILockBytes(&bytes, nullptr, kWrite | STGM_TRANSACTED, nullptr, 0, &root));
    // Any change will do; it gives the commit something new to write, and the stream is looked up
    // again at the end.
    writeStream(root, u"Added", "new bytes");
    ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));
    root->Release();
    const auto& f = bytes.bytes;
    // Reads a little-endian number. The top byte is widened before its shift because it would
    // otherwise be a signed int, and values such as 0xFFFFFFFF would not fit.
    auto u32at = [&](size_t at) { return std::uint32_t(f[at] | f[at + 1] << 8 | f[at + 2] << 16 | std::uint32_t(f[at + 3]) << 24); };
    // Sector n starts at 512 + 512 * n, as sector 0 follows the header. With a start sector of 2
    // the directory begins at 1536, and entry 5 is at 1536 + 5 * 128 = 2176.
    const size_t directory = 512 + 512 * size_t(u32at(0x30));  // written in one run of sectors
    auto entry = [&](std::uint32_t index) { return directory + 128 * size_t(index); };
    size_t deepest = 0;
    // The root's child field at 0x4C names the top of the sibling tree, which counts as depth 1.
    // The walk keeps its own stack, so even a chain of 34,001 entries would fail the depth check
    // and not exhaust the call stack.
    std::vector<std::pair<std::uint32_t, size_t>> pending{{u32at(entry(0) + 0x4C), 1}};
    while (!pending.empty()) {
        const auto [index, depth] = pending.back();
        pending.pop_back();
        // 0xFFFFFFFF marks the absence of a sibling and must be skipped before it is used as an
        // index.
        if (index == 0xFFFFFFFF) continue;
        // The entry has to end within the file, exactly at its end included, before its links are
        // read.
        ASSERT_LT(entry(index) + 128, f.size() + 1);
        deepest = std::max(deepest, depth);
        // 0x44 and 0x48 hold the left and right sibling.
        pending.push_back({u32at(entry(index) + 0x44), depth + 1});
        pending.push_back({u32at(entry(index) + 0x48), depth + 1});
    }
    // With "Added" there are 34,001 siblings; log2 of that is about 15.05, so the bound of twice
    // log2 is a little over 30 and is rounded up to 31.
    EXPECT_LE(deepest, 31u);
    ASSERT_EQ(S_OK, StgOpenStorageOnILockBytes(&bytes, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root));
    EXPECT_EQ("", readStream(root, u"S33999"));
    EXPECT_EQ("new bytes", readStream(root, u"Added"));
    root->Release();
}

// Storages nest as deep as a file is read back, and no deeper.
TEST(ComStorage, StoragesNestAsDeepAsAFileReadsBack) {
    MemoryBytes bytes;
    IStorage* root = nullptr;
    ASSERT_EQ(S_OK, StgCreateDocfileOnILockBytes(&bytes, kWrite, 0, &root));
    std::vector<IStorage*> chain{root};
    for (int level = 1; level <= 64; ++level) {
        IStorage* child = nullptr;
        // Every level uses the same name, which is allowed because names have to be unique only
        // within their parent.
        ASSERT_EQ(S_OK, chain.back()->CreateStorage(u"Level", kWrite, 0, 0, &child)) << level;
        chain.push_back(child);
    }
    writeStream(chain.back(), u"Bottom", "deepest");
    IStorage* tooDeep = nullptr;
    // The root has 64 storages below it by now; the 65th must be refused at creation, and not only
    // when the file is read.
    EXPECT_EQ(STG_E_INVALIDFUNCTION, chain.back()->CreateStorage(u"Level", kWrite, 0, 0, &tooDeep));
    EXPECT_EQ(nullptr, tooDeep);
    // Released from the deepest storage up to the root. The root is in direct mode, so the file is
    // written when it goes.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->Release();

    ASSERT_EQ(S_OK, StgOpenStorageOnILockBytes(&bytes, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root));
    chain = {root};
    for (int level = 1; level <= 64; ++level) {
        IStorage* child = nullptr;
        ASSERT_EQ(S_OK, chain.back()->OpenStorage(u"Level", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &child));
        chain.push_back(child);
    }
    EXPECT_EQ("deepest", readStream(chain.back(), u"Bottom"));
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->Release();
}

// A storage's times and state bits are kept in its directory entry, where any reader finds them,
// and survive a rewrite of the file. Twelve siblings spread the entries over several directory
// sectors and both sides of the sibling tree.
TEST(ComStorage, StorageTimesAndStateBitsSurviveARewrite) {
    // Both halves change with the number, so swapped halves or times taken from another sibling
    // are noticed: stamp(2) is 0x10000002 low and 0x01D00002 high.
    auto stamp = [](int i) { return FILETIME{0x10000000u + std::uint32_t(i), 0x01D00000u + std::uint32_t(i)}; };
    auto name = [](int i) { return std::u16string(u"Store") + char16_t(u'A' + i); };
    MemoryBytes bytes;
    IStorage* root = nullptr;
    ASSERT_EQ(S_OK, StgCreateDocfileOnILockBytes(&bytes, kWrite, 0, &root));
    // Each round makes three entries: the storage, its stream and its inner storage. With the root
    // that is 37, and at four entries to a 512-byte sector the directory needs ten sectors.
    for (int i = 0; i < 12; ++i) {
        IStorage* child = nullptr;
        ASSERT_EQ(S_OK, root->CreateStorage(name(i).c_str(), kWrite, 0, 0, &child));
        writeStream(child, u"Data", "x");
        IStorage* inner = nullptr;
        ASSERT_EQ(S_OK, child->CreateStorage(u"Inner", kWrite, 0, 0, &inner));
        // The offsets 100 and 200 keep the three kinds of time apart, since i stays below 12.
        const FILETIME created = stamp(i), modified = stamp(100 + i), innerTime = stamp(200 + i);
        // A null name means the storage itself. The third argument, the access time, is null and
        // so is left alone; below, the parent sets a child's times by giving its name.
        EXPECT_EQ(S_OK, inner->SetElementTimes(nullptr, &innerTime, nullptr, &innerTime));
        EXPECT_EQ(S_OK, inner->SetStateBits(0x300u + std::uint32_t(i), 0xFFFFFFFFu));
        inner->Release();
        child->Release();
        EXPECT_EQ(S_OK, root->SetElementTimes(name(i).c_str(), &created, nullptr, &modified));
    }
    const FILETIME rootTime = stamp(999);
    EXPECT_EQ(S_OK, root->SetElementTimes(nullptr, nullptr, nullptr, &rootTime));
    // Only bits inside the mask are taken: 0xF0F0 under 0x00FF leaves 0x00F0, the value expectKept
    // looks for.
    EXPECT_EQ(S_OK, root->SetStateBits(0xF0F0u, 0x00FFu));
    EXPECT_EQ(STG_E_FILENOTFOUND, root->SetElementTimes(u"Missing", &rootTime, nullptr, nullptr));
    root->Release();

    // An outside reader finds the times at their place in the entry of "StoreC".
    const std::u16string entryName = name(2);
    auto at = std::search(bytes.bytes.begin(), bytes.bytes.end(), reinterpret_cast<const std::uint8_t*>(entryName.data()),
                          reinterpret_cast<const std::uint8_t*>(entryName.data() + entryName.size()));
    ASSERT_NE(bytes.bytes.end(), at);
    const size_t entry = size_t(at - bytes.bytes.begin());
    // Entries are 128 bytes and sectors 512, so counted from the end of the header every entry
    // starts at a multiple of 128. A match elsewhere, in stream data for example, would usually
    // fail this.
    ASSERT_EQ(0u, (entry - 512) % 128) << "the name opens a directory entry";
    FILETIME raw;
    // The creation time is at 0x64 in the entry, low half first, which matches the layout of
    // FILETIME on a little-endian host.
    std::memcpy(&raw, &bytes.bytes[entry + 0x64], sizeof raw);
    EXPECT_EQ(stamp(2).dwHighDateTime, raw.dwHighDateTime);
    EXPECT_EQ(stamp(2).dwLowDateTime, raw.dwLowDateTime);

    // Run once on the file as first written and once after the rewrite, with the same
    // expectations, so a value lost by either the writer or the reader shows up. The label tells
    // the two runs apart in a failure.
    auto expectKept = [&](const char* when) {
        ASSERT_EQ(S_OK, StgOpenStorageOnILockBytes(&bytes, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root));
        STATSTG stat;
        ASSERT_EQ(S_OK, root->Stat(&stat, STATFLAG_NONAME));
        EXPECT_EQ(0x00F0u, stat.grfStateBits) << when;
        EXPECT_EQ(rootTime.dwLowDateTime, stat.mtime.dwLowDateTime) << when;
        for (int i = 0; i < 12; ++i) {
            IStorage* child = nullptr;
            ASSERT_EQ(S_OK, root->OpenStorage(name(i).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &child));
            ASSERT_EQ(S_OK, child->Stat(&stat, STATFLAG_NONAME));
            EXPECT_EQ(stamp(i).dwLowDateTime, stat.ctime.dwLowDateTime) << when << i;
            EXPECT_EQ(stamp(i).dwHighDateTime, stat.ctime.dwHighDateTime) << when << i;
            EXPECT_EQ(stamp(100 + i).dwLowDateTime, stat.mtime.dwLowDateTime) << when << i;
            IStorage* inner = nullptr;
            ASSERT_EQ(S_OK, child->OpenStorage(u"Inner", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &inner));
            ASSERT_EQ(S_OK, inner->Stat(&stat, STATFLAG_NONAME));
            EXPECT_EQ(stamp(200 + i).dwLowDateTime, stat.ctime.dwLowDateTime) << when << i;
            EXPECT_EQ(stamp(200 + i).dwLowDateTime, stat.mtime.dwLowDateTime) << when << i;
            EXPECT_EQ(0x300u + std::uint32_t(i), stat.grfStateBits) << when << i;
            // The storage was opened for reading, so changing its bits must be refused; otherwise
            // the check itself could alter what it checks.
            EXPECT_EQ(STG_E_ACCESSDENIED, inner->SetStateBits(1, 1));
            inner->Release();
            child->Release();
        }
        root->Release();
    };
    expectKept("written");

    // Rewritten: a stream is added and the whole file is written again.
    ASSERT_EQ(S_OK, StgOpenStorageOnILockBytes(&bytes, nullptr, kWrite | STGM_TRANSACTED, nullptr, 0, &root));
    // At 5,000 bytes the new stream is above the 4,096-byte cutoff and needs sectors of its own,
    // so the layout of the file changes around the kept entries.
    writeStream(root, u"Added", std::string(5000, 'y'));
    ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));
    root->Release();
    expectKept("rewritten");
}

namespace {

// A version-4 compound file (4,096-byte sectors, its header filling the first sector) made
// byte by byte: the root and a storage "Inner" with its times and state bits.
std::vector<std::uint8_t> version4File(FILETIME created, FILETIME modified, std::uint32_t stateBits) {
    // The header fills the first 4,096 bytes, so sector n starts at (n + 1) * 4096: the allocation
    // table, sector 0, at 4096 and the directory, sector 1, at 8192.
    const size_t sector = 4096, fat = sector, directory = 2 * sector;
    std::vector<std::uint8_t> f(3 * sector, 0);  // header, the allocation table, the directory
    startHeader(f, 4);
    // Version 4 records the number of directory sectors here; in version 3 this field has to be
    // zero.
    put32(f, 0x28, 1);  // directory sectors
    put32(f, 0x2C, 1);  // allocation-table sectors
    put32(f, 0x30, 1);  // the directory's first sector
    // The size below which a stream counts as small. The two fields after it say that there is
    // neither a small-stream table nor a further list of table sectors, 0xFFFFFFFE being the end
    // of a chain.
    put32(f, 0x38, 4096);
    put32(f, 0x3C, 0xFFFFFFFE);
    put32(f, 0x44, 0xFFFFFFFE);
    put32(f, 0x4C, 0);  // the table is sector 0
    for (size_t i = 1; i < 109; ++i) put32(f, 0x4C + 4 * i, 0xFFFFFFFF);
    // All 1,024 slots are first marked free; the two sectors in use are then overwritten, so this
    // order matters.
    for (size_t i = 0; i < sector / 4; ++i) put32(f, fat + 4 * i, 0xFFFFFFFF);
    put32(f, fat, 0xFFFFFFFD);      // sector 0: the table itself
    put32(f, fat + 4, 0xFFFFFFFE);  // sector 1: the directory, one sector long
    // Fills one 128-byte entry with no siblings and no stream, and returns its offset so the
    // caller can add further fields.
    auto entry = [&](std::uint32_t index, const std::u16string& name, std::uint8_t type, std::uint32_t child) {
        const size_t at = directory + 128 * index;
        std::memcpy(&f[at], name.data(), 2 * name.size());
        // The length is in bytes and includes the terminator: "Inner" gives 2 * 5 + 2 = 12. The
        // terminator itself is already there because the file starts out as zeros.
        put16(f, at + 0x40, std::uint16_t(2 * name.size() + 2));
        f[at + 0x42] = type;
        f[at + 0x43] = 1;
        put32(f, at + 0x44, 0xFFFFFFFF);
        put32(f, at + 0x48, 0xFFFFFFFF);
        put32(f, at + 0x4C, child);
        put32(f, at + 0x74, 0xFFFFFFFE);
        return at;
    };
    // Clears the links in all 32 slots, since a zero would point at entry 0. It has to run before
    // the entries are made, or it would erase the root's link to its child.
    for (std::uint32_t i = 0; i < sector / 128; ++i) {
        put32(f, directory + 128 * i + 0x44, 0xFFFFFFFF);
        put32(f, directory + 128 * i + 0x48, 0xFFFFFFFF);
        put32(f, directory + 128 * i + 0x4C, 0xFFFFFFFF);
    }
    // Type 5 is the root and type 1 a storage. The root's child is entry 1, "Inner", the only
    // element in the file.
    entry(0, u"Root Entry", 5, 1);
    const size_t inner = entry(1, u"Inner", 1, 0xFFFFFFFF);
    // State bits, creation time and modification time lie next to one another at 0x60, 0x64 and
    // 0x6C.
    put32(f, inner + 0x60, stateBits);
    std::memcpy(&f[inner + 0x64], &created, 8);
    std::memcpy(&f[inner + 0x6C], &modified, 8);
    return f;
}

}  // namespace

TEST(ComStorage, Version4FilesKeepTheirStorageTimesThroughARewrite) {
    // All four halves differ, so a mix-up of the two times or of their halves cannot pass.
    const FILETIME created{0x11111111u, 0x01D22222u}, modified{0x33333333u, 0x01D44444u};
    MemoryBytes bytes;
    bytes.bytes = version4File(created, modified, 0x5A5u);
    auto expectKept = [&](const char* when) {
        IStorage* root = nullptr;
        ASSERT_EQ(S_OK, StgOpenStorageOnILockBytes(&bytes, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root));
        IStorage* inner = nullptr;
        ASSERT_EQ(S_OK, root->OpenStorage(u"Inner", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &inner));
        STATSTG stat;
        ASSERT_EQ(S_OK, inner->Stat(&stat, STATFLAG_NONAME));
        EXPECT_EQ(created.dwLowDateTime, stat.ctime.dwLowDateTime) << when;
        EXPECT_EQ(created.dwHighDateTime, stat.ctime.dwHighDateTime) << when;
        EXPECT_EQ(modified.dwLowDateTime, stat.mtime.dwLowDateTime) << when;
        EXPECT_EQ(modified.dwHighDateTime, stat.mtime.dwHighDateTime) << when;
        EXPECT_EQ(0x5A5u, stat.grfStateBits) << when;
        inner->Release();
        root->Release();
    };
    // Checked before the rewrite as well, so a failure can be put down to reading the handmade
    // file or to writing it again.
    expectKept("read");

    IStorage* root = nullptr;
    ASSERT_EQ(S_OK, StgOpenStorageOnILockBytes(&bytes, nullptr, kWrite | STGM_TRANSACTED, nullptr, 0, &root));
    writeStream(root, u"Added", "new bytes");
    ASSERT_EQ(S_OK, root->Commit(STGC_DEFAULT));
    root->Release();
    expectKept("rewritten");
    ASSERT_EQ(S_OK, StgOpenStorageOnILockBytes(&bytes, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root));
    EXPECT_EQ("new bytes", readStream(root, u"Added"));
    root->Release();
}

TEST(ComStorage, FileTimesConvert) {
    // The fields run year, month, day of week, day. The weekday is given as 0 although the date is
    // a Thursday; it is ignored on the way in and worked out anew on the way back, hence the 4
    // below.
    SYSTEMTIME s{2024, 2, 0, 29, 13, 45, 30, 999};
    FILETIME f;
    ASSERT_TRUE(SystemTimeToFileTime(&s, &f));
    SYSTEMTIME back{};
    ASSERT_TRUE(FileTimeToSystemTime(&f, &back));
    EXPECT_EQ(2024, back.wYear);
    EXPECT_EQ(2, back.wMonth);
    EXPECT_EQ(29, back.wDay);
    EXPECT_EQ(4, back.wDayOfWeek);  // a Thursday
    EXPECT_EQ(13, back.wHour);
    EXPECT_EQ(45, back.wMinute);
    EXPECT_EQ(30, back.wSecond);
    EXPECT_EQ(999, back.wMilliseconds);
    // File times count from the start of 1601, so this moment must give exactly zero in both
    // halves.
    SYSTEMTIME epoch{1601, 1, 0, 1, 0, 0, 0, 0};
    ASSERT_TRUE(SystemTimeToFileTime(&epoch, &f));
    EXPECT_EQ(0u, f.dwLowDateTime | f.dwHighDateTime);
    // A 29 February in a common year, a thirteenth month, a date just before the epoch and an hour
    // of 24: each is one step outside what can be converted.
    SYSTEMTIME invalid[] = {{2023, 2, 0, 29, 0, 0, 0, 0}, {2024, 13, 0, 1, 0, 0, 0, 0}, {1600, 12, 0, 31, 0, 0, 0, 0},
                            {2024, 1, 0, 1, 24, 0, 0, 0}};
    for (const SYSTEMTIME& bad : invalid) EXPECT_FALSE(SystemTimeToFileTime(&bad, &f));
    FILETIME local;
    ASSERT_TRUE(FileTimeToLocalFileTime(&f, &local));  // TZ=UTC in tests
    EXPECT_EQ(f.dwLowDateTime, local.dwLowDateTime);
}

}  // namespace
