// The one definition of stb_image's functions in the engine; include
// <stb_image.h> anywhere else to use them.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
