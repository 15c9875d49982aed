// wyregopts.h - the settings with which certifiers, servers and users are registered: texts,
// a word of option flags, the ID type, the mail program and the minimum password length.
#ifndef WYREGOPTS_H
#define WYREGOPTS_H

#include "wycommon.h"
#include "wystring.h"
#include "wymailprogram.h"

// Kinds of ID file: flat, hierarchical, certifier.
enum WYIDTYPE { WYIDTYPE_FLAT = 0, WYIDTYPE_HIERARCHICAL = 1, WYIDTYPE_CERTIFIER = 4 };
// Kinds of client licence an ID carries: desktop, full, mail.
enum WYCLIENTTYPE { WYCLIENTTYPE_DESKTOP = 0, WYCLIENTTYPE_FULL = 1, WYCLIENTTYPE_MAIL = 2 };

// The settings with which the engine registers certifiers, servers and users: the program
// fills a value object and hands it to WYPendrelSession::CreateCertifier and
// WYCertifier::RegisterCertifier, RegisterServer and RegisterUser, which pass what each needs
// to the engine. It calls no engine function itself and owns its texts; the password is kept
// as given, in memory only.
class WYAPI WYRegistrationOptions : public WYPendrelClass {
public:
    // Every text empty, flags 0, ID type 4, mail program 0, minimum password length 0.
    WYRegistrationOptions();
    // A copy of every text, the flags and the numbers.
    // @{
    WYRegistrationOptions(const WYRegistrationOptions& other);
    WYRegistrationOptions& operator=(const WYRegistrationOptions& other);
    // @}
    // Frees the texts.
    ~WYRegistrationOptions() override;
    WYCLASSID GetClassID() const override;  // WYCLASSID_WYREGISTRATIONOPTIONS.

    // Texts: the getters give copies; the setters always return 0.

    WYString GetAdministrator() const { return Administrator; }  // The server's administrator.
    WYString GetComment() const { return Comment; }  // The comment of the new entry.
    WYString GetCountry() const { return Country; }  // The country code of a new certifier.
    WYString GetForwardingAddress() const { return ForwardingAddress; }  // Where mail is forwarded.
    WYString GetLocalAdministrator() const { return LocalAdministrator; }  // The local administrator.
    WYString GetLocation() const { return Location; }  // The location of the new entry.
    WYString GetMailFilepath() const { return MailFilepath; }  // The mail database's path.
    WYString GetMailServer() const { return MailServer; }  // The server of the mail database.
    WYString GetNetworkName() const { return NetworkName; }  // The network of a new server.
    WYString GetOrganizationUnit() const { return OrganizationUnit; }  // The organisational unit.
    // The password of the new ID (CreateCertifier also opens the new certifier with it).
    WYString GetPassword() const { return Password; }
    WYString GetProfileNames() const { return ProfileNames; }  // The setup profiles of a user.
    WYString GetRegistrationServer() const { return RegistrationServer; }  // Where it registers.
    WYString GetTitle() const { return Title; }  // The title of a new server.
    // Replace the text that the getter of the same name gives; always 0.
    // @{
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
    // @}

    // Flags: each getter gives 0 or 1; a nonzero argument sets, zero clears.

    int GetCreateIDFile() const { return Has(0x0001); }  // Write the new ID to a file (0x0001).
    int GetCreateNorthAmericanID() const { return Has(0x0002); }  // A North American ID (0x0002).
    int GetCreateMailDatabase() const { return Has(0x0004); }  // Create the mail database now (0x0004).
    int GetCreateAddressBookEntry() const { return Has(0x0008); }  // Add an address book entry (0x0008).
    int GetOverwriteIDFile() const { return Has(0x0010); }  // Overwrite an existing ID file (0x0010).
    int GetOverwriteAddressBook() const { return Has(0x0020); }  // Overwrite an existing entry (0x0020).
    int GetSaveIDInFile() const { return Has(0x0040); }  // Keep the ID in a file (0x0040).
    int GetSaveIDInAddressBook() const { return Has(0x0200); }  // Keep the ID in the entry (0x0200).
    // Have the administration process create the mail database later (0x0800).
    int GetCreateMailDatabaseUsingAdminp() const { return Has(0x0800); }
    int GetSaveInternetPassword() const { return Has(0x1000); }  // Keep the Internet password (0x1000).
    // Set (nonzero) or clear the flag of the getter of the same name.
    // @{
    void SetCreateIDFile(int on) { Set(0x0001, on); }
    void SetCreateNorthAmericanID(int on) { Set(0x0002, on); }
    // @}
    // Sets (nonzero) or clears the flag; setting it clears the administration-process mail
    // database flag.
    void SetCreateMailDatabase(int on);
    // Set (nonzero) or clear the flag of the getter of the same name.
    // @{
    void SetCreateAddressBookEntry(int on) { Set(0x0008, on); }
    void SetOverwriteIDFile(int on) { Set(0x0010, on); }
    void SetOverwriteAddressBook(int on) { Set(0x0020, on); }
    void SetSaveIDInFile(int on) { Set(0x0040, on); }
    void SetSaveIDInAddressBook(int on) { Set(0x0200, on); }
    // @}
    // Sets (nonzero) or clears the flag; setting it clears the create-mail-database flag.
    void SetCreateMailDatabaseUsingAdminp(int on);
    // Sets (nonzero) or clears the flag of the getter of the same name.
    void SetSaveInternetPassword(int on) { Set(0x1000, on); }

    // The client licence: 2 when 0x0080 is set, else 0 when 0x0100 is set, else 1.
    WYCLIENTTYPE GetClientType() const;
    // 0, 1 or 2; any other value is WYERR_INVALID_PARAMETER (0xC0000019) and changes nothing.
    unsigned long SetClientType(WYCLIENTTYPE type);
    // The kind of ID to create.
    WYIDTYPE GetIDType() const { return static_cast<WYIDTYPE>(IDType); }
    // 0, 1 or 4; else WYERR_INVALID_PARAMETER, nothing changed.
    unsigned long SetIDType(WYIDTYPE type);
    // The mail program of a new user.
    WYMAILPROGRAM GetMailProgram() const { return static_cast<WYMAILPROGRAM>(MailProgram); }
    // 0, 1, 2 or 99; else WYERR_INVALID_PARAMETER, nothing changed.
    unsigned long SetMailProgram(WYMAILPROGRAM program);
    // The fewest characters the new ID's password may have.
    unsigned long GetMinPasswordLength() const { return MinPasswordLength; }
    // 0 to 31; else WYERR_INVALID_PARAMETER, nothing changed.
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
