// Registration options and ID files through the session.
#include "wylibtest.h"
#include "npendrel.h"

// Checks that registration options keep their flag word and typed settings consistent, and that ID
// file objects answer from the file on disk. This accessor exposes the raw flag word, so the tests
// can see which bits a setter changed as well as what the getters report. The options tests change
// one object step by step, so later expectations depend on earlier calls. The ID file test creates
// a file, queries it through the session, then overwrites it to see how each query reports
// failure.
struct WYRegistrationTestAccess {
    static unsigned short flags(const WYRegistrationOptions& o) { return o.GetFlags(); }
};

namespace {

using wytest::bytesOf;
using wytest::thrown;

using RegistrationOptions = wytest::SessionTest;  // texts need the library started

TEST_F(RegistrationOptions, DefaultsFlagsAndValidatingSetters) {
    WYRegistrationOptions o;
    EXPECT_EQ(o.GetClientType(), WYCLIENTTYPE_FULL);
    EXPECT_EQ(o.GetIDType(), WYIDTYPE_CERTIFIER);
    EXPECT_EQ(o.GetMailProgram(), WYMAILPROGRAM_PENDREL);
    EXPECT_EQ(o.GetMinPasswordLength(), 0UL);
    EXPECT_EQ(WYRegistrationTestAccess::flags(o), 0);

    // The two ways to make a mail database exclude each other; clearing one leaves the other.
    o.SetCreateMailDatabaseUsingAdminp(1);
    o.SetCreateMailDatabase(1);
    EXPECT_EQ(WYRegistrationTestAccess::flags(o), 0x0004);
    o.SetCreateMailDatabaseUsingAdminp(1);
    EXPECT_EQ(WYRegistrationTestAccess::flags(o), 0x0800);
    o.SetCreateMailDatabase(0);
    EXPECT_EQ(WYRegistrationTestAccess::flags(o), 0x0800);
    o.SetCreateMailDatabaseUsingAdminp(0);

    ASSERT_EQ(o.SetClientType(WYCLIENTTYPE_MAIL), 0UL);
    ASSERT_EQ(o.SetClientType(WYCLIENTTYPE_DESKTOP), 0UL);
    // The desktop bit stands alone, so choosing a new client type clears the bit of the previous
    // one.
    EXPECT_EQ(WYRegistrationTestAccess::flags(o), 0x0100);
    EXPECT_EQ(o.GetClientType(), WYCLIENTTYPE_DESKTOP);

    struct Case {
        const char* what;
        // The lambdas capture o by reference and run in table order, so each accepted value is in
        // place when a bad one follows: 31 is set before 32 is refused.
        std::function<unsigned long()> set;
        unsigned long expected;
    } cases[] = {
        {"client type 3", [&] { return o.SetClientType(static_cast<WYCLIENTTYPE>(3)); }, WYERR_INVALID_PARAMETER},
        {"min length 31", [&] { return o.SetMinPasswordLength(31); }, 0},
        {"min length 32", [&] { return o.SetMinPasswordLength(32); }, WYERR_INVALID_PARAMETER},
        {"ID type 1", [&] { return o.SetIDType(WYIDTYPE_HIERARCHICAL); }, 0},
        {"ID type 3", [&] { return o.SetIDType(static_cast<WYIDTYPE>(3)); }, WYERR_INVALID_PARAMETER},
        {"ID type -1", [&] { return o.SetIDType(static_cast<WYIDTYPE>(-1)); }, WYERR_INVALID_PARAMETER},
        {"mail program 99", [&] { return o.SetMailProgram(WYMAILPROGRAM_NONE); }, 0},
        {"mail program 3", [&] { return o.SetMailProgram(static_cast<WYMAILPROGRAM>(3)); }, WYERR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) EXPECT_EQ(c.set(), c.expected) << c.what;
    // Failed setters change nothing.
    EXPECT_EQ(o.GetClientType(), WYCLIENTTYPE_DESKTOP);
    EXPECT_EQ(o.GetMinPasswordLength(), 31UL);
    EXPECT_EQ(o.GetIDType(), WYIDTYPE_HIERARCHICAL);
    // NONE is 99 and is accepted although 3 is refused, so the valid mail programs are not one
    // continuous range.
    EXPECT_EQ(o.GetMailProgram(), WYMAILPROGRAM_NONE);

    o.SetLocation("Lab");
    o.SetPassword("secret");
    o.SetSaveInternetPassword(1);
    WYRegistrationOptions copy(o), assigned;
    assigned = o;
    for (const WYRegistrationOptions* c : {&copy, &assigned}) {
        EXPECT_EQ(bytesOf(c->GetLocation()), "Lab");
        EXPECT_EQ(bytesOf(c->GetPassword()), "secret");
        // 0x0100 for the desktop client plus 0x1000 for saving the Internet password.
        EXPECT_EQ(WYRegistrationTestAccess::flags(*c), 0x1100);
        EXPECT_EQ(c->GetMinPasswordLength(), 31UL);
        EXPECT_EQ(c->GetIDType(), WYIDTYPE_HIERARCHICAL);
        EXPECT_EQ(c->GetMailProgram(), WYMAILPROGRAM_NONE);
    }
}

class IDFiles : public wytest::SessionTest {
protected:
    // Throw-all mode is switched off before the base teardown, so a failure status there is
    // returned and not thrown.
    void TearDown() override {
        WYSetThrowAllErrors(0);
        SessionTest::TearDown();
    }
};

TEST_F(IDFiles, AnswersComeFromTheFile) {
    ASSERT_EQ(EngSecCreateIdFile("ann.id", "Ann Lee/Sales/Acme", nullptr), 0);
    WYIDFile file;
    // The yes/no queries have no separate status to return, so on an object with no file they
    // throw even with throw-all off; GetUserName returns the same status.
    EXPECT_EQ(thrown([&] { file.IsCertifier(); }), WYERR_OBJECT_NOT_INITIALIZED);
    WYString name;
    EXPECT_EQ(file.GetUserName(&name), WYERR_OBJECT_NOT_INITIALIZED);

    EXPECT_EQ(session_.GetIDFile("", &file), WYERR_NULL_STRING);
    EXPECT_EQ(session_.GetIDFile("ann.id", nullptr), WYERR_NULL_POINTER);
    EXPECT_EQ(session_.GetIDFile("missing.id", &file), static_cast<unsigned long>(ERR_NOEXIST));
    EXPECT_EQ(bytesOf(file.GetFilepath()), "");  // left as it was
    ASSERT_EQ(session_.GetIDFile("ann.id", &file), 0UL);
    ASSERT_EQ(file.GetUserName(&name), 0UL);
    // The short name given at creation comes back in canonical form, with each part labelled.
    EXPECT_EQ(bytesOf(name), "CN=Ann Lee/OU=Sales/O=Acme");
    EXPECT_EQ(file.GetUserName(nullptr), WYERR_INVALID_PARAMETER);
    EXPECT_EQ(file.IsHierarchical(), 1);
    EXPECT_EQ(file.IsNorthAmerican(), 1);
    EXPECT_EQ(file.IsCertifier(), 0);
    EXPECT_EQ(file.IsSafe(), 0);
    EXPECT_EQ(file.GetClientType(), WYCLIENTTYPE_FULL);

    // A file the engine cannot read: the status itself is the answer (and reads as true), or
    // is thrown in throw-all mode; the client type always throws.
    WYIDFile copy(file);
    // Overwritten after the object was filled, so the failures below show that these queries read
    // the file again and do not rely on remembered answers.
    wytest::writeFile(env_.file("ann.id"), "not an ID file");
    EXPECT_EQ(copy.IsCertifier(), static_cast<int>(ERR_SEC_BAD_ID_FILE));
    EXPECT_EQ(thrown([&] { copy.GetClientType(); }), static_cast<unsigned long>(ERR_SEC_BAD_ID_FILE));
    WYSetThrowAllErrors(1);
    EXPECT_EQ(thrown([&] { copy.IsSafe(); }), static_cast<unsigned long>(ERR_SEC_BAD_ID_FILE));
}

}  // namespace
