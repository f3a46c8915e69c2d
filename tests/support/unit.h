// A factory-fresh simulated unit in a folder of its own, removed afterwards.
#pragma once

#include <string>

class test_unit {
  public:
    test_unit();
    ~test_unit();
    test_unit(const test_unit &) = delete;
    test_unit &operator=(const test_unit &) = delete;

    const std::string &root() const { return root_; }
    // The system path `path` under this unit's root.
    std::string path(const std::string &system_path) const { return root_ + system_path; }
    // Runs `switchsim <args…>` on this unit; returns its output, and its exit
    // status through `status`.
    std::string switchsim(const std::string &args, int *status = nullptr) const;

    void write_file(const std::string &system_path, const std::string &content) const;
    // The file's content; "<missing>" when it does not exist.
    std::string read_file(const std::string &system_path) const;
    bool exists(const std::string &system_path) const;

  private:
    std::string root_;
};
