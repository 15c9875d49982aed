// wyregopts.h - the settings with which certifiers, servers and users are registered: texts,
// a word of option flags, the ID type, the mail program and the minimum password length.
#ifndef WYREGOPTS_H
#define WYREGOPTS_H

#include "wycommon.h"
#include "wystring.h"
#include "wymailprogram.h"

// Kinds of ID file.
enum WYIDTYPE { WYIDTYPE_FLAT = 0, WYIDTYPE_HIERARCHICAL = 1, WYIDTYPE_CERTIFIER = 4 };
// Kinds of client licence an ID carries.
enum WYCLIENTTYPE { WYCLIENTTYPE_DESKTOP = 0, WYCLIENTTYPE_FULL = 1, WYCLIENTTYPE_MAIL = 2 };

class WYAPI WYRegistrationOptions : public WYPendrelClass {
public:
    // Every text empty, flags 0, ID type 4, mail program 0, minimum password length 0.
    WYRegistrationOptions();
    WYRegistrationOptions(const WYRegistrationOptions& other);
    WYRegistrationOptions& operator=(const WYRegistrationOptions& other);
    ~WYRegistrationOptions() override;
    WYCLASSID GetClassID() const override;

    // Texts: the getters give copies; the setters always return 0.
    WYString GetAdministrator() const { return Administrator; }
    WYString GetComment() const { return Comment; }
    WYString GetCountry() const { return Country; }
    WYString GetForwardingAddress() const { return ForwardingAddress; }
    WYString GetLocalAdministrator() const { return LocalAdministrator; }
    WYString GetLocation() const { return Location; }
    WYString GetMailFilepath() const { return MailFilepath; }
    WYString GetMailServer() const { return MailServer; }
    WYString GetNetworkName() const { return NetworkName; }
    WYString GetOrganizationUnit() const { return OrganizationUnit; }
    WYString GetPassword() const { return Password; }
    WYString GetProfileNames() const { return ProfileNames; }
    WYString GetRegistrationServer() const { return RegistrationServer; }
    WYString GetTitle() const { return Title; }
    unsigned long SetAdministrator(const WYString& text) { return SetText(&Administrator, text); }
    unsigned long SetComment(const WYString& text) { return SetText(&Comment, text); }
    unsigned long SetCountry(const WYString& text) { return SetText(&Country, text); }
    unsigned long SetForwardingAddress(const WYString& text) { return SetText(&ForwardingAddress, text); }
    unsigned long SetLocalAdministrator(const WYString& text) { return SetText(&LocalAdministrator, text); }
    unsigned long SetLocation(const WYString& text) { return SetText(&Location, text); }
    unsigned long SetMailFilepath(const WYString& text) { return SetText(&MailFilepath, text); }
    unsigned long SetMailServer(const WYString& text) { return SetText(&MailServer, text); }
    unsigned long SetNetworkName(const WYString& text) { return SetText(&NetworkName, text); }
    unsigned long SetOrganizationUnit(const WYString& text) { return SetText(&OrganizationUnit, text); }
    unsigned long SetPassword(const WYString& text) { return SetText(&Password, text); }
    unsigned long SetProfileNames(const WYString& text) { return SetText(&ProfileNames, text); }
    unsigned long SetRegistrationServer(const WYString& text) { return SetText(&RegistrationServer, text); }
    unsigned long SetTitle(const WYString& text) { return SetText(&Title, text); }

    // Flags: each getter gives 0 or 1; a nonzero argument sets, zero clears.
    int GetCreateIDFile() const { return Has(0x0001); }
    int GetCreateNorthAmericanID() const { return Has(0x0002); }
    int GetCreateMailDatabase() const { return Has(0x0004); }
    int GetCreateAddressBookEntry() const { return Has(0x0008); }
    int GetOverwriteIDFile() const { return Has(0x0010); }
    int GetOverwriteAddressBook() const { return Has(0x0020); }
    int GetSaveIDInFile() const { return Has(0x0040); }
    int GetSaveIDInAddressBook() const { return Has(0x0200); }
    int GetCreateMailDatabaseUsingAdminp() const { return Has(0x0800); }
    int GetSaveInternetPassword() const { return Has(0x1000); }
    void SetCreateIDFile(int on) { Set(0x0001, on); }
    void SetCreateNorthAmericanID(int on) { Set(0x0002, on); }
    // Setting it clears the administration-process mail database flag, and the reverse.
    void SetCreateMailDatabase(int on);
    void SetCreateAddressBookEntry(int on) { Set(0x0008, on); }
    void SetOverwriteIDFile(int on) { Set(0x0010, on); }
    void SetOverwriteAddressBook(int on) { Set(0x0020, on); }
    void SetSaveIDInFile(int on) { Set(0x0040, on); }
    void SetSaveIDInAddressBook(int on) { Set(0x0200, on); }
    void SetCreateMailDatabaseUsingAdminp(int on);
    void SetSaveInternetPassword(int on) { Set(0x1000, on); }

    // 2 when 0x0080 is set, else 0 when 0x0100 is set, else 1.
    WYCLIENTTYPE GetClientType() const;
    // 0, 1 or 2; any other value is 0xC0000019 and changes nothing.
    unsigned long SetClientType(WYCLIENTTYPE type);
    WYIDTYPE GetIDType() const { return static_cast<WYIDTYPE>(IDType); }
    // 0, 1 or 4; else 0xC0000019.
    unsigned long SetIDType(WYIDTYPE type);
    WYMAILPROGRAM GetMailProgram() const { return static_cast<WYMAILPROGRAM>(MailProgram); }
    // 0, 1, 2 or 99; else 0xC0000019.
    unsigned long SetMailProgram(WYMAILPROGRAM program);
    unsigned long GetMinPasswordLength() const { return MinPasswordLength; }
    // 0 to 31; else 0xC0000019.
    unsigned long SetMinPasswordLength(unsigned long length);

private:
    friend class WYPendrelSession;
    friend class WYCertifier;
    friend struct WYRegistrationTestAccess;
    void CopyData(const WYRegistrationOptions& other);
    unsigned short GetFlags() const { return Flags; }
    int Has(std::uint16_t bit) const { return (Flags & bit) ? 1 : 0; }
    void Set(std::uint16_t bit, int on) {
        Flags = static_cast<std::uint16_t>(on ? (Flags | bit) : (Flags & ~bit));
    }
    static unsigned long SetText(WYString* member, const WYString& text) {
        *member = text;
        return 0;
    }

    WYString Administrator;
    WYString Comment;
    WYString Country;
    std::uint16_t Flags = 0;
    WYString ForwardingAddress;
    std::int16_t IDType = WYIDTYPE_CERTIFIER;
    WYString LocalAdministrator;
    WYString Location;
    WYString MailFilepath;
    std::int16_t MailProgram = WYMAILPROGRAM_PENDREL;
    WYString MailServer;
    std::uint16_t MinPasswordLength = 0;
    WYString NetworkName;
    WYString OrganizationUnit;
    WYString Password;
    WYString ProfileNames;
    WYString RegistrationServer;
    WYString Title;
};

#endif
