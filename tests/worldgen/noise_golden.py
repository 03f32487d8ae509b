#!/usr/bin/env python3
# Independent computation of the golden numbers in SeedTreeTest.cpp,
# WeatherManagerTest.cpp and TerrainGeneratorTest.cpp, straight from the formulas with Python's hashlib.
# Single-precision steps are emulated by rounding every operation's result to
# float32 (exact for + - * /, within one ulp for sin, cos, exp and log).
import hashlib
import math
import struct

def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]

def node_value(seed, index):
    digest = hashlib.sha256(struct.pack('<QQ', index, seed)).digest()
    return struct.unpack('<Q', digest[:8])[0]

def unorm(bits):
    return f32((bits & 0x7FFFFF) / 8388608.0)

def control_point(seed, i):
    return f32(f32(2 * unorm(node_value(seed, i & 0xFFFFFFFFFFFFFFFF))) - 1)

def fade(x):
    a = f32(f32(f32(6 * x) - 15) * x)
    a = f32(a + 10)
    cube = f32(f32(x * x) * x)
    return f32(a * cube)

def perlin1d(seed, i, x):
    x = f32(x)
    g0 = control_point(seed, i)
    g1 = control_point(seed, i + 1)
    right = f32(f32(g1 * f32(1 - x)) - f32(g0 * x))
    return f32(f32(g0 * x) + f32(fade(x) * right))

