// Note-link lists: the order of insertions and deletions, the rules that refuse a change,
// lists bound to an item of a note record, stored counts that lie, and engine memory that no
// change leaves behind.
#include "notefixture.h"

namespace {

using Links = NoteTest;

NOTELINK link(unsigned char mark) {
    NOTELINK l;
    std::memset(&l, mark, sizeof l);
    return l;
}

std::string marks(const WYLinks& links) {
    std::string s;
    for (unsigned long i = 0; i < links.GetCount(); ++i) s += static_cast<char>(links[i].ReplicaId.Innards[0] & 0xFF);
    return s;
}

std::string linkBytes(const std::string& marksOf) {
    std::string b = word(TYPE_LINK_LIST) + word(static_cast<unsigned>(marksOf.size()));
    for (char m : marksOf) b += std::string(sizeof(NOTELINK), m);
    return b;
}

}  // namespace

TEST_F(Links, ChangesKeepTheOrderAndNeverEmptyTheList) {
    const uint32_t blocks = EngTestLiveMemHandles();
    {
        WYLinks links;
        EXPECT_EQ(links.GetCount(), 0UL);
        EXPECT_EQ(links.Insert(1, link('a')), 0xC0000019UL);
        ASSERT_EQ(links.SetValue(link('b')), 0UL);
        EXPECT_EQ(valueOf(links), linkBytes("b"));
        links << link('c');
        ASSERT_EQ(links.Insert(0, link('a')), 0UL);
        EXPECT_EQ(marks(links), "abc");
        EXPECT_EQ(links.Insert(4, link('x')), 0xC0000019UL);
        EXPECT_EQ(thrown([&] { links[3]; }), 0xC0000019UL);

        WYLinks more;
        more << link('d') << link('e');
        ASSERT_EQ(links.Append(more), 0UL);
        EXPECT_EQ(marks(links), "abcde");
        EXPECT_EQ(links.Append(WYLinks()), 0xC0000019UL);
        EXPECT_EQ(thrown([&] { links << WYLinks(); }), 0xC0000019UL);

        unsigned long rising[] = {1, 3};
        unsigned long falling[] = {3, 1};
        unsigned long outside[] = {1, 7};
        EXPECT_EQ(links.Delete(2, falling), 0xC0000019UL);
        EXPECT_EQ(links.Delete(2, outside), 0xC0000019UL);
        ASSERT_EQ(links.Delete(2, rising), 0UL);
        EXPECT_EQ(marks(links), "ace");
        EXPECT_EQ(links.Delete(0, 3), 0xC0000019UL);  // a list is never emptied this way
        EXPECT_EQ(links.Delete(2, 2), 0xC0000019UL);
        ASSERT_EQ(links.Delete(0, 1), 0UL);
        EXPECT_EQ(marks(links), "ce");
        EXPECT_EQ(WYLinks().Delete(0, 1), 0xC000001EUL);
        EXPECT_EQ(thrown([] { WYLinks()[0]; }), 0xC000001EUL);
    }
    // Every value the changes built has been freed with the lists.
    EXPECT_EQ(EngTestLiveMemHandles(), blocks);
}

TEST_F(Links, OnlyNoteLinkItemsAreTaken) {
    const NOTEID id = store(NOTE_CLASS_DOCUMENT, {{"$Links", 0, linkBytes("ab")}, {"Text", 0, word(TYPE_TEXT) + "t"}});
    TestNote note = open(id);
    WYItem links, notLinks;
    ASSERT_EQ(note.GetItem(text("$Links"), &links), 0UL);
    ASSERT_EQ(note.GetItem(text("Text"), &notLinks), 0UL);
    EXPECT_TRUE(note.HasLinks());
    EXPECT_EQ(marks(WYLinks(links)), "ab");
    EXPECT_EQ(thrown([&] { WYLinks bad(notLinks); }), 0xC0000021UL);
    EXPECT_EQ(thrown([] { WYLinks bad{WYItem()}; }), 0xC000001EUL);
    WYLinks list(links);
    EXPECT_EQ(thrown([&] { list = notLinks; }), 0xC0000021UL);
    list = WYItem();
    EXPECT_TRUE(list.IsNull());
}

// A list of a note record gets its new value as a new item; a refused change leaves the item
// and the engine memory as they were.
TEST_F(Links, ABoundListIsReplacedWhole) {
    const NOTEID id = store(NOTE_CLASS_DOCUMENT, {{"$Links", 0, linkBytes("ab")}});
    TestNote note = open(id);
    WYItem item;
    ASSERT_EQ(note.GetItem(text("$Links"), &item), 0UL);
    WYLinks links(item);
    const uint32_t blocks = EngTestLiveMemHandles();
    EngTestFailCall("EngItemAppendByBlock", 1, ERR_MEMORY);
    EXPECT_EQ(links.Insert(0, link('z')), ERR_MEMORY);
    EXPECT_EQ(EngTestLiveMemHandles(), blocks);
    EXPECT_EQ(marks(links), "ab");
    ASSERT_EQ(links.Insert(1, link('m')), 0UL);
    EXPECT_EQ(marks(WYLinks(item)), "amb");  // every handle sees the new value
    ASSERT_EQ(note.Save(0), 0UL);
    EXPECT_EQ(storedValue(id, "$Links"), linkBytes("amb"));
    EXPECT_EQ(note.GetItemCount(), 2UL);  // and the save's "$UpdatedBy"
}

TEST_F(Links, StoredCountsThatLieAreRefused) {
    NOTEHANDLE n = NULLHANDLE;
    ASSERT_EQ(EngNoteCreate(dbHandle(), &n), 0);
    const std::string value = linkBytes("a");
    ASSERT_EQ(EngItemAppend(n, 0, "$Links", 6, TYPE_LINK_LIST, value.data() + 2, static_cast<DWORD>(value.size() - 2)), 0);
    BLOCKID block{};
    ASSERT_EQ(EngItemFind(n, "$Links", 6, nullptr, nullptr, &block, nullptr), 0);
    static_cast<char*>(EngMemLock(block.pool))[block.block + 2] = 3;  // three links claimed, one present
    EngMemUnlock(block.pool);
    TestNote note;
    note.AssignNoteHandle(dbBody(), n);
    WYItem item;
    ASSERT_EQ(note.GetItem(text("$Links"), &item), 0UL);
    WYLinks links(item);
    EXPECT_EQ(thrown([&] { links.GetCount(); }), 0xC0000024UL);
    EXPECT_EQ(thrown([&] { links[2]; }), 0xC0000024UL);
    EXPECT_EQ(links.Append(link('b')), 0xC0000024UL);
    ASSERT_EQ(links.SetValue(link('c')), 0UL);
    EXPECT_EQ(marks(links), "c");
}
