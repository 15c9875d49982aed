// The conduit's string table. The numbers and the arguments each text formats are fixed by the
// conduit; the wording is this library's own. Texts that take arguments say so in the comment
// beside them (printf conversions, in the order the conduit passes them).
#include "wyresources.h"

#include <algorithm>
#include <iterator>

namespace {

// One row of the string table pairs a number with its wording. The rows form a constant array that
// is filled before any code runs and never changes, so WyResourceString needs no set-up call and
// no lock. A new text needs only a new row, but it must go in its place by number, because the
// lookup is a binary search: a row out of order still compiles, yet its number, or that of a
// neighbour, may then be answered as missing. These numbers are separate from the dialog IDs: 3530
// is a text here and also a dialog template in dialogs.cpp.
struct Entry {
    // The search key, which must rise from row to row. Gaps are fine: 4021 is followed by 4023,
    // and asking for 4022 gives null. A number used twice would compile too, but the search stops
    // at the first of the two rows, so the second text could never be reached. The type is
    // unsigned like the lookup's parameter, so the comparison mixes no signs; a negative number
    // passed by a caller turns into a very large one, beyond the last row, and finds nothing.
    unsigned id;
    // Where the text has conversions, their number, type and order are a contract with the code
    // that formats it: 4073 takes the status first and the subject second, and swapping them in a
    // new wording would swap the values shown. Spaces, quotes and line breaks at the ends count as
    // well, since some texts are pieces of a sentence: 4010 ends in a space, 4011 opens a
    // quotation and 4012 closes it. A long text is written as several adjacent literals, which the
    // compiler joins with nothing between them, so the space at each break must stand inside the
    // quotes.
    const char* text;
};

// Sorted by number.
const Entry kStrings[] = {
    {3312, "The handheld ran out of memory or storage."},
    {3322, "Failed to read a record from the handheld."},
    {3328, "A message was changed both on the handheld and on the desktop:"},
    {3329, "Both versions are kept: the desktop copy is a new document,"},
    {3330, "and the handheld version is in the Draft category."},
    {3331, "A message archived on the handheld was changed on the desktop:"},
    {3332, "The desktop document was not changed;"},
    {3333, "the archived copy stays on the handheld."},
    {3334, "A message deleted on one side was changed on the other:"},
    {3335, "The changed message is kept."},
    {3443, "Could not open the mail database %s."},                       // %s: file path
    {3444, "Wrong password. Please type it again."},
    {3445, "The mail database is not the one synchronised last time with this handheld. "
           "Synchronise with this database anyway?"},
    {3446, "This mail database was not synchronised with this handheld before; "
           "a full synchronisation is made."},
    {3455, "No password was given for the user ID; mail was not synchronised."},
    {3464, "MailServer"},                                                   // engine entry naming a server
    {3477, "Mail synchronisation was refused: this handheld belongs to another user."},
    {3478, "The settings of the handheld users could not be read or written."},
    {3479, "A message was shortened to fit on the handheld:"},
    {3480, "A changed message was shortened to fit on the handheld:"},
    {3481, "A message changed on the handheld had been shortened there:"},
    {3482, "A message changed on the handheld has parts that the handheld cannot show:"},
    {3483, "The desktop keeps the whole message as a new document,"},
    {3500, "Pendrel Mail Conduit"},
    {3502, "Writing a record to the handheld"},
    {3510, "Reading handheld mail"},
    {3511, "Reading changed handheld mail"},
    {3512, "Clearing deleted and sent mail"},
    {3513, "Clearing the Inbox"},
    {3514, "Clearing the Filed category"},
    {3515, "Sending Drafts to the handheld"},
    {3516, "Sending the folder %s to the handheld"},                        // %s: folder name
    {3517, "Sending Trash to the handheld"},
    {3526, "(%d seconds left)"},                                            // %d: seconds
    {3527, "Another handheld?"},
    {3528, "Password needed"},
    {3529, "Message %d of %d"},                                             // %d counter, %d total
    {3530, "Synchronising mail"},
    {3535, "Unknown handheld error."},
    {3536, "A deleted message cannot be added to the handheld."},
    {3538, "Could not register the conduit with the Sync Manager."},
    {3544, "Could not read the body of a message: "},
    {3545, "The HotSync was stopped: %s"},                                  // %s: detail
    {3548, "the message is sent as it is. "},
    {4000, "Pendrel Mail"},
    {4002, "The mail conduit's settings could not be read or written."},
    {4003, "Save a copy of sent mail?"},
    {4004, "Could not open the folder "},
    {4005, "Failed while synchronising the custom folder."},
    {4006, "Failed while synchronising desktop mail to the handheld."},
    {4007, "Failed while synchronising Drafts."},
    {4008, "Failed while synchronising deleted mail."},
    {4009, "Could not add handheld mail to the desktop."},
    {4010, "Save a copy of the message to "},
    {4011, " about \""},
    {4012, "\" in your mail database?"},
    {4013, "Could not update desktop mail from the handheld."},
    {4014, " in the mail database, so the Trash was not synchronised."},
    {4015, "Failed while synchronising Trash."},
    {4016, " in the mail database."},
    {4017, "The Inbox start date lies in the future; please change it in the mail settings."},
    {4018, "The Inbox start date is not a valid date; please change it in the mail settings."},
    {4019, "The message \"%s\" was deleted on the handheld but changed on the desktop; "},  // %s: subject
    {4020, "the desktop document is kept."},
    {4021, "The outgoing message \"%s\" was changed on both sides; it was moved to Draft."},  // %s: subject
    {4023, "From the handheld: %d sent, %d drafts saved, %d updated, %d moved to Trash, %d deleted on the desktop"},
    {4024, "To the handheld: %d added, %d updated, %d paired by their content, %d moved, %d deleted"},
    {4025, "\n-- \n"},
    {4026, "Memo"},
    {4027, "Delivery Report"},
    {4028, "NonDelivery Report"},
    {4029, "Return Receipt"},
    {4030, "Reply"},
    {4031, "Phone Message"},
    {4032, "Delivered: "},
    {4033, "Read: "},
    {4034, "Not delivered: "},
    {4035, "\n"},
    {4036, "Delivery report\n"},
    {4037, "Your message \""},
    {4038, "\" was delivered to "},
    {4039, " on "},
    {4040, "Return receipt\n"},
    {4041, "Your message \""},
    {4042, "\" was read by "},
    {4043, " on "},
    {4044, "Your message \""},
    {4045, "\" could not be delivered to "},
    {4046, ": "},
    {4047, "\n----- Reply to -----"},
    {4048, "\n"},
    {4049, "Telephoned"},
    {4050, "Please call"},
    {4051, "Wants to see you"},
    {4052, "Returned your call"},
    {4053, "Came to see you"},
    {4054, "Will call again"},
    {4055, "Urgent"},
    {4056, "Wants a meeting"},
    {4057, "Left a note"},
    {4058, "Phone message\n"},
    {4059, "Caller: "},
    {4060, "\nCompany: "},
    {4061, "\nPhone: "},
    {4062, "\nFax: "},
    {4063, "\nMessage: "},
    {4064, "\n\n"},
    {4065, "[This message has attachments; they stay on the desktop.]\n"},
    {4066, "[The message is too long for the handheld and was shortened.]\n"},
    {4067, "[The body of this message cannot be shown on the handheld.]"},
    {4068, "The outgoing message \"%s\" was also changed on the desktop; it was moved to Draft."},  // %s
    {4069, "The outgoing message \"%s\" was changed on the handheld in parts that the handheld cannot show; it "
           "was not sent but moved to Draft, and the desktop keeps the whole message."},  // %s
    {4070, "(no subject)"},
    {4071, "The message \"%s\" could not be prepared for sending; it was saved unsent in Drafts."},  // %s
    {4072, "The message \"%s\" could not be signed; it was saved unsent in Drafts."},                // %s
    {4073, "The body of the message could not be read (%s): \"%s\"."},                     // %s status, %s subject
    {4077, "\nRecord: "},
    {4078, "\nMessage: "},
    {4079, "\nTrace:\n"},
    {4080, "Mail conduit error: "},
    {4081, "Handheld error: "},
    {4082, "The connection to the handheld was lost."},
    {4083, "The HotSync was cancelled."},
    {4084, "Mail library error: "},
    {4085, "\nFunction: "},
    {4086, "\n"},
    {4087, "\nFolder: "},
    {4088, "\nDatabase: "},
    {4089, "\n"},
    {4090, "Mail engine error: "},
    {4091, "a settings value of an unsupported type"},
    {4099, "This kind of HotSync is not supported by the mail conduit."},
    {4100, "An unexpected error stopped the mail conduit."},
    {4101, "Could not create the handheld database "},
    {4102, "Could not open the handheld database "},
    {4103, " (writing the replica record)"},
    {4104, " (writing the database record)"},
    {4105, "Handheld overwrites desktop is not supported for mail."},
    {4106, "Could not empty the mapping database."},
    {4107, "Could not find the mapping database "},
    {4108, "Could not open the mapping database "},
    {4109, "Could not open the new mapping database "},
    {4110, "Could not create the mapping database "},
    {4111, "Could not open the record map of the mapping database."},
    {4112, "Could not find the mail database."},
    {4113, " Check that the database exists and that you may open it."},
    {4114, "Could not start the mail engine."},
    {4115, "Could not read the handheld database "},
    {4116, "Could not empty the handheld database "},
    {4117, "Could not close the handheld database "},
    {4118, "Could not refresh the views of the mapping database."},
    {4119, "\nSubject: "},
    {4120, "Database: "},
    {4121, ", file: "},
    {4126, "Could not read the handheld categories."},
    {4127, "Not enough memory for a handheld record."},
    {4136, "Could not look up the groups of the recipients."},
    {4137, "\nFrom: "},
    {4138, "\nFrom: (unknown)"},
    {4139, "Sending Inbox to the handheld"},
    {4140, " (deleting a handheld record)"},
    {4141, "The handheld had lost its mail; all mail is sent to it again: "},  // then the database name
    {4142, "The body of the message \"%s\" is damaged; the handheld shows a placeholder in its place."},  // %s subject
    {4143, "The message \"%s\" in the handheld's Outbox has no recipient; it stays there until you address it."},  // %s subject
    {4150, "Free some disk space, then HotSync again."},
    {4151, "Restore the damaged database from a backup (a damaged PdaMap.qsf may simply be deleted, together with "
           "PdaMap.qsf-wal and PdaMap.qsf-shm beside it when they are there: the next HotSync rebuilds it), then "
           "HotSync again."},
    {4152, "Make sure you may write to the file and its folder, then HotSync again."},
    {4153, "Make sure the folder exists, then HotSync again."},
    {4154, "Make room on the handheld (delete or archive some mail), then HotSync again."},
    {4155, "Check the handheld's storage; a damaged handheld database can be deleted (its .pdb file, together with "
           "the .pdb-journal file of the same name beside it when there is one), and the next HotSync fills it again "
           "(messages still waiting in the handheld's Outbox go with it)."},
    {4156, "Please HotSync again; if this happens again, keep this log for support."},
    {4157, "Check the folder names in the mail conduit's settings, then HotSync again."},
    {4158, "Free some disk space on the disk that holds %s, then HotSync again."},          // %s file
    {4159, "Make sure you may write to %s and its folder, then HotSync again."},             // %s file
    {4160, "The handheld does not have that database or record."},
    {4161, "The handheld database is read-only."},
    {4162, "The handheld refused a value the mail conduit gave it."},
    {4163, "The handheld's database file cannot be read or written, or it is damaged."},
    {4164, "Too many handheld databases are open."},
    {4165, "Check %s in the mail conduit's settings, then HotSync again."},                  // %s setting
    {4166, "\nFile: "},
    {4167, "\nSetting: "},
    {4168, "the custom folder \"%s\""},                                                       // %s folder
    {4169, "One message was left out."},
    {4170, "%s messages were left out."},                                                    // %s count
    {4171, "Make room on the handheld (delete or archive some mail), or choose fewer messages in the mail "
           "conduit's Inbox options (unread mail only, or mail since a date), then HotSync again."},
    {4172, "The mail database has no folder \"%s\""},                                        // %s folder
    {4173, "Add the folder \"%s\" to the mail database, then HotSync again."},               // %s folder
    {4174, "The mail database has no form \"%s\""},                                          // %s form
    {4175, "Add the form \"%s\" to the mail database, then send the message from Drafts."},  // %s form
    {4176, "Add the form \"%s\" to the mail database, then HotSync again."},                 // %s form
    {4177, "The message \"%s\" could not be prepared for sending, and the mail database has no folder "
           "\"($Drafts)\" to keep it in unsent; it stays in the handheld's Outbox."},        // %s subject
    {4178, "The message \"%s\" could not be signed, and the mail database has no folder \"($Drafts)\" to "
           "keep it in unsent; it stays in the handheld's Outbox."},                           // %s subject
    {4179, "Send the message from Drafts once that is mended."},
    {4180, "The message is left out of the HotSync as long as it stays as it is on the desktop."},
    {4181, "The HotSync user's folder %s lies outside the mail engine's data directory %s"},  // %s folder, %s dir
    {4182, "Give the HotSync user a folder inside the data directory, then HotSync again."},
    {4190, "The message stays on the handheld, left out of the HotSync as long as it stays as it is there."},
    {4191, "Name the mail engine's configuration file PENDREL.INI in the variable PENDREL_INI (or start the HotSync "
           "in its folder), then HotSync again."},
    {4192, "Mend the mail engine's configuration file named above, or name another in the variable PENDREL_INI, "
           "then HotSync again."},
    {4193, "Put the mapping template PdaMap.qtf into the mail engine's data directory (the mail conduit's "
           "installation brings it; wypdamap makes it), then HotSync again."},
    {4195, "The handheld's copy of the message \"%s\" is damaged (its texts do not end inside its record): the "
           "desktop keeps the message as it is and writes it to the handheld again."},  // %s subject
    {4196, "A message in the handheld's category \"%s\" is damaged (its texts do not end inside its record) and "
           "is left out: \"%s\". Delete it on the handheld."},  // %s category, %s what its subject reads
    {4210, "The handheld holds names of the message \"%s\" with \"?\" for characters it cannot show, changed there so "
           "that whom they name cannot be told: the desktop keeps the recipients it had, and the message is not sent "
           "until it is addressed again on the handheld."},  // %s subject
    {4211, "The settings are missing for this desktop or HotSync user: set up the mail conduit for this user "
           "(its settings, or its options dialog), then HotSync again."},
    {4212, "The settings cannot be read: restore the settings from a backup, or set up the mail conduit again, "
           "then HotSync again."},
    {4213, "The pairing of the handheld's record %s holds its removal mark as another value than text (another "
           "tool wrote it): it is read and written again as a mark that keeps the pairing."},  // %s record ID
    {4218, "The pairing of the handheld's record %s holds its filing mark as another value than text (another "
           "tool wrote it): the mark is dropped, and the message stays in the folders it is in."},  // %s record ID
    {4219, "The pairing of the handheld's record %s holds its sending mark as another value than text (another "
           "tool wrote it): the mark is dropped, and the message is taken as one not sent yet."},  // %s record ID
    {4220, "The pairing of the handheld's record %s holds its conflict copy mark as another value than text "
           "(another tool wrote it): the mark is dropped, and a copy is made again where one is needed."},  // %s
    {4231, "The handheld holds the subject of the message \"%s\" with \"?\" for characters it cannot show, changed there "
           "so that which characters they stand for cannot be told: the desktop keeps the subject it had, and the "
           "message is not sent until its subject is written again on the handheld."},  // %s subject
    {4232, "The handheld holds the body of the message \"%s\" with \"?\" for characters it cannot show, changed there so "
           "that which characters they stand for cannot be told: the desktop keeps the body it had, and the message "
           "is not sent until its body is written again on the handheld."},  // %s subject
    {4240, "The mail server %s has no \"mail.box\", into which mail sent from the handheld goes: only the mail "
           "server makes it."},  // %s server
    {4241, "Ask the administrator of the mail server %s to make its \"mail.box\", then HotSync again; the messages "
           "wait on the handheld until then."},  // %s server
    {4242, "Ask the administrator of the mail server %s to let you deposit mail in its \"mail.box\", then HotSync "
           "again; the messages wait on the handheld until then."},  // %s server
    {4243, "This handheld holds none of the mail of earlier HotSyncs (a new handheld, or one reset): it is "
           "synchronised as at its first HotSync, and all mail is sent to it again."},
    {4244, "Put the ID file named above back (from a backup), or name the user's ID file in the entry KeyFileName "
           "of the mail engine's configuration file PENDREL.INI, then HotSync again."},
    {4245, "Mail synchronisation was refused: this handheld was last synchronised as the HotSync user \"%s\", and "
           "this HotSync is for \"%s\". If that name is mistyped, HotSync under the right one; if the handheld now "
           "belongs to that user, answer Yes to \"Another handheld?\" and confirm the new handheld user."},  // %s, %s users
    {4250, "The outgoing message \"%s\" was sent from the desktop or from another handheld since the last HotSync; "
           "it was not sent again but moved to Draft: move it to the Outbox to send it once more."},  // %s subject
};

}  // namespace

