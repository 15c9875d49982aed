// Engine calls of the note and document code made to fail one at a time: each call site gives
// the engine's status, and what the failure leaves behind is whole (no half-open note, no part
// of a copied item, the identity a handle had).
#include "docfixture.h"
#include "wyfailsites.h"

namespace {

// One engine error is used for all the sites. What counts is that the same status comes out of the
// library call.
constexpr STATUS kFailure = ERR_IO;

std::string failurePlain(const char* s) { return word(TYPE_TEXT) + s; }


// The item helpers ask the engine directly and not the library's handles, so a leftover piece that
// the handles no longer show is still counted.
class EngineFailures : public DocumentTest {
protected:
    // A stored document with a text item and a rich text of three stored items.
    NOTEID storeDocument() {
        // Three segments of paragraph marks (a rich text is copied only when its records read).
        const std::string mark("\x81\x02", 2);
        // The marks differ in length, 2, 4 and 6 bytes, so the three Body pieces are distinct. The
        // engine keeps four items here, but the library counts two: Subject, and Body as a single
        // rich text.
        return store(NOTE_CLASS_DOCUMENT, {{"Subject", 0, failurePlain("hello")},
                                           {"Body", 0, word(TYPE_COMPOSITE) + mark},
                                           {"Body", 0, word(TYPE_COMPOSITE) + mark + mark},
                                           {"Body", 0, word(TYPE_COMPOSITE) + mark + mark + mark}});
    }
    // The null pointers ask for existence only. A failure of the search counts as absent too.
    static bool hasItem(NOTEHANDLE note, const char* name) {
        return EngItemFind(note, name, static_cast<WORD>(std::strlen(name)), nullptr, nullptr, nullptr, nullptr) ==
               NOERROR;
    }
    // Counts the stored pieces under one name, so a rich text in three segments gives 3. The block
    // found last is where the next search starts and also receives its result. The loop ends at
    // the first status that is not NOERROR.
    static int itemsNamed(NOTEHANDLE note, const char* name) {
        const WORD length = static_cast<WORD>(std::strlen(name));
        BLOCKID item{};
        int n = 0;
        for (STATUS st = EngItemFind(note, name, length, &item, nullptr, nullptr, nullptr); st == NOERROR;
             st = EngItemFindNext(note, item, name, length, &item, nullptr, nullptr, nullptr))
            ++n;
        return n;
    }
};

}  // namespace

