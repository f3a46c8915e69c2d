#include "frontend/json.h"

#include "frontend/utils.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

json_t *json_string_lossy(const std::string &s)
{
    json_t *v = json_stringn(s.data(), s.size());
    return v ? v : json_string(utf8_replace_invalid(s).c_str());
}

std::string json_text(const json_t *v)
{
    char *s = v ? json_dumps(v, JSON_ENCODE_ANY) : nullptr;
    std::string out = s ? s : "";
    std::free(s);
    return out;
}

bool json_write_file(const json_t *v, const std::string &real_path, unsigned mode)
{
    char *text = json_dumps(v, 0);
    if (!text)
        return false;
    bool ok = write_file_atomic(real_path, text, mode);
    std::free(text);
    return ok;
}
