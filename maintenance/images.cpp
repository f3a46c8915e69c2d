// Whether the image folder holds any image.
#include "maintenance/images.h"

#include <dirent.h>

#include "frontend/frame.h"
#include "frontend/status.h"
#include "maintenance/shared.h"
#include "platform/unit_path.h"
#include "session/auth.h"

using maintenance::ends_with;
using maintenance::reply;

namespace {

constexpr char IMAGE_FOLDER[] = "/www/img";
constexpr char IMAGE_SUFFIX[] = ".png";
// What the shell's "ls" of the missing images gave: exit status 2.
constexpr int NO_IMAGES = 2 << 8;

} // namespace

int verifyImg()
{
    if (!require_level(LEVEL_USER, check_authUser))
        return 0;
    int status = NO_IMAGES;
    if (DIR *dir = opendir(unit_path(IMAGE_FOLDER).c_str())) {
        while (const dirent *e = readdir(dir))
            if (e->d_name[0] != '.' && ends_with(e->d_name, IMAGE_SUFFIX)) {
                status = STATUS_OK;
                break;
            }
        closedir(dir);
    }
    return reply(status);
}
