// What the maintenance commands share: the file names and form lists they
// accept, their status reply and a file copy.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace maintenance {

bool ends_with(std::string_view text, std::string_view suffix);

// One file name of a folder, nothing that climbs out of it.
bool plain_name(std::string_view name);

// True when `path` is one of the configuration folders an archive or a kept
// reset may name.
bool config_folder(const char *path);

// The JSON envelope with `status` alone.
int reply(int status);

// Copies the content of the file `from` into the descriptor.
bool copy_into(const std::string &from, int to_fd);

// The form field name followed by the number ("path1").
std::string numbered(const char *name, int i);

// The items of a comma-separated list; empty ones are left out.
std::vector<std::string_view> comma_items(std::string_view list);

} // namespace maintenance
