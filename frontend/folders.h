// Folders as a whole: removing, testing and copying them with what they hold.
#pragma once

#include <string>

// Removes a file, a link (not what it points to) or a folder with all it
// holds. Missing is fine.
void remove_tree(const std::string &real_path);
// True when the path names a folder (following a link).
bool is_directory(const std::string &real_path);
// Copies the folder `from` to `to` (made when missing) with what it holds;
// links are copied as links. False when anything could not be copied.
bool copy_tree(const std::string &from, const std::string &to);
