/*
 * Holds the GLSL ES source text of the engine's shader programs as C strings, which a program
 * builder compiles in vertex and fragment pairs. Many texts use GX_ matrices and samplers without
 * declaring them, and several fragment texts declare floats without a precision, so both must be
 * put in front of the text before it is compiled. The 2D, particle, sky, terrain and layer texts
 * are plain literals. The lit and skinned 3D programs are joined at start-up from shared
 * fragments, with #define lines choosing the variant. The stages of a pair meet through their
 * varyings, whose names and types must agree or the program does not link.
 */
#include "renderer/Shaders.h"

#include <string>

namespace gx {
namespace shaders {

// --- 2D programs -----------------------------------------------------------------

const char* const positionTextureColor_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;

void main()
{
    gl_Position = GX_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// Applies the projection alone, so the vertices must already have been through the model and view
// transforms. That is what lets the renderer put triangles of nodes with different transforms into
// one draw: it transforms them on the CPU while filling its staging buffer, and no matrix uniform
// changes between them.
const char* const positionTextureColor_noMVP_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;

void main()
{
    gl_Position = GX_PMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// The vertex colour scales all four channels of the texel. Whether the result is premultiplied
// therefore depends on both inputs, and the blend function has to match them.
const char* const positionTextureColor_frag = R"(
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;

void main()
{
    gl_FragColor = v_fragmentColor * texture2D(GX_Texture0, v_texCoord);
}
)";

const char* const positionTextureColorAlphaTest_frag = R"(
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform float GX_alpha_value;

void main()
{
    vec4 texColor = texture2D(GX_Texture0, v_texCoord);
    if (texColor.a <= GX_alpha_value)
        discard;
    gl_FragColor = texColor * v_fragmentColor;
}
)";

// Untextured counterpart of the full-matrix stage: the vertices are in the node's own space and
// the matrix has to be set for each node.
const char* const positionColor_vert = R"(
attribute vec4 a_position;
attribute vec4 a_color;

varying lowp vec4 v_fragmentColor;

void main()
{
    gl_Position = GX_MVPMatrix * a_position;
    v_fragmentColor = a_color;
}
)";

// Takes vertices that are already transformed, like the textured variant. It hands on the texture
// coordinates although plain colour does not need them; a fragment stage that does not declare
// v_texCoord, such as positionColor_frag, still links, because a varying that is written but not
// read is allowed.
const char* const positionColor_noMVP_vert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;

varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;

void main()
{
    gl_Position = GX_PMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// The interpolated colour goes out unchanged. Any premultiplication has to be done in the vertex
// data or the vertex stage.
const char* const positionColor_frag = R"(
varying lowp vec4 v_fragmentColor;

void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

// For GL_POINTS: the x texture coordinate carries the point's size in pixels, which the matrix
// does not scale, so a scaled node keeps its dot size unless the caller changes the data. The
// colour leaves premultiplied: (1, 0.5, 0, 0.5) with u_alpha 0.5 gives alpha 0.25 and rgb (0.25,
// 0.125, 0), which suits a blend function of GL_ONE, GL_ONE_MINUS_SRC_ALPHA.
const char* const positionColorTexAsPointsize_vert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform float u_alpha;

varying lowp vec4 v_fragmentColor;

void main()
{
    gl_Position = GX_MVPMatrix * a_position;
    gl_PointSize = a_texCoord.x;
    v_fragmentColor = vec4(a_color.rgb * a_color.a * u_alpha, a_color.a * u_alpha);
}
)";

// Has no colour attribute, so a tint can only come from a uniform of the fragment stage.
const char* const positionTexture_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

varying mediump vec2 v_texCoord;

void main()
{
    gl_Position = GX_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

const char* const positionTexture_frag = R"(
varying mediump vec2 v_texCoord;

void main()
{
    gl_FragColor = texture2D(GX_Texture0, v_texCoord);
}
)";

// One tint for the whole draw. It scales rgb and alpha separately, so fading a premultiplied
// texture needs the rgb of u_color lowered together with its alpha.
const char* const positionTexture_uColor_frag = R"(
uniform vec4 u_color;
varying mediump vec2 v_texCoord;

void main()
{
    gl_FragColor = texture2D(GX_Texture0, v_texCoord) * u_color;
}
)";

