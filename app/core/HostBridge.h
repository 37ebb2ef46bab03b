// What the scenes ask of the host: the services the application controller
// gives on the platform's own views (speech, alerts, the review prompt, the
// question mail, previews, sharing, the news page). The application
// controller fills it at launch; until then, and in tests that set none,
// every request is logged once and dropped. Text is UTF-8. Main thread only.
#pragma once

#include <string>

class HostBridge {
public:
    virtual ~HostBridge();

    // Speaks the text (its part before "||"), stopping what was spoken.
    virtual void say(const std::string& text) = 0;
    // Stops speaking.
    virtual void shutUp() = 0;
    // An alert with one "Ok" button.
    virtual void showInfo(const std::string& message, const std::string& title) = 0;
    // The first review request, in the interface language.
    virtual void askForReview() = 0;
    // The review request after the third course.
    virtual void askForReviewWhenEndC3() = 0;
    // The system's review prompt, or the store's review page.
    virtual void showReview() = 0;
    // A question about the lesson by mail.
    virtual void sendMail(int chapter, int lesson) = 0;
    // The preview picture or looping video of a lesson.
    virtual void showRemoteImage(const std::string& address) = 0;
    virtual void showRemoteVideo(const std::string& address) = 0;
    // Shares the application with the text.
    virtual void shareApp(const std::string& text) = 0;
    // The news page and its removal.
    virtual void buildWebView() = 0;
    virtual void removeWebView() = 0;

    // The bridge of the process (never null: a logging one until set).
    static HostBridge* get();
    // Sets the bridge (null restores the logging one). The caller keeps it
    // alive while it is set.
    static void set(HostBridge* bridge);
};
