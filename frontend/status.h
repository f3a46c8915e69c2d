// Statuses of the JSON envelope besides 0 (success) and the platform's own
// positive result codes.
#pragma once

enum status_code : int {
    STATUS_OK = 0,
    STATUS_FAILED = -1,        // failed, or refused for want of privilege
    STATUS_BAD_VALUE = -2,     // a required form value is missing or malformed
    STATUS_NOT_FOUND = -5,     // the requested data cannot be found or read
    STATUS_EXPIRED = -8,       // the session has expired
    STATUS_NO_SESSION = -10,   // no cookie, or no entry in the session table
    STATUS_DEMO_MODE = -16,    // refused in demonstration mode
    STATUS_NO_REFERER = -17,   // not sent from a page of the interface
    STATUS_IMPORT_FAILED = -18 // the last IP-to-MAC binding import failed
};

// Privilege levels of a valid session.
enum priv_level : int {
    LEVEL_USER = 1,
    LEVEL_OPERATOR = 4,
    LEVEL_ADMIN = 7,
};
