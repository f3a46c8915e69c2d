// The numbered diagnostic and maintenance commands ("commandTable"): one
// entry of a fixed table is run and its output written as plain text.
#pragma once

// frontend/diagnostic_commands.cpp
int commandTable();
