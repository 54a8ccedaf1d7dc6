// A drawing made into a PICTURE that draws exactly it.
//
// Each screen in turn, the visual one and then the priority one, with the
// other's drawing off. A screen starts in its base colour (white, priority
// 4); each region of another colour (its 4-connected pixels of one colour)
// is drawn as a fill, after lines over those of its pixels that touch a
// pixel still in the base colour outside it, through which the fill would
// leak. The region that needs the fewest such pixels goes next, so that the
// thin lines of a picture go first and the areas they enclose need only
// their fills. Lines follow the pixels exactly: relative lines whose steps
// join neighbouring pixels or run along a row or column of them.
#include "picture/picture_import.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>

#include "picture/picture_format.h"

using namespace picture;

namespace {

constexpr int PIXELS = SCREEN_WIDTH * SCREEN_HEIGHT;
constexpr std::uint8_t WHITE = 15;
constexpr std::uint8_t DEFAULT_PRIORITY = 4;

struct Region {
    std::uint8_t colour = 0;
    std::vector<int> pixels;
    bool done = false;
};

// The 4-neighbours of pixel at, inside the screen.
template <typename F> void neighbours(int at, F visit)
{
    const int x = at % SCREEN_WIDTH;
    const int y = at / SCREEN_WIDTH;
    if (x > 0)
        visit(at - 1);
    if (x < SCREEN_WIDTH - 1)
        visit(at + 1);
    if (y > 0)
        visit(at - SCREEN_WIDTH);
    if (y < SCREEN_HEIGHT - 1)
        visit(at + SCREEN_WIDTH);
}

// The regions still to draw: pixels that are not yet as the target has them.
std::vector<Region> regionsOf(const Screen& target, std::uint8_t base, const Screen& canvas)
{
    std::vector<Region> regions;
    std::vector<char> seen(PIXELS, 0);
    std::vector<int> stack;
    for (int start = 0; start < PIXELS; start++) {
        if (seen[static_cast<std::size_t>(start)] || target[static_cast<std::size_t>(start)] == base ||
            canvas[static_cast<std::size_t>(start)] == target[static_cast<std::size_t>(start)])
            continue;
        Region region;
        region.colour = target[static_cast<std::size_t>(start)];
        stack.push_back(start);
        seen[static_cast<std::size_t>(start)] = 1;
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            region.pixels.push_back(at);
            neighbours(at, [&](int next) {
                if (!seen[static_cast<std::size_t>(next)] && target[static_cast<std::size_t>(next)] == region.colour &&
                    canvas[static_cast<std::size_t>(next)] != region.colour) {
                    seen[static_cast<std::size_t>(next)] = 1;
                    stack.push_back(next);
                }
            });
        }
        std::sort(region.pixels.begin(), region.pixels.end());
        regions.push_back(std::move(region));
    }
    return regions;
}

struct Layer {
    const Screen& target;
    std::uint8_t base;
    Screen canvas{};
    std::vector<std::uint8_t>& out;
    // In the visual pass, the priority screen: a region whose priority is
    // one colour is drawn on both screens at once, as pictures are drawn.
    const Screen* partner = nullptr;
    int partnerColour = -1;    // the priority colour drawn with the visual one, -1 for none
    std::vector<int> changed;  // the pixels drawn since the regions' counts were last brought up to date

    void paint(int at, std::uint8_t colour)
    {
        canvas[static_cast<std::size_t>(at)] = colour;
        changed.push_back(at);
    }

    // The one priority colour of the pixels, or -1 (and -1 for the base
    // priority, which needs no drawing).
    int priorityOf(const std::vector<int>& pixels) const
    {
        if (partner == nullptr || pixels.empty())
            return -1;
        const int p = (*partner)[static_cast<std::size_t>(pixels[0])];
        for (int at : pixels)
            if ((*partner)[static_cast<std::size_t>(at)] != p)
                return -1;
        return p == DEFAULT_PRIORITY ? -1 : p;
    }

