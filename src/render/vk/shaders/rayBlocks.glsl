// The blocks of pixels the terrain rays' starts are found for: rayBlockPixels x rayBlockPixels
// pixels each, in rows from the top left, two texels a start (see RayStart in voxelTree.glsl).
const int rayBlockPixels = 16;

// Set in a start's second word (bit 9, free of the steps and levels) when no ray of its block meets
// anything before it ends: the block is drawn as sky alone.
const uint skyBlock = 1u << 9u;
