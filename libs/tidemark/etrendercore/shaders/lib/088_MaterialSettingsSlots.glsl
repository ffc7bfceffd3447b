// Library source 88 (mandatory): where a material-settings slot lies in the
// settings texture of a texture atlas. A slot is a block of
// MATERIAL_SETTINGS_SLOT_PIXEL_RESOLUTION_X x _Y texels; slotXY is its
// column and row in the slot grid.
vec2 MaterialSettingsTexelUV(vec2 slotXY, float column, float row)
{
    vec2 slotSize = vec2(MATERIAL_SETTINGS_SLOT_PIXEL_RESOLUTION_X, MATERIAL_SETTINGS_SLOT_PIXEL_RESOLUTION_Y);
    vec2 texel = slotXY * slotSize + vec2(column, row) + 0.5;
    return texel / MATERIAL_SETTINGS_TEXTURE_RESOLUTION;
}

// The slot's column and row from the 16-bit slot value (column in the low
// byte, row in the high byte) carried as a float.
vec2 MaterialSettingsSlotXY(float slotValue)
{
    float row = floor(slotValue / 256.0);
    return vec2(slotValue - row * 256.0, row);
}
