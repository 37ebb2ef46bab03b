// The painter of a lesson's screen: draws the development environment from
// a screen state and notes where every named element lies. Its members are
// defined by window and pane in the files of this folder, named below.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/lessonkit/Lesson.h"
#include "tools/lessonkit/Screen.h"

namespace lessonkit::screen {

// Geometry of the project window, in design pixels.
constexpr double kMenuBarHeight = 24;
constexpr double kToolbarBottom = 76;
constexpr double kNavigatorWidth = 250;
constexpr double kCanvasLeft = 864;
constexpr double kInspectorLeft = 1064;
constexpr double kBothCanvasLeft = 690;  // the canvas beside the inspector
constexpr double kTabBarHeight = 26;
constexpr double kJumpBarHeight = 24;
constexpr double kCodeLineHeight = 24;
constexpr double kCodeFontSize = 14;
constexpr double kGutterWidth = 46;
constexpr double kDebugTop = 552;
constexpr double kRowHeight = 24;

// The simulated device in the middle of the screen.
constexpr double kDeviceHeight = 690;
constexpr double kDeviceWidth = 332;
constexpr double kDeviceCenterX = kDesignWidth / 2.0;
constexpr double kDeviceCenterY = kDesignHeight / 2.0;

const uint32_t kBlue = 0x0A64D8;
const uint32_t kSeparator = 0xD8D8DA;
const uint32_t kSidebar = 0xF3F2F7;
const uint32_t kSecondary = 0x8A8A8E;

struct Menu {
    std::string title;
    std::vector<std::pair<std::string, std::string>> items;  // label and shortcut; "-" separates; "›" in the shortcut marks a submenu
};

// Lists and names (Painter.cpp).
std::vector<std::string> splitOn(const std::string& s, char separator);
std::string lowered(std::string s);
bool containsFolded(const std::string& text, const std::string& part);
// Dims the window below the toolbar a little, as a sheet over it does.
void dimUnderSheet(cairo_t* cr);

struct CodeState;
struct Style;

class Painter {
public:
    Painter(const ScreenInput& input, ElementMap* elements, cairo_t* cr)
        : _in(input), _lesson(*input.lesson), _map(elements), _cr(cr)
    {
    }

    void paint();

private:
    // Selected text per line, as byte ranges; a range ending one past the
    // line's end takes the line's end of line too.
    using Ranges = std::vector<std::pair<size_t, size_t>>;
    using Selections = std::map<int, Ranges>;

    struct Issue {
        std::string file;
        int line = 0;
        bool error = true;
        std::string message;
    };

    // Whether a sheet shows Previous, and whether it can be clicked.
    enum class Previous { None, Disabled, Enabled };

    // Where the elements of an app screen go: the phone's scale, the
    // Dynamic Type scale of text, the edges of rows, and whether the
    // elements are rows of a Form (grouped on cards) or of a list (from the
    // top).
    struct AppFrame {
        cairo_t* cr;
        Rect screen;
        double k;
        double ts;
        double left;
        double right;
        bool grouped;
        bool fromTop;
        std::string prefix;
    };

    // A band of colour within a window's rounded corners: a title bar, a
    // sidebar.
    struct Band {
        Rect rect;
        uint32_t rgb;
    };

    // Painter.cpp: the painter's state, its element map and the window frames.
    std::string get(const std::string& key) const;
    std::string appName(const std::string& name) const { return name.empty() ? _lesson.firstApp : name; }
    void note(const std::string& name, const Rect& r, const Shape& shape = {});
    void trafficLights(double x, double cy);
    // A window over the desktop: its shadow, its white body with rounded
    // corners, the bands within them, and its traffic lights, the first
    // centred at (lightsX, lightsY).
    void windowFrame(const Rect& win, double radius, std::initializer_list<Band> bands, double lightsX, double lightsY);
    // The toolbar of a window that fills the screen below the menu bar, with
    // its traffic lights; answers the toolbar's middle.
    double screenToolbar();
    // A sheet or dialog over a window: its shadow, its light body and edge.
    void sheetPanel(const Rect& s, double radius = 10, double spread = 20);

    // MenuBar.cpp: the desktop and its menu bar.
    void desktop();
    std::vector<Menu> instrumentsMenus() const;
    std::vector<Menu> terminalMenus() const;
    std::string menuTitle() const;

    // Menus.cpp: menus and popovers, drawn last.
    void menus();
    void breakpointEditor();
    void libraryPopover();
    void anchoredList();
    void openQuickly();
    Rect drawMenu(double x, double y, const std::vector<std::pair<std::string, std::string>>& items,
                  const std::string& highlighted);
    static bool sameName(const std::string& a, const std::string& b);
    void destinationPopover();
    void runActionsMenu();

    // ProjectWindow.cpp: the project window.
    void projectWindow();

    // Toolbar.cpp: the project window's toolbar.
    void toolbar();

    // Navigator.cpp: the navigators.
    void navigator();
    void reportNavigator(double top);
    void breakpointNavigator(double top);
    void sourceControlNavigator(double top);
    void testNavigator(double top);
    void testDiamondShape(double cx, double cy, double k, uint32_t c);
    void issueNavigator(double top);
    void findNavigator(double top);
    void packageRows(double y);
    double itemRows(const ProjectItem& item, int depth, double y);
    bool shown(const ProjectItem& item) const;
    std::string folderPath(const std::string& name) const;
    static std::string spaced(const std::string& path);
    bool inList(const std::string& key, const std::string& name) const;
    bool isHidden(const std::string& name) const;
    void row(double y, int depth, const std::string& name, const std::string& id, ProjectItem::Kind kind, bool open);

