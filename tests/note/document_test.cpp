// Documents: response trees and parents, making responses, the form name and form, categories,
// computing with the form, and kept documents that open and close their database.
#include "docfixture.h"

namespace {

using Documents = DocumentTest;

// Builds an item value in the layout store() takes: the type word first, then the text bytes with
// no terminating zero.
std::string plain(const char* s) { return word(TYPE_TEXT) + s; }

// Keeps the array's order and any duplicates, so comparing the result with a vector checks the
// order of the members as well as which ones are there.
std::vector<NOTEID> idsOf(const WYDocumentArray& array) {
    std::vector<NOTEID> ids;
    for (unsigned long i = 0; i < array.GetCount(); ++i) ids.push_back(array.GetNoteID(i));
    return ids;
}

}  // namespace

// root -> r1 (no responses), r2 -> r2a, r2b
TEST_F(Documents, ResponseTreesTwoLevelsDeep) {
    const NOTEID root = store(NOTE_CLASS_DOCUMENT, {{"Subject", 0, plain("root")}});
    std::vector<NOTEID> ids;
    for (int i = 0; i < 4; ++i) ids.push_back(store(NOTE_CLASS_DOCUMENT, {{"Subject", 0, plain("child")}}));
    const NOTEID r1 = ids[0], r2 = ids[1], r2a = ids[2], r2b = ids[3];
    // Each pair is the child, then its parent. The IDs come from separate store() calls, so the
    // tree exists only once these links are saved.
    const std::vector<std::pair<NOTEID, NOTEID>> links = {{r1, root}, {r2, root}, {r2a, r2}, {r2b, r2}};
    for (const auto& link : links) {
        TestDocument child = openDocument(link.first);
        // The link is set on the open child, which counts as a response at once. The Save puts it
        // in the database, where the documents opened afresh below find it.
        ASSERT_EQ(child.MakeResponse(openDocument(link.second)), 0UL);
        EXPECT_TRUE(child.IsResponse());
        ASSERT_EQ(child.Save(0), 0UL);
    }

    TestDocument top = openDocument(root);
    WYDocumentArray direct;
    ASSERT_EQ(top.GetResponses(&direct), 0UL);
    EXPECT_EQ(idsOf(direct), (std::vector<NOTEID>{r1, r2}));
    WYDocumentArray all;
    ASSERT_EQ(top.GetAllResponses(&all), 0UL);
    // The four IDs come as r1, r2, r2a, r2b. As r1 has no responses, a walk level by level and a
    // walk branch by branch both give this order, so the expectation does not tell the two apart.
    EXPECT_EQ(idsOf(all), (std::vector<NOTEID>{r1, r2, r2a, r2b}));
    // The count covers direct responses: 2 here, although four documents lie below the root.
    EXPECT_EQ(top.GetResponseCount(), 2UL);
    EXPECT_FALSE(top.IsResponse());
    // Members of the arrays open as documents of the database.
    WYDocument last = all[3];
    ASSERT_EQ(last.Open(0), 0UL);
    EXPECT_EQ(last.GetNoteID(), r2b);

    TestDocument leaf = openDocument(r1);
    EXPECT_EQ(leaf.GetResponseCount(), 0UL);
    // Both arrays still hold the root's results, two and four members. The zero counts therefore
    // show that a query finding nothing empties its argument as well as returning 0xD00000FA.
    EXPECT_EQ(leaf.GetResponses(&direct), 0xD00000FAUL);
    EXPECT_EQ(direct.GetCount(), 0UL);
    EXPECT_EQ(leaf.GetAllResponses(&all), 0xD00000FAUL);
    EXPECT_EQ(all.GetCount(), 0UL);

    TestDocument grandchild = openDocument(r2a);
    WYDocument parent;
    ASSERT_EQ(grandchild.GetParentDocument(&parent), 0UL);
    EXPECT_EQ(parent.GetNoteID(), r2);
    // The parent comes back identified but not open, so a caller has to open it before reading its
    // items.
    EXPECT_FALSE(parent.IsOpen());
    // The root has no parent: the argument stays as it was.
    EXPECT_EQ(top.GetParentDocument(&parent), 0xD00000FAUL);
    EXPECT_EQ(parent.GetNoteID(), r2);

}

