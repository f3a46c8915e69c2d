/*
 * Program entry: passes the arguments and environment to webmgmt_main and returns its result.
 */
#include "frontend/commands.h"

int main(int argc, char **argv, char **envp)
{
    return webmgmt_main(argc, argv, envp);
}
