/*
 * npendrel_status.h - engine status codes.
 *
 * Compare (status & 0x3FFF) with these codes. Codes are grouped by service; every code the
 * engine returns has a message text (EngMiscLoadString). docs/engine.md lists them.
 */
#ifndef NPENDREL_STATUS_H
#define NPENDREL_STATUS_H

/* The bits of a status that hold its code. */
#define ERR_MASK 0x3FFFu
/* The code of a status, to compare with these macros. */
#define ERR(s) ((STATUS)((s) & ERR_MASK))

/* Runtime core: memory, handles, arguments, start-up. */
#define ERR_MEMORY            0x0101 /* insufficient memory */
#define ERR_BAD_HANDLE        0x0102 /* invalid or freed handle */
#define ERR_NOEXIST           0x0103 /* file does not exist */
#define ERR_BAD_PARAM         0x0104 /* invalid argument */
#define ERR_LOCKED            0x0105 /* memory block is locked and cannot move */
#define ERR_ODS_TYPE          0x0106 /* unknown stored structure type */
#define ERR_NOT_STARTED       0x0107 /* engine has not been started */
#define ERR_HANDLE_KIND       0x0108 /* handle of another kind */
#define ERR_TOO_BIG           0x0109 /* value or block too large */
#define ERR_IO                0x010A /* file read or write failed */
#define ERR_INI_WRITE         0x010B /* configuration file could not be written */
#define ERR_NOT_SUPPORTED     0x010C /* operation not supported by this engine */
#define ERR_BAD_PATH          0x010D /* path leaves its allowed directory or is malformed */
#define ERR_CORRUPT           0x010E /* stored data is corrupt */
#define ERR_MEM_OWNED         0x010F /* memory block belongs to a note and cannot be freed or resized */
#define ERR_INTERNAL          0x0110 /* internal error of the engine (a fault of the engine, not of the call) */
#define ERR_DISK_FULL         0x0115 /* no space left on the disk */
#define ERR_INI_EMPTY         0x0116 /* configuration file is empty */
#define ERR_INI_READ          0x0117 /* configuration file cannot be read */
#define ERR_READ_ONLY         0x0118 /* the file or its folder is read-only */
#define ERR_NO_PERMISSION     0x0119 /* permission denied: no right to read or write the file */
#define ERR_NO_FOLDER         0x011A /* the folder that should hold the file does not exist */
#define ERR_INI_FORMAT        0x011B /* the file is not a configuration file */
#define ERR_NO_INI            421    /* configuration file not found */

/* Databases, notes and items. */
#define ERR_REMOTE_COMPACT    0x0220 /* cannot compact a remote database */
#define ERR_ITEM_NOT_FOUND    0x0222 /* no such item */
#define ERR_NOTE_DELETED      0x0225 /* note has been deleted */
#define ERR_NOTE_NOT_FOUND    0x0227 /* note not found */
#define ERR_DB_IN_USE         0x0229 /* database is in use */
#define ERR_SUMMARY_TOO_BIG   0x0231 /* value too large for a summary item */
#define ERR_LIST_INDEX        0x0232 /* text list entry index out of range */
#define ERR_NO_MODIFIED_NOTES 0x023C /* no notes of that class / none modified */
#define ERR_SPECIAL_ID        0x0242 /* no special note of that class */
#define ERR_NOTE_NOT_OPENABLE 0x0246 /* note cannot be opened */
#define ERR_DB_EXISTS         0x0250 /* database file already exists */
#define ERR_DB_NEWER          0x0251 /* database was made by a newer engine */
#define ERR_OBJECT_NOT_FOUND  0x0252 /* no such database object */
#define ERR_PATH_TOO_LONG     0x0253 /* path name is too long */
#define ERR_DIRECTORY         0x0254 /* handle names a directory, not a database */
#define ERR_DB_LOG_KEPT       0x0255 /* closed, but the write-ahead log could not be folded back */
#define ERR_NOTE_CHANGED      0x0260 /* note was changed since it was opened: open it again */
#define ERR_RESPONSE_LOOP     0x0261 /* a document cannot answer itself or one of its responses */
#define ERR_NOT_A_DATABASE    0x02B5 /* file is not a database */

