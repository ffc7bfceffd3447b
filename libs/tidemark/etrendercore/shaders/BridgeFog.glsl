// Fog towards the fog colour: none before half the fog distance, rising
// linearly to the intensity at the distance and beyond. A distance of 0 or
// less is no fog. uFog = (intensity 0..1, distance in view depth).
uniform vec2 uFog;
uniform vec3 uFogColour;

vec3 BridgeApplyFog(vec3 colour, float depth)
{
    if (uFog.y <= 0.0) {
        return colour;
    }
    float half_distance = 0.5 * uFog.y;
    float amount = uFog.x * clamp((depth - half_distance) / half_distance, 0.0, 1.0);
    return mix(colour, uFogColour, amount);
}
