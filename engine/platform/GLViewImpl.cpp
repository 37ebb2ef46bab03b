/*
 * Ties the engine's GL view to a platform view, either one handed in by the caller or one it makes
 * and owns. Both ways end in initWithEAGLView, which takes the sizes from the platform view. For a
 * view of its own, the context attributes are first turned into drawable formats, which are shared
 * by the process. Later calls to present, open the keyboard or lay out again are passed on to the
 * platform view.
 */
#include "platform/GLViewImpl.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <new>

#include "host/DeviceProfile.h"
#include "platform/GXDirectorCaller.h"
#include "platform/GXEAGLView.h"

namespace gx {

namespace {

// The drawable formats for the platform views, process-wide.
std::string& pixelFormatName()
{
    // Built on the first call; convertAttrs changes it through the returned reference.
    static std::string name = kEAGLColorFormatRGB565;
    return name;
}

unsigned int g_depthFormat = GL_DEPTH_COMPONENT16;

}  // namespace

GLViewImpl::GLViewImpl() = default;

GLViewImpl::~GLViewImpl() = default;

GLViewImpl* GLViewImpl::createWithEAGLView(GXEAGLView* eaglview)
{
    auto* view = new (std::nothrow) GLViewImpl();
    if (!view)
        return nullptr;
    if (!view->initWithEAGLView(eaglview)) {
        // Deleted directly because the view is not yet in the autorelease pool.
        delete view;
        return nullptr;
    }
    // The caller must retain the view to keep it beyond the pool's next drain.
    view->autorelease();
    return view;
}

GLViewImpl* GLViewImpl::create(const std::string& /*viewName*/)
{
    auto* view = new (std::nothrow) GLViewImpl();
    if (!view)
        return nullptr;
    if (!view->initWithFullScreen()) {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

bool GLViewImpl::initWithEAGLView(GXEAGLView* eaglview)
{
    if (!eaglview)
        return false;
    // Only borrowed: the platform view must outlive its use here.
    _eaglview = eaglview;
    _screenSize = Size(static_cast<float>(eaglview->getWidth()), static_cast<float>(eaglview->getHeight()));
    _designResolutionSize = _screenSize;
    return true;
}

bool GLViewImpl::initWithFullScreen()
{
    // Must come first, as the two format getters below return what it chose.
    convertAttrs();
    const host::DeviceProfile& screen = host::currentDeviceProfile();
    const Rect bounds(0, 0, static_cast<float>(screen.pointWidth()), static_cast<float>(screen.pointHeight()));
    _ownedView = GXEAGLView::viewWithFrame(bounds, getPixelFormat(), getDepthFormat(), false, nullptr, false, 0);
    if (!_ownedView)
        return false;
    _ownedView->setMultipleTouchEnabled(true);
    // _eaglview then points into _ownedView, so both refer to the same object for the life of this
    // view.
    return initWithEAGLView(_ownedView.get());
}

void GLViewImpl::convertAttrs()
{
    const GLContextAttributes attrs = getGLContextAttrs();
    if (attrs.redBits == 8 && attrs.greenBits == 8 && attrs.blueBits == 8 && attrs.alphaBits == 8)
        pixelFormatName() = kEAGLColorFormatRGBA8;
    else if (attrs.redBits == 5 && attrs.greenBits == 6 && attrs.blueBits == 5 && attrs.alphaBits == 0)
        pixelFormatName() = kEAGLColorFormatRGB565;

    // The default depth of 16 with stencil 0 matches neither branch, so the format stays
    // GL_DEPTH_COMPONENT16 unless an earlier call changed it.
    if (attrs.depthBits == 24 && attrs.stencilBits == 8)
        g_depthFormat = GL_DEPTH24_STENCIL8_OES;
    else if (attrs.depthBits == 0 && attrs.stencilBits == 0)
        g_depthFormat = 0;
}

const std::string& GLViewImpl::getPixelFormat()
{
    return pixelFormatName();
}

unsigned int GLViewImpl::getDepthFormat()
{
    return g_depthFormat;
}

void GLViewImpl::end()
{
    // The driver goes first, so that no further refresh draws into a detached view.
    GXDirectorCaller::destroy();
    if (_eaglview)
        _eaglview->removeFromSuperview();
    // Must stay last, since it may delete this object.
    release();
}

bool GLViewImpl::isOpenGLReady()
{
    return _eaglview != nullptr;
}

void GLViewImpl::swapBuffers()
{
    if (_eaglview)
        _eaglview->swapBuffers();
}

void GLViewImpl::setIMEKeyboardState(bool open)
{
    if (!_eaglview)
        return;
    if (open)
        _eaglview->becomeFirstResponder();
    else
        _eaglview->resignFirstResponder();
}

bool GLViewImpl::setContentScaleFactor(float contentScaleFactor)
{
    // Replaces the scales worked out by applyDesignResolution; _viewPortRect is left as it was.
    _scaleX = _scaleY = contentScaleFactor;
    if (_eaglview)
        _eaglview->setNeedsLayout();
    return true;
}

float GLViewImpl::getContentScaleFactor() const
{
    return _eaglview ? _eaglview->contentScaleFactor() : 1.0f;
}

bool GLViewImpl::isRetinaDisplay() const
{
    // Only a factor of exactly 2 counts: 1 and 3 both give false.
    return getContentScaleFactor() == 2.0f;
}

}  // namespace gx