// For textures that hold coverage in alpha only. Such a GL_ALPHA texture samples as black in rgb,
// so multiplying whole texels would turn everything black; the colour is taken from the vertex and
// only alpha from the texture. The result is not premultiplied.
const char* const positionTextureA8Color_frag = R"(
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;

void main()
{
    gl_FragColor = vec4(v_fragmentColor.rgb, v_fragmentColor.a * texture2D(GX_Texture0, v_texCoord).a);
}
)";

// One colour and one point size serve the whole draw. The size matters for GL_POINTS only and is
// ignored for lines and triangles, but points drawn without writing it would have an undefined
// size.
const char* const position_uColor_vert = R"(
attribute vec4 a_position;
uniform vec4 u_color;
uniform float u_pointSize;

varying lowp vec4 v_fragmentColor;

void main()
{
    gl_Position = GX_MVPMatrix * a_position;
    gl_PointSize = u_pointSize;
    v_fragmentColor = u_color;
}
)";

// The texture coordinate is not a place in an image but an offset from the centre of a round
// shape, in units of its radius, which the fragment stage measures. The colour is premultiplied
// here with u_alpha included, so the fragment stage can scale all four channels by its coverage.
const char* const positionLengthTextureColor_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
uniform float u_alpha;

varying lowp vec4 v_color;
varying mediump vec2 v_texcoord;

void main()
{
    v_color = vec4(a_color.rgb * a_color.a * u_alpha, a_color.a * u_alpha);
    v_texcoord = a_texCoord;
    gl_Position = GX_MVPMatrix * a_position;
}
)";

// Cuts a disc out of the geometry: the factor is 1 up to a length of 1 and 0 beyond. A fragment at
// (0.6, 0.8) has length 1 and is drawn, the corner (1, 1) has length 1.41 and becomes transparent.
// Geometry whose coordinates are all (0, 0) comes out solid. The edge is hard, and the transparent
// fragments are still written, not discarded.
const char* const positionLengthTextureColor_frag = R"(
varying lowp vec4 v_color;
varying mediump vec2 v_texcoord;

void main()
{
    gl_FragColor = v_color * step(0.0, 1.0 - length(v_texcoord));
}
)";

// The alpha channel holds a distance to the glyph's edge, not coverage, with the edge at 0.5.
// Values up to 0.46 give nothing, 0.5 gives half and 0.54 upwards gives full cover. The band is
// fixed in distance units, so the soft edge widens on screen as the text is enlarged.
const char* const labelDistanceFieldNormal_frag = R"(
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform vec4 u_textColor;

void main()
{
    float dist = texture2D(GX_Texture0, v_texCoord).a;
    float alpha = smoothstep(0.46, 0.54, dist) * u_textColor.a;
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, alpha);
}
)";

// Draws text and glow in one pass. The square root widens the glow outwards: it starts at a
// distance value of 0.25, whose root is 0.5, well outside the glyph's edge at 0.5. At 0.36 the
// text part is still 0 and the glow about 0.1, so the fragment shows u_effectColor at a tenth of
// its alpha. Taking the larger of the two covers keeps the glyph's inside solid.
const char* const labelDistanceFieldGlow_frag = R"(
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform vec4 u_effectColor;
uniform vec4 u_textColor;

void main()
{
    float dist = texture2D(GX_Texture0, v_texCoord).a;
    float alpha = smoothstep(0.46, 0.54, dist);
    float glow = smoothstep(0.5, 1.0, sqrt(dist));
    vec4 color = u_effectColor * (1.0 - alpha) + u_textColor * alpha;
    gl_FragColor = v_fragmentColor * vec4(color.rgb, max(alpha, glow) * color.a);
}
)";

// The weights add up to 1, so white stays white, while pure green becomes 0.7152. Since the sum is
// linear, a premultiplied input gives a premultiplied grey, and alpha passes through untouched.
const char* const uiGrayScale_frag = R"(
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;

