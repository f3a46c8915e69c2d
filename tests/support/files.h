// Files and folders of the tests: whole files read and written, folder
// listings, and temporary folders removed afterwards.
#pragma once

#include <string>
#include <vector>

// The file's content; "<missing>" when it cannot be read.
std::string read_text(const std::string &path);
// Writes the whole file, making its folders first; a test failure when it
// cannot.
void write_text(const std::string &path, const std::string &text);
// The names in the folder, sorted, without "." and ".."; none when it cannot
// be read.
std::vector<std::string> list_dir(const std::string &path);

// A fresh folder /tmp/PREFIX.XXXXXX, removed with what it holds at the end of
// its life (kept when WEBMGMT_KEEP_UNITS is set, to look into). Throws when
// it cannot be made.
class temp_folder {
  public:
    explicit temp_folder(const std::string &prefix);
    ~temp_folder();
    temp_folder(const temp_folder &) = delete;
    temp_folder &operator=(const temp_folder &) = delete;

    const std::string &path() const { return path_; }

  private:
    std::string path_;
};