/* Design, views, ACLs, queues. */
#define ERR_COLLECTION_NOT_BUILT 0x030B /* view index is missing and may not be built */
#define ERR_TOO_MANY_KEYS     0x0330 /* more find keys than sorted columns */
#define ERR_VIEW_DESIGN       0x0332 /* view or folder design is invalid */
#define ERR_NOT_FOLDER        0x0333 /* design note is not a folder */
#define ERR_FOLDER_EXISTS     0x0334 /* a view or folder of that name exists */
#define ERR_NOT_FOUND         0x0404 /* entry not found */
#define ERR_NUMBER_TEXT       0x0405 /* text is not a number */
#define ERR_ACL_NO_ENTRY      0x0424 /* no such ACL entry */
#define ERR_ACL_ENTRY_EXISTS  0x0425 /* ACL entry of that name exists */
#define ERR_ACL_DAMAGED       0x0426 /* access control list is damaged */
#define ERR_NO_ACCESS         0x0430 /* not authorized to access the database */
#define ERR_NO_READ_ACCESS    0x0431 /* not authorized to read the note */
#define ERR_NO_CREATE_ACCESS  0x0432 /* not authorized to create the note */
#define ERR_NO_UPDATE_ACCESS  0x0433 /* not authorized to change the note */
#define ERR_NO_DELETE_ACCESS  0x0434 /* not authorized to delete the note */
#define ERR_NO_MANAGER_ACCESS 0x0435 /* only a Manager may change the ACL or replica settings */
#define ERR_NO_DESIGN_ACCESS  0x0436 /* only a Designer may change the database information */
#define ERR_REPL_HISTORY      0x0440 /* replication history was damaged (replicated in full) */
#define ERR_REPLICA_EXISTS    0x0441 /* the server holds a database of that replica ID */
#define ERR_FIND_NO_COUNT     0x044B /* the number of matches cannot be given */
#define ERR_QUEUE_EMPTY       0x0464 /* queue is empty */
#define ERR_QUEUE_EXISTS      0x0465 /* a queue of that name exists */
#define ERR_QUEUE_NOT_FOUND   0x0466 /* no queue of that name */
#define ERR_QUEUE_FULL        0x0467 /* the queue holds its quota of messages */
#define ERR_QUEUE_QUIT        0x0468 /* the queue's owner was asked to quit */

/* Formulas. */
#define ERR_FORMULA_COMPILE   0x0501 /* formula has a syntax error */
/* Specific compile errors (the "compile error" out value of EngFormulaCompile). */
#define ERR_FORMULA_SYNTAX           0x0502 /* unexpected text */
#define ERR_FORMULA_UNTERMINATED     0x0503 /* text or date without its closing mark */
#define ERR_FORMULA_UNKNOWN_FUNCTION 0x0504 /* no such @function */
#define ERR_FORMULA_ARG_COUNT        0x0505 /* wrong number of arguments */
#define ERR_FORMULA_BAD_NUMBER       0x0506 /* number literal out of range */
#define ERR_FORMULA_BAD_DATE         0x0507 /* invalid date or time literal */
#define ERR_FORMULA_BAD_ESCAPE       0x0508 /* invalid escape in a text literal */
#define ERR_FORMULA_NESTING          0x0509 /* nested too deeply */
#define ERR_FORMULA_NAME_EXPECTED    0x050A /* a field name is required here */
#define ERR_FORMULA_UNKNOWN_BUILTIN  0x050B /* no such @@n@@ reference */
#define ERR_FORMULA_END              0x050C /* formula ends too early */
/* Formula code and evaluation. */
#define ERR_FORMULA_TOO_LARGE        0x0510 /* formula text or code too large */
#define ERR_FORMULA_BAD_CODE         0x0520 /* compiled formula is invalid or corrupt */
#define ERR_FORMULA_TYPE             0x0521 /* wrong data type for an operator or @function */
#define ERR_FORMULA_DIVIDE_ZERO      0x0522 /* division by zero */
#define ERR_FORMULA_LIMIT            0x0523 /* list or text too large */
#define ERR_FORMULA_BUDGET           0x0524 /* evaluation exceeded its work limit */
#define ERR_FORMULA_BAD_ARG          0x0525 /* invalid argument of an @function */
#define ERR_FORMULA_OVERFLOW         0x0526 /* number out of range */
#define ERR_FIELD_VALIDATION         0x0527 /* a field's validation formula refused its value */

