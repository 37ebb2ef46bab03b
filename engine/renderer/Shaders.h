// GLSL sources of the built-in programs. Each is the body that follows the
// precision prologue and the built-in uniform declarations (GX_*). The
// built-in matrices, time and random values are read in the vertex stage
// only: the two stages declare them under different default precisions.
#pragma once

namespace gx {
namespace shaders {

extern const char* const positionTextureColor_vert;
extern const char* const positionTextureColor_noMVP_vert;
extern const char* const positionTextureColor_frag;
extern const char* const positionTextureColorAlphaTest_frag;
extern const char* const positionColor_vert;
extern const char* const positionColor_noMVP_vert;
extern const char* const positionColor_frag;
extern const char* const positionColorTexAsPointsize_vert;
extern const char* const positionTexture_vert;
extern const char* const positionTexture_frag;
extern const char* const positionTexture_uColor_frag;
extern const char* const positionTextureA8Color_frag;
extern const char* const position_uColor_vert;
extern const char* const positionLengthTextureColor_vert;
extern const char* const positionLengthTextureColor_frag;
extern const char* const labelDistanceFieldNormal_frag;
extern const char* const labelDistanceFieldGlow_frag;
extern const char* const uiGrayScale_frag;
extern const char* const labelNormal_frag;
extern const char* const labelOutline_frag;
extern const char* const position3D_vert;
extern const char* const position3D_frag;
extern const char* const positionTexture3D_frag;
extern const char* const skinPositionTexture3D_vert;
extern const char* const positionNormal3D_vert;
extern const char* const positionNormal3D_frag;
extern const char* const positionNormalTexture3D_vert;
extern const char* const positionNormalTexture3D_frag;
extern const char* const skinPositionNormalTexture3D_vert;
extern const char* const particle3D_vert;
extern const char* const particleTexture3D_frag;
extern const char* const particleColor3D_frag;
extern const char* const skybox3D_vert;
extern const char* const skybox3D_frag;
extern const char* const terrain3D_vert;
extern const char* const terrain3D_frag;
extern const char* const cameraClear_vert;
extern const char* const cameraClear_frag;
extern const char* const etc1ASPositionTextureColor_frag;
extern const char* const etc1ASPositionTextureGray_frag;
extern const char* const layerRadialGradient_vert;
extern const char* const layerRadialGradient_frag;

}  // namespace shaders
}  // namespace gx
