/*
 * Draws part of a sprite's image in proportion to a percentage, either as a sector swept around a
 * midpoint or as a band. updateProgress rebuilds _vertexData in a unit square whose (0, 0) is the
 * sprite's bottom left, then maps each point to a position and texture coordinate through the
 * sprite's quad. setPercentage triggers the rebuild, setMidpoint only stores a value for the next
 * one, and a change of type or direction empties the list. draw queues a command while the list
 * has records, and onDraw later issues the GL calls.
 */
#include "scene/ProgressTimer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

#include "foundation/MathBase.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "scene/Sprite.h"

namespace gx {

namespace {

// The boundary corners of the unit square, two bits each (x high, y low),
// clockwise from the top right; read backwards when reversed.
constexpr unsigned kCornerBits = 0x4B;
constexpr int kCornerCount = 4;
constexpr float kTwoPi = 6.2831855f;

}  // namespace

ProgressTimer* ProgressTimer::create(Sprite* sprite)
{
    auto* timer = new (std::nothrow) ProgressTimer();
    return autoreleasedOrNull(timer, timer && timer->initWithSprite(sprite));
}

ProgressTimer::ProgressTimer() = default;

ProgressTimer::~ProgressTimer()
{
    if (_sprite)
        _sprite->release();
}

bool ProgressTimer::initWithSprite(Sprite* sprite)
{
    if (!sprite)
        return false;
    _percentage = 0.0f;
    freeVertices();
    Node::setAnchorPoint(Vec2(0.5f, 0.5f));
    _type = Type::RADIAL;
    _reverseDirection = false;
    _midpoint = Vec2(0.5f, 0.5f);
    _barChangeRate = Vec2(1.0f, 1.0f);
    setSprite(sprite);
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR,
                                                                   sprite->getTexture()));
    return true;
}

void ProgressTimer::setSprite(Sprite* sprite)
{
    if (_sprite == sprite)
        return;
    // The new sprite, which must not be null here, is retained before the old one is released, in
    // case the old one holds the last reference to it.
    sprite->retain();
    if (_sprite)
        _sprite->release();
    _sprite = sprite;
    setContentSize(_sprite->getContentSize());
    // Existing records were mapped through the old sprite's quad, so they are rebuilt; an empty
    // list stays empty.
    if (!_vertexData.empty()) {
        freeVertices();
        updateProgress();
    }
}

void ProgressTimer::freeVertices()
{
    _vertexData.clear();
    _vertexData.shrink_to_fit();
    _vertexDataCount = 0;
}

void ProgressTimer::setPercentage(float percentage)
{
    if (percentage == _percentage)
        return;
    // NaN compares unequal to everything, so it gets past the test above and becomes 100. Other
    // input is limited to 0..100.
    _percentage = std::isnan(percentage) ? 100.0f : std::min(100.0f, std::max(0.0f, percentage));
    updateProgress();
}

void ProgressTimer::setType(Type type)
{
    if (type == _type)
        return;
    // Fans and strips read the records in different orders, so old ones must not be drawn under
    // the new type.
    freeVertices();
    _type = type;
}

void ProgressTimer::setMidpoint(const Vec2& point)
{
    _midpoint = Vec2(clamp01(point.x), clamp01(point.y));
}

void ProgressTimer::setReverseDirection(bool reverse)
{
    if (reverse == _reverseDirection)
        return;
    // The bar's record layout differs between the directions.
    freeVertices();
    _reverseDirection = reverse;
}

void ProgressTimer::setAnchorPoint(const Vec2& anchorPoint)
{
    Node::setAnchorPoint(anchorPoint);
}

uint8_t ProgressTimer::getOpacity() const
{
    return _sprite->getOpacity();
}

const Color3B& ProgressTimer::getColor() const
{
    return _sprite->getColor();
}

void ProgressTimer::setOpacity(uint8_t opacity)
{
    _sprite->setOpacity(opacity);
    // Runs after the sprite has taken the value, because updateColor reads the result back from
    // the sprite's quad.
    updateColor();
}

void ProgressTimer::setColor(const Color3B& color)
{
    _sprite->setColor(color);
    updateColor();
}

void ProgressTimer::updateColor()
{
    if (!_sprite || _vertexData.empty())
        return;
    // One corner's colour serves every record, so differing corner colours in the sprite do not
    // carry over.
    const Color4B color = _sprite->getQuad().tl.colors;
    for (auto& record : _vertexData)
        record.colors = color;
}

void ProgressTimer::updateProgress()
{
    switch (_type) {
    case Type::RADIAL:
        updateRadial();
        break;
    case Type::BAR:
        updateBar();
        break;
    }
}

Vec2 ProgressTimer::boundaryTexCoord(int index) const
{
    if (index < 0 || index >= kCornerCount)
        return Vec2(0.0f, 0.0f);
    // In pairs from the top, 0x4B is 01 00 10 11. Forwards, index 0 reads the lowest pair, 11, for
    // corner (1, 1), and the next three give (1, 0), (0, 0) and (0, 1). Reversed, index 0 reads
    // the highest pair, for corner (0, 1).
    const int xBit = _reverseDirection ? 7 - 2 * index : 2 * index + 1;
    const int yBit = _reverseDirection ? 6 - 2 * index : 2 * index;
    return Vec2(static_cast<float>((kCornerBits >> xBit) & 1u), static_cast<float>((kCornerBits >> yBit) & 1u));
}

