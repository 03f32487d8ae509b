// How far rays going up can meet anything: above the top of what the voxel
// tree holds, and above the tops of the columns of 128 x 128 voxels they
// cross. The includer defines `float columnTop(int i)`, the i-th of columnGrid x columnGrid heights
// from the camera voxel's corner (x fastest), and `float fineColumnTop(int i)`, the same for the
// fineGrid x fineGrid columns of fineColumn voxels, first; include after voxelTree.glsl.

// The top of the column `column` columns from the camera's (the middle one of the grid); outside the
// grid, the tree's content top.
float columnTopAt(ivec2 column, float contentTop) {
    ivec2 g = column + columnGrid / 2;
    bool inGrid = all(greaterThanEqual(g, ivec2(0))) && all(lessThan(g, ivec2(columnGrid)));
    ivec2 held = clamp(g, ivec2(0), ivec2(columnGrid - 1));
    return mix(contentTop, columnTop(held.y * columnGrid + held.x), inGrid);
}

// How far a ray at p, travelled voxels along already, goes on before it meets something or reaches
// maxDistance: a ray going up meets nothing past the tree's content top (contentTop voxels above
// the camera voxel's corner). Selects, not branches: a condition on the sun's direction alone would
// make the software driver rebuild the program.
float reachOf(float maxDistance, float travelled, vec3 p, vec3 dir, float contentTop) {
    float rise = travelled + max(contentTop - p.z, 0.0) / max(dir.z, 1e-30);
    return mix(maxDistance, min(maxDistance, rise), dir.z > 0.0);
}

// The same through the columns the ray crosses on its way up to the content top: past the last
// point where it is in a column below that column's top, it meets nothing.
float columnReachOf(float maxDistance, float travelled, vec3 p, vec3 dir, float contentTop) {
    float reach = reachOf(maxDistance, travelled, p, dir, contentTop);
    // A ray not going up walks no columns.
    float walk = mix(0.0, reach - travelled, dir.z > 0.0);
    vec2 local = vec2(frame.cameraVoxel.xy & 127) + p.xy; // from the camera column's corner
    ivec2 column = ivec2(floor(local / 128.0));
    vec2 inv = 1.0 / mix(dir.xy, vec2(1e-30), equal(dir.xy, vec2(0.0)));
    vec2 ahead = step(vec2(0.0), dir.xy);
    ivec2 next = ivec2(sign(dir.xy));
    float upward = 1.0 / max(dir.z, 1e-30);
    float t = 0.0, safe = 0.0;
    int k = 0;
    for (; k < 48 && t < walk; ++k) {
        vec2 exits = ((vec2(column) + ahead) * 128.0 - local) * inv;
        float leave = min(exits.x, exits.y);
        float top = columnTopAt(column, contentTop);
        // Below the column's top the ray may meet something until it rises above it or leaves.
        safe = mix(safe, max(safe, min(leave, (top - p.z) * upward)), p.z + t * dir.z < top);
        column += exits.x < exits.y ? ivec2(next.x, 0) : ivec2(0, next.y);
        t = leave;
    }
    // A walk cut short by the bound on its columns gains nothing.
    return mix(reach, min(reach, travelled + safe), dir.z > 0.0 && t >= walk);
}

// The same through the columns of fineColumn voxels, for a ray whose reach the coarse columns gave
// already; halfGrid columns each side of the camera's cell's are in use. A walk past them or cut
// short by the bound on its columns gains nothing.
float fineColumnReachOf(float reach, float travelled, vec3 p, vec3 dir, int halfGrid) {
    float walk = mix(0.0, reach - travelled, dir.z > 0.0);
    vec2 local = vec2(frame.cameraVoxel.xy & 127) + p.xy; // from the camera's cell's corner
    float below = float(frame.cameraVoxel.z & 127);       // the camera voxel above that corner
    ivec2 column = ivec2(floor(local / float(fineColumn)));
    vec2 inv = 1.0 / mix(dir.xy, vec2(1e-30), equal(dir.xy, vec2(0.0)));
    vec2 ahead = step(vec2(0.0), dir.xy);
    ivec2 next = ivec2(sign(dir.xy));
    float upward = 1.0 / max(dir.z, 1e-30);
    float t = 0.0, safe = 0.0;
    bool inGrid = true;
    for (int k = 0; k < 16 && t < walk && inGrid; ++k) {
        vec2 exits = ((vec2(column) + ahead) * float(fineColumn) - local) * inv;
        float leave = min(exits.x, exits.y);
        inGrid = all(greaterThanEqual(column, ivec2(-halfGrid))) && all(lessThan(column, ivec2(halfGrid)));
        ivec2 held = clamp(column + fineGrid / 2, ivec2(0), ivec2(fineGrid - 1));
        float top = fineColumnTop(held.y * fineGrid + held.x) - below;
        safe = mix(safe, max(safe, min(leave, (top - p.z) * upward)), p.z + t * dir.z < top);
        column += exits.x < exits.y ? ivec2(next.x, 0) : ivec2(0, next.y);
        t = leave;
    }
    return mix(reach, min(reach, travelled + safe), dir.z > 0.0 && t >= walk && inGrid);
}
