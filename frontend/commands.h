// The command table: page commands by name, with their header writers.
#pragma once

#include <span>

struct command_row {
    const char *name;
    int (*handler)();
    void (*header)();
};

// Every row, in the order the browser's commands are looked up.
std::span<const command_row> command_table();

// The first row named `name`, or nullptr.
const command_row *getHashItem(const char *name);

// The process entry behind main().
int webmgmt_main(int argc, char **argv, char **envp);