// A document is never made a response to itself or to one of its responses, however deep:
// MakeResponse refuses it, and so does the save of a loop made before either half was stored.
TEST_F(Documents, AResponseNeverAnswersItselfOrItsResponses) {
    const NOTEID a = store(NOTE_CLASS_DOCUMENT, {});
    const NOTEID b = store(NOTE_CLASS_DOCUMENT, {});
    const NOTEID c = store(NOTE_CLASS_DOCUMENT, {});
    TestDocument docA = openDocument(a);
    TestDocument docB = openDocument(b);
    TestDocument docC = openDocument(c);
    // Builds the stored chain c -> b -> a, which puts docC two levels below docA.
    ASSERT_EQ(docB.MakeResponse(docA), 0UL);
    ASSERT_EQ(docB.Save(0), 0UL);
    ASSERT_EQ(docC.MakeResponse(docB), 0UL);
    ASSERT_EQ(docC.Save(0), 0UL);
    // Tries three distances: docA itself, its direct response docB, and docC, a response to that
    // response.
    for (TestDocument* parent : {&docA, &docB, &docC})
        EXPECT_EQ(docA.MakeResponse(*parent), static_cast<unsigned long>(ERR_RESPONSE_LOOP));
    // The three refusals left no link behind in the open document.
    EXPECT_FALSE(docA.IsResponse());

    const NOTEID d = store(NOTE_CLASS_DOCUMENT, {});
    const NOTEID e = store(NOTE_CLASS_DOCUMENT, {});
    TestDocument docD = openDocument(d);
    TestDocument docE = openDocument(e);
    // Neither link is in the database when the other is made, so both MakeResponse calls succeed.
    // Saving docD stores d -> e; the save of docE would then close the loop, and that is where it
    // is refused.
    ASSERT_EQ(docD.MakeResponse(docE), 0UL);
    ASSERT_EQ(docE.MakeResponse(docD), 0UL);
    ASSERT_EQ(docD.Save(0), 0UL);
    EXPECT_EQ(docE.Save(0), static_cast<unsigned long>(ERR_RESPONSE_LOOP));
    WYDocumentArray all;
    // Opened afresh to see what is stored and not what docE still holds in memory. The result
    // lists d once and does not lead back to e, so the refused half was not written.
    TestDocument top = openDocument(e);
    ASSERT_EQ(top.GetAllResponses(&all), 0UL);
    EXPECT_EQ(idsOf(all), (std::vector<NOTEID>{d}));
}

TEST_F(Documents, ResponseQueriesNeedASavedOpenDocument) {
    const NOTEID id = store(NOTE_CLASS_DOCUMENT, {});
    TestDocument identified;
    // Assign names the database and the note ID without opening the note, so the handle is not
    // null but has no open record. That gives 0xC000003B, where a null handle gives 0xC000001E.
    identified.Assign(dbBody(), static_cast<unsigned long>(id));
    WYDocumentArray array;
    EXPECT_EQ(identified.GetResponses(&array), 0xC000003BUL);
    // A count cannot carry a status: it is thrown.
    EXPECT_EQ(thrown([&] { identified.GetResponseCount(); }), 0xC000003BUL);
    WYDocument null;
    EXPECT_EQ(null.GetAllResponses(&array), 0xC000001EUL);
    EXPECT_EQ(thrown([&] { null.GetResponseCount(); }), 0xC000001EUL);

    // A body over a note record never saved (a copy of a document) has no responses yet.
    TestDocument doc = openDocument(id);
    NOTEHANDLE copy = NULLHANDLE;
    ASSERT_EQ(EngNoteDuplicate(doc.GetNoteBody()->GetNoteHandle(), &copy), 0);
    // Passing a null pointer for the ID member makes the duplicate count as never saved. Without
    // this step it would still carry the header of the stored document it was copied from.
    ASSERT_EQ(EngNoteWriteHeader(copy, NOTE_MEMBER_ID, nullptr), 0);
    TestNote fresh;
    fresh.AssignNoteHandle(dbBody(), copy);
    WYDocument unsaved(fresh, 0);
    EXPECT_EQ(unsaved.GetResponses(&array), 0xC000003BUL);
    EXPECT_EQ(thrown([&] { unsaved.GetResponseCount(); }), 0xC000003BUL);
    WYDocument parent;
    EXPECT_EQ(unsaved.GetParentDocument(&parent), 0xC000003BUL);
    // Here doc is open and saved, so the status can come only from the null argument.
    EXPECT_EQ(doc.GetParentDocument(nullptr), 0xC0000019UL);
}

