// wymailprogram.h - the user's mail program, as the engine's environment entry "MailSystem"
// numbers it; the session reports it and registration options carry it.
#ifndef WYMAILPROGRAM_H
#define WYMAILPROGRAM_H

// Other numbers are handed out unchanged.
enum WYMAILPROGRAM {
    WYMAILPROGRAM_PENDREL = 0,
    WYMAILPROGRAM_SHARED_FILE = 1,
    WYMAILPROGRAM_OTHER = 2,
    WYMAILPROGRAM_NONE = 99
};

#endif
