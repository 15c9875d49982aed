// Search criteria and search lists: defaults, bodies made on demand, copies versus shared
// bodies, conversions between kinds, the fields of a fields-in-form search, and list growth,
// insertion and deletion.
#include "agentfixture.h"

using AgentSearch = AgentTest;

// A typed search handle knows its kind before it has a body. Getters throw while the body is
// absent, and the first setter creates it with defaults for the remaining fields.
TEST_F(AgentSearch, DefaultsAndBodiesOnDemand) {
    WYSearch none;
    EXPECT_EQ(none.GetSearchType(), WYSEARCHTYPE_NONE);
    EXPECT_EQ(thrown([&] { WYSearchByDate d(none); }), WYERR_CONVERSION);

    WYSearchByDate byDate;
    EXPECT_EQ(byDate.GetSearchType(), WYSEARCHTYPE_BY_DATE);
    EXPECT_TRUE(byDate.IsNull());
    EXPECT_EQ(thrown([&] { byDate.GetDate1(); }), WYERR_OBJECT_NOT_INITIALIZED);
    // Setting only the day count creates the body, so the getters below now answer: created date
    // on, condition 0 and an empty first date.
    ASSERT_EQ(byDate.SetNumberOfDays(3), 0UL);
    EXPECT_EQ(byDate.GetIsDateCreated(), 1);
    EXPECT_EQ(byDate.GetDateCondition(), WYSEARCHDATECOND_0);
    EXPECT_EQ(byDate.GetNumberOfDays(), 3UL);
    EXPECT_EQ(byDate.GetDate1().GetTIMEDATE()->Innards[0], 0u);

    WYSearchByAuthor author;
    author.SetContains(0);
    EXPECT_EQ(author.GetContains(), 0);
    EXPECT_FALSE(author.GetAuthorList().IsNull());  // the list set from the empty string
    // The condition is stored as given, without a range check: 12 is accepted and read back.
    EXPECT_EQ(byDate.SetDateCondition(static_cast<WYSEARCHDATECOND>(12)), 0UL);
    EXPECT_EQ(byDate.GetDateCondition(), 12);
}

TEST_F(AgentSearch, CopiesAndAssignments) {
    WYSearchByPlainText first(WYString("alpha"));
    // Copy construction makes a separate body, so "beta" stays in the copy. The assignment further
    // down shares the body, so "gamma" set through one handle shows in the other.
    WYSearchByPlainText copy(first);
    ASSERT_EQ(copy.SetSearchString(WYString("beta")), 0UL);
    EXPECT_EQ(std::string(first.GetSearchString()), "alpha");
    WYSearchByPlainText shared;
    shared = first;
    ASSERT_EQ(shared.SetSearchString(WYString("gamma")), 0UL);
    EXPECT_EQ(std::string(first.GetSearchString()), "gamma");

    // Entries of a list: converted gives a copy, assigned shares.
    WYSearches list;
    ASSERT_EQ(list.Append(first), 0UL);
    WYSearchByPlainText converted(list[0]);
    ASSERT_EQ(converted.SetSearchString(WYString("own")), 0UL);
    EXPECT_EQ(std::string(WYSearchByPlainText(list[0]).GetSearchString()), "gamma");
    WYSearchByPlainText assigned;
    assigned = list[0];
    ASSERT_EQ(assigned.SetSearchString(WYString("changed")), 0UL);
    EXPECT_EQ(std::string(WYSearchByPlainText(list[0]).GetSearchString()), "changed");
    WYSearchByAuthor wrong;
    // The same mismatch of kinds gives two codes: assignment throws WYERR_WRONG_TYPE, construction
    // throws WYERR_CONVERSION.
    EXPECT_EQ(thrown([&] { wrong = list[0]; }), WYERR_WRONG_TYPE);
    EXPECT_EQ(thrown([&] { WYSearchByAuthor a(list[0]); }), WYERR_CONVERSION);

    // A bodiless handle appended stays bodiless in the list.
    WYSearchByAuthor bodiless;
    ASSERT_EQ(list.Append(bodiless), 0UL);
    // The setter gives the handle a body only after the append. The list entry had none to share,
    // so it remains null.
    bodiless.SetContains(0);
    WYSearchByAuthor entry(list[1]);
    EXPECT_TRUE(entry.IsNull());
}

