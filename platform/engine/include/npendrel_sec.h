/*
 * npendrel_sec.h - the user's ID file, signing and encryption of notes, the password prompt
 * and the engine's signal handlers.
 *
 * The user's ID file (configuration entry KeyFileName, relative to the data directory) holds
 * the user's canonical name, an Ed25519 signing key pair, an X25519 key pair for encryption
 * to the user and the user's named secret encryption keys; a password, when set, protects the
 * private keys. docs/engine.md ("Signing and encryption") gives the file and item layouts.
 */
#ifndef NPENDREL_SEC_H
#define NPENDREL_SEC_H

#include "npendrel_types.h"

NP_EXTERN_C_BEGIN

/* Names (users, certifiers, secret keys) are at most 255 bytes: 256-byte buffers suffice. */
#define SEC_NAME_SIZE 256

/* ---- Signal handlers -------------------------------------------------------------------
 * EngMiscSetSignalHandler installs the handler of a signal and returns the one installed
 * before (null when none); a null handler removes it. Handlers are process-wide and stay
 * across engine starts. Cast a handler of the signal's own type to ENG_SIGNAL_PROC.
 *   SIGNAL_PASSWORD: ENG_PASSWORD_PROC, called when a key of the password-protected ID file
 *     is first needed. It hands the password to KFMSetPasswordFromPrompt with the context it
 *     was given and returns 0 once a password was accepted; any other answer means that no
 *     password was supplied (ERR_SEC_NO_PASSWORD).
 *   SIGNAL_BUSY: ENG_BUSY_PROC; kept, never called by this engine (it never waits long).
 * Signals 0 to 15 can be set; others return null and store nothing. */
/* The busy signal. */
#define SIGNAL_BUSY 4
/* The password signal. */
#define SIGNAL_PASSWORD 9
/* The number of signals. */
#define SIGNAL_COUNT 16
/* A signal handler as stored (cast the signal's own type to it). */
typedef void (*ENG_SIGNAL_PROC)(void);
/* The handler of SIGNAL_PASSWORD (see above). */
typedef STATUS (*ENG_PASSWORD_PROC)(void* context);
/* The handler of SIGNAL_BUSY. */
typedef STATUS (*ENG_BUSY_PROC)(WORD state);
/* Installs the signal's handler (null: removes it); the handler installed before, or null. */
NPAPI ENG_SIGNAL_PROC EngMiscSetSignalHandler(WORD signal, ENG_SIGNAL_PROC handler);

/* The longest password in bytes: what the HotSync's password prompt can give (1023 typed
 * characters, translated into at most 1023 bytes). Making or setting a longer one
 * (EngSecCreateIdFile, EngSecSetIdPassword, registration) is refused with
 * ERR_SEC_PASSWORD_TOO_LONG; an ID file protected by a longer one before still opens with it. */
#define SEC_MAX_PASSWORD 1023

/* Gives the engine the password of the ID file for the context of a password signal
 * (length bytes, no terminator needed). 0: accepted, the ID file is open; ERR_SEC_WRONG_PASSWORD
 * (0x1908): refused, ask again; ERR_BAD_PARAM: the context is not the one of a pending
 * request. Looked up by name by programs that prompt for the password. */
NPAPI STATUS KFMSetPasswordFromPrompt(void* context, const char* password, WORD length);
/* The same under the name older runtimes export; a program looks up either. */
NPAPI STATUS SECKFMSetPasswordFromPrompt(void* context, const char* password, WORD length);

/* ---- ID files --------------------------------------------------------------------------
 * The user's ID file (KeyFileName) must exist when the engine starts: a missing one fails the
 * start with ERR_SEC_ID_FILE_MISSING, never replaced by a new one with new keys, unless the
 * configuration entry CreateKeyFile=1 asks the start to make it for UserName. Its name must be
 * UserName's (canonical forms compared without ASCII case): ERR_SEC_WRONG_USER otherwise.
 *
 * EngSecCreateIdFile makes a new ID file for a user (a valid name, put in canonical form) with
 * fresh keys, protected by the password when one is given (null or empty: none), mode 0600.
 * path: relative to the data directory (the engine must be started), or absolute. A file
 * already there is left alone: ERR_SEC_ID_FILE_EXISTS. */
/* Makes a new ID file (see above). */
NPAPI STATUS EngSecCreateIdFile(const char* path, const char* userName, const char* password);