void main()
{
    vec4 c = v_fragmentColor * texture2D(GX_Texture0, v_texCoord);
    float grey = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
    gl_FragColor = vec4(grey, grey, grey, c.a);
}
)";

// Here the texture's alpha is plain coverage, used as it is without a distance threshold. Text
// colour and vertex colour multiply, so a node's tint and opacity act on top of u_textColor.
const char* const labelNormal_frag = R"(
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform vec4 u_textColor;

void main()
{
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, u_textColor.a * texture2D(GX_Texture0, v_texCoord).a);
}
)";

const char* const labelOutline_frag = R"(
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform vec4 u_effectColor;
uniform vec4 u_textColor;
uniform int u_effectType;

void main()
{
    vec4 texel = texture2D(GX_Texture0, v_texCoord);
    if (u_effectType == 0) {
        // The text itself.
        gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, u_textColor.a * texel.a);
    } else if (u_effectType == 1) {
        // The outline: where the glyph's outline channel is set outside the
        // glyph.
        gl_FragColor = v_fragmentColor * vec4(u_effectColor.rgb, u_effectColor.a * texel.r * (1.0 - texel.a));
    } else {
        // The shadow.
        gl_FragColor = v_fragmentColor * vec4(u_effectColor.rgb, u_effectColor.a * texel.r);
    }
}
)";

// --- 3D programs -----------------------------------------------------------------

const char* const position3D_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

varying mediump vec2 TextureCoordOut;

void main()
{
    gl_Position = GX_MVPMatrix * a_position;
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
}
)";

// Flat, unlit colour: the texture coordinate is declared but has no effect on the result.
const char* const position3D_frag = R"(
varying mediump vec2 TextureCoordOut;
uniform vec4 u_color;

void main()
{
    gl_FragColor = u_color;
}
)";

// The vertex stages have already flipped the coordinate vertically (0.25 arrives as 0.75), so it
// must not be flipped again here.
const char* const positionTexture3D_frag = R"(
varying mediump vec2 TextureCoordOut;
uniform vec4 u_color;

void main()
{
    gl_FragColor = texture2D(GX_Texture0, TextureCoordOut) * u_color;
}
)";

namespace {

// Skinning by up to four joints of a palette of 60, each joint three rows of
// an affine matrix.
const char kSkinning[] = R"(
attribute vec4 a_blendWeight;
attribute vec4 a_blendIndex;

const int SKINNING_JOINT_COUNT = 60;
uniform vec4 u_matrixPalette[SKINNING_JOINT_COUNT * 3];

void skinRows(out vec4 row0, out vec4 row1, out vec4 row2)
{
    int i0 = int(a_blendIndex.x) * 3;
    int i1 = int(a_blendIndex.y) * 3;
    int i2 = int(a_blendIndex.z) * 3;
    int i3 = int(a_blendIndex.w) * 3;
    row0 = u_matrixPalette[i0] * a_blendWeight.x + u_matrixPalette[i1] * a_blendWeight.y +
           u_matrixPalette[i2] * a_blendWeight.z + u_matrixPalette[i3] * a_blendWeight.w;
    row1 = u_matrixPalette[i0 + 1] * a_blendWeight.x + u_matrixPalette[i1 + 1] * a_blendWeight.y +
           u_matrixPalette[i2 + 1] * a_blendWeight.z + u_matrixPalette[i3 + 1] * a_blendWeight.w;
    row2 = u_matrixPalette[i0 + 2] * a_blendWeight.x + u_matrixPalette[i1 + 2] * a_blendWeight.y +
           u_matrixPalette[i2 + 2] * a_blendWeight.z + u_matrixPalette[i3 + 2] * a_blendWeight.w;
}

vec4 skinPosition(vec4 position, vec4 row0, vec4 row1, vec4 row2)
{
    return vec4(dot(position, row0), dot(position, row1), dot(position, row2), position.w);
}

vec3 skinVector(vec3 v, vec4 row0, vec4 row1, vec4 row2)
{
    return vec3(dot(v, row0.xyz), dot(v, row1.xyz), dot(v, row2.xyz));
}
)";

