// OLE objects of note records: creating them from disk files, finding them by their whole
// storage name, writing them back, deleting them with their storage, their information record,
// the storage reached as a compound file through the byte-array adapter and kept across a save
// and a reopen, and encrypted notes.
#include "notefixture.h"
#include "wyextfile.h"

#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string olePattern(std::size_t size, unsigned seed) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + seed * 17 + i / 251) & 0xFF);
    return s;
}

const WYOLEGUID kClass = {0x00020906, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

class OLEObjects : public DiskFileTest {
protected:

    // Writes one stream of the name into the object's storage and commits it.
    static void writeStream(WYOLEObject& object, const char16_t* name, const std::string& bytes) {
        void* opened = nullptr;
        ASSERT_EQ(object.GetOLEIStorage(STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &opened), 0UL);
        auto* storage = static_cast<IStorage*>(opened);
        IStream* stream = nullptr;
        ASSERT_EQ(storage->CreateStream(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream), S_OK);
        ULONG written = 0;
        ASSERT_EQ(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written), S_OK);
        stream->Release();
        ASSERT_EQ(storage->Commit(STGC_DEFAULT), S_OK);
        storage->Release();
    }

    // The bytes of the stream of the name in the object's storage.
    static std::string readStream(WYOLEObject& object, const char16_t* name) {
        void* opened = nullptr;
        EXPECT_EQ(object.GetOLEIStorage(STGM_READ | STGM_SHARE_EXCLUSIVE, &opened), 0UL);
        if (!opened) return "";
        auto* storage = static_cast<IStorage*>(opened);
        IStream* stream = nullptr;
        std::string bytes;
        if (storage->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream) == S_OK) {
            char buffer[4096];
            ULONG got = 0;
            while (stream->Read(buffer, sizeof buffer, &got) == S_OK && got) bytes.append(buffer, got);
            stream->Release();
        }
        storage->Release();
        return bytes;
    }
};

}  // namespace

