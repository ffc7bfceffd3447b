// Library source 30: the billboard vertex body (ShaderType::BILLBOARD).
// Written after the billboard attributes, uModelMatrix, the ViewTransforms
// block, the animation arrays its defines ask for, uFade, the atmosphere
// sources and the varyings vVertexAlbedo, vTextureUV and
// vMaterialSettingsSlotXY.
//
// A billboard vertex is one corner of a quad that faces the camera:
// aVertexPositionDepthOffset holds the quad's centre in model space and, in
// w, how far to pull it towards the camera (so it does not cut into what
// it stands on); aBillboardSize is the corner's offset from the centre,
// along the camera's right and up axes. aMaterialSettingsSlotXY_UV holds
// the material's settings slot (column, row) and the corner's texture
// coordinate. aBone_Label_BillboardLabel holds the bone index (0 none; the
// bone's twelve floats fill uBoneTransforms[3 * bone] to [3 * bone + 2],
// the slot the batch's bone map gives it: the x, y and z axis rows, then
// the translation), the colour label index into uLabelDeltas and the
// billboard label's first row in uBillboardLabelTransforms (the batch
// stores twice the label's slot; a slot's eight floats are two rows, as the
// animation writes them: a translation x, y and a scale x, y, then a
// rotation in radians and three unused floats). The label moves the quad
// within its own plane: its corners are scaled, turned, then translated
// along the camera's right and up axes, so the default (0, 0, 1, 1, 0)
// leaves the quad as it is.

#if defined(ANIMATION_VERTEX)
highp mat4 BillboardBoneMatrix(float bone)
{
    int index = int(bone) * 3;
    highp vec4 a = uBoneTransforms[index];
    highp vec4 b = uBoneTransforms[index + 1];
    highp vec4 c = uBoneTransforms[index + 2];
    // Columns: the images of the x, y and z axes, then the translation.
    return mat4(a.x, a.y, a.z, 0.0,
                a.w, b.x, b.y, 0.0,
                b.z, b.w, c.x, 0.0,
                c.y, c.z, c.w, 1.0);
}
#endif

void main()
{
    highp vec4 centre = vec4(aVertexPositionDepthOffset.xyz, 1.0);
    vec2 corner = aBillboardSize;
    vec4 albedo = aVertexColour;

#if defined(ANIMATION_VERTEX)
    if (aBone_Label_BillboardLabel.x > 0.5) {
        centre = BillboardBoneMatrix(aBone_Label_BillboardLabel.x) * centre;
    }
#endif

#if defined(ANIMATION_BILLBOARD)
    if (aBone_Label_BillboardLabel.z > 0.5) {
        int label = int(aBone_Label_BillboardLabel.z + 0.5);
        highp vec4 translateScale = uBillboardLabelTransforms[label];
        highp float rotation = uBillboardLabelTransforms[label + 1].x;
        float c = cos(rotation);
        float s = sin(rotation);
        corner = mat2(c, s, -s, c) * (corner * translateScale.zw) + translateScale.xy;
    }
    if (aBone_Label_BillboardLabel.y > 0.5) {
        vec4 delta = uLabelDeltas[int(aBone_Label_BillboardLabel.y)];
#if defined(ANIMATION_COLOUR_HSL)
        // The delta holds a target hue, saturation and lightness, with the
        // share of it in w.
        albedo.rgb = mix(albedo.rgb, HSLToRGB(delta.xyz), clamp(delta.w, 0.0, 1.0));
#elif defined(ANIMATION_COLOUR_RGB)
        albedo = clamp(albedo + delta, 0.0, 1.0);
#else
        albedo.a = clamp(albedo.a + delta.a, 0.0, 1.0);
#endif
    }
#endif

    highp vec4 worldCentre = uModelMatrix * centre;
    highp vec3 right = vec3(uViewMatrix[0][0], uViewMatrix[1][0], uViewMatrix[2][0]);
    highp vec3 up = vec3(uViewMatrix[0][1], uViewMatrix[1][1], uViewMatrix[2][1]);
    highp vec3 toCamera = uCameraPosition - worldCentre.xyz;
    highp float distanceToCamera = length(toCamera);
    highp vec3 worldPosition = worldCentre.xyz + right * corner.x + up * corner.y;
    worldPosition += toCamera * (min(aVertexPositionDepthOffset.w, distanceToCamera * 0.5) / max(distanceToCamera, 0.0001));

    gl_Position = uViewProjMatrix * vec4(worldPosition, 1.0);
#if defined(PUSH_TO_FARPLANE)
    // Just inside the far plane, behind everything else drawn.
    gl_Position.z = gl_Position.w * 0.99999;
#endif

    albedo.a *= uFade;
    vVertexAlbedo = albedo;
    vTextureUV = aMaterialSettingsSlotXY_UV.zw;
    vMaterialSettingsSlotXY = aMaterialSettingsSlotXY_UV.xy;

#if defined(FOG_DISTANCE)
    vFogFactor = ComputeFogFactor(worldPosition);
#endif
#if defined(LIGHT_SCATTERING) && defined(SUNLIGHT_DIRECT_LIGHTING)
    vScatteringExtinction = ScatteringExtinction(length(worldPosition - uCameraPosition));
    vScatteringInscatter = ScatteringInscatter(worldPosition, vScatteringExtinction);
#endif
}