TEST_F(Documents, AResponseNeedsAParentOfTheSameDatabaseBody) {
    const NOTEID child = store(NOTE_CLASS_DOCUMENT, {});
    const NOTEID parent = store(NOTE_CLASS_DOCUMENT, {});
    TestDocument doc = openDocument(child);
    // A null parent has a status of its own, 0xC000001F. The 0xC000001E seen elsewhere is for a
    // call made on a null handle.
    EXPECT_EQ(doc.MakeResponse(WYDocument()), 0xC000001FUL);

    // A second handle of the same file is another database body.
    WYDatabase again;
    ASSERT_EQ(session_.GetDatabase("notes.qsf", &again, ""), 0UL);
    ASSERT_EQ(again.Open(), 0UL);
    // This is the same note ID in the same file as the parent accepted below. Only the database
    // body differs, so the refusal rests on the body and not on the file.
    TestDocument elsewhere = openDocument(parent, again.GetDatabaseBody());
    EXPECT_EQ(doc.MakeResponse(elsewhere), 0xC000004FUL);
    EXPECT_FALSE(doc.IsResponse());

    TestDocument same = openDocument(parent);
    ASSERT_EQ(doc.MakeResponse(same), 0UL);
    WYItem ref;
    ASSERT_EQ(doc.GetItem(WYString("$REF"), &ref), 0UL);
    const std::string value = valueOf(ref);
    // The 20 bytes are the type word (2), the count word (2) and one universal ID (16). The parent
    // is named by its universal ID, not by its note ID.
    ASSERT_EQ(value.size(), 20u);
    EXPECT_EQ(value.substr(0, 4), word(TYPE_NOTE_REFS) + word(1));
    EXPECT_EQ(std::memcmp(value.data() + 4, same.GetUniversalID(), 16), 0);
    EXPECT_EQ(ref.GetFlags(), WYITEMFLAG_SUMMARY);
}

TEST_F(Documents, FormNameFormAndCategories) {
    // The title holds a name and an alias split at "|". The document is given the alias "M" below,
    // so finding this form shows that aliases are matched too.
    const NOTEID form = store(NOTE_CLASS_FORM, {{"$TITLE", 0, plain("Memo|M")}});
    const NOTEID id = store(NOTE_CLASS_DOCUMENT, {{"Categories", 0, textList({"Red", "Blue"})}});
    TestDocument doc = openDocument(id);

    // Starts with text in it, so the empty result below shows that GetForm cleared the argument
    // when the document had no form name.
    WYString name("x");
    EXPECT_EQ(doc.GetForm(&name), 0xD00000FAUL);
    EXPECT_EQ(bytesOf(name), "");
    WYForm formHandle;
    EXPECT_EQ(doc.GetForm(&formHandle), 0xD00000FAUL);
    EXPECT_TRUE(formHandle.IsNull());
    // Both overloads refuse an empty name: an empty string and a text list with no entries.
    EXPECT_EQ(doc.SetForm(WYString("")), 0xC0000025UL);
    EXPECT_EQ(doc.SetForm(WYText()), 0xC0000025UL);

    ASSERT_EQ(doc.SetForm(WYString("M")), 0UL);
    ASSERT_EQ(doc.GetForm(&name), 0UL);
    EXPECT_EQ(bytesOf(name), "M");
    ASSERT_EQ(doc.GetForm(&formHandle), 0UL);
    EXPECT_EQ(formHandle.GetNoteID(), form);
    WYItem formItem;
    ASSERT_EQ(doc.GetItem(WYString("Form"), &formItem), 0UL);
    EXPECT_EQ(formItem.GetFlags(), WYITEMFLAG_SUMMARY);

    // SetForm stores a name without checking that such a form exists; the lookup reports it later.
    // A name with no form gives 0xC0000003, while no name at all gave 0xD00000FA. The handle held
    // a form from the lookup before and is null after the failure.
    ASSERT_EQ(doc.SetForm(WYString("Nowhere")), 0UL);
    EXPECT_EQ(doc.GetForm(&formHandle), 0xC0000003UL);
    EXPECT_TRUE(formHandle.IsNull());

    // The categories list is bound to the item: a change through it changes the item.
    WYText categories = doc.GetCategories();
    ASSERT_EQ(categories.GetCount(), 2UL);
    ASSERT_EQ(categories.Append(WYString("Green")), 0UL);
    ASSERT_EQ(doc.Save(0), 0UL);
    EXPECT_EQ(textsOf(storedValue(id, "Categories")), (std::vector<std::string>{"Red", "Blue", "Green"}));
    ASSERT_EQ(doc.DeleteItem(WYString("Categories")), 0UL);
    // A document without the item gives an empty list and does not throw. The throw below is for a
    // document that is not open.
    EXPECT_EQ(doc.GetCategories().GetCount(), 0UL);

    TestDocument closed;
    closed.Assign(dbBody(), static_cast<unsigned long>(id));
    EXPECT_EQ(closed.GetForm(&name), 0xC000003BUL);
    EXPECT_EQ(thrown([&] { closed.GetCategories(); }), 0xC000003BUL);
}

