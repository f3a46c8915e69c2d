// The check of the image folder.
#pragma once

// Command of the command table.
int verifyImg();
