// A node that shows part of a sprite by percentage: a pie swept around a
// centre (radial) or a band grown from a point (bar).
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/Types.h"
#include "foundation/Vec2.h"
#include "renderer/CustomCommand.h"
#include "scene/Node.h"

namespace gx {

class Sprite;

// The timer reads its sprite's quad (texture coordinates, corner positions,
// colour) and draws the visible part itself; the sprite is not drawn and
// need not be in the scene. Geometry is rebuilt when the percentage changes:
// a new timer, or one whose type or direction just changed, draws nothing
// until then.
class ProgressTimer : public Node {
public:
    enum class Type : int32_t {
        // A pie swept clockwise from 12 o'clock around the midpoint.
        RADIAL = 0,
        // A band that grows from the midpoint by the bar change rate.
        BAR = 1,
    };

    // A radial timer over `sprite` at 0 %; autoreleased. Null when `sprite`
    // is null.
    static ProgressTimer* create(Sprite* sprite);

    ~ProgressTimer() override;

    bool initWithSprite(Sprite* sprite);

    Sprite* getSprite() const { return _sprite; }

    // Clamped to 0..100 (not-a-number counts as 100); rebuilds when it
    // changes.
    void setPercentage(float percentage);
    float getPercentage() const { return _percentage; }

    // Drops the geometry when the type changes.
    void setType(Type type);
    Type getType() const { return _type; }

    // In the sprite's unit square, clamped to 0..1 on each axis.
    void setMidpoint(const Vec2& point);
    const Vec2& getMidpoint() const { return _midpoint; }

    // How much a bar grows along x and y with the percentage (1 fully, 0
    // stays at full size on that axis).
    void setBarChangeRate(const Vec2& rate) { _barChangeRate = rate; }
    const Vec2& getBarChangeRate() const { return _barChangeRate; }

    // Counter-clockwise pie; a bar that empties as the percentage grows.
    // Drops the geometry when the direction changes.
    void setReverseDirection(bool reverse);
    bool isReverseDirection() const { return _reverseDirection; }

    // Rebuilds the geometry for the current type and percentage.
    void updateProgress();

    // The records built (position, colour, texture coordinates per point).
    int getVertexCount() const { return _vertexDataCount; }
    const V2F_C4B_T2F* getVertexData() const { return _vertexData.empty() ? nullptr : _vertexData.data(); }

    void setAnchorPoint(const Vec2& anchorPoint) override;
    // The sprite's.
    uint8_t getOpacity() const override;
    const Color3B& getColor() const override;
    // Set the sprite's and recolour.
    void setOpacity(uint8_t opacity) override;
    void setColor(const Color3B& color) override;

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;

protected:
    ProgressTimer();

    void updateColor() override;

private:
    void setSprite(Sprite* sprite);
    void updateRadial();
    void updateBar();
    void freeVertices();
    Tex2F textureCoordFromAlphaPoint(Vec2 alpha) const;
    Vec2 vertexFromAlphaPoint(const Vec2& alpha) const;
    Vec2 boundaryTexCoord(int index) const;
    void onDraw(Renderer* renderer, const Mat4& transform);

    Type _type = Type::RADIAL;
    Vec2 _midpoint;
    Vec2 _barChangeRate;
    float _percentage = 0.0f;
    Sprite* _sprite = nullptr;
    int _vertexDataCount = 0;
    std::vector<V2F_C4B_T2F> _vertexData;
    CustomCommand _customCommand;
    bool _reverseDirection = false;
};

}  // namespace gx