// The form is found by the first part of the document's form name, among forms only: a subform
// of the same name is passed over, and the form's aliases may be split at "|" or ";".
TEST_F(Documents, TheFormLookupTellsFormsFromSubforms) {
    // The "U" in $Flags is what marks these two notes as subforms; their class is the same as that
    // of the real form below.
    const NOTEID subform = store(NOTE_CLASS_FORM, {{"$TITLE", 0, plain("Shared")}, {"$Flags", 0, plain("U")}});
    const NOTEID onlySub = store(NOTE_CLASS_FORM, {{"$TITLE", 0, plain("Part")}, {"$Flags", 0, plain("U")}});
    const NOTEID form = store(NOTE_CLASS_FORM, {{"$TITLE", 0, plain("Other;Shared")}});
    // A precondition of the test: the subform has the lower note ID, so a lookup that took the
    // first match in note ID order would return it. If this fails, the cases below would no longer
    // show that it is passed over.
    ASSERT_LT(subform, form);
    (void)onlySub;
    TestDocument doc = openDocument(store(NOTE_CLASS_DOCUMENT, {}));
    // A found value of 0 means that no form is expected and the handle must be null.
    struct Case {
        const char* formName;
        unsigned long status;
        NOTEID found;
    } cases[] = {
        {"Shared", 0, form},
        {"Shared|Alias", 0, form},
        {" Shared ;x", 0, form},
        {"Part", 0xC0000003UL, 0},
        {"Missing", 0xC0000003UL, 0},
        {"|Shared", 0, form},
        {" |Shared", 0xC0000019UL, 0},
    };
    // The first part of the name decides, trimmed of blanks: " Shared ;x" looks for "Shared". An
    // empty first part is skipped, so "|Shared" finds the form, but a blank one, as in " |Shared",
    // is an error. "Part" exists only as a subform and is reported like a name that is missing.
    // SetForm accepts all of these, since none is an empty string.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formName);
        ASSERT_EQ(doc.SetForm(WYString(c.formName)), 0UL);
        // A fresh handle for each case, so a form found in one round cannot show up in the next.
        WYForm found;
        EXPECT_EQ(doc.GetForm(&found), c.status);
        if (c.found)
            EXPECT_EQ(found.GetNoteID(), c.found);
        else
            EXPECT_TRUE(found.IsNull());
    }
    ASSERT_EQ(doc.SetForm(WYString("Missing")), 0UL);
    // While this object lives, a failing status is thrown instead of returned. It is declared
    // after the last call whose returned status is checked.
    ThrowAll throwing;
    WYForm found;
    EXPECT_EQ(thrown([&] { doc.GetForm(&found); }), 0xC0000003UL);
}

