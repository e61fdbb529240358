/*
 * Returns a reference, so an assignment changes the very table the writer calls.
 */
#include "pictures/picture_file_probe.h"

PictureFileCalls& PictureFileCallsForTesting() { return detail::pictureFileCalls; }