    bool allowed(int at, std::uint8_t colour) const
    {
        return target[static_cast<std::size_t>(at)] == colour &&
            (partnerColour < 0 || (*partner)[static_cast<std::size_t>(at)] == partnerColour);
    }

    // The region's pixels through which its fill would leak: those next to a
    // pixel outside it that is still in the base colour.
    std::vector<int> leaks(const Region& region) const
    {
        std::vector<int> found;
        for (int at : region.pixels) {
            if (canvas[static_cast<std::size_t>(at)] != base)
                continue;
            bool leak = false;
            neighbours(at, [&](int next) {
                leak = leak ||
                    (canvas[static_cast<std::size_t>(next)] == base &&
                        target[static_cast<std::size_t>(next)] != region.colour);
            });
            if (leak)
                found.push_back(at);
        }
        return found;
    }

    // The pixels a line from a to b plots, by the interpreter's rule.
    static void linePixels(int x1, int y1, int x2, int y2, std::vector<int>& plotted)
    {
        plotted.clear();
        forLinePixels(x1, y1, x2, y2, [&](int x, int y) {
            plotted.push_back(y * SCREEN_WIDTH + x);
            return true;
        });
    }

    // How many pixels still to draw the line from x1,y1 to x2,y2 plots, or
    // -1 when it plots one of another colour: given up at the first pixel
    // that does not fit.
    int lineGain(int x1, int y1, int x2, int y2, std::uint8_t colour, const std::vector<char>& left) const
    {
        int gain = 0;
        const bool fits = forLinePixels(x1, y1, x2, y2, [&](int x, int y) {
            const int at = y * SCREEN_WIDTH + x;
            if (!allowed(at, colour))
                return false;
            gain += left[static_cast<std::size_t>(at)];
            return true;
        });
        return fits ? gain : -1;
    }