TEST_F(Documents, ComputingWithTheFormWritesTheFields) {
    // One formula of each kind that matters here: a default for a missing field, a computed value
    // that reads another item, and one that fails when evaluated.
    store(NOTE_CLASS_FORM, {{"$TITLE", 0, plain("Order")},
                            {"$FieldFormula", 0, fieldFormula(FIELD_FORMULA_DEFAULT, "Status", "\"New\"")},
                            {"$FieldFormula", 0, fieldFormula(FIELD_FORMULA_COMPUTED, "Label", "@UpperCase(Item)")},
                            {"$FieldFormula", 0, fieldFormula(FIELD_FORMULA_COMPUTED, "Bad", "1 / 0")}});
    const NOTEID id = store(NOTE_CLASS_DOCUMENT, {{"Form", 0, plain("Order")}, {"Item", 0, plain("pen")}});
    TestDocument doc = openDocument(id);
    WYText item;
    ASSERT_EQ(doc.GetItem(WYString("Item"), &item), 0UL);
    // The stored value is "pen" and this change is not saved. The label checked below is "INK",
    // not "PEN", so the formulas work on the open document.
    item[0] = WYString("ink");  // a pending change the computation sees

    // With 0 the first formula error ends the call. Label is absent afterwards although its
    // formula stands before the failing one, so its result was held back.
    EXPECT_EQ(doc.ComputeWithForm(0), static_cast<unsigned long>(ERR_FORMULA_DIVIDE_ZERO));
    EXPECT_FALSE(doc.HasItem(WYString("Label")));
    // With 1 the failing formula is passed over: the call succeeds, Label and Status are written,
    // and Bad gets no item.
    ASSERT_EQ(doc.ComputeWithForm(1), 0UL);
    WYText label;
    ASSERT_EQ(doc.GetItem(WYString("Label"), &label), 0UL);
    EXPECT_EQ(bytesOf(label[0]), "INK");
    WYText status;
    ASSERT_EQ(doc.GetItem(WYString("Status"), &status), 0UL);
    EXPECT_EQ(bytesOf(status[0]), "New");
    EXPECT_FALSE(doc.HasItem(WYString("Bad")));
    EXPECT_TRUE(doc.IsModified());

    TestDocument closed;
    closed.Assign(dbBody(), static_cast<unsigned long>(id));
    EXPECT_EQ(closed.ComputeWithForm(0), 0xC000003BUL);
}

TEST_F(Documents, AKeptDocumentClosesItsDatabaseWhenNothingElseHoldsIt) {
    // A file of its own, because the fixture's handles hold the other database throughout and it
    // would never lose its last holder.
    ASSERT_EQ(EngDbCreate("mail.qsf", 0, FALSE, 0, 0, 0), 0);
    NOTEID id = 0;
    {
        WYDatabase mail;
        ASSERT_EQ(session_.GetDatabase("mail.qsf", &mail, ""), 0UL);
        ASSERT_EQ(mail.Open(), 0UL);
        NOTEHANDLE n = NULLHANDLE;
        ASSERT_EQ(EngNoteCreate(mail.GetDatabaseBody()->GetDatabaseHandle(), &n), 0);
        ASSERT_EQ(EngItemSetText(n, "Subject", "Lunch", TEXT_NUL_TERMINATED), 0);
        ASSERT_EQ(EngItemSetText(n, "SendTo", "Ann", TEXT_NUL_TERMINATED), 0);
        ASSERT_EQ(EngNoteUpdate(n, 0), 0);
        // Read after the update, as a note gets its ID when it is first saved.
        EngNoteReadHeader(n, NOTE_MEMBER_ID, &id);
        EngNoteClose(n);

        TestDocument memo = openDocument(id, mail.GetDatabaseBody());
        // Set before the first Close, so each close and reopen below is that of a document with a
        // mail type.
        WYDocumentTestAccess::SetMailType(memo, WYMAILMSGTYPE_MEMO);
        // Another handle holds the database: it stays open.
        ASSERT_EQ(memo.Close(), 0UL);
        EXPECT_TRUE(mail.IsOpen());
        ASSERT_EQ(memo.Open(0), 0UL);

        // Takes a second handle before dropping the first, then drops that one too. This also
        // shows that a handle obtained through the document can be released without harm to it.
        WYDatabase held = memo.GetDatabase();
        mail = WYDatabase();
        held = WYDatabase();
        // Only the document holds it now: closing the document closes the database, and
        // opening the document opens it again.
        WYDatabaseBody* body = memo.GetDatabase().GetDatabaseBody();
        ASSERT_EQ(memo.Close(), 0UL);
        EXPECT_FALSE(body->IsOpen());
        EXPECT_NE(memo.GetBody(), nullptr);  // kept
        ASSERT_EQ(memo.Open(0), 0UL);
        EXPECT_TRUE(body->IsOpen());
        // Opening a document that is already open changes nothing and reports it with 0xD00000FD.
        EXPECT_EQ(memo.Open(0), 0xD00000FDUL);
        // Closing the database closes the reopened document first.
        ASSERT_EQ(body->Close(), 0UL);
        EXPECT_FALSE(memo.IsOpen());
    }
}