TEST_F(AgentSearch, FieldsOfAFieldsInFormSearch) {
    WYSearchByFieldsInForm search;
    WYString value;
    // Even a lookup that finds nothing creates the body, which is why the search is no longer null
    // afterwards.
    EXPECT_EQ(search.GetFieldSearchString(WYString("A"), &value), WYERR_NO_MATCH);
    EXPECT_FALSE(search.IsNull());
    ASSERT_EQ(search.SetField(WYString("A"), WYString("1")), 0UL);
    // Setting A again replaces its value instead of adding an entry. With B added and C refused
    // for its empty value, two names remain and A gives "2".
    ASSERT_EQ(search.SetField(WYString("A"), WYString("2")), 0UL);
    ASSERT_EQ(search.SetField(WYString("B"), WYString("3")), 0UL);
    EXPECT_EQ(search.SetField(WYString("C"), WYString("")), WYERR_INVALID_PARAMETER);
    EXPECT_EQ(search.GetFieldNames().GetCount(), 2UL);
    ASSERT_EQ(search.GetFieldSearchString(WYString("A"), &value), 0UL);
    EXPECT_EQ(std::string(value), "2");
    EXPECT_EQ(search.GetFieldSearchString(WYString("A"), nullptr), WYERR_INVALID_PARAMETER);
    // Removing a name that is not there counts as success and leaves the others alone.
    EXPECT_EQ(search.RemoveField(WYString("Z")), 0UL);
    ASSERT_EQ(search.RemoveField(WYString("A")), 0UL);
    // Names and values must stay paired when an entry goes: B moves up to first place and must
    // still give "3", not the "2" that belonged to A.
    ASSERT_EQ(search.GetFieldSearchString(WYString("B"), &value), 0UL);
    EXPECT_EQ(std::string(value), "3");
    // A copy shares the field lists but not the form name.
    ASSERT_EQ(search.SetFormName(WYString("Memo")), 0UL);
    WYSearchByFieldsInForm copy(search);
    // Only B was left, so adding D through the copy makes the original count two.
    ASSERT_EQ(copy.SetField(WYString("D"), WYString("4")), 0UL);
    ASSERT_EQ(copy.SetFormName(WYString("Other")), 0UL);
    EXPECT_EQ(search.GetFieldNames().GetCount(), 2UL);
    EXPECT_EQ(std::string(search.GetFormName()), "Memo");
}

TEST_F(AgentSearch, ListsGrowInsertAndDelete) {
    WYSearches list;
    // A list that was never filled has no body, so counting, deleting and copying all fail; the
    // first append creates it.
    EXPECT_EQ(thrown([&] { list.GetCount(); }), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(list.Delete(0, 1), WYERR_OBJECT_NOT_INITIALIZED);
    EXPECT_EQ(thrown([&] { WYSearches copy(list); }), WYERR_OBJECT_NOT_INITIALIZED);
    for (int i = 0; i < 11; ++i) ASSERT_EQ(list.Append(WYSearchByPlainText(WYString(std::to_string(i).c_str()))), 0UL);
    ASSERT_EQ(list.GetCount(), 11UL);
    for (unsigned long i = 0; i < 11; ++i)
        EXPECT_EQ(std::string(WYSearchByPlainText(list[i]).GetSearchString()), std::to_string(i));
    // Valid indexes end at count minus one: with 11 entries, 11 is the first refused.
    EXPECT_EQ(thrown([&] { list[11]; }), WYERR_SUBSCRIPT);

    WYSearches small;
    for (const char* t : {"a", "b", "c"}) ASSERT_EQ(small.Append(WYSearchByPlainText(WYString(t))), 0UL);
    ASSERT_EQ(small.Insert(0, WYSearchByPlainText(WYString("first"))), 0UL);
    // A position beyond the end is no error for an insert; 99 in a list of four puts the entry
    // last.
    ASSERT_EQ(small.Insert(99, WYSearchByPlainText(WYString("last"))), 0UL);
    std::string order;
    for (unsigned long i = 0; i < small.GetCount(); ++i) order += std::string(WYSearchByPlainText(small[i]).GetSearchString()) + ",";
    EXPECT_EQ(order, "first,a,b,c,last,");
    // A copy has its own array over the same search bodies.
    WYSearches copy(small);
    ASSERT_EQ(copy.Append(WYSearchByPlainText(WYString("x"))), 0UL);
    EXPECT_EQ(small.GetCount(), 5UL);
    WYSearchByPlainText viaCopy;
    // Assignment from an entry shares its body, so the new text set through the copied list also
    // appears in the original list.
    viaCopy = copy[0];
    viaCopy.SetSearchString(WYString("FIRST"));
    EXPECT_EQ(std::string(WYSearchByPlainText(small[0]).GetSearchString()), "FIRST");

    // Five entries hold only four from index 1 on. Those four are deleted, and the warning tells
    // that fewer than ten were there.
    EXPECT_EQ(small.Delete(1, 10), WYWARN_END_OF_DATA);
    EXPECT_EQ(small.GetCount(), 1UL);
    // With one entry left, position 1 is just past the end and still allowed: asking for one entry
    // warns, asking for none succeeds. Position 2 is refused even for a count of zero.
    EXPECT_EQ(small.Delete(1, 1), WYWARN_END_OF_DATA);
    EXPECT_EQ(small.Delete(1, 0), 0UL);
    EXPECT_EQ(small.Delete(2, 0), WYERR_SUBSCRIPT);
}