    // Lines over these pixels, of any slope: each line plots only pixels
    // whose colour is the line's in the drawing (a pixel of another part of
    // that colour drawn early is no harm: its fill goes round it), and the
    // lines of one path go out as one command, relative where every step
    // fits a byte.
    void drawPixels(const std::vector<int>& pixels, std::uint8_t colour)
    {
        std::vector<char> left(PIXELS, 0);
        // The same pixels a bit each, a row in three words, so that the
        // search visits only the pixels still to draw.
        std::array<std::array<std::uint64_t, 3>, SCREEN_HEIGHT> rows{};
        auto take = [&](int at) {
            left[static_cast<std::size_t>(at)] = 0;
            const int x = at % SCREEN_WIDTH;
            rows[static_cast<std::size_t>(at / SCREEN_WIDTH)][static_cast<std::size_t>(x / 64)] &=
                ~(std::uint64_t{1} << (x % 64));
        };
        for (int at : pixels) {
            left[static_cast<std::size_t>(at)] = 1;
            const int x = at % SCREEN_WIDTH;
            rows[static_cast<std::size_t>(at / SCREEN_WIDTH)][static_cast<std::size_t>(x / 64)] |= std::uint64_t{1}
                << (x % 64);
        }
        // A smaller search where the pixels are many (noise): lines there
        // are short anyway.
        const int window = pixels.size() > 4000 ? 6 : 40;
        std::vector<int> best;
        for (int start : pixels) {
            if (!left[static_cast<std::size_t>(start)])
                continue;
            std::vector<std::pair<int, int>> path = {{start % SCREEN_WIDTH, start / SCREEN_WIDTH}};
            take(start);
            paint(start, colour);
            for (;;) {
                const auto [x, y] = path.back();
                int bestGain = 0;
                std::pair<int, int> bestEnd;
                const int x0 = std::max(0, x - window);
                const int x1 = std::min(SCREEN_WIDTH - 1, x + window);
                for (int qy = std::max(0, y - window); qy <= std::min(SCREEN_HEIGHT - 1, y + window); qy++) {
                    // The row's pixels still to draw from x0 to x1, in order.
                    for (int word = x0 / 64; word <= x1 / 64; word++) {
                        std::uint64_t bits = rows[static_cast<std::size_t>(qy)][static_cast<std::size_t>(word)];
                        if (word == x0 / 64)
                            bits &= ~std::uint64_t{0} << (x0 % 64);
                        if (word == x1 / 64 && x1 % 64 != 63)
                            bits &= (std::uint64_t{1} << (x1 % 64 + 1)) - 1;
                        while (bits != 0) {
                            const int qx = word * 64 + std::countr_zero(bits);
                            bits &= bits - 1;
                            const int gain = lineGain(x, y, qx, qy, colour, left);
                            if (gain > bestGain) {
                                bestGain = gain;
                                bestEnd = {qx, qy};
                            }
                        }
                    }
                }
                if (bestGain == 0)
                    break;
                linePixels(x, y, bestEnd.first, bestEnd.second, best);
                for (int at : best) {
                    if (left[static_cast<std::size_t>(at)])
                        take(at);
                    paint(at, colour);
                }
                path.push_back(bestEnd);
            }
            bool relative = true;
            for (std::size_t i = 1; i < path.size(); i++) {
                const int dx = path[i].first - path[i - 1].first;
                const int dy = path[i].second - path[i - 1].second;
                relative = relative && dx >= -6 && dx <= 7 && dy >= -7 && dy <= 7;
            }
            const std::size_t relativeCost = 3 + (path.size() - 1);
            const std::size_t absoluteCost = 1 + 2 * path.size();
            if (relative && relativeCost <= absoluteCost) {
                out.insert(out.end(),
                    {RELATIVE_LINE, static_cast<std::uint8_t>(path[0].first),
                        static_cast<std::uint8_t>(path[0].second)});
                for (std::size_t i = 1; i < path.size(); i++) {
                    const int dx = path[i].first - path[i - 1].first;
                    const int dy = path[i].second - path[i - 1].second;
                    out.push_back(static_cast<std::uint8_t>(
                        (dx < 0 ? STEP_LEFT : 0) | std::abs(dx) << 4 | (dy < 0 ? STEP_UP : 0) | std::abs(dy)));
                }
            } else {
                out.push_back(ABSOLUTE_LINE);
                for (const auto& [px, py] : path) {
                    out.push_back(static_cast<std::uint8_t>(px));
                    out.push_back(static_cast<std::uint8_t>(py));
                }
            }
        }
    }

    // A fill from one pixel of each part of the region still in the base
    // colour; each part is bounded, so the fill covers just it.
    void fillRest(const Region& region)
    {
        bool any = false;
        std::vector<int> stack;
        for (int start : region.pixels) {
            if (canvas[static_cast<std::size_t>(start)] != base)
                continue;
            if (!any)
                out.push_back(FILL);
            any = true;
            out.push_back(static_cast<std::uint8_t>(start % SCREEN_WIDTH));
            out.push_back(static_cast<std::uint8_t>(start / SCREEN_WIDTH));
            stack.push_back(start);
            paint(start, region.colour);
            while (!stack.empty()) {
                const int at = stack.back();
                stack.pop_back();
                neighbours(at, [&](int next) {
                    if (canvas[static_cast<std::size_t>(next)] == base) {
                        paint(next, region.colour);
                        stack.push_back(next);
                    }
                });
            }
        }
    }

