// Library source 28 (mandatory): packing of values in [0, 1) into colour
// channels, for depth and shadow targets on devices without depth textures.
vec4 PackFloatToRGBA(highp float value)
{
    highp vec4 packedValue = fract(value * vec4(1.0, 255.0, 65025.0, 16581375.0));
    packedValue -= packedValue.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
    return packedValue;
}

highp float UnpackRGBAToFloat(vec4 packedValue)
{
    return dot(packedValue, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}

vec2 PackFloatToVec2(highp float value)
{
    highp vec2 packedValue = fract(value * vec2(1.0, 255.0));
    packedValue.x -= packedValue.y * (1.0 / 255.0);
    return packedValue;
}

highp float UnpackVec2ToFloat(vec2 packedValue)
{
    return dot(packedValue, vec2(1.0, 1.0 / 255.0));
}
