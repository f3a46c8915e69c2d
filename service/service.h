// The service query endpoint, served under the program name "setget.cgi":
// production sets the base MAC address, support reads an identity report.
#pragma once

// Handles the request in QUERY_STRING; the plain-text header is written.
int service_query();