    void draw(bool visual)
    {
        std::vector<Region> regions = regionsOf(target, base, canvas);
        // Each region's count of leaking pixels, counted again only when a
        // pixel in or next to it changed.
        std::vector<int> owner(PIXELS, -1);
        for (std::size_t i = 0; i < regions.size(); i++)
            for (int at : regions[i].pixels)
                owner[static_cast<std::size_t>(at)] = static_cast<int>(i);
        std::vector<std::size_t> leakCount(regions.size(), 0);
        std::vector<char> dirty(regions.size(), 1);
        auto countOf = [&](std::size_t i) {
            if (dirty[i]) {
                leakCount[i] = leaks(regions[i]).size();
                dirty[i] = 0;
            }
            return leakCount[i];
        };
        // The regions still to draw, in order, and those of each colour.
        std::vector<std::size_t> remaining(regions.size());
        std::array<std::vector<std::size_t>, 16> ofColour;
        for (std::size_t i = 0; i < regions.size(); i++) {
            remaining[i] = i;
            ofColour[regions[i].colour & 15].push_back(i);
        }
        int colour = -1;
        for (std::size_t left = regions.size(); left > 0; left--) {
            std::erase_if(remaining, [&](std::size_t i) { return regions[i].done; });
            std::size_t best = regions.size();
            std::size_t bestLeaks = 0;
            for (std::size_t i : remaining) {
                const std::size_t count = countOf(i);
                if (best == regions.size() || count < bestLeaks ||
                    (count == bestLeaks && regions[i].pixels.size() > regions[best].pixels.size())) {
                    best = i;
                    bestLeaks = count;
                }
                if (bestLeaks == 0)
                    break;
            }
            Region& region = regions[best];
            if (region.colour != colour) {
                out.insert(out.end(), {visual ? SET_VISUAL : SET_PRIORITY, region.colour});
                colour = region.colour;
            }
            const int priority = priorityOf(region.pixels);
            if (partner != nullptr && priority != partnerColour) {
                if (priority < 0)
                    out.push_back(PRIORITY_OFF);
                else
                    out.insert(out.end(), {SET_PRIORITY, static_cast<std::uint8_t>(priority)});
                partnerColour = priority;
            }
            // With it, every part of its colour that is all lines anyway
            // (a diagonal line is a part a pixel): drawn together, one line
            // runs through many of them.
            std::vector<int> draw = leaks(region);
            std::vector<Region*> thin;
            std::vector<std::size_t>& same = ofColour[region.colour & 15];
            std::erase_if(same, [&](std::size_t i) { return regions[i].done; });
            for (std::size_t index : same) {
                Region& other = regions[index];
                if (&other == &region)
                    continue;
                if (countOf(index) != other.pixels.size() || (priority >= 0 && priorityOf(other.pixels) != priority))
                    continue;
                const std::vector<int> otherLeaks = leaks(other);
                draw.insert(draw.end(), otherLeaks.begin(), otherLeaks.end());
                thin.push_back(&other);
            }
            std::sort(draw.begin(), draw.end());
            drawPixels(draw, region.colour);
            fillRest(region);
            region.done = true;
            for (Region* other : thin) {
                fillRest(*other);
                other->done = true;
                left--;
            }
            for (int at : changed) {
                auto touch = [&](int pixel) {
                    const int i = owner[static_cast<std::size_t>(pixel)];
                    if (i >= 0)
                        dirty[static_cast<std::size_t>(i)] = 1;
                };
                touch(at);
                neighbours(at, touch);
            }
            changed.clear();
        }
    }
};

}  // namespace

ImportedPicture importPicture(const Screen& visual, const Screen& priority)
{
    ImportedPicture picture;
    Layer visualPass{visual, WHITE, {}, picture.bytes, &priority, -1, {}};
    visualPass.canvas.fill(WHITE);
    visualPass.draw(true);
    // What the visual pass drew on the priority screen; the rest of it is
    // drawn alone.
    PictureScreens sofar;
    renderPicture(picture.bytes.data(), picture.bytes.size(), sofar);
    if (sofar.priScreen != priority) {
        picture.bytes.push_back(VISUAL_OFF);
        Layer priorityPass{priority, DEFAULT_PRIORITY, sofar.priScreen, picture.bytes, nullptr, -1, {}};
        priorityPass.draw(false);
    }
    picture.bytes.push_back(PICTURE_END);
    // Drawn before it is given out: what it draws must be what came in.
    PictureScreens drawn;
    renderPicture(picture.bytes.data(), picture.bytes.size(), drawn);
    picture.exact = drawn.visScreen == visual && drawn.priScreen == priority;
    return picture;
}