    // Editor.cpp: the editor (code, the build log and the history).
    void editor(double left, double right, double bottom);
    void fileTabAndJumpBar(double left, double right, const std::string& file);
    void lineGutter(double left, double y, int number, int highlight, int stopped,
                    const std::map<int, bool>& breakpoints, const std::set<int>& changed,
                    const std::map<int, std::string>& diamonds);
    void stopReason(double right, double y);
    Rect issueBanner(const Issue& issue, int number, double right, double y, double lineEnd);
    void buildLog(double left, double right, double bottom);
    void history(double left, double right);

    // ProjectSettings.cpp: the project editor.
    void projectSettings(double left, double right, double bottom);
    void buildPhases(const Rect& content);
    std::string bundleIdentifier() const;
    void settingRow(double labelRight, double y, const std::string& label, const std::string& value,
                    const std::string& element, bool field);
    void sectionTitle(const Rect& content, double y, const std::string& title);
    void generalSettings(const Rect& content);
    void frameworksSection(const Rect& content, double y);
    void checkbox(double x, double y, const std::string& label, bool ticked, uint32_t color = 0x1D1D1F);
    void signingSettings(const Rect& content);

    // Organizer.cpp: the Organizer.
    void organizerWindow();
    void distributeSheet(const Rect& win);

    // EditorMarks.cpp: what the editor marks, and its popovers.
    Selections selections(const std::vector<std::string>& lines, const std::string& file) const;
    static std::set<int> lineSet(const std::string& value);
    std::map<int, bool> breakpointLines() const;
    std::vector<Issue> allIssues() const;
    std::vector<Issue> issuesOf(const std::string& file) const;
    void issueIcon(double cx, double cy, bool error);
    void fixItPopover(const Issue& issue, const Rect& banner, double left);
    std::map<int, std::string> testDiamonds(const std::string& file, const std::vector<std::string>& lines) const;
    static std::string testName(const std::string& l);
    std::map<std::string, std::string> testResults() const;
    void testDiamond(const Rect& r, const std::string& state, int number);
    void completionList(int caretLine, int caretColumn);
    void quickHelpPopover();
    std::vector<std::string> quickHelpParts() const;
    void quickHelpText(const Rect& r, const std::vector<std::string>& parts, bool link);
    double wrapped(const Rect& r, const std::string& s, const Style& style);
    void codeLine(double x, double y, const std::string& s, const std::set<std::string>& types, CodeState* state,
                  std::vector<double>* byteX, bool plain, const Ranges& selectedRanges = {});

    // DebugArea.cpp: the debug area.
    void debugArea(double left, double right);
    void steppingButtons(double x, double cy);

    // Canvas.cpp: the canvas.
    void canvas(double left, double right);
    void deviceSettings(const Rect& button);

    // Inspector.cpp: the inspector.
    void inspector(double left, double right);
    void attributesInspector(double left, double right, double top);
    void inspectorTabs(double left, double right, double top, const std::string& current);

    // Simulator.cpp: the simulated device.
    void device(cairo_t* cr, double cx, double cy, double height, const std::string& app, const std::string& prefix,
                bool dim = false);
    void statusBar(cairo_t* cr, const Rect& screen, double k, uint32_t color);
    void homeScreen(cairo_t* cr, const Rect& screen, double k, const std::string& prefix);
    static bool isRowKind(const std::string& kind);
    static Rect shape(cairo_t* cr, const AppElement& e, double cx, double y, double h, double k);
    void appScreen(cairo_t* cr, const Rect& screen, double k, const std::string& appName_, const std::string& prefix);
    Rect appElement(const AppFrame& frame, const AppElement& e, double y, double h);
    Rect appControl(const AppFrame& frame, const AppElement& e, double y, double h, Rect r);
    double appNavigationBar(cairo_t* cr, const Rect& screen, double k, const AppElement* back,
                            const AppElement* navTitle, const std::string& prefix);
    static double appElementHeight(const AppElement& e, double ts);

    // Welcome.cpp: the welcome window.
    void welcomeWindow();
    static std::vector<std::string> splitRecent(const std::string& s) { return splitOn(s, ','); }

    // Sheets.cpp: the sheets of the project window.
    Rect sheetFrame(const std::string& heading);
    void sheetButtons(const Rect& s, Previous previous, const std::string& defaultLabel);
    void sheetWindow(const std::string& kind);
    void templateIcon(const std::string& name, const Rect& r);
    void templateSheet(bool file);
    void optionsSheet();
    void saveSheet();
    void alertSheet();
    void saveFileSheet();

    // SourceControlSheets.cpp: the sheets of source control.
    const std::vector<std::string>* committedText(const std::string& name) const;
    static std::vector<std::pair<char, std::string>> lineDiff(const std::vector<std::string>& before,
                                                              const std::vector<std::string>& after);
    void commitSheet();
    void newBranchSheet();
    void searchField(const Rect& field, const std::string& value, const std::string& placeholder, bool focused,
                     const std::string& element);
    void cloneDialog();

    // PackageSheets.cpp: the sheets that add a package.
    std::string packageName() const;
    static std::string upperBound(const std::string& version, bool major);
    void addPackageSheet();
    void packageProductsSheet();

    // SchemeSheet.cpp: the scheme editor.
    void schemeSheet();

    // Finder.cpp: a Finder window.
    void finderWindow();

    // Instruments.cpp: Instruments.
    void instrumentsWindow();
    void templateChooser();

    // Terminal.cpp: the terminal.
    void terminalWindow();

    const ScreenInput& _in;
    const Lesson& _lesson;
    ElementMap* _map;
    cairo_t* _cr;
    Rect _menuOrigin;
    Menu _menu;
};

}  // namespace lessonkit::screen