def fractal1d(layers, t):
    total = f32(0)
    for seed, period, amplitude in layers:
        x = f32(f32(t % period) / f32(period))
        total = f32(total + f32(f32(amplitude) * perlin1d(seed, t // period, x)))
    return total

def angle_at(seed, cache, x, y, octave):
    key = ((x & 0xFFFFFFFF) << 32) | (y & 0xFFFFFFFF) | octave
    if key not in cache:
        cache[key] = f32((node_value(seed, key) & 0xFFFF) * 6.28 / 65535.0)
    return cache[key]

def evaluate(dx, dy, angle):
    return f32(f32(f32(math.sin(angle)) * dx) + f32(f32(math.cos(angle)) * dy))

def smoothstep(x):
    c = f32(f32(x * x) * x)
    first = f32(f32(f32(c * 6) * x) * x)
    second = f32(f32(c * 15) * x)
    return f32(f32(first - second) + f32(c * 10))

def lerp(a, b, t):
    # libstdc++'s std::lerp.
    if (a <= 0 and b >= 0) or (a >= 0 and b <= 0):
        return f32(f32(t * b) + f32(f32(1 - t) * a))
    if t == 1:
        return b
    x = f32(a + f32(t * f32(b - a)))
    if (t > 1) == (b > a):
        return x if b < x else b
    return x if x < b else b

def interpolate(a, b, t):
    return lerp(a, b, smoothstep(t))

def perlin2d(seed, cache, x, y, octave):
    cell = (32 << octave) & 0xFFFFFFFF
    mask = cell - 1
    ux, uy = x & 0xFFFFFFFF, y & 0xFFFFFFFF
    x0, y0 = ux & ~mask & 0xFFFFFFFF, uy & ~mask & 0xFFFFFFFF
    tx = f32(f32(ux & mask) / f32(cell))
    ty = f32(f32(uy & mask) / f32(cell))
    a = angle_at(seed, cache, x0, y0, octave)
    b = angle_at(seed, cache, (x0 + cell) & 0xFFFFFFFF, y0, octave)
    c = angle_at(seed, cache, x0, (y0 + cell) & 0xFFFFFFFF, octave)
    d = angle_at(seed, cache, (x0 + cell) & 0xFFFFFFFF, (y0 + cell) & 0xFFFFFFFF, octave)
    c00 = evaluate(-tx, -ty, a)
    c10 = evaluate(f32(1 - tx), -ty, b)
    c01 = evaluate(-tx, f32(1 - ty), c)
    c11 = evaluate(f32(1 - tx), f32(1 - ty), d)
    return interpolate(interpolate(c00, c10, tx), interpolate(c01, c11, tx), ty)

def fractal2d(seed, cache, x, y, octaves, amplitude, factor):
    total = f32(0)
    amplitude = f32(amplitude)
    for i in range(octaves):
        total = f32(total + f32(amplitude * perlin2d(seed, cache, x, y, i)))
        amplitude = f32(amplitude * f32(factor))
    return total

def exp_through(x, p0, p1):
    k = f32(f32(math.log(f32(f32(p1[1]) / f32(p0[1])))) / f32(f32(p1[0]) - f32(p0[0])))
    return f32(f32(f32(p0[1]) / f32(math.exp(f32(k * f32(p0[0]))))) * f32(math.exp(f32(k * x))))

def weather(seed, world_time, time_of_day):
    root = seed
    temperature_layers = [(node_value(root, 0x74AD1B45F03CE246), 3600, 4), (node_value(root, 0x7F3B1B45F03CE246), 43200, 7)]
    humidity_layers = [(node_value(root, 0xAFC0C5429FFEFE15), 3600, 1), (node_value(root, 0xD5D0D85AC86FEB86), 43200, 1)]
    theta = f32(f32(f32(time_of_day) * f32(6.283)) / f32(86400))
    t = f32(f32(f32(293.15) + f32(10 * f32(math.sin(theta)))) + fractal1d(temperature_layers, world_time))
    h = min(f32(1), f32(f32(fractal1d(humidity_layers, world_time) + 2) * f32(0.33)))
    c = min(max(exp_through(t, (283.15, 0.2), (303.15, 0.5)), 0.0), 1.0)
    cover = 0.0 if h < c else f32(f32(h - c) / f32(1 - c))
    rain = 0.0 if cover < 0.5 else f32(f32(cover - f32(0.5)) * 2)
    return t, h, cover, rain

def jhash(x):
    x = (x * 1025) & 0xFFFFFFFF
    x ^= x >> 6
    x = (x * 9) & 0xFFFFFFFF
    x ^= x >> 11
    x = (x * 32769) & 0xFFFFFFFF
    return x

def erode(value, power, step, inverse):
    q = f32(value * inverse)
    whole = float(math.trunc(q))
    fraction = f32(q - whole)
    sign = (fraction > 0) - (fraction < 0)
    return f32(f32(f32(sign * f32(math.pow(abs(fraction), power))) + whole) * step)

TERRAIN_KEYS = dict(temperature=0x9A8B367741586806, humidity=0x819CF62CA76989DE, fertility=0xA5E6C11179F2F4A0,
                    bumpiness=0x6AB53F2FCA37A4F4, vegetation=0xE6486D37AAE44163, e1=0x0EF36BC6703DAC38,
                    e2=0xAF37C99BC2BD9603, height=0x4245F12429374A80, jitter=0x8518F32E8D8BF450)

def terrain_cell(root, caches, x, y):
    def noise(name, octave):
        seed = node_value(root, TERRAIN_KEYS[name])
        return perlin2d(seed, caches.setdefault(name, {}), x, y, octave)
    bump = f32(f32(f32(f32(noise('bumpiness', 6) + 1) * 0.5) * 3.5) + f32(0.1))
    e1 = f32(f32(f32(noise('e1', 1) + 1) * 0.5) * 4)
    e2 = f32(f32(f32(noise('e2', 1) + 1) * 0.5) * 2)
    hseed = node_value(root, TERRAIN_KEYS['height'])
    f = fractal2d(hseed, caches.setdefault('height', {}), x, y, 6, f32(bump * f32(0.4)), bump)
    h = erode(f32(f * 8), e1, 64, 0.015625)
    h = erode(h, e2, 4, 0.25)
    if h < 0:
        h = f32(h / 5)
    top = math.floor(f32(h + 4))
    r = node_value(hseed, jhash((x & 0xFFFFFFFF) ^ 0x34EEE633) ^ jhash((y & 0xFFFFFFFF) ^ 0x5622EEFF))
    a = f32(f32(f32(f32(noise('jitter', 1) + 1) * 0.5) * f32(0.008)) + f32(0.0025))
    t = f32(f32(noise('temperature', 5) + 1) * 0.5)
    hu = f32(f32(noise('humidity', 5) + 1) * 0.5)
    fe = f32(f32(noise('fertility', 2) + 1) * 0.5)
    t = f32(t + f32(f32(f32((r & 0xFF) / 128.0) - 1) * a))
    hu = f32(hu + f32(f32(f32(((r >> 8) & 0xFF) / 128.0) - 1) * a))
    fe = f32(fe + f32(f32(f32(((r >> 16) & 0xFF) / 128.0) - 1) * a))
    return top, t, hu, fe, bump

def lit(x):
    text = '%.9g' % x
    return (text if ('.' in text or 'e' in text) else text + '.0') + 'f'

def main():
    print('// node values: seed, index, value')
    for seed, index in [(0, 0), (0, 1), (1, 0), (42, 0x235E9E22A3F50F40), (0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF),
                        (0x0123456789ABCDEF, 7)]:
        print('{0x%XULL, 0x%XULL, 0x%016XULL},' % (seed, index, node_value(seed, index)))
    print('// child(a, b) of seed 42: a, b, seed')
    for a, b in [(1, 2), (0xDEADBEEF, 0)]:
        print('{0x%XULL, 0x%XULL, 0x%016XULL},' % (a, b, node_value(node_value(42, a), b)))
    print('// perlin1d seed 7: i, x, value')
    for i, x in [(0, 0.25), (0, 0.5), (5, 0.75), (123456789, 0.1), (0xFFFFFFFFFFFFFFFE, 0.9)]:
        print('{%dULL, %s, %s},' % (i, lit(f32(x)), lit(perlin1d(7, i, f32(x)))))
    print('// control points seed 7: i, value')
    for i in [0, 1, 2, 1000]:
        print('{%dULL, %s},' % (i, lit(control_point(7, i))))
    print('// fractal1d: weather layers of node 99 temperature, t, value')
    layers = [(node_value(99, 0x74AD1B45F03CE246), 3600, 4), (node_value(99, 0x7F3B1B45F03CE246), 43200, 7)]
    for t in [0, 1, 1800, 3599, 3600, 50000, 10**12]:
        print('{%dULL, %s},' % (t, lit(fractal1d(layers, t))))
    print('// perlin2d seed 11: x, y, octave, value')
    cache = {}
    for x, y, o in [(5, 7, 0), (-1, -1, 0), (-33, 100, 0), (1000, -2000, 3), (2147483647, -2147483648, 0),
                    (17, 33, 6), (-5000, 12345, 2)]:
        print('{%d, %d, %d, %s},' % (x, y, o, lit(perlin2d(11, cache, x, y, o))))
    print('// fractal2d seed 11, 6 octaves, amplitude 1, factor 0.5: x, y, value')
    for x, y in [(5, 7), (-700, 300), (123456, -654321)]:
        print('{%d, %d, %s},' % (x, y, lit(fractal2d(11, cache, x, y, 6, 1.0, 0.5))))
    print('// weather: seed, world time, time of day, temperature, humidity, cover, rain')
    for seed, wt, tod in [(0, 0, 3600), (0, 100000, 21600), (0, 7777777, 64800), (5, 123456, 43200),
                          (5, 987654321, 0), (0x0123456789ABCDEF, 4000000, 30000)]:
        t, h, c, r = weather(seed, wt, tod)
        print('{0x%XULL, %dULL, %d, %s, %s, %s, %s},' % (seed, wt, tod, lit(t), lit(h), lit(c), lit(r)))

    print('// terrain cells of seed 42: x, y, topZ, temperature, humidity, fertility, bumpiness')
    caches = {}
    for x, y in [(0, 0), (100, 200), (-1, -1), (-300, 4000), (12345, -6789), (255, 256), (9000, 3000),
                 (-70000, 70000)]:
        top, t, hu, fe, bump = terrain_cell(42, caches, x, y)
        print('{%d, %d, %d, %s, %s, %s, %s},' % (x, y, top, lit(t), lit(hu), lit(fe), lit(bump)))

if __name__ == '__main__':
    main()
