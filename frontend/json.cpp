#include "frontend/json.h"

#include <cstdlib>

std::string json_text(const json_t *v)
{
    char *s = v ? json_dumps(v, JSON_ENCODE_ANY) : nullptr;
    std::string out = s ? s : "";
    std::free(s);
    return out;
}