// Needs kSkinning in front of it for skinRows and skinPosition. Joint i takes palette entries 3i
// to 3i + 2, so joint 2 reads entries 6, 7 and 8, and the highest valid joint is 59. All four
// indices are read even where the weight is 0, so unused slots still need a valid index. The
// weights are not normalised: they must add up to 1 or the vertex is scaled, and position.w must
// be 1 for the joint's translation to count.
const char kSkinPositionTextureMain[] = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

varying mediump vec2 TextureCoordOut;

void main()
{
    vec4 row0;
    vec4 row1;
    vec4 row2;
    skinRows(row0, row1, row2);
    gl_Position = GX_MVPMatrix * skinPosition(a_position, row0, row1, row2);
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
}
)";

// The lit vertex stage. Variants by define: USE_TEXTURE (texture
// coordinates), USE_SKINNING (the skinning functions precede this text) and
// USE_NORMAL_MAPPING (lights are handed over in tangent space). The light
// counts come from the MAX_*_LIGHT_NUM defines.
const char kLitVertex[] = R"(
attribute vec4 a_position;
attribute vec3 a_normal;
#if defined(USE_TEXTURE) || defined(USE_NORMAL_MAPPING)
attribute vec2 a_texCoord;
varying mediump vec2 TextureCoordOut;
#endif
#ifdef USE_NORMAL_MAPPING
attribute vec3 a_tangent;
attribute vec3 a_binormal;
#if MAX_DIRECTIONAL_LIGHT_NUM > 0
uniform vec3 u_DirLightSourceDirection[MAX_DIRECTIONAL_LIGHT_NUM];
varying vec3 v_dirLightDirection[MAX_DIRECTIONAL_LIGHT_NUM];
#endif
#if MAX_SPOT_LIGHT_NUM > 0
uniform vec3 u_SpotLightSourceDirection[MAX_SPOT_LIGHT_NUM];
varying vec3 v_spotLightDirection[MAX_SPOT_LIGHT_NUM];
#endif
#else
varying vec3 v_normal;
#endif
#if MAX_POINT_LIGHT_NUM > 0
uniform vec3 u_PointLightSourcePosition[MAX_POINT_LIGHT_NUM];
varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];
#endif
#if MAX_SPOT_LIGHT_NUM > 0
uniform vec3 u_SpotLightSourcePosition[MAX_SPOT_LIGHT_NUM];
varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];
#endif

#ifdef USE_NORMAL_MAPPING
vec3 toTangentSpace(vec3 v, vec3 t, vec3 b, vec3 n)
{
    return vec3(dot(v, t), dot(v, b), dot(v, n));
}
#endif

void main()
{
    vec4 position = a_position;
    vec3 normal = a_normal;
#ifdef USE_NORMAL_MAPPING
    vec3 tangent = a_tangent;
    vec3 binormal = a_binormal;
#endif
#ifdef USE_SKINNING
    vec4 row0;
    vec4 row1;
    vec4 row2;
    skinRows(row0, row1, row2);
    position = skinPosition(position, row0, row1, row2);
    normal = skinVector(normal, row0, row1, row2);
#ifdef USE_NORMAL_MAPPING
    tangent = skinVector(tangent, row0, row1, row2);
    binormal = skinVector(binormal, row0, row1, row2);
#endif
#endif

    vec4 ePosition = GX_MVMatrix * position;
    vec3 eNormal = normalize(GX_NormalMatrix * normal);
#ifdef USE_NORMAL_MAPPING
    vec3 eTangent = normalize(GX_NormalMatrix * tangent);
    vec3 eBinormal = normalize(GX_NormalMatrix * binormal);
#if MAX_DIRECTIONAL_LIGHT_NUM > 0
    for (int i = 0; i < MAX_DIRECTIONAL_LIGHT_NUM; ++i)
        v_dirLightDirection[i] = toTangentSpace(u_DirLightSourceDirection[i], eTangent, eBinormal, eNormal);
#endif
#if MAX_POINT_LIGHT_NUM > 0
    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i)
        v_vertexToPointLightDirection[i] =
            toTangentSpace(u_PointLightSourcePosition[i] - ePosition.xyz, eTangent, eBinormal, eNormal);
