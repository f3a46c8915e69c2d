// The parsed request of this process, and reading its form values.
#pragma once

#include "request/cgi.h"

extern s_cgi *cgi;     // the parsed request, for the whole process
extern char **cgienv;  // the environment the program was started with

// The form value `name`, or nullptr when it is absent.
const char *form_value(const char *name);
