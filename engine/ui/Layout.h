// The widget that holds widgets: a background, clipping, a layout manager
// and focus passing among its children.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/Geometry.h"
#include "foundation/Types.h"
#include "renderer/CustomCommand.h"
#include "renderer/GroupCommand.h"
#include "ui/LayoutManager.h"
#include "ui/Widget.h"

namespace gx {

class DrawNode;
class LayerColor;
class LayerGradient;
class StencilStateManager;

namespace ui {

class Scale9Sprite;

// A layout paints an optional background (a solid colour, a gradient or an
// image, the image optionally nine-sliced), can clip what it draws to its
// rectangle through the stencil buffer or the GL scissor (a scissor-clipped
// layout inside another is clipped to their overlap), and before drawing
// lets the manager of its type place its widget children: ABSOLUTE leaves
// them where they are, VERTICAL and HORIZONTAL line them up by their linear
// parameters, RELATIVE aligns them by their relative parameters. Main thread
// only.
class Layout : public Widget, public LayoutProtocol {
public:
    enum class Type : int32_t {
        ABSOLUTE = 0,
        VERTICAL = 1,
        HORIZONTAL = 2,
        RELATIVE = 3,
    };
    enum class ClippingType : int32_t {
        STENCIL = 0,
        SCISSOR = 1,
    };
    enum class BackGroundColorType : int32_t {
        NONE = 0,
        SOLID = 1,
        GRADIENT = 2,
    };

    static Layout* create();
    ~Layout() override;

    // "Layout"
    std::string getDescription() const override;
    bool init() override;

    // --- background ---

    // The image file (LOCAL) or frame name (PLIST) drawn behind the
    // children, centred; an empty name changes nothing.
    void setBackGroundImage(const std::string& fileName, TextureResType texType = TextureResType::LOCAL);
    // Stretches the image over the layout with its cap insets.
    void setBackGroundImageScale9Enabled(bool enabled);
    bool isBackGroundImageScale9Enabled() const { return _backGroundScale9Enabled; }
    void setBackGroundImageCapInsets(const Rect& capInsets);
    const Rect& getBackGroundImageCapInsets() const { return _backGroundImageCapInsets; }
    void setBackGroundImageColor(const Color3B& color);
    void setBackGroundImageOpacity(uint8_t opacity);
    const Size& getBackGroundImageTextureSize() const { return _backGroundImageTextureSize; }
    Scale9Sprite* getBackGroundImage() const { return _backGroundImage; }

    void setBackGroundColorType(BackGroundColorType type);
    BackGroundColorType getBackGroundColorType() const { return _colorType; }
    // The solid colour.
    void setBackGroundColor(const Color3B& color);
    const Color3B& getBackGroundColor() const { return _cColor; }
    // The gradient's two colours.
    void setBackGroundColor(const Color3B& startColor, const Color3B& endColor);
    const Color3B& getBackGroundStartColor() const { return _gStartColor; }
    const Color3B& getBackGroundEndColor() const { return _gEndColor; }
    void setBackGroundColorOpacity(uint8_t opacity);
    uint8_t getBackGroundColorOpacity() const { return _cOpacity; }
    // The gradient's direction.
    void setBackGroundColorVector(const Vec2& vector);
    const Vec2& getBackGroundColorVector() const { return _alongVector; }

    // --- clipping ---

    virtual void setClippingEnabled(bool enabled);
    virtual bool isClippingEnabled() const { return _clippingEnabled; }
    // Keeps clipping on or off across the change.
    void setClippingType(ClippingType type);
    ClippingType getClippingType() const { return _clippingType; }
    // The scissor rectangle in world points, cut to the enclosing clipping
    // layout's.
    const Rect& getClippingRect();

    // --- layout ---

    // Gives every widget child the parameter the type reads, and lays out
    // again before the next draw.
    virtual void setLayoutType(Type type);
    virtual Type getLayoutType() const { return _layoutType; }
    virtual void forceDoLayout();
    virtual void requestDoLayout();
    // Lets the manager of the type place the children, once per change.
    void doLayout() override;
    LayoutManager* createLayoutManager() override;
    Size getLayoutContentSize() const override { return _contentSize; }
    const Vector<Node*>& getLayoutElements() const override { return _children; }

    // --- children ---

    using Widget::addChild;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    // --- focus ---