#endif
#if MAX_SPOT_LIGHT_NUM > 0
    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i) {
        v_vertexToSpotLightDirection[i] =
            toTangentSpace(u_SpotLightSourcePosition[i] - ePosition.xyz, eTangent, eBinormal, eNormal);
        v_spotLightDirection[i] = toTangentSpace(u_SpotLightSourceDirection[i], eTangent, eBinormal, eNormal);
    }
#endif
#else
    v_normal = eNormal;
#if MAX_POINT_LIGHT_NUM > 0
    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i)
        v_vertexToPointLightDirection[i] = u_PointLightSourcePosition[i] - ePosition.xyz;
#endif
#if MAX_SPOT_LIGHT_NUM > 0
    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i)
        v_vertexToSpotLightDirection[i] = u_SpotLightSourcePosition[i] - ePosition.xyz;
#endif
#endif

#if defined(USE_TEXTURE) || defined(USE_NORMAL_MAPPING)
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
#endif
    gl_Position = GX_PMatrix * ePosition;
}
)";

// The lit fragment stage, with the same variants.
const char kLitFragment[] = R"(
#if defined(USE_TEXTURE) || defined(USE_NORMAL_MAPPING)
varying mediump vec2 TextureCoordOut;
#endif
#ifdef USE_NORMAL_MAPPING
uniform sampler2D u_normalTex;
#if MAX_DIRECTIONAL_LIGHT_NUM > 0
varying vec3 v_dirLightDirection[MAX_DIRECTIONAL_LIGHT_NUM];
#endif
#if MAX_SPOT_LIGHT_NUM > 0
varying vec3 v_spotLightDirection[MAX_SPOT_LIGHT_NUM];
#endif
#else
varying vec3 v_normal;
#if MAX_DIRECTIONAL_LIGHT_NUM > 0
uniform vec3 u_DirLightSourceDirection[MAX_DIRECTIONAL_LIGHT_NUM];
#endif
#if MAX_SPOT_LIGHT_NUM > 0
uniform vec3 u_SpotLightSourceDirection[MAX_SPOT_LIGHT_NUM];
#endif
#endif
#if MAX_DIRECTIONAL_LIGHT_NUM > 0
uniform vec3 u_DirLightSourceColor[MAX_DIRECTIONAL_LIGHT_NUM];
#endif
#if MAX_POINT_LIGHT_NUM > 0
uniform vec3 u_PointLightSourceColor[MAX_POINT_LIGHT_NUM];
uniform float u_PointLightSourceRangeInverse[MAX_POINT_LIGHT_NUM];
varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];
#endif
#if MAX_SPOT_LIGHT_NUM > 0
uniform vec3 u_SpotLightSourceColor[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceInnerAngleCos[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceOuterAngleCos[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceRangeInverse[MAX_SPOT_LIGHT_NUM];
varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];
#endif
uniform vec3 u_AmbientLightSourceColor;
uniform vec4 u_color;

vec3 diffuse(vec3 normalVector, vec3 lightDirection, vec3 lightColor, float attenuation)
{
    return lightColor * max(dot(normalVector, lightDirection), 0.0) * attenuation;
}

void main()
{
#ifdef USE_NORMAL_MAPPING
    vec3 normal = normalize(2.0 * texture2D(u_normalTex, TextureCoordOut).xyz - 1.0);
#else
    vec3 normal = normalize(v_normal);
#endif
    vec3 light = u_AmbientLightSourceColor;

#if MAX_DIRECTIONAL_LIGHT_NUM > 0
    for (int i = 0; i < MAX_DIRECTIONAL_LIGHT_NUM; ++i) {
#ifdef USE_NORMAL_MAPPING
        vec3 direction = normalize(-v_dirLightDirection[i]);
#else
        vec3 direction = normalize(-u_DirLightSourceDirection[i]);
#endif
        light += diffuse(normal, direction, u_DirLightSourceColor[i], 1.0);
    }
#endif

#if MAX_POINT_LIGHT_NUM > 0
    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i) {
        vec3 scaled = v_vertexToPointLightDirection[i] * u_PointLightSourceRangeInverse[i];
        float attenuation = clamp(1.0 - dot(scaled, scaled), 0.0, 1.0);
        light += diffuse(normal, normalize(v_vertexToPointLightDirection[i]), u_PointLightSourceColor[i], attenuation);
    }
#endif

#if MAX_SPOT_LIGHT_NUM > 0
    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i) {
        vec3 scaled = v_vertexToSpotLightDirection[i] * u_SpotLightSourceRangeInverse[i];
        float attenuation = clamp(1.0 - dot(scaled, scaled), 0.0, 1.0);
        vec3 toLight = normalize(v_vertexToSpotLightDirection[i]);
#ifdef USE_NORMAL_MAPPING
        vec3 spotDirection = normalize(v_spotLightDirection[i]);
#else
        vec3 spotDirection = normalize(u_SpotLightSourceDirection[i]);
#endif
        float angleCos = dot(spotDirection, -toLight);
        attenuation *= smoothstep(u_SpotLightSourceOuterAngleCos[i], u_SpotLightSourceInnerAngleCos[i], angleCos);
        light += diffuse(normal, toLight, u_SpotLightSourceColor[i], attenuation);
    }
#endif

#if defined(USE_TEXTURE) || defined(USE_NORMAL_MAPPING)
    gl_FragColor = texture2D(GX_Texture0, TextureCoordOut) * u_color * vec4(light, 1.0);
#else
    gl_FragColor = u_color * vec4(light, 1.0);
#endif
}
)";

