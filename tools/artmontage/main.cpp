// artmontage: a picture of every sprite sheet of a built package, to look
// at the art.
//
//   artmontage --manifest FILE --package DIR --out DIR
//
// writes DIR/<stem>.png for every sheet of the art manifest in every size and
// language (each frame at its untrimmed size, scaled down when large, on a
// grey checkerboard so that light and dark art both show, with its name and
// size; frames drawn on one canvas, such as the layers of the honours tree,
// also stacked in the manifest's order), DIR/pictures.png with the picture
// files, and DIR/index.html that shows them all.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tools/artmanifest/ArtManifest.h"
#include "tools/sheetreader/SheetReader.h"

namespace {

// Turns each frame or picture into a Cell holding its pixels, then lets writeMontage place and
// paint a list of cells as one PNG. For a sheet, main reads the frame list and the texture, makes
// a cell per frame, asks stacked for an extra one and puts that first. The picture files follow as
// one last montage. A sheet or picture that can't be read is reported, counted and skipped, so one
// bad input costs only its own part. The page gains a section only after its PNG has been written,
// and it links to the images by relative name.
constexpr double kMaxCell = 360.0;  // the largest side a frame is shown at
constexpr double kRowWidth = 2200.0;
constexpr double kGap = 16.0;
constexpr double kLabel = 34.0;

// The maker of a cell fills in the label, the size and the pixels; writeMontage sets scale, x and
// y, in pixels of the montage.
struct Cell {
    std::string label;
    int width = 0;
    int height = 0;
    // Either empty, which leaves just the label, or width * height * 4 bytes, since writeMontage
    // indexes it by the cell's size without checking.
    std::vector<unsigned char> rgba;  // straight RGBA
    double scale = 1.0;
    double x = 0.0;
    double y = 0.0;
};

// Draws one line with its top left corner at x, y in the context's current source colour, so
// callers set the colour first. The size is absolute, in pixels, and so doesn't depend on a font
// resolution.
void text(cairo_t* cr, const std::string& s, double x, double y, double size, double maxWidth)
{
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Liberation Sans");
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    // The layout keeps its own copy of the description, so this one can go at once.
    pango_font_description_free(font);
    pango_layout_set_width(layout, static_cast<int>(maxWidth * PANGO_SCALE));
    // Cutting in the middle keeps both the start of the name and the size at the end of a label.
    // It works against the width set above.
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_MIDDLE);
    pango_layout_set_text(layout, s.c_str(), -1);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

// Lays the cells out in rows and writes the picture; false when it cannot.
bool writeMontage(const std::string& path, const std::string& title, std::vector<Cell>& cells)
{
    double x = kGap;
    // The first row starts below the band that holds the title.
    double y = 60.0;
    double rowHeight = 0.0;
    double width = 0.0;
    for (Cell& cell : cells) {
        // Frames are shrunk but never enlarged: 720 x 360 gets 0.5 and shows as 360 x 180, while
        // 100 x 50 stays at 1.
        cell.scale = std::min(1.0, kMaxCell / std::max(cell.width, cell.height));
        // A narrow frame still takes 120 pixels so that its label has room; the label is drawn
        // with the same minimum.
        const double w = std::max(cell.width * cell.scale, 120.0);
        const double h = cell.height * cell.scale + kLabel;
        // With cells 360 wide, five fit: the sixth would start at 1896 and end at 2256, past 2200,
        // so it wraps. The second test keeps a row from being left empty.
        if (x + w > kRowWidth && x > kGap) {
            x = kGap;
            y += rowHeight + kGap;
            rowHeight = 0.0;
        }
        cell.x = x;
        cell.y = y;
        x += w + kGap;
        rowHeight = std::max(rowHeight, h);
        width = std::max(width, x);
    }
    // The width already includes the gap after the last cell. An empty list still gives a picture
    // of 800 x 76 with the title alone.
    const int surfaceWidth = static_cast<int>(std::ceil(std::max(width, 800.0)));
    const int surfaceHeight = static_cast<int>(std::ceil(y + rowHeight + kGap));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, surfaceWidth, surfaceHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 50 / 255.0, 56 / 255.0, 64 / 255.0);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.92, 0.92, 0.92);
    text(cr, title, kGap, 14, 26, surfaceWidth - 2 * kGap);
    for (const Cell& cell : cells) {
        if (!cell.rgba.empty()) {
            cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cell.width, cell.height);
            unsigned char* data = cairo_image_surface_get_data(image);
            const int stride = cairo_image_surface_get_stride(image);
            for (int row = 0; row < cell.height; ++row) {
                uint32_t* out = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(row) * stride);
                for (int col = 0; col < cell.width; ++col) {
                    const unsigned char* p = &cell.rgba[(static_cast<size_t>(row) * cell.width + col) * 4];
                    const unsigned a = p[3];
                    // Cairo wants native 32-bit words with the colours multiplied by alpha.
                    // Straight (200, 100, 50, 128) becomes (100, 50, 25) with alpha 128, the word
                    // 0x80643219.
                    out[col] = (a << 24) | ((p[0] * a / 255) << 16) | ((p[1] * a / 255) << 8) | (p[2] * a / 255);
                }
            }
            // The pixels were written behind cairo's back, so it has to be told before it uses the
            // image.
            cairo_surface_mark_dirty(image);
            cairo_save(cr);
            const double w = cell.width * cell.scale;
            const double h = cell.height * cell.scale;
            // Drawn before the scaling below, so the squares stay 8 pixels wide at every scale.
            // The last ones are cut at the edge: a width of 20 gives 8, 8 and 4.
            for (double cy = 0; cy < h; cy += 8) {
                for (double cx = 0; cx < w; cx += 8) {
                    const bool dark = (static_cast<int>(cx / 8) + static_cast<int>(cy / 8)) % 2 == 0;
                    cairo_rectangle(cr, cell.x + cx, cell.y + cy, std::min(8.0, w - cx), std::min(8.0, h - cy));
                    cairo_set_source_rgb(cr, dark ? 0.40 : 0.46, dark ? 0.42 : 0.48, dark ? 0.45 : 0.51);
                    cairo_fill(cr);
                }
            }
            // Translate before scale: the other way round, the cell's position would be shrunk
            // too.
            cairo_translate(cr, cell.x, cell.y);
            cairo_scale(cr, cell.scale, cell.scale);
            cairo_set_source_surface(cr, image, 0, 0);
            cairo_paint(cr);
            // The label below is placed in montage pixels, so the cell's transform must be undone
            // first.
            cairo_restore(cr);
            cairo_surface_destroy(image);
        }
        cairo_set_source_rgb(cr, 0.8, 0.8, 0.8);
        text(cr, cell.label, cell.x, cell.y + cell.height * cell.scale + 4, 12,
             std::max(cell.width * cell.scale, 120.0));
    }
    cairo_destroy(cr);
    // A surface that cairo could not make carries its error through the drawing to this call, so
    // this one check covers that as well.
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

