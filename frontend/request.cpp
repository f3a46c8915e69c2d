/*
 * Holds the parsed request and looks up its form values.
 */
#include "frontend/request.h"

s_cgi *cgi = nullptr;
char **cgienv = nullptr;

const char *form_value(const char *name)
{
    // Before cgi is set, every value reads as absent.
    return cgi ? cgiGetValue(cgi, name) : nullptr;
}