// The helper functions come first because GLSL needs a function declared before its first call.
const std::string s_skinPositionTexture3DVert = std::string(kSkinning) + kSkinPositionTextureMain;
// With no define this is the untextured, unskinned variant; the MAX_*_LIGHT_NUM counts must still
// be defined ahead of the text. Lighting happens in eye space: the normal goes through
// GX_NormalMatrix and light positions are compared with the vertex after GX_MVMatrix, so light
// positions and directions must be supplied in eye space too.
const std::string s_positionNormal3DVert = kLitVertex;
// The newline ends the directive; without it the shader's first line would become part of the
// macro.
const std::string s_positionNormalTexture3DVert = std::string("#define USE_TEXTURE 1\n") + kLitVertex;
// USE_SKINNING only switches on the calls inside the lit stage, so kSkinning has to be joined in
// as well, after the defines and before the main function that calls it.
const std::string s_skinPositionNormalTexture3DVert =
    std::string("#define USE_TEXTURE 1\n#define USE_SKINNING 1\n") + kSkinning + kLitVertex;
// Point and spot lights fade with the square of the distance: with an inverse range of 0.1 a light
// 5 units away keeps 1 - 0.25 = 0.75, and from 10 units on it gives nothing. For spots the outer
// cosine must be smaller than the inner one, as smoothstep is undefined otherwise.
const std::string s_positionNormal3DFrag = kLitFragment;
// Must carry the same USE_TEXTURE define as its vertex stage, because TextureCoordOut would
// otherwise be read without being written. It also fits the skinned textured vertex stage, whose
// varyings are the same.
const std::string s_positionNormalTexture3DFrag = std::string("#define USE_TEXTURE 1\n") + kLitFragment;

}  // namespace

// These pointers look into the strings above, which must stay defined earlier in the file, since
// initialisation runs from top to bottom. Unlike the plain literals they are filled in at
// start-up, so a static initialiser in another source file could still find them null. The strings
// are never modified, so the pointers hold until the program's statics are destroyed.
const char* const skinPositionTexture3D_vert = s_skinPositionTexture3DVert.c_str();
const char* const positionNormal3D_vert = s_positionNormal3DVert.c_str();
const char* const positionNormal3D_frag = s_positionNormal3DFrag.c_str();
const char* const positionNormalTexture3D_vert = s_positionNormalTexture3DVert.c_str();
const char* const positionNormalTexture3D_frag = s_positionNormalTexture3DFrag.c_str();
const char* const skinPositionNormalTexture3D_vert = s_skinPositionNormalTexture3DVert.c_str();