/*
 * EngSecGetIdFileInfo reads the public part of an ID file (no password needed). path:
 * relative to the data directory, or absolute. Selectors 1 to 6 give a DWORD 0 or 1
 * (size at least 4); 7 gives the canonical user name, terminated when it fits; *length (may
 * be null) receives the value's length (4, or the name's length without terminator).
 * A missing file: ERR_NOEXIST; not an ID file or damaged: ERR_SEC_BAD_ID_FILE. */
#define IDFILE_NORTH_AMERICAN 1
/* Selector: 1 when the ID is hierarchical. */
#define IDFILE_HIERARCHICAL 2
/* Selector: 1 when the file is a safe copy. */
#define IDFILE_SAFE_COPY 3
/* Selector: 1 when the ID is a certifier's. */
#define IDFILE_CERTIFIER 4
#define IDFILE_CLIENT_TYPE_2 5 /* client type 2 */
#define IDFILE_CLIENT_TYPE_0 6 /* client type 0 */
/* Selector: the canonical user name. */
#define IDFILE_USER_NAME 7
/* Reads the selector's value of the ID file at path into buffer (see above). */
NPAPI STATUS EngSecGetIdFileInfo(const char* path, WORD selector, void* buffer, WORD size, WORD* length);

/* The name of the current user's ID (buffer of MAXUSERNAME + 1 bytes), for selector
 * SEC_ID_USER_NAME only (else ERR_BAD_PARAM): what EngNameGetUserName gives. flags: 0. */
#define SEC_ID_USER_NAME 1
/* The current user's name into buffer. */
NPAPI STATUS EngSecGetIdUserName(WORD selector, char* buffer, WORD flags);

/* Sets, changes or (newPassword null or empty) removes the password of an ID file; path
 * null or empty names the user's ID file. oldPassword is checked when the file has a
 * password (ERR_SEC_WRONG_PASSWORD). The file is rewritten whole (mode 0600). */
NPAPI STATUS EngSecSetIdPassword(const char* path, const char* oldPassword, const char* newPassword);

/* Adds a new secret encryption key of that name (1 to 255 bytes; names compare without
 * ASCII case) with fresh random bytes to the user's ID file. ERR_SEC_KEY_EXISTS when the
 * name is taken. Asks for the password of a locked ID file. */
NPAPI STATUS EngSecAddSecretKey(const char* name);

/* ---- Password hashes -------------------------------------------------------------------
 * EngSecHashPassword makes a password's hash for keeping: scrypt (N = 2^15, r = 8, p = 1) over
 * the password with a fresh random 16-byte salt, stored in the digest with its parameters
 * ("PNPH", version 1, log2 N, r, p, salt, 32-byte hash, zero padding). Two hashes of one
 * password differ. EngSecCheckPassword tells whether a password is the one of a digest:
 * 0, ERR_SEC_WRONG_PASSWORD, or ERR_BAD_PARAM for a digest that is not one. */
/* The bytes of a password digest. */
#define SEC_PASSWORD_DIGEST_SIZE 64
/* The password's hash (see above) into digest (SEC_PASSWORD_DIGEST_SIZE bytes). */
NPAPI STATUS EngSecHashPassword(const char* password, BYTE* digest);
/* 0 when the password is the digest's (see above). */
NPAPI STATUS EngSecCheckPassword(const char* password, const BYTE* digest);

/* ---- Certifiers, certificates and registration -----------------------------------------
 * A certifier's ID file holds its key pair and its certificates; registering a certifier,
 * server or user makes the new ID's key pair and a certificate, signed with the certifier's
 * key, binding the new hierarchical name to its public keys until an expiration date.
 * docs/engine.md ("Certifiers and registration") gives the layouts and the rules.
 *
 * EngSecGetCertifierContext opens a certifier's ID file. digest: null for a file without a
 * password, else a digest that EngSecHashPassword made of the password in this process (the
 * engine keeps the password behind each of its last few digests, in memory only, until the
 * digest is used once or the engine stops). text: reserved, may be null. expiration: the
 * date until which the certificates made through the context are valid (never past the
 * certifier's own). name: SEC_NAME_SIZE bytes. ERR_SEC_NOT_CERTIFIER for an ID file that
 * is not a certifier's, ERR_SEC_WRONG_PASSWORD when the digest does not open it. */
