// The engine application: the process-wide object the platform host drives,
// from which the application's own delegate derives.
#pragma once

#include <string>

#include "foundation/FrameDriver.h"

namespace gx {

// The device's language.
enum class SystemLanguage : int {
    ENGLISH = 0,
    CHINESE = 1,
    FRENCH = 2,
    ITALIAN = 3,
    GERMAN = 4,
    SPANISH = 5,
    DUTCH = 6,
    RUSSIAN = 7,
    KOREAN = 8,
    JAPANESE = 9,
    HUNGARIAN = 10,
    PORTUGUESE = 11,
    ARABIC = 12,
    NORWEGIAN = 13,
    POLISH = 14,
    TURKISH = 15,
    UKRAINIAN = 16,
    ROMANIAN = 17,
    BULGARIAN = 18,
};

// The kind of device.
enum class TargetPlatform : int {
    IPHONE = 4,
    IPAD = 5,
};

// What an application answers and does. Destroying it destroys the script
// bridge registry and then the release-pool stack. It is the director's frame
// driver (FrameDriver).
class ApplicationProtocol : public FrameDriver {
public:
    virtual ~ApplicationProtocol();

    // The delegate builds its first scene here; false stops the start.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

    virtual void setAnimationInterval(float interval) = 0;
    void setAnimationInterval(float interval, SetIntervalReason reason) override = 0;
    virtual void initGLContextAttrs() = 0;
    virtual SystemLanguage getCurrentLanguage() = 0;
    virtual const char* getCurrentLanguageCode() = 0;
    virtual TargetPlatform getTargetPlatform() = 0;
    virtual std::string getVersion() = 0;
    virtual bool openURL(const std::string& url) = 0;
    virtual void applicationScreenSizeChanged(int newWidth, int newHeight) = 0;

protected:
    ApplicationProtocol() = default;
};

// The engine application. The object constructed last is the instance, and
// the director's frame driver (setFrameDriver) while it lives.
class Application : public ApplicationProtocol {
public:
    ~Application() override;

    // The application, or null when none exists.
    static Application* getInstance();

    // Calls applicationDidFinishLaunching and, when it succeeds, starts the
    // frame driver's main loop. Returns 0 either way.
    int run();

    // Sets the frame driver's interval.
    void setAnimationInterval(float interval) override;
    // The same; the reason is not used.
    void setAnimationInterval(float interval, SetIntervalReason reason) override;
    // Nothing: the delegate chooses the colour, depth and stencil bits.
    void initGLContextAttrs() override {}

    // The first preferred language of the user; ENGLISH for one this
    // engine does not name.
    SystemLanguage getCurrentLanguage() override;
    // Its code, at most two letters, in a buffer the next call overwrites.
    const char* getCurrentLanguageCode() override;
    // IPAD on a tablet, IPHONE otherwise.
    TargetPlatform getTargetPlatform() override;
    // The package's short version string; empty when it has none.
    std::string getVersion() override;
    // Asks the system to open the address; whether it was opened.
    bool openURL(const std::string& url) override;
    // Nothing.
    void applicationScreenSizeChanged(int newWidth, int newHeight) override {}

    // The language of a language identifier ("zh-Hans-CN", "pt_BR.UTF-8"):
    // its language code mapped to a SystemLanguage (ENGLISH when unknown).
    static SystemLanguage languageFromIdentifier(const std::string& identifier);
    // The language code of an identifier: the letters before the first
    // "-", "_", "." or "@".
    static std::string languageCodeOf(const std::string& identifier);

protected:
    Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;
};

}  // namespace gx