// Each site names an engine call, which occurrence of it fails, a preparation and a check. The
// preparation returns the library call under test instead of making it, so the failure can be set
// in between and the engine calls of the preparation itself are not hit.
TEST_F(EngineFailures, EachCallSiteReportsTheEnginesStatus) {
    // Shared by the cases: handles and state the preparations set up for their checks.
    TestNote note, target;
    TestDocument doc;
    WYItem source;
    WYNoteBody* body = nullptr;
    NOTEID id = 0;
    std::uint32_t liveHandles = 0;
    // The returned lambda runs after this one has ended. It may refer to the variables of the test
    // body, but not to a local of the preparation, which would be gone by then.
    const auto openAfresh = [&] {
        id = storeDocument();
        note = TestNote();
        note.Assign(dbBody(), static_cast<unsigned long>(id));
        // Counted after Assign and before Open, so an engine note left open by the failed Open
        // shows up as a difference.
        liveHandles = EngTestLiveHandles();
        return [&]() -> unsigned long { return note.Open(0); };
    };
    const auto leftClosed = [&] {
        EXPECT_FALSE(note.IsOpen());
        EXPECT_EQ(EngTestLiveHandles(), liveHandles);  // the engine note was closed again
    };
    const auto reopenBody = [&] {
        // EXPECT and not ASSERT in the preparations: ASSERT returns without a value, which a
        // lambda that returns something cannot do.
        note = open(storeDocument());
        // The pointer does not keep the body alive; the note handle does, and so it must stay
        // assigned while the case runs.
        body = note.GetNoteBody();
        EXPECT_EQ(body->Close(), 0UL);
        liveHandles = EngTestLiveHandles();
        return [&]() -> unsigned long { return body->Open(0); };
    };
    const auto bodyLeftClosed = [&] {
        EXPECT_FALSE(body->IsOpen());
        EXPECT_EQ(body->GetItemBodies().GetCount(), 0UL);
        // Compared before the Open that follows, since a successful Open adds a live handle.
        EXPECT_EQ(EngTestLiveHandles(), liveHandles);
        EXPECT_EQ(body->Open(0), 0UL);  // and it opens once the engine answers
        EXPECT_EQ(body->GetItemCount(), 2UL);
    };
    const auto copyRichText = [&] {
        note = open(storeDocument());
        target = create();
        EXPECT_EQ(note.GetItem(text("Body"), &source), 0UL);
        return [&]() -> unsigned long {
            return target.CreateItem(text("Copy"), source, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr);
        };
    };
    // When the second or third append fails, earlier pieces are already in the target and have to
    // be taken out again. The engine is asked for leftover pieces and the library for a leftover
    // entry in its item list.
    const auto noPartOfTheCopy = [&] {
        EXPECT_EQ(itemsNamed(target.GetNoteBody()->GetNoteHandle(), "Copy"), 0);
        EXPECT_EQ(target.GetItemCount(), 0UL);
    };

    const std::vector<wytest::FailureSite> sites = {
        {"EngNoteReadHeader", 1, "opening a note: its class", openAfresh, leftClosed},
        {"EngNoteReadIdentity", 1, "opening a note: the body's identity", openAfresh, leftClosed},
        {"EngItemGetHeaders", 1, "opening a note: its items", openAfresh, leftClosed},
        {"EngNoteReadIdentity", 1, "reopening a note body: its identity", reopenBody, bodyLeftClosed},
        {"EngItemGetHeaders", 1, "reopening a note body: its items", reopenBody, bodyLeftClosed},
        {"EngNoteDelete", 1, "closing a note record marked for deletion",
         [&] {
             // The ID is kept as well, because the check has to look the note up in the database
             // after its body is closed.
             note = open(id = storeDocument());
             body = note.GetNoteBody();
             body->SetDeleteAtClose(1);
             return [&]() -> unsigned long { return body->Close(); };
         },
         [&] {
             EXPECT_FALSE(body->IsOpen());
             // The failed deletion still closes the body and drops the mark, so a later close does
             // not try to delete the note again.
             EXPECT_EQ(body->GetDeleteAtClose(), 0);
             EXPECT_EQ(EngNoteGetInfoById(dbHandle(), id, nullptr, nullptr, nullptr), NOERROR);  // still there
         }},
        {"EngNoteReadIdentity", 1, "saving: the identity read back",
         [&] {
             // A note that was never saved, so this save is the one that gives it an identity to
             // read back.
             note = create();
             return [&]() -> unsigned long { return note.Save(0); };
         },
         [&] { EXPECT_TRUE(note.IsOpen()); }},
        {"EngNoteReadIdentity", 1, "closing a handle: the identity it keeps",
         [&] {
             note = open(id = storeDocument());
             return [&]() -> unsigned long { return note.Close(); };
         },
         [&] {
             // The handle ends up closed although Close reported an error, and it still names the
             // same note, so it can be opened again.
             EXPECT_FALSE(note.IsOpen());
             EXPECT_EQ(note.GetNoteID(), id);
         }},
        {"EngItemAppendByBlock", 1, "copying a rich text: its first item", copyRichText, noPartOfTheCopy},
        {"EngItemAppendByBlock", 2, "copying a rich text: its second item", copyRichText, noPartOfTheCopy},
        {"EngItemAppendByBlock", 3, "copying a rich text: its last item", copyRichText, noPartOfTheCopy},
        {"EngItemQuery", 1, "copying a rich text: a further item of the source", copyRichText, noPartOfTheCopy},
        {"EngItemQuery", 3, "copying a rich text: its first item in the copy", copyRichText, noPartOfTheCopy},
        {"EngItemFindNext", 1, "deleting a rich text: its further items",
         [&] {
             note = open(storeDocument());
             return [&]() -> unsigned long { return note.DeleteItem(text("Body")); };
         },
         [&] {
             // All three pieces are still there, so the search for further pieces has to be
             // finished before the first one is deleted.
             EXPECT_EQ(itemsNamed(note.GetNoteBody()->GetNoteHandle(), "Body"), 3);
             EXPECT_EQ(note.GetItemCount(), 2UL);
         }},
        {"EngItemFind", 1, "looking for an item that may be absent",
         [&] {
             note = open(storeDocument());
             // A bool has no room for a status. The 0 or 1 made here is not the injected error, so
             // the case can pass only if HasItem throws it.
             return [&]() -> unsigned long { return note.HasItem(text("Subject")) ? 0 : 1; };
         },
         [&] {}},
        {"EngItemCopy", 2, "storing the form in a note: its font table",
         [&] {
             // The form carries a $Fonts item so that there is a font table to copy; the second
             // copy call is the one that fails.
             store(NOTE_CLASS_FORM, {{"$TITLE", 0, failurePlain("Memo")}, {"$Fonts", 0, word(TYPE_COMPOSITE) + "f"}});
             doc = openDocument(store(NOTE_CLASS_DOCUMENT, {{"Form", 0, failurePlain("Memo")}}));
             target = create();
             return [&]() -> unsigned long {
                 // The cast holds because doc was opened as a document, so its note body is a
                 // document body.
                 return static_cast<WYDocumentBody*>(doc.GetNoteBody())->StoreForm(target.GetNoteBody());
             };
         },
         [&] { EXPECT_FALSE(hasItem(target.GetNoteBody()->GetNoteHandle(), "$Fonts")); }},
        {"EngNoteClose", 1, "counting responses: the second open of the note",
         [&] {
             doc = openDocument(storeDocument());
             // As with HasItem, the count cannot carry the error, so it has to arrive as an
             // exception.
             return [&]() -> unsigned long { return doc.GetResponseCount() == 0 ? 0 : 1; };
         },
         [&] {}},
        {"EngDesignFindShared", 1, "finding a document's form",
         [&] {
             store(NOTE_CLASS_FORM, {{"$TITLE", 0, failurePlain("Memo")}});
             doc = openDocument(store(NOTE_CLASS_DOCUMENT, {{"Form", 0, failurePlain("Memo")}}));
             return [&]() -> unsigned long {
                 WYForm form;
                 return doc.GetForm(&form);
             };
         },
         [&] {}},
        {"EngNoteClose", 1, "finding a document's form: the form note read for its kind",
         [&] {
             store(NOTE_CLASS_FORM, {{"$TITLE", 0, failurePlain("Memo")}});
             doc = openDocument(store(NOTE_CLASS_DOCUMENT, {{"Form", 0, failurePlain("Memo")}}));
             return [&]() -> unsigned long {
                 WYForm form;
                 const unsigned long status = doc.GetForm(&form);
                 // Checked inside the call under test, because the form is local to it and no
                 // longer exists when the site's check runs.
                 EXPECT_TRUE(form.IsNull());
                 return status;
             };
         },
         [&] {}},
    };

    // Runs with the shared state, so no case sees handles of another. The item goes before the
    // note it came from, and the body pointer is cleared because it is stale once its note is
    // replaced.
    wytest::runFailureSites(sites, kFailure, [&] {
        source = WYItem();
        note = TestNote();
        target = TestNote();
        doc = TestDocument();
        body = nullptr;
    });
}

// Without a failure the same rich text copy holds all three stored items of the source.
TEST_F(EngineFailures, ARichTextCopyHoldsEveryItemOfTheSource) {
    TestNote note = open(storeDocument());
    TestNote target = create();
    WYItem source;
    ASSERT_EQ(note.GetItem(text("Body"), &source), 0UL);
    ASSERT_EQ(target.CreateItem(text("Copy"), source, 0, WYITEMOPTION_REPLACE_EXISTING, nullptr), 0UL);
    // Three pieces in the engine make one item for the library. The count of three is also what
    // gives the sites above a second and a third append to fail.
    EXPECT_EQ(itemsNamed(target.GetNoteBody()->GetNoteHandle(), "Copy"), 3);
    EXPECT_EQ(target.GetItemCount(), 1UL);
}