/* Opens a certifier's ID file (see above). */
NPAPI STATUS EngSecGetCertifierContext(const char* path, const BYTE* digest, const char* text, TIMEDATE expiration,
                                       char* name, DHANDLE* context, BOOL* hierarchical, WORD* version);
/* Frees the certifier context. */
NPAPI void EngSecFreeCertifierContext(DHANDLE context);

/* The certifier issues a cross-certificate to the ID file at path (its name and keys) and
 * adds it to that file: whoever trusts the certifier then trusts that ID, and the IDs it
 * certifies later. registrationServer and comment: kept by the caller, unused here. */
NPAPI STATUS EngSecCrossCertify(DHANDLE context, WORD reserved, const char* registrationServer, const char* path,
                                const void* reserved2, const char* comment, DWORD reserved3, DWORD reserved4,
                                DWORD reserved5, DWORD reserved6);
/* The certifier issues a new certificate to the ID file at path (an ID below the certifier)
 * that expires at expiration, in place of the ones it issued to it before. */
NPAPI STATUS EngSecRecertify(DHANDLE context, WORD reserved, const char* registrationServer, const char* comment,
                             const char* path, TIMEDATE expiration, DWORD reserved3, DWORD reserved4, DWORD reserved5,
                             DWORD reserved6);

/* Kinds of EngSecRegisterCertifier. */
#define REGISTER_ORGANIZATION 2 /* a new certifier at the top, no parent: "O=name[/C=country]" */
#define REGISTER_UNIT 3         /* a certifier below the parent: "OU=unit/parent's name" */
/* Registration flags. */
#define REGISTER_NORTH_AMERICAN 0x0002
#define REGISTER_MAIL_DATABASE 0x0004  /* makes a mail database */
#define REGISTER_ADDRESS_BOOK_ENTRY 0x0008  /* adds an address-book entry */
#define REGISTER_OVERWRITE_ID_FILE 0x0010  /* overwrites an ID file at the path */
#define REGISTER_OVERWRITE_ENTRY 0x0020  /* overwrites an address-book entry of the name */
#define REGISTER_CLIENT_TYPE_2 0x0080  /* client type 2 */
#define REGISTER_CLIENT_TYPE_0 0x0100  /* client type 0 */
#define REGISTER_SAVE_ID_IN_ENTRY 0x0200 /* a copy of the ID file in the entry ("UserID"): needs
                                            the entry and a password (else ERR_BAD_PARAM) */
#define REGISTER_MAIL_DATABASE_LATER 0x0800  /* the mail database is made later */

/* Registration of certifiers, servers and users. Texts may be null where empty. An ID file is
 * always written (path required); with REGISTER_ADDRESS_BOOK_ENTRY an entry goes into
 * "names.qsf" of the registration server (local when none); with REGISTER_MAIL_DATABASE a
 * mail database is made from the template "mail.qtf" beside it. A registration that fails
 * leaves none of these behind; when removing one fails, EngMiscGetLastError names it. */
NPAPI STATUS EngSecRegisterCertifier(DHANDLE parent, WORD kind, const char* registrationServer, const char* country,
                                     const char* organization, const char* unit, const char* password,
                                     const char* path, const char* location, const char* comment,
                                     const char* mailServer, const char* mailFile, const char* forwardingAddress,
                                     WORD flags, WORD reserved, WORD minPasswordLength, DWORD reserved2,
                                     DWORD reserved3);
/* idType: 0 a flat name (the name alone), any other a hierarchical one. */
NPAPI STATUS EngSecRegisterServer(DHANDLE context, WORD idType, const char* registrationServer, const char* unit,
                                  const char* name, const char* password, const char* path, const char* location,
                                  const char* comment, const char* domain, const char* network,
                                  const char* administrator, const char* title, const char* localAdministrator,
                                  WORD flags, WORD minPasswordLength, DWORD reserved, DWORD reserved2);
/* The common name is first name, middle name and last name, blanks between. */
NPAPI STATUS EngSecRegisterUser(DHANDLE context, WORD idType, const char* registrationServer, const char* unit,
                                const char* lastName, const char* firstName, const char* middleName,
                                const char* password, const char* path, const char* location, const char* comment,
                                WORD mailProgram, const char* mailServer, const char* mailFile,
                                const char* forwardingAddress, const char* profiles, const char* localAdministrator,
                                WORD flags, WORD minPasswordLength, DWORD reserved, DWORD reserved2);