Tex2F ProgressTimer::textureCoordFromAlphaPoint(Vec2 alpha) const
{
    if (!_sprite)
        return Tex2F();
    const V3F_C4B_T2F_Quad quad = _sprite->getQuad();
    const Tex2F min = quad.bl.texCoords;
    const Tex2F max = quad.tr.texCoords;
    // A rotated rect lies a quarter turn round in its texture, so the sprite's x runs along v and
    // its y along u.
    if (_sprite->isTextureRectRotated())
        std::swap(alpha.x, alpha.y);
    Tex2F result;
    // Blends linearly between the bottom left and top right corners: with u from 0.25 to 0.75, an
    // alpha.x of 0.5 gives 0.5.
    result.u = min.u * (1.0f - alpha.x) + max.u * alpha.x;
    result.v = min.v * (1.0f - alpha.y) + max.v * alpha.y;
    return result;
}

Vec2 ProgressTimer::vertexFromAlphaPoint(const Vec2& alpha) const
{
    if (!_sprite)
        return Vec2(0.0f, 0.0f);
    const V3F_C4B_T2F_Quad& quad = _sprite->getQuad();
    const Vec2 min(quad.bl.vertices.x, quad.bl.vertices.y);
    const Vec2 max(quad.tr.vertices.x, quad.tr.vertices.y);
    return Vec2(min.x * (1.0f - alpha.x) + max.x * alpha.x, min.y * (1.0f - alpha.y) + max.y * alpha.y);
}

void ProgressTimer::updateRadial()
{
    if (!_sprite)
        return;
    const float alpha = _percentage / 100.0f;
    // Positive angles turn counterclockwise, so the clockwise sweep uses the complement: 25% turns
    // by 0.75 of a circle, which points to 3 o'clock.
    const float angle = kTwoPi * (_reverseDirection ? alpha : 1.0f - alpha);
    const Vec2 top(_midpoint.x, 1.0f);
    const Vec2 sweep = top.rotateByAngle(_midpoint, angle);

    // The edge the sweep crosses: 0 the top edge up to 12 o'clock in sweep
    // order, 1 to 3 the next sides, 4 the rest of the top edge.
    int index = 0;
    Vec2 hit;
    // At both ends the sweep falls on the top point, where rounding could pick edge 0 or edge 4,
    // so the result is fixed by hand. 0% makes three records without area, 100% makes seven that
    // cover the square.
    if (alpha == 0.0f) {
        hit = top;
        index = 0;
    } else if (alpha == 1.0f) {
        hit = top;
        index = 4;
    } else {
        float best = FLT_MAX;
        for (int i = 0; i <= kCornerCount; ++i) {
            const int previous = (i + kCornerCount - 1) % kCornerCount;
            Vec2 edgeA = boundaryTexCoord(i % kCornerCount);
            Vec2 edgeB = boundaryTexCoord(previous);
            // The side holding 12 o'clock is cut in two. Clockwise with a midpoint x of 0.25, edge
            // 0 runs from (1, 1) to (0.25, 1) and edge 4 from (0.25, 1) to (0, 1).
            if (i == 0)
                edgeB = edgeA + (edgeB - edgeA) * (1.0f - _midpoint.x);
            else if (i == 4)
                edgeA = edgeA + (edgeB - edgeA) * (1.0f - _midpoint.x);
            float s = 0.0f;
            float t = 0.0f;
            if (!Vec2::isLineIntersect(edgeA, edgeB, _midpoint, sweep, &s, &t))
                continue;
            // Edges 0 and 4 lie on one line, so both give the same t, and only s, the place along
            // the edge, tells which piece was hit.
            if ((i == 0 || i == 4) && !(s >= 0.0f && s <= 1.0f))
                continue;
            // A negative t lies behind the midpoint. The other edges count as endless lines, so
            // the nearest hit ahead is the one on the square itself.
            if (t >= 0.0f && t < best) {
                best = t;
                index = i;
            }
        }
        hit = _midpoint + (sweep - _midpoint) * best;
    }

    // The fan holds the midpoint, the top point, the corners already passed and the hit. At 25%
    // clockwise from the centre, index is 1 and the four records are (0.5, 0.5), (0.5, 1), (1, 1)
    // and (1, 0.5).
    const int count = index + 3;
    if (count != _vertexDataCount) {
        _vertexData.assign(static_cast<size_t>(count), V2F_C4B_T2F());
        _vertexDataCount = count;
    }
    updateColor();

    // Every record is written on each rebuild: the midpoint, the direction
    // and the sprite's rectangle may have changed since the last one.
    auto setRecord = [this](int i, const Vec2& point) {
        _vertexData[static_cast<size_t>(i)].texCoords = textureCoordFromAlphaPoint(point);
        _vertexData[static_cast<size_t>(i)].vertices = vertexFromAlphaPoint(point);
    };
    setRecord(0, _midpoint);
    setRecord(1, top);
    for (int i = 0; i < index; ++i)
        setRecord(i + 2, boundaryTexCoord(i));
    setRecord(count - 1, hit);
}

