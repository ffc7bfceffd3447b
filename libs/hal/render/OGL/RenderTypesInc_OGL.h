#pragma once
// The OpenGL ES headers of the backend. The platform always gives an OpenGL
// ES 3 context (docs/windowing.md), so the vertex-array and debug-output
// entry points are the core ones of ES 3, which the system library exports;
// the backend otherwise limits itself to what its capabilities report
// (docs/render-device.md). Extension enumerants come from gl2ext.h.

#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>
