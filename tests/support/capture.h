// Running code in this process with its standard output captured.
#pragma once

#include <functional>
#include <string>

// Everything fn writes to standard output (stdio and descriptor 1).
std::string capture_stdout(const std::function<void()> &fn);

// Makes the process-wide parsed request (frontend/request.h) the GET request
// with this query string; released by the next call or by clear_request().
void set_request(const std::string &query);
void clear_request();