// Uses the projection only, so particle positions must arrive in view space, already turned
// towards the camera if they are to face it.
const char* const particle3D_vert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;

varying lowp vec4 v_fragmentColor;
varying mediump vec2 TextureCoordOut;

void main()
{
    v_fragmentColor = a_color;
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = GX_PMatrix * a_position;
}
)";

// The per-particle colour and the uniform tint both multiply the texel, alpha included.
const char* const particleTexture3D_frag = R"(
varying lowp vec4 v_fragmentColor;
varying mediump vec2 TextureCoordOut;
uniform vec4 u_color;

void main()
{
    gl_FragColor = texture2D(GX_Texture0, TextureCoordOut) * v_fragmentColor * u_color;
}
)";

// Can share the vertex stage of the textured variant: the texture coordinate it does not declare
// is simply dropped.
const char* const particleColor3D_frag = R"(
varying lowp vec4 v_fragmentColor;
uniform vec4 u_color;

void main()
{
    gl_FragColor = v_fragmentColor * u_color;
}
)";

// The xy of the vertices are used directly as clip coordinates, so the geometry has to span -1 to
// 1 to fill the view. With z and w both 1 the depth is 1.0, the far plane, which passes against a
// cleared depth buffer only with a test such as GL_LEQUAL, not GL_LESS. The rotated position
// becomes the viewing ray; as its w is 1, a translation in u_cameraRot would bend the rays.
const char* const skybox3D_vert = R"(
attribute vec3 a_position;
uniform mat4 u_cameraRot;

varying vec3 v_reflect;

void main()
{
    vec4 reflect = u_cameraRot * vec4(a_position, 1.0);
    v_reflect = reflect.xyz;
    gl_Position = vec4(a_position.xy, 1.0, 1.0);
}
)";

// A cube map lookup uses only the direction of the vector, so the interpolated ray needs no
// normalising.
const char* const skybox3D_frag = R"(
varying vec3 v_reflect;
uniform samplerCube u_Env;
uniform vec4 u_color;

void main()
{
    gl_FragColor = textureCube(u_Env, v_reflect) * u_color;
}
)";

// The normal is passed on untransformed, so the light direction given to the fragment stage must
// be in the terrain's own space.
const char* const terrain3D_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_normal;

varying mediump vec2 v_texCoord;
varying vec3 v_normal;

void main()
{
    gl_Position = GX_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
    v_normal = a_normal;
}
)";

// Without an alpha map the first texture is stretched once over the terrain. With one, four detail
// textures are mixed by red, green, blue and inverted alpha: a blend of (0.5, 0.5, 0, 1) gives
// half of each of the first two and none of the fourth. The weights are not normalised. A detail
// size of 35 repeats a texture 35 times, which needs GL_REPEAT wrapping. u_lightDir must have unit
// length, and slopes facing away turn black, as there is no ambient term.
const char* const terrain3D_frag = R"(
uniform vec3 u_color;
varying mediump vec2 v_texCoord;
varying vec3 v_normal;
uniform int u_has_alpha;
uniform int u_has_light_map;
uniform sampler2D u_alphaMap;
uniform sampler2D u_texture0;
uniform sampler2D u_texture1;
uniform sampler2D u_texture2;
uniform sampler2D u_texture3;
uniform sampler2D u_lightMap;
uniform float u_detailSize[4];
uniform vec3 u_lightDir;