TEST_F(OLEObjects, CreateFindWriteBackAndDeleteWithTheStorage) {
    ASSERT_EQ(EngEnvSetInt("QSF_LOCKBYTES_PAGESIZE", 4096), 0);
    const std::string bytes = olePattern(10000, 1);  // three pages
    TestNote note = create();
    WYOLEObject first;
    ASSERT_EQ(note.CreateOLEObject(file("chart.bin", bytes), kClass, 3, WYString("Body"), WYString("Chart"),
                                   WYString("OLE00001"), &first),
              0UL);
    EXPECT_EQ(bytesOf(first.GetAttachmentName()), "OLE00001");
    EXPECT_EQ(bytesOf(first.GetOLEUserType()), "Chart");
    EXPECT_EQ(bytesOf(first.GetFieldName()), "Body");
    EXPECT_TRUE(first.IsInRichText());
    EXPECT_EQ(first.GetOLEClipboardFormat(), 3);
    WYOLEGUID id = {};
    ASSERT_EQ(first.GetOLEClassID(&id), 0UL);
    EXPECT_EQ(std::memcmp(&id, &kClass, sizeof id), 0);
    // The engine names a storage when none is given.
    WYOLEObject second;
    ASSERT_EQ(note.CreateOLEObject(file("b.bin", "tiny"), kClass, 0, WYString(""), WYString("Sheet"), WYString(""),
                                   &second),
              0UL);
    EXPECT_EQ(bytesOf(second.GetAttachmentName()).substr(0, 3), "OLE");
    EXPECT_FALSE(second.IsInRichText());

    // Names are compared whole, and a name in use is refused before the engine.
    EXPECT_TRUE(note.HasOLEObject(WYString("OLE00001")));
    EXPECT_FALSE(note.HasOLEObject(WYString("x/OLE00001")));
    EngTestResetCounts();
    EXPECT_EQ(note.CreateOLEObject(file("c.bin", "c"), kClass, 0, WYString(""), WYString(""), WYString("OLE00001"),
                                   nullptr),
              0xC0000041UL);
    EXPECT_EQ(EngTestCallCount("EngObjectOleCreate"), 0u);
    EXPECT_EQ(note.CreateOLEObject(WYString(""), kClass, 0, WYString(""), WYString(""), WYString(""), nullptr),
              0xC0000025UL);
    EXPECT_EQ(note.GetOLEObject(WYString("none"), &first), 0xC0000003UL);
    EXPECT_EQ(note.GetNoteBody()->CopyOLEObject(first, WYString(""), WYString(""), nullptr), 0xC0000041UL);
    ASSERT_EQ(note.Save(0), 0UL);
    const NOTEID noteID = note.GetNoteID();
    note.Close();

    TestNote again = open(noteID);
    WYOLEObjectArray all;
    ASSERT_EQ(again.GetOLEObjects(&all), 0UL);
    ASSERT_EQ(all.GetCount(), 2UL);
    EXPECT_EQ(bytesOf(all[0].GetOLEUserType()), "Chart");
    WYOLEObject chart;
    ASSERT_EQ(again.GetOLEObject(WYString("OLE00001"), &chart), 0UL);
    ASSERT_EQ(chart.Detach(out("chart.out")), 0UL);
    EXPECT_EQ(read("chart.out"), bytes);
    EXPECT_EQ(again.Detach(WYString("neither"), out("n.out")), 0xC0000003UL);

    // Deleting takes the storage's page table and pages along.
    ASSERT_TRUE(again.HasAttachment(WYString("OLE00001")));
    ASSERT_EQ(again.DeleteOLEObject(&chart, 0), 0UL);
    EXPECT_TRUE(chart.IsNull());
    EXPECT_FALSE(again.HasAttachment(WYString("OLE00001")));
    WYOLEObject null;
    EXPECT_EQ(again.DeleteOLEObject(&null, 0), 0xC000001FUL);
    WYAttachmentArray left;
    ASSERT_EQ(again.GetAttachments(&left), 0UL);
    const unsigned long secondPages = left.GetCount();
    ASSERT_EQ(again.DeleteOLEObject(all[1].GetAttachmentName(), 0), 0UL);
    EXPECT_GE(secondPages, 2UL);  // its table and its page
    EXPECT_FALSE(again.HasOLEObjects());
    EXPECT_FALSE(again.HasAttachments());
    WYOLEObjectArray none;
    EXPECT_EQ(again.GetOLEObjects(&none), 0xD00000FAUL);
    ASSERT_EQ(again.Save(0), 0UL);
    EXPECT_TRUE(storedValue(noteID, "$OLEOBJINFO").empty());
    EXPECT_TRUE(storedValue(noteID, "$FILE").empty());
}

TEST_F(OLEObjects, StorageWrittenThroughTheAdapterSurvivesSaveAndReopen) {
    ASSERT_EQ(EngEnvSetInt("QSF_LOCKBYTES_PAGESIZE", 4096), 0);
    TestNote note = create();
    WYOLEObject object;
    ASSERT_EQ(note.CreateOLEObject(file("empty.bin", ""), kClass, 0, WYString(""), WYString("Doc"),
                                   WYString("OLE00002"), &object),
              0UL);
    const std::string contents = olePattern(20000, 7);  // grows the paged file across pages
    writeStream(object, u"Contents", contents);
    writeStream(object, u"Small", "small stream");
    ASSERT_EQ(note.Save(0), 0UL);
    const NOTEID noteID = note.GetNoteID();
    note.Close();

    TestNote again = open(noteID);
    WYOLEObject back;
    ASSERT_EQ(again.GetOLEObject(WYString("OLE00002"), &back), 0UL);
    EXPECT_EQ(readStream(back, u"Contents"), contents);
    EXPECT_EQ(readStream(back, u"Small"), "small stream");
    // What the engine writes out is the compound file itself.
    ASSERT_EQ(back.Detach(out("doc.cf")), 0UL);
    EXPECT_EQ(read("doc.cf").substr(0, 4), std::string("\xD0\xCF\x11\xE0", 4));

    // A storage released without a commit leaves the stored one as it was.
    void* opened = nullptr;
    ASSERT_EQ(back.GetOLEIStorage(STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED, &opened), 0UL);
    auto* storage = static_cast<IStorage*>(opened);
    ASSERT_EQ(storage->DestroyElement(u"Small"), S_OK);
    storage->Release();
    EXPECT_EQ(readStream(back, u"Small"), "small stream");
}