TEST_F(Documents, EachSaveRecordsItsAuthorOnceAndTheAuthorSearchFindsThem) {
    WYDocument doc;
    ASSERT_EQ(db_.CreateDocument(&doc, WYString("Memo")), 0UL);
    ASSERT_EQ(doc.Save(0), 0UL);
    const NOTEID id = doc.GetNoteID();
    // Reads the item from the database on each call, so the checks see what the save wrote and not
    // the open document's own copy.
    const auto authors = [&] { return textsOf(storedValue(id, "$UpdatedBy")); };
    EXPECT_EQ(authors(), std::vector<std::string>{"CN=Ann Lee/OU=Sales/O=Acme"});
    // The same user saving again adds nothing; another user is added after the first.
    ASSERT_EQ(doc.Save(0), 0UL);
    EXPECT_EQ(authors().size(), 1u);
    // The user is a setting of the engine, not of this document or session handle, so it lasts
    // until it is set again below.
    EngTestSetUser("CN=Bo Chan/O=Acme");
    ASSERT_EQ(doc.Save(0), 0UL);
    EXPECT_EQ(authors(), (std::vector<std::string>{"CN=Ann Lee/OU=Sales/O=Acme", "CN=Bo Chan/O=Acme"}));
    // A long history keeps the creator and the latest names.
    for (int i = 0; i < 60; ++i) {
        EngTestSetUser(("CN=User " + std::to_string(i) + "/O=Acme").c_str());
        ASSERT_EQ(doc.Save(0), 0UL);
    }
    const std::vector<std::string> kept = authors();
    // 62 different users have saved by now: the first two and 60 from the loop. The list stops at
    // 50, the creator and the latest 49, which are User 11 to User 59. The second user and User 0
    // to User 10 have dropped out.
    ASSERT_EQ(kept.size(), 50u);
    EXPECT_EQ(kept.front(), "CN=Ann Lee/OU=Sales/O=Acme");
    EXPECT_EQ(kept.back(), "CN=User 59/O=Acme");
    EXPECT_EQ(kept[1], "CN=User 11/O=Acme");
    ASSERT_EQ(doc.Close(), 0UL);
    // Ends the test's choice of user. Otherwise the agent below would be created and run as User
    // 59.
    EngTestSetUser(nullptr);

    // An agent whose criterion is its author finds the document.
    WYAgent agent;
    ASSERT_EQ(db_.CreateAgent(WYString("By Ann"), 1, &agent), 0UL);
    ASSERT_EQ(agent.SetAgentDocumentsOption(WYAGENTDOCUMENTSOPTION_1), 0UL);
    // The formula writes a field, so a run leaves a trace in each document it handles and the last
    // check can read it from the database.
    ASSERT_EQ(agent.SetFormula(WYFormula(WYString("FIELD Found := \"1\"")), WYAGENTFORMULATYPE_1), 0UL);
    WYText names;
    // The name is given in its short form, while the item stores the canonical one with CN=, OU=
    // and O=. The search has to match the two.
    names << WYString("Ann Lee/Sales/Acme");
    WYSearches searches;
    ASSERT_EQ(searches.Append(WYSearchByAuthor(names, 1)), 0UL);
    ASSERT_EQ(agent.SetSearches(searches), 0UL);
    ASSERT_EQ(agent.Save(0), 0UL);
    ASSERT_EQ(agent.Execute(0, WYAGENTOUTPUTOPTION_KIND_0), 0UL);
    EXPECT_EQ(agent.GetAgentRunData().GetProcessedDocumentsCount(), 1UL);
    EXPECT_EQ(textsOf(storedValue(id, "Found")), std::vector<std::string>{"1"});
}
