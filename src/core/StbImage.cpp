// The one definition of stb_image's functions in the engine; include
// <stb_image.h> anywhere else to use them. Images wider or taller than this
// are refused by the decoder itself before it allocates their pixels.
#define STBI_MAX_DIMENSIONS (1 << 14)
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