void ProgressTimer::updateBar()
{
    if (!_sprite)
        return;
    const float alpha = _percentage / 100.0f;
    // Half the band's size on each axis. A change rate of 1 lets it grow from 0 to 0.5 with the
    // percentage; a rate of 0 holds it at 0.5, the full extent.
    const Vec2 offset =
        Vec2((1.0f - _barChangeRate.x) + alpha * _barChangeRate.x, (1.0f - _barChangeRate.y) + alpha * _barChangeRate.y) *
        0.5f;
    Vec2 min = _midpoint - offset;
    Vec2 max = _midpoint + offset;
    // The band slides back inside the square instead of being cut.
    if (min.x < 0.0f) {
        // At 50% with a rate of 1 and a midpoint x of 0, the band -0.25..0.25 becomes 0..0.5 and
        // keeps its width.
        max.x += -min.x;
        min.x = 0.0f;
    }
    if (max.x > 1.0f) {
        min.x -= max.x - 1.0f;
        max.x = 1.0f;
    }
    if (min.y < 0.0f) {
        max.y += -min.y;
        min.y = 0.0f;
    }
    if (max.y > 1.0f) {
        min.y -= max.y - 1.0f;
        max.y = 1.0f;
    }

    auto setRecord = [this](int i, const Vec2& point) {
        _vertexData[static_cast<size_t>(i)].texCoords = textureCoordFromAlphaPoint(point);
        _vertexData[static_cast<size_t>(i)].vertices = vertexFromAlphaPoint(point);
    };
    // Reversed, the records form two strips, left and right of the band, so less of the image
    // shows as the percentage grows.
    const int count = _reverseDirection ? 8 : 4;
    if (_vertexDataCount != count) {
        _vertexData.assign(static_cast<size_t>(count), V2F_C4B_T2F());
        _vertexDataCount = count;
        // These edges do not depend on the percentage, so they are written only when the list is
        // resized. setSprite empties the list, which gets them written again for a new sprite.
        if (_reverseDirection) {
            // The whole square's outer edges, around the band.
            setRecord(0, Vec2(0.0f, 1.0f));
            setRecord(1, Vec2(0.0f, 0.0f));
            setRecord(6, Vec2(1.0f, 1.0f));
            setRecord(7, Vec2(1.0f, 0.0f));
        }
    }
    const int first = _reverseDirection ? 2 : 0;
    // Left edge, then right edge, each from top to bottom, as a triangle strip needs. Reversed,
    // these are records 2 to 5: the first two close the left strip and the last two open the right
    // one.
    setRecord(first + 0, Vec2(min.x, max.y));
    setRecord(first + 1, Vec2(min.x, min.y));
    setRecord(first + 2, Vec2(max.x, max.y));
    setRecord(first + 3, Vec2(max.x, min.y));
    updateColor();
}

void ProgressTimer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (_vertexData.empty() || !_sprite)
        return;
    _customCommand.init(_globalZOrder, transform, flags);
    // The transform is captured by value because the function runs after this call has returned.
    // The timer and renderer are captured as plain pointers and must still exist then.
    _customCommand.func = [this, renderer, transform]() { onDraw(renderer, transform); };
    renderer->addCommand(&_customCommand);
}

void ProgressTimer::onDraw(Renderer* renderer, const Mat4& transform)
{
    GLProgram* program = getGLProgram();
    // Tested again because the timer may have changed between queuing and running.
    if (!program || _vertexData.empty() || !_sprite)
        return;
    program->use();
    program->setUniformsForBuiltins(transform);

    const BlendFunc& blend = _sprite->getBlendFunc();
    GL::blendFunc(blend.src, blend.dst);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    GL::bindTexture2D(_sprite->getTexture());

    // With no buffer bound, the attribute pointers below are read as client memory; with one bound
    // they would be taken as offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    constexpr GLsizei stride = sizeof(V2F_C4B_T2F);
    const V2F_C4B_T2F* records = _vertexData.data();
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, stride, &records->vertices);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride, &records->texCoords);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, &records->colors);

    int batches = 0;
    if (_type == Type::RADIAL) {
        glDrawArrays(GL_TRIANGLE_FAN, 0, _vertexDataCount);
        batches = 1;
    } else if (!_reverseDirection) {
        glDrawArrays(GL_TRIANGLE_STRIP, 0, _vertexDataCount);
        batches = 1;
    } else {
        glDrawArrays(GL_TRIANGLE_STRIP, 0, _vertexDataCount / 2);
        glDrawArrays(GL_TRIANGLE_STRIP, 4, _vertexDataCount / 2);
        batches = 2;
    }
    if (renderer) {
        renderer->addDrawnBatches(batches);
        renderer->addDrawnVertices(_vertexDataCount);
    }
}

}  // namespace gx