    // Whether focus wraps around at the ends of a linear layout.
    void setLoopFocus(bool loop) { _loopFocus = loop; }
    bool isLoopFocus() const { return _loopFocus; }
    // Whether a layout that gets the focus hands it to a child.
    void setPassFocusToChild(bool pass) { _passFocusToChild = pass; }
    bool isPassFocusToChild() const { return _passFocusToChild; }
    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;
    // Answers the index of the child to pass the focus to; bound by init to
    // the nearest-child search.
    std::function<int(FocusDirection, Widget*)> onPassFocusToChild;

    // --- Node ---

    void setGlobalZOrder(float globalZOrder) override;
    void setCameraMask(unsigned short mask, bool applyChildren = true) override;
    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Widget::visit;

protected:
    Layout();

    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void addBackGroundImage();
    void supplyTheLayoutParameterLackToChild(Widget* child);
    void setStencilClippingSize(const Size& size);
    void stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void onBeforeVisitScissor();
    void onAfterVisitScissor();

    // Focus searches.
    Size getLayoutAccumulatedSize() const;
    Vec2 getWorldCenterPoint(Widget* widget) const;
    Widget* findFirstNonLayoutWidget();
    int findFirstFocusEnabledWidgetIndex();
    int findNearestChildWidgetIndex(FocusDirection direction, Widget* baseWidget);
    int findFarthestChildWidgetIndex(FocusDirection direction, Widget* baseWidget);
    // The index of the focus-enabled child nearest to (farthest from) the
    // base widget; a layout child counts by its own nearest (farthest)
    // widget, in whole units.
    int findChildWidgetIndex(FocusDirection direction, Widget* baseWidget, bool nearest);
    float calculateDistance(Widget* baseWidget, bool nearest);
    void findProperSearchingFunctor(FocusDirection direction, Widget* baseWidget);
    Widget* passFocusToChild(FocusDirection direction, Widget* current);
    bool checkFocusEnabledChild() const;
    // The first widget child from `index` on, else from the start.
    Widget* getChildWidgetByIndex(ssize_t index) const;
    Widget* getPreviousFocusedWidget(FocusDirection direction, Widget* current);
    Widget* getNextFocusedWidget(FocusDirection direction, Widget* current);
    // The answer when the search runs past an end without a loop.
    Widget* focusPastTheEnd(FocusDirection direction, Widget* current);
    // Gives the focus to `child` (or passes into it when it is a layout).
    Widget* focusChild(FocusDirection direction, Widget* current, Widget* child);
    static bool isLastWidgetInContainer(Widget* widget, FocusDirection direction);
    static bool isWidgetAncestorSupportLoopFocus(Widget* widget, FocusDirection direction);

    bool _backGroundScale9Enabled = false;
    Scale9Sprite* _backGroundImage = nullptr;
    std::string _backGroundImageFileName;
    Rect _backGroundImageCapInsets;
    BackGroundColorType _colorType = BackGroundColorType::NONE;
    TextureResType _bgImageTexType = TextureResType::LOCAL;
    Size _backGroundImageTextureSize;
    Color3B _backGroundImageColor = Color3B::WHITE;
    uint8_t _backGroundImageOpacity = 255;
    LayerColor* _colorRender = nullptr;
    LayerGradient* _gradientRender = nullptr;
    Color3B _cColor = Color3B::WHITE;
    Color3B _gStartColor = Color3B::WHITE;
    Color3B _gEndColor = Color3B::WHITE;
    Vec2 _alongVector{0.0f, -1.0f};
    uint8_t _cOpacity = 255;

    bool _clippingEnabled = false;
    Type _layoutType = Type::ABSOLUTE;
    ClippingType _clippingType = ClippingType::STENCIL;
    DrawNode* _clippingStencil = nullptr;
    bool _scissorOldState = false;
    Rect _clippingOldRect;
    Rect _clippingRect;
    Layout* _clippingParent = nullptr;
    bool _clippingRectDirty = true;

    StencilStateManager* _stencilStateManager = nullptr;
    GroupCommand _groupCommand;
    CustomCommand _beforeVisitCmdStencil;
    CustomCommand _afterDrawStencilCmd;
    CustomCommand _afterVisitCmdStencil;
    CustomCommand _beforeVisitCmdScissor;
    CustomCommand _afterVisitCmdScissor;

    bool _doLayoutDirty = true;
    // A child's touch is being handled as the layout's own (scroll views).
    bool _isInterceptTouch = false;

    bool _loopFocus = false;
    bool _passFocusToChild = true;
    bool _isFocusPassing = false;
};

}  // namespace ui
}  // namespace gx