std::string sizeLabel(int w, int h)
{
    return std::to_string(w) + " x " + std::to_string(h);
}

// The frames that share the largest untrimmed size, when there are three or
// more and each fills little of it (layers of one picture drawn on a shared
// canvas, such as the honours tree), stacked in the manifest's order.
Cell stacked(const artmanifest::Manifest& manifest, const artmanifest::Sheet& sheet,
             const sheetreader::FrameList& list, const sheetreader::Texture& texture)
{
    Cell cell;
    int count = 0;
    for (const sheetreader::Frame& frame : list.frames) {
        // Compares areas strictly, so among different sizes of equal area the first in the list
        // wins.
        if (frame.sourceWidth * frame.sourceHeight > cell.width * cell.height) {
            cell.width = frame.sourceWidth;
            cell.height = frame.sourceHeight;
        }
    }
    double filled = 0.0;
    for (const sheetreader::Frame& frame : list.frames) {
        if (frame.sourceWidth == cell.width && frame.sourceHeight == cell.height) {
            ++count;
            filled += static_cast<double>(frame.width) * frame.height / (static_cast<double>(cell.width) * cell.height);
        }
    }
    // The test is on the mean share, not on each frame: one full background with four layers
    // filling a tenth each gives 1.4 / 5 = 0.28 and is stacked. An empty list stops at the count,
    // before the division. The caller knows the refusal by the empty pixels.
    if (count < 3 || filled / count > 0.5)
        return {};
    cell.label = "the " + std::to_string(count) + " frames of this size, stacked";
    cell.rgba.assign(static_cast<size_t>(cell.width) * cell.height * 4, 0);
    // Later names are painted over earlier ones, so the manifest's order, not the frame list's,
    // decides what is on top.
    for (const std::string& name : manifest.framesOf(sheet)) {
        const sheetreader::Frame* frame = list.find(name);
        if (!frame || frame->sourceWidth != cell.width || frame->sourceHeight != cell.height)
            continue;
        const std::vector<unsigned char> layer = sheetreader::framePixels(texture, *frame);
        for (size_t i = 0; i + 3 < layer.size(); i += 4) {
            const double a = layer[i + 3] / 255.0;
            const double under = cell.rgba[i + 3] / 255.0;
            // Source-over on straight colours: alpha 0.5 with red 200 over opaque red 100 gives
            // alpha 1 and red 150. Where both are transparent, out is 0 and the colour is left
            // alone, which avoids dividing by zero.
            const double out = a + under * (1 - a);
            for (int k = 0; k < 3 && out > 0; ++k)
                cell.rgba[i + k] = static_cast<unsigned char>(
                    std::lround((layer[i + k] * a + cell.rgba[i + k] * under * (1 - a)) / out));
            cell.rgba[i + 3] = static_cast<unsigned char>(std::lround(out * 255));
        }
    }
    return cell;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string manifestPath;
    std::string package;
    std::string out;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--manifest")
            manifestPath = argv[i + 1];
        else if (arg == "--package")
            package = argv[i + 1];
        else if (arg == "--out")
            out = argv[i + 1];
    }
    // Options come in pairs, so an even argc means one lacks its value.
    if (manifestPath.empty() || package.empty() || out.empty() || argc % 2 == 0) {
        std::fprintf(stderr, "usage: artmontage --manifest FILE --package DIR --out DIR\n");
        return 2;
    }
    artmanifest::Manifest manifest;
    std::string error;
    if (!artmanifest::load(manifestPath, manifest, &error)) {
        std::fprintf(stderr, "artmontage: %s\n", error.c_str());
        return 1;
    }

    std::string html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Art of the package</title>"
                       "<style>body{background:#323840;color:#ddd;font-family:sans-serif}img{max-width:100%}"
                       "</style></head><body>\n<h1>Art of the package</h1>\n";
    int failures = 0;
    for (const artmanifest::SheetFile& sf : manifest.sheetFiles()) {
        sheetreader::FrameList list;
        sheetreader::Texture texture;
        // The texture is read only once the frame list has been; either failure leaves its reason
        // in error.
        if (!sheetreader::readFrameList(package + "/" + sf.framesFile(), list, &error) ||
            !sheetreader::readTexture(package + "/" + sf.textureFile(), texture, &error)) {
            std::fprintf(stderr, "artmontage: %s\n", error.c_str());
            ++failures;
            continue;
        }
        std::vector<Cell> cells;
        for (const sheetreader::Frame& frame : list.frames) {
            Cell cell;
            cell.label = frame.name + "  " + sizeLabel(frame.sourceWidth, frame.sourceHeight);
            cell.width = frame.sourceWidth;
            cell.height = frame.sourceHeight;
            cell.rgba = sheetreader::framePixels(texture, frame);
            cells.push_back(std::move(cell));
        }
        // An empty result means the sheet has no layers to stack. The title below counts the
        // list's frames, so this extra cell isn't included.
        if (Cell stack = stacked(manifest, *sf.sheet, list, texture); !stack.rgba.empty())
            cells.insert(cells.begin(), std::move(stack));
        const std::string title = sf.stem + "  (texture " + sizeLabel(texture.width, texture.height) + ", " +
                                  std::to_string(list.frames.size()) + " frames)";
        // The output folder must exist already, as nothing here creates it.
        if (!writeMontage(out + "/" + sf.stem + ".png", title, cells)) {
            std::fprintf(stderr, "artmontage: cannot write %s/%s.png\n", out.c_str(), sf.stem.c_str());
            ++failures;
            continue;
        }
        html += "<h2>" + sf.stem + "</h2><img src=\"" + sf.stem + ".png\">\n";
    }

    std::vector<Cell> pictures;
    for (const artmanifest::File& file : manifest.files) {
        if (file.kind != artmanifest::FileKind::Picture)
            continue;
        sheetreader::Texture texture;
        if (!sheetreader::readTexture(package + "/" + file.name, texture, &error)) {
            std::fprintf(stderr, "artmontage: %s\n", error.c_str());
            ++failures;
            continue;
        }
        Cell cell;
        cell.label = file.name + "  " + sizeLabel(texture.width, texture.height);
        cell.width = texture.width;
        cell.height = texture.height;
        cell.rgba = std::move(texture.rgba);
        pictures.push_back(std::move(cell));
    }
    if (!pictures.empty() && writeMontage(out + "/pictures.png", "Pictures of the package", pictures))
        html += "<h2>Pictures</h2><img src=\"pictures.png\">\n";
    html += "</body></html>\n";
    // The temporary stream is flushed and closed at the end of this statement, before the path is
    // printed.
    std::ofstream(out + "/index.html") << html;
    std::printf("artmontage: %s/index.html\n", out.c_str());
    return failures ? 1 : 0;
}
