// The one definition of stb_image_write's functions in the engine; include
// <stb_image_write.h> anywhere else to use them.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
