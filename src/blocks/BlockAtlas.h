#pragma once
// All block sprites packed into one deduplicated voxel-tree node array with
// its voxel palette. The registry owns it and hands it to every block's
// sprite loading.
//
// Only the type exists so far: packing sprites into nodes and the palette,
// and their upload on the client, come with the atlas itself.

class BlockAtlas {};
