// What the combine pass and its god-ray pass share: the uniforms and the
// radial blur of the sun's glow towards the sun.

layout(std140, set = 0, binding = 0) uniform Combine {
    mat4 projection;
    mat4 camera;
    mat4 skyTransform;
    vec3 skyColor;
    vec2 windowSize;
    float eyeAltitude;
    float horizontalDistance;
    float verticalDistance;
    int unused228;
    int fxaa;
    int unused236;
    vec2 godRaySize; // of the god-ray target
} combine;

// What the pipeline was built for: the view mode (0 the world), the god-ray samples (0 to 100) and
// how many of the first the combine pass takes at the window's rate (the rest come from the god-ray
// target). Constants, not uniforms: a condition on a uniform alone makes the software driver build
// the program anew with its value, every frame.
layout(constant_id = 0) const int viewMode = 0;
layout(constant_id = 1) const int godRaySamples = 40;
layout(constant_id = 2) const int godRayDirect = 1;

vec2 sunOnScreen() {
    vec4 sun = combine.projection * combine.camera * combine.skyTransform * vec4(0.0, 1.0, 0.0, 0.0);
    return (sun.xy + 1.0) * 0.5;
}

// Samples `first` to `last` - 1 of the `samples` along the way from uv to the
// sun, each weighted less than the one before.
vec3 godRaySum(sampler2D glow, vec2 uv, vec2 sunScreen, int samples, int first, int last) {
    vec2 step = (uv - sunScreen) / float(samples);
    float decay = pow(0.0750606, 1.0 / float(samples));
    float weight = first == 0 ? 1.0 : pow(decay, float(first));
    vec2 position = first == 0 ? uv : uv - step * float(first);
    vec3 sum = vec3(0.0);
    for (int i = first; i < last; ++i) {
        sum += texture(glow, position).rgb * 0.4 * weight;
        weight *= decay;
        position -= step;
    }
    return sum;
}