TEST_F(OLEObjects, RecordFlagsAndSettersOfANoteItem) {
    // A stored record with flags 0x28 and a value whose strings run past it.
    WYOLEObjectInfo info = {};
    info.Signature = 0xFFC1;
    info.Length = 48;
    info.AttachmentNameLength = 4;
    info.Flags = 0x28;
    std::string value = word(TYPE_COMPOSITE) + std::string(reinterpret_cast<const char*>(&info), sizeof info) + "OLE1";
    WYOLEObjectInfo lying = info;
    lying.UserTypeLength = 200;
    std::string lie = word(TYPE_COMPOSITE) + std::string(reinterpret_cast<const char*>(&lying), sizeof lying) + "OLE2";
    const NOTEID id = store(NOTE_CLASS_DOCUMENT, {{"$OLEOBJINFO", 4, value}, {"$OLEOBJINFO", 4, lie},
                                                  {"$OLEOBJINFO", 4, word(TYPE_COMPOSITE) + "short"}});
    TestNote note = open(id);
    WYOLEObjectArray all;
    ASSERT_EQ(note.GetOLEObjects(&all), 0UL);
    ASSERT_EQ(all.GetCount(), 2UL);  // the short value stays a plain item
    WYOLEObject object = all[0];
    const int flags[] = {object.GetScriptedFlag(),        object.GetRunReadOnlyFlag(),
                         object.GetIsOLEControlFlag(),    object.GetFitToWindowFlag(),
                         object.GetFitBelowFieldsFlag(),  object.GetUpdateFromDocumentFlag(),
                         object.GetIncludeRichTextFlag()};
    EXPECT_EQ(std::vector<int>(std::begin(flags), std::end(flags)), (std::vector<int>{0, 0, 0, 1, 0, 1, 0}));

    // Setters write only free-standing values: an object of a note record stays as it was.
    WYOLEGUID other = kClass;
    other.Data1 = 7;
    EXPECT_EQ(object.SetFitToWindowFlag(0), 0xC000003FUL);
    EXPECT_EQ(object.SetOLEClassID(&other), 0xC000003FUL);
    EXPECT_EQ(object.SetFieldName(WYString("Body")), 0xC000003FUL);
    EXPECT_EQ(object.SetOLEUserType(WYString("Other")), 0xC000003FUL);
    EXPECT_TRUE(object.GetFitToWindowFlag());
    EXPECT_EQ(bytesOf(object.GetFieldName()), "");
    EXPECT_EQ(storedValue(id, "$OLEOBJINFO"), value);

    // Strings that run past the value are an error, not a read past it.
    WYOLEObject damaged = all[1];
    EXPECT_EQ(thrown([&] { damaged.GetAttachmentName(); }), 0xC0000043UL);
    EXPECT_EQ(damaged.Detach(out("d.out")), 0xC0000043UL);
    void* bytes = nullptr;
    EXPECT_EQ(damaged.GetOLEILockBytes(&bytes), 0xC0000043UL);
    EXPECT_EQ(bytes, nullptr);
    // A converted handle must hold an OLE-object body.
    WYItem plain;
    ASSERT_EQ(note.GetItem(WYString("$OLEOBJINFO"), &plain), 0UL);
    WYText notOle;
    EXPECT_EQ(thrown([&] { WYOLEObject o(notOle); }), 0xC0000042UL);
}