/* ---- Signing and encryption of notes ----------------------------------------------------
 * Item flags: ITEM_SIGN marks the items a signature covers, ITEM_SEAL the items that
 * encryption seals. */
/* Item flag: the item is covered by a signature. */
#define ITEM_SIGN 0x0001
/* Item flag: the item is sealed when the note is encrypted. */
#define ITEM_SEAL 0x0002
/* Item types of the security items: "$Signature", "$Seal" and the value of a sealed item. */
#define TYPE_SIGNATURE 0x0008
/* The type of "$Seal". */
#define TYPE_SEAL 0x0009
/* The type of a sealed item's value. */
#define TYPE_SEALED 0x000A

/* Signs the note in memory with the user's ID: replaces its "$Signature" item. The signature
 * covers the signed items and the bytes of the files their values attach. */
NPAPI STATUS EngNoteAddSignature(NOTEHANDLE note);
/* Removes the note's "$Signature" items (0 also when there is none). */
NPAPI STATUS EngNoteUnsign(NOTEHANDLE note);
/* Checks the signature against the note's signed items and attached files. flags: 0. when,
 * signer and verifier (SEC_NAME_SIZE bytes) may be null. ERR_SEC_NOT_SIGNED, ERR_SEC_MODIFIED
 * (a signed item, a signed file's bytes or the signature changed), ERR_SEC_UNTRUSTED (the
 * signer is the user but the key is not the user's). A user whose ID file holds certificates
 * also needs the signer's key to be vouched for by a certifier it trusts (its own certifiers,
 * or through their cross-certificates): ERR_SEC_CERT_EXPIRED when only an expired certificate
 * does, ERR_SEC_CERT_UNTRUSTED when none does. ERR_SEC_FILES_NOT_SIGNED: a signature of an
 * earlier version, which covers the items but not the bytes of the files the note attaches
 * (signing again covers them). */
NPAPI STATUS EngNoteVerifySignature(NOTEHANDLE note, WORD flags, TIMEDATE* when, char* signer, char* verifier);
/* Signed: the note has a "$Signature" item; encrypted: it has a "$Seal" item. Either output
 * may be null. */
NPAPI STATUS EngNoteQuerySecurity(NOTEHANDLE note, BOOL* isSigned, BOOL* isEncrypted);
/* The first name of "$UpdatedBy", else of "From", into a SEC_NAME_SIZE buffer; none:
 * ERR_ITEM_NOT_FOUND (0x222). flags: 0. */
NPAPI STATUS EngNoteGetAuthor(NOTEHANDLE note, char* buffer, WORD* length, WORD flags);

/* The decryption key of a decrypted note: names the note and its seal; valid while the note
 * is open. The key's bytes never leave the engine. */
typedef struct {
    NOTEHANDLE Note;  /* the decrypted note */
    BYTE Seal[16];  /* its seal */
} DECRYPTION_KEY;

/* Encryption flag of EngNoteCopyEncrypted: also encrypt for the user's own public key. */
#define ENCRYPT_WITH_USER_PUBLIC_KEY 0x0001

/* Makes an encrypted copy of the note in memory: the items flagged ITEM_SEAL are sealed under
 * a fresh note key, which is wrapped for every name of the note's "SecretEncryptionKeys"
 * (keys of the user's ID file) and, with ENCRYPT_WITH_USER_PUBLIC_KEY, for the user. */
NPAPI STATUS EngNoteCopyEncrypted(NOTEHANDLE note, WORD flags, NOTEHANDLE* copy);
/* Decrypts the note in memory with a key of the user's ID file. flags: 0; key may be null.
 * ERR_SEC_NOT_ENCRYPTED, ERR_SEC_NO_KEY (none of the note's keys is the user's),
 * ERR_SEC_TAMPERED (a sealed value or wrapped key fails its check; nothing is changed).
 * A decrypted note stays encrypted in the database: EngNoteUpdate seals its ITEM_SEAL items
 * again while it has its "$Seal" item. */
NPAPI STATUS EngNoteDecrypt(NOTEHANDLE note, WORD flags, DECRYPTION_KEY* key);

NP_EXTERN_C_END

#endif