// Finds a text by binary search over kStrings and hands out the table's own pointer, so nothing is
// allocated or copied. The caller must not change or free the text, and must not use it after the
// module is unloaded. Conversions such as %s come back unfilled; formatting is left to the caller.
// A null answer means that the table has no such number, which differs from an empty text, so
// callers must test for it before they print or join the result. C linkage keeps the exported name
// plain, so that it can be looked up by name in a loaded module.
extern "C" const char* WyResourceString(unsigned id) {
    // lower_bound gives the first row whose number is not below the wanted one, after about eight
    // comparisons for a table of this size. For 4020 that is the row itself; for 4022 it is row
    // 4023, the next higher one; for 5000 it is the end of the table. The comparison takes the row
    // first and the number second, because lower_bound calls it in that order; upper_bound passes
    // them the other way round and would not compile with this lambda.
    auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                               [](const Entry& e, unsigned wanted) { return e.id < wanted; });
    // The search alone doesn't prove a match, so both tests are needed. The end test must come
    // first: for a number above 4250 the iterator is past the last row and must not be read. The
    // second test turns away a number that falls in a gap or before the start: 0 lands on row
    // 3312, and without the test the caller would get the text about the handheld's memory instead
    // of null.
    return it != std::end(kStrings) && it->id == id ? it->text : nullptr;
}
