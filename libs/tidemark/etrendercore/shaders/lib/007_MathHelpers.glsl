// Library source 7 (mandatory): constants and small arithmetic helpers.
#define PI 3.14159265
#define TWO_PI 6.28318531
#define INV_PI 0.31830989

float saturate(float value)
{
    return clamp(value, 0.0, 1.0);
}

vec3 saturate(vec3 value)
{
    return clamp(value, 0.0, 1.0);
}

float Square(float value)
{
    return value * value;
}

float MaxComponent(vec3 value)
{
    return max(value.x, max(value.y, value.z));
}

// Bit `bit` (0 to 23) of a small whole number held in a float; GLSL ES 1.00
// has no integer bit operations.
float TestFloatBit(float value, float bit)
{
    return mod(floor(value / exp2(bit)), 2.0);
}
