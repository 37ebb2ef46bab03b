// The second application singleton beside Global: it gives every scene its
// background and top strip and carries the scenes' requests to the host
// (HostBridge). The step-animation engine of the lesson players joins it.
// Main thread only.
#pragma once

#include <string>

#include "foundation/Types.h"
#include "foundation/Value.h"

namespace gx {
class Scene;
}

class GlobalSceanView {
public:
    static GlobalSceanView* getInstance();

    static const gx::Color4B kBackgroundColor;  // (50, 56, 64, 255)
    static const gx::Color3B kStripColor;       // (82, 86, 91)
    // The top strip's height for a design width (130 for widths the
    // application does not choose).
    static float stripHeightFor(float designWidth);

    // A colour layer of the background colour over the visible size and,
    // with `withStrip`, the top strip above it (local z-order 3). Every scene
    // calls it before adding anything else.
    void addSceneBackground(gx::Scene* scene, bool withStrip);

    // ---- requests to the host --------------------------------------------------
    void speakText(const char* text);
    // Speaks tip n (1-based) while speech is on (the Chinese interface),
    // unless the tip is "0" (a step without a tip) or there is no such tip.
    void speakStepTip(const gx::ValueVector& tips, int n);
    void stopSpeaking();
    void shareText(const std::string& text);
    void sendQuestionMail(int chapter, int lesson);
    // An alert with the title and the message.
    void showInfo(const std::string& title, const std::string& message);

private:
    GlobalSceanView() = default;
};