void main()
{
    vec4 lightColor;
    if (u_has_light_map <= 0)
        lightColor = vec4(1.0, 1.0, 1.0, 1.0);
    else
        lightColor = texture2D(u_lightMap, v_texCoord);
    float lightFactor = clamp(dot(-u_lightDir, normalize(v_normal)), 0.0, 1.0);
    if (u_has_alpha <= 0) {
        gl_FragColor = texture2D(u_texture0, v_texCoord) * lightColor * lightFactor;
    } else {
        vec4 blend = texture2D(u_alphaMap, v_texCoord);
        vec4 color = texture2D(u_texture0, v_texCoord * u_detailSize[0]) * blend.r +
                     texture2D(u_texture1, v_texCoord * u_detailSize[1]) * blend.g +
                     texture2D(u_texture2, v_texCoord * u_detailSize[2]) * blend.b +
                     texture2D(u_texture3, v_texCoord * u_detailSize[3]) * (1.0 - blend.a);
        gl_FragColor = vec4(color.rgb * lightColor.rgb * lightFactor, 1.0);
    }
}
)";

// Places its vertices directly in clip space and gives them all one depth. As w is 1, the uniform
// runs from -1 to 1 and, with the default depth range, 0 is stored as 0.5 and 1 as 1.0. Depth is
// written only while the depth test is enabled, so clearing this way needs a test that always
// passes.
const char* const cameraClear_vert = R"(
uniform float depth;

attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_color;

varying mediump vec2 v_texCoord;
varying vec3 v_color;

void main()
{
    gl_Position = a_position;
    gl_Position.z = depth;
    gl_Position.w = 1.0;
    v_texCoord = a_texCoord;
    v_color = a_color;
}
)";

// The colour has no alpha of its own, so the cleared area is always opaque unless the colour mask
// or blending changes that.
const char* const cameraClear_frag = R"(
varying mediump vec2 v_texCoord;
varying vec3 v_color;

void main()
{
    gl_FragColor = vec4(v_color, 1.0);
}
)";

// --- ETC1 images with a separate alpha texture -----------------------------------

const char* const etc1ASPositionTextureColor_frag = R"(
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;

void main()
{
    vec4 texColor = vec4(texture2D(GX_Texture0, v_texCoord).rgb, texture2D(GX_Texture1, v_texCoord).r);
    texColor.rgb *= texColor.a;
    gl_FragColor = v_fragmentColor * texColor;
}
)";

// ETC1 stores no alpha, so it is read from the red channel of a second texture at the same
// coordinate; both images must share one layout. The colour is premultiplied before greying: pure
// red with alpha 0.5 and a white vertex colour gives a grey of 0.1063 at alpha 0.5.
const char* const etc1ASPositionTextureGray_frag = R"(
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;

void main()
{
    vec4 texColor = texture2D(GX_Texture0, v_texCoord);
    texColor.a = texture2D(GX_Texture1, v_texCoord).r;
    texColor.rgb *= texColor.a;
    texColor = v_fragmentColor * texColor;
    float grey = 0.2126 * texColor.r + 0.7152 * texColor.g + 0.0722 * texColor.b;
    gl_FragColor = vec4(grey, grey, grey, texColor.a);
}
)";

// --- layers ------------------------------------------------------------------------

const char* const layerRadialGradient_vert = R"(
attribute vec4 a_position;

varying vec2 v_position;

void main()
{
    gl_Position = GX_MVPMatrix * a_position;
    v_position = a_position.xy;
}
)";

// Distances are measured in the layer's own units, and their squares can exceed what mediump
// guarantees beyond about 128 units, hence highp where available. With radius 100 and u_expand
// 0.2, a point 60 away has d = 0.6 and mixes the colours at 0.4 / 0.8, halfway. A u_expand of 1
// never divides by zero, because the first branch then takes everything up to the rim. u_radius
// must not be 0.
const char* const layerRadialGradient_frag = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#endif
uniform vec4 u_startColor;
uniform vec4 u_endColor;
uniform vec2 u_center;
uniform float u_radius;
uniform float u_expand;

varying vec2 v_position;

void main()
{
    float d = distance(v_position, u_center) / u_radius;
    if (d <= u_expand)
        gl_FragColor = u_startColor;
    else if (d <= 1.0)
        gl_FragColor = mix(u_startColor, u_endColor, (d - u_expand) / (1.0 - u_expand));
    else
        gl_FragColor = vec4(0.0, 0.0, 0.0, 0.0);
}
)";

}  // namespace shaders
}  // namespace gx