/* Names, ports and servers. */
#define ERR_PORT_DISABLED     0x0A25 /* port is not enabled */
#define ERR_SERVER_NOT_FOUND  0x0A26 /* no such server */
#define ERR_SERVER_NOT_RESPONDING 0x0A27 /* server is not responding */
#define ERR_NAME_INVALID      0x0A28 /* name cannot be converted */
#define ERR_NAME_AMBIGUOUS    0x0A29 /* short name could name two users: give it with labels */

/* Dates, times and numbers. */
#define ERR_TIME_INVALID      0x0C01 /* invalid date or time */
#define ERR_TIME_RANGE        0x0C02 /* date outside the years 1 to 9999 */
#define ERR_TIME_TEXT         0x0C03 /* text is not a date or time */
#define ERR_TIME_FORMAT       0x0C04 /* invalid date/time format */
#define ERR_TIME_ZONE         0x0C05 /* invalid time zone */
#define ERR_TIME_NO_PART      0x0C06 /* the value lacks the date or time needed */
#define ERR_NUMBER_FORMAT     0x0C07 /* invalid number format */
#define ERR_NUMBER_RANGE      0x0C08 /* number out of range */
#define ERR_RESULT_TOO_LONG   0x0C09 /* result does not fit in the buffer */

/* Schedules. */
#define ERR_SCHED_NO_CALENDAR 0x0D01 /* no mail database holds the person's calendar */

/* Full-text index. */
#define ERR_FT_NOT_INDEXED    0x0F02 /* database is not full-text indexed */
#define ERR_FT_QUERY          0x0F08 /* full-text query is invalid */
#define ERR_FT_NO_MATCH       0x0F22 /* full-text search found nothing */

/* Text services. */
#define ERR_TEXT_NOT_FOUND    0x1005 /* text not found */
#define ERR_TEXT_END          0x1006 /* no character left in the text */

/* Security: ID files, passwords, signing and encryption. */
#define ERR_SEC_NO_PASSWORD   0x1728 /* no password was supplied for the ID file */
#define ERR_SEC_NO_ID_FILE    0x1901 /* no ID file is configured or it cannot be found */
#define ERR_SEC_BAD_ID_FILE   0x1902 /* file is not an ID file or is damaged */
#define ERR_SEC_NOT_SIGNED    0x1903 /* note is not signed */
#define ERR_SEC_MODIFIED      0x1904 /* note changed since it was signed */
#define ERR_SEC_UNTRUSTED     0x1905 /* signer's key is not the key of the signer's ID */
#define ERR_SEC_NOT_ENCRYPTED 0x1906 /* note is not encrypted */
#define ERR_SEC_NO_KEY        0x1907 /* none of the note's encryption keys is the user's */
#define ERR_SEC_WRONG_PASSWORD 0x1908 /* wrong password */
#define ERR_SEC_TAMPERED      0x1909 /* encrypted data was modified or damaged */
#define ERR_SEC_KEY_NOT_FOUND 0x190A /* no encryption key of that name in the ID file */
#define ERR_SEC_NO_RECIPIENTS 0x190B /* no encryption keys to encrypt with */
#define ERR_SEC_KEY_EXISTS    0x190C /* encryption key of that name exists */
#define ERR_SEC_CRYPTO        0x190D /* cryptographic operation failed */
#define ERR_SEC_ID_FILE_EXISTS 0x190E /* an ID file already exists at that path */
#define ERR_SEC_WRONG_USER    0x190F /* the ID file names another user than the configuration */
#define ERR_SEC_ID_FILE_MISSING 0x1910 /* the configured ID file does not exist */
#define ERR_SEC_CERT_UNTRUSTED 0x1911 /* no certificate from a trusted certifier vouches for the key */
#define ERR_SEC_CERT_EXPIRED  0x1912 /* the certificate that vouches for the key has expired */
#define ERR_SEC_NOT_CERTIFIER 0x1913 /* the ID file is not a certifier's */
#define ERR_SEC_ENTRY_EXISTS  0x1914 /* the address book has an entry of that name */
#define ERR_SEC_PASSWORD_TOO_SHORT 0x1915 /* the password is shorter than the minimum length */
#define ERR_SEC_FILES_NOT_SIGNED 0x1916 /* an earlier signature covers the items but not the attached files */
#define ERR_SEC_PASSWORD_TOO_LONG 0x1917 /* the password is longer than a password prompt can give */

#endif
