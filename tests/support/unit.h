// A factory-fresh simulated unit in a folder of its own, removed afterwards.
// One product value differs from a device's: no login keys are made ahead
// (the pool's refill would run in the background past the test's end); the
// tests of the pool turn it on.
#pragma once

#include <string>
#include <vector>

#include "tests/support/files.h"

class test_unit {
  public:
    test_unit();

    const std::string &root() const { return dir_.path(); }
    // The system path `path` under this unit's root.
    std::string path(const std::string &system_path) const { return root() + system_path; }
    // Runs `switchsim COMMAND <root> ARGS…` on this unit; returns its exit
    // status, and its standard output in `out`.
    int switchsim(const std::string &command, const std::vector<std::string> &args = {},
                  std::string *out = nullptr) const;

    void write_file(const std::string &system_path, const std::string &content) const;
    // The file's content; "<missing>" when it does not exist.
    std::string read_file(const std::string &system_path) const;
    bool exists(const std::string &system_path) const;

  private:
    temp_folder dir_;
};
