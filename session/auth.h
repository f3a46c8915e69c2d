// Who is calling: the privilege level of the request's session, and the
// credential check of the login.
#pragma once

#include <string>

// The caller's privilege level (1, 4 or 7); -10 without a cookie; -1 without
// a live session. Refreshes the session.
int check_authUser();

// Whether the unit runs as a demonstration unit (never, in this system).
bool getIsDemoMode();

// Checks the credentials against the login method list of the request's
// access line. 1 when admitted, -1 when refused; the group ("admin", "user",
// "nil", or "" when the list admits everybody) and the code of the last
// method tried come back through the pointers.
int clish_shell_group_auth_prt(const char *username, const char *password, std::string *group, int *method,
                               const char *ip);

// Stores a new session, in place of the user's other sessions and of the
// expired ones, and writes its cookie header lines. The result of storing it
// (positive when stored); nothing is written otherwise.
int generatecookie(const char *username, const char *password, const char *ip, int level, int method);

// Tells the mail alert tool about a web login (result 1: success).
void send_mail_alert(const char *username, int result);

// The request's client address (REMOTE_ADDR), or "" when it is not set.
const char *client_address();

// A text from outside made fit for a log line: control characters become
// blanks.
std::string log_safe(const char *text);
