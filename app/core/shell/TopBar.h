// The row of top icons and the back buttons of the scenes that are not
// lesson players, and the routes their taps take. Every item built here
// calls onTopIconTapped, which routes by the item's tag. The icons slide in
// from the screen's edges half a second after the scene is built. Main
// thread only.
#pragma once

#include "foundation/Vec2.h"

namespace gx {
class Menu;
class MenuItemSprite;
class Node;
class Ref;
class Scene;
}  // namespace gx

class TopBar {
public:
    // Tags of the items: what a tap on them opens.
    static constexpr int kTagNews = 1;
    static constexpr int kTagProducts = 2;
    static constexpr int kTagQuiz = 3;
    static constexpr int kTagHonours = 5;
    static constexpr int kTagReview = 6;
    static constexpr int kTagTips = 7;
    static constexpr int kTagLanguage = 8;
    static constexpr int kTagHome = 10;
    // The tag of every menu built here, and of a list scene's table.
    static constexpr int kMenuTag = 889;
    static constexpr int kTableTag = 888;
    static constexpr int kMenuZOrder = 101;

    // The one top bar; its layout is computed from the visible size on
    // first use.
    static TopBar* getInstance();

    // Fills the layout from the director's visible size. The application's
    // design size never changes; tests that change it call this again.
    void initLayout();

    // The icon row, and with `withBack` the lesson lists' back button
    // ("back<width>.png"), as one menu added to the scene. The icons'
    // frames come from the scene's "SceanTop" sheet.
    void addIconBar(gx::Scene* scene, bool withBack);
    // A menu with the plain back button (frame "back.png") alone.
    void addBackButton(gx::Scene* scene);
    // A menu with the back button chosen by the screen's width (frames of
    // the "Elements" sheet) alone.
    void addScreenBackButton(gx::Scene* scene);

    // The callback of every item built here: plays the click and opens what
    // the item's tag names (see the tags above; 6 asks the host for the
    // review prompt and changes no scene).
    void onTopIconTapped(gx::Ref* sender);

    // ---- layout (design units) -------------------------------------------------
    float scale = 0;
    float languageX = 0, languageY = 0;
    float tipsX = 0, tipsY = 0;
    float productsX = 0, productsY = 0;
    float reviewX = 0, reviewY = 0;
    float honoursX = 0, honoursY = 0;
    float quizX = 0, quizY = 0;
    float listBackX = 0, listBackY = 0;
    float plainBackX = 0, plainBackY = 0;
    float screenBackX = 0, screenBackY = 0;

    // Where the lesson lists' back button comes to rest, and its image file.
    gx::Vec2 listBackPosition() const { return gx::Vec2(listBackX, listBackY); }
    static const char* listBackImageFor(float width);
    // The frame of the width-chosen back button.
    static const char* screenBackFrameFor(float width);

private:
    TopBar() = default;

    gx::MenuItemSprite* makeItem(gx::Node* image, int tag);
    // The item slides in from `start` to `target`: after 0.5 s, in `duration`.
    static void slideIn(gx::Node* item, const gx::Vec2& start, const gx::Vec2& target, float duration);
    static void addMenu(gx::Scene* scene, gx::Menu* menu);
    void addSingleBack(gx::Scene* scene, gx::Node* image, const gx::Vec2& target, bool aliased);
    static void goHome(gx::Node* item);
};