TEST_F(OLEObjects, EncryptedNoteKeepsItsObjectSealed) {
    ASSERT_EQ(EngSecAddSecretKey("Sales"), 0);
    const std::string secret = "CLASSIFIED-" + olePattern(30000, 3);
    TestNote note = create();
    ASSERT_EQ(note.CreateOLEObject(file("plan.bin", secret), kClass, 0, WYString(""), WYString("Plan"),
                                   WYString("OLE00003"), nullptr),
              0UL);
    ASSERT_EQ(note.Save(0), 0UL);
    ASSERT_EQ(note.Encrypt(WYString("Sales")), 0UL);
    ASSERT_EQ(note.Save(0), 0UL);
    const NOTEID id = note.GetNoteID();
    note.Close();
    EXPECT_EQ(storedBytesAcrossReopen().find("CLASSIFIED-"), std::string::npos);

    TestNote locked = open(id);
    ASSERT_EQ(locked.Decrypt(), 0UL);
    WYOLEObject plan;
    ASSERT_EQ(locked.GetOLEObject(WYString("OLE00003"), &plan), 0UL);
    ASSERT_EQ(plan.Detach(out("plan.out")), 0UL);
    EXPECT_EQ(read("plan.out"), secret);
    // Its pages are sealed: the storage is not handed out page by page.
    void* storage = nullptr;
    EXPECT_EQ(plan.GetOLEIStorage(STGM_READ | STGM_SHARE_EXCLUSIVE, &storage), 0xC00000E7UL);
    EXPECT_EQ(storage, nullptr);
    ASSERT_EQ(locked.DeleteOLEObject(WYString("OLE00003"), 0), 0UL);
    EXPECT_FALSE(locked.HasAttachments());
}

// A copy into another note record carries the storage (also out of a sealed note record), the
// class, format and user type, takes the given field and storage names, and leaves no
// file of the storage behind; a source handle without an object is refused.
TEST_F(OLEObjects, CopyIntoAnotherNoteCarriesTheStorageAndLeavesNoFileBehind) {
    ASSERT_EQ(EngSecAddSecretKey("Sales"), 0);
    const std::string secret = "CLASSIFIED-" + olePattern(20000, 5);
    TestNote source = create();
    WYOLEObject made;
    ASSERT_EQ(source.CreateOLEObject(file("plan.bin", secret), kClass, 3, WYString("Body"), WYString("Plan"),
                                     WYString("OLE00003"), &made),
              0UL);
    ASSERT_EQ(source.Save(0), 0UL);
    ASSERT_EQ(source.Encrypt(WYString("Sales")), 0UL);
    ASSERT_EQ(source.Save(0), 0UL);
    const NOTEID sourceID = source.GetNoteID();
    source.Close();
    TestNote locked = open(sourceID);
    ASSERT_EQ(locked.Decrypt(), 0UL);
    WYOLEObject plan;
    ASSERT_EQ(locked.GetOLEObject(WYString("OLE00003"), &plan), 0UL);

    const std::string temp = env_.file("temp");
    ASSERT_EQ(mkdir(temp.c_str(), 0700), 0);
    const char* oldTemp = std::getenv("TMPDIR");
    const std::string saved = oldTemp ? oldTemp : "";
    setenv("TMPDIR", temp.c_str(), 1);
    TestNote target = create();
    WYOLEObject copy;
    EXPECT_EQ(target.GetNoteBody()->CopyOLEObject(WYOLEObject(), WYString("Text"), WYString("EXT00001"), &copy),
              WYERR_UNINITIALIZED_ARGUMENT);
    ASSERT_EQ(target.GetNoteBody()->CopyOLEObject(plan, WYString("Text"), WYString("EXT00001"), &copy), 0UL);
    if (oldTemp)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_EQ(rmdir(temp.c_str()), 0) << "a file of the storage stayed behind";
    ASSERT_EQ(target.Save(0), 0UL);
    const NOTEID targetID = target.GetNoteID();
    target.Close();

    TestNote again = open(targetID);
    WYOLEObject stored;
    ASSERT_EQ(again.GetOLEObject(WYString("EXT00001"), &stored), 0UL);
    EXPECT_EQ(stored.GetOLEClipboardFormat(), 3);
    EXPECT_EQ(std::string(stored.GetOLEUserType().GetBuf()), "Plan");
    EXPECT_EQ(std::string(stored.GetFieldName().GetBuf()), "Text");
    WYOLEGUID id{};
    ASSERT_EQ(stored.GetOLEClassID(&id), 0UL);
    EXPECT_EQ(std::memcmp(&id, &kClass, sizeof id), 0);
    ASSERT_EQ(stored.Detach(out("copy.out")), 0UL);
    EXPECT_EQ(read("copy.out"), secret);
}
