#!/usr/bin/env python3
# Independent computation of the tree shapes checked in DecorationGeneratorTest.cpp:
# for a tree standing on a column of the seed-42 world, the column's node and
# the shape's sizes straight from the formulas, with Python's hashlib.
# Arguments: x,y,shape of trees (oak, birch, rubber, cactus, maple, apple, pine)
# and boulders the generator places.
import sys

from noise_golden import f32, node_value, unorm

DECORATION_KEY = 0x0BBD9150474C3FBC
SHAPES = {  # min/max trunk height, min/max canopy size
    'oak': (3, 13, 2, 4), 'birch': (10, 25, 2, 4), 'rubber': (7, 17, 2, 4),
    'cactus': (1, 5, 0, 1), 'maple': (6, 12, 4, 6), 'apple': (4, 9, 2, 5),
}

def column_seed(root, x, y):
    node = node_value(root, DECORATION_KEY)
    cx, cy = x & ~15, y & ~15
    chunk = node_value(node, ((cx & 0xFFFFFFFF) << 32) | (cy & 0xFFFFFFFF))
    return node_value(chunk, 16 * (y - cy) + (x - cx))

def tree(seed, shape):
    lo_h, hi_h, lo_s, hi_s = SHAPES[shape]
    canopy = unorm((seed >> 32) & 0xFFFFFFFF)
    trunk = unorm(node_value(seed, 0) & 0xFFFFFFFF)
    size = int(f32(lo_s + f32((hi_s - lo_s) * canopy)))
    height = int(f32(lo_h + f32((hi_h - lo_h) * trunk)))
    fruits = []
    if shape == 'apple':
        node = node_value(seed, 1)
        n = 2 + node_value(node, 0) % 3
        for l in range(1, n + 1):
            v = node_value(node, l)
            gx, gy = (v & 0xFFFFFFFF) % (2 * size + 1), (v >> 32) % (2 * size + 1)
            if not (gx == size and gy == size):
                fruits.append((gx - size, gy - size))
    return size, height, fruits

def pine(seed):
    height = node_value(seed, 0) % 10 + 20
    period = (node_value(seed, 2) & 1) + 3
    crown = period * (node_value(seed, 1) % 3 + 3)
    return height, period, crown

def main():
    for x, y, shape in [tuple(a) for a in (arg.split(',') for arg in sys.argv[1:])]:
        x, y = int(x), int(y)
        seed = column_seed(42, x, y)
        if shape == 'boulder':
            print('{%d, %d, "%s", 0x%016XULL, %d, 0, 0, {}},' % (x, y, shape, seed, ((seed >> 32) & 3) + 2))
        elif shape == 'pine':
            print('{%d, %d, "%s", 0x%016XULL, %d, %d, %d, {}},' % ((x, y, shape, seed) + pine(seed)))
        else:
            size, height, fruits = tree(seed, shape)
            print('{%d, %d, "%s", 0x%016XULL, %d, %d, 0, {%s}},' %
                  (x, y, shape, seed, size, height, ', '.join('{%d, %d}' % f for f in fruits)))

main()
