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
#include <deque>
#include <functional>
#include <queue>
#include <tuple>

#include "picture/picture_format.h"

using namespace picture;

namespace {

constexpr int PIXELS = SCREEN_WIDTH * SCREEN_HEIGHT;
constexpr std::uint8_t WHITE = 15;
constexpr std::uint8_t DEFAULT_PRIORITY = 4;
// The line search looks this far first, and farther only when a line from
// there reaches almost as far.
constexpr int NEAR = 6;

struct Region {
    std::uint8_t colour = 0;
    std::vector<int> pixels;
    int priority = -1;     // the one priority colour of its pixels in the visual pass, or -1
    int leakCount = 0;     // its pixels through which its fill would leak now
    bool changed = false;  // its count changed since it was last queued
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
// owner gets each pixel's region (-1 for none); each region's pixels are in
// reading order.
std::vector<Region> regionsOf(const Screen& target, std::uint8_t base, const Screen& canvas, std::vector<int>& owner)
{
    std::vector<Region> regions{};
    std::vector<int> stack;
    for (int start = 0; start < PIXELS; start++) {
        if (owner[static_cast<std::size_t>(start)] >= 0 || target[static_cast<std::size_t>(start)] == base ||
            canvas[static_cast<std::size_t>(start)] == target[static_cast<std::size_t>(start)])
            continue;
        const int index = static_cast<int>(regions.size());
        const std::uint8_t colour = target[static_cast<std::size_t>(start)];
        regions.push_back({colour, {}});
        stack.push_back(start);
        owner[static_cast<std::size_t>(start)] = index;
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            neighbours(at, [&](int next) {
                if (owner[static_cast<std::size_t>(next)] < 0 && target[static_cast<std::size_t>(next)] == colour &&
                    canvas[static_cast<std::size_t>(next)] != colour) {
                    owner[static_cast<std::size_t>(next)] = index;
                    stack.push_back(next);
                }
            });
        }
    }
    for (int at = 0; at < PIXELS; at++)
        if (owner[static_cast<std::size_t>(at)] >= 0)
            regions[static_cast<std::size_t>(owner[static_cast<std::size_t>(at)])].pixels.push_back(at);
    return regions;
}

// A set of pixels a bit each, a row in three words, so that a search visits
// only the pixels in it.
using RowBits = std::array<std::uint64_t, 3>;

// The bits first to last of a row.
RowBits span(int first, int last)
{
    RowBits bits{};
    for (int word = 0; word < 3 && first <= last; word++) {
        const int low = std::max(first, word * 64) - word * 64;
        const int high = std::min(last, word * 64 + 63) - word * 64;
        if (low > high)
            continue;
        const std::uint64_t upTo = high == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (high + 1)) - 1;
        bits[static_cast<std::size_t>(word)] = upTo & (~std::uint64_t{0} << low);
    }
    return bits;
}

// The ends in row y + dy of the lines from x,y whose second pixel is one of
// the neighbours for which live(stepX, stepY) holds, from first to last; or,
// reversed, of the lines to x,y whose last pixel but one is. By the line
// rule, a line whose ends are a across and b down (b > 0) leaves its first
// end straight down while a < (b + 1) / 2, straight across once a > 2b,
// and diagonally between; it reaches its last end straight down while
// a <= b / 2, straight across once a >= 2b, and diagonally between.
template <typename Live> RowBits reachable(int x, int dy, int first, int last, bool reversed, Live live)
{
    RowBits bits{};
    auto add = [&](int from, int to, int stepX, int stepY) {
        if (!live(stepX, stepY))
            return;
        const RowBits more = span(std::max(first, from), std::min(last, to));
        for (std::size_t w = 0; w < 3; w++)
            bits[w] |= more[w];
    };
    const int stepY = dy < 0 ? -1 : dy > 0 ? 1 : 0;
    const int b = std::abs(dy);
    if (b == 0) {
        add(first, x - 1, -1, 0);
        add(x + 1, last, 1, 0);
        return bits;
    }
    const int straightUpTo = reversed ? b / 2 : (b + 1) / 2 - 1;
    const int diagonalUpTo = reversed ? 2 * b - 1 : 2 * b;
    add(x - straightUpTo, x + straightUpTo, 0, stepY);
    add(x - diagonalUpTo, x - straightUpTo - 1, -1, stepY);
    add(x + straightUpTo + 1, x + diagonalUpTo, 1, stepY);
    add(first, x - diagonalUpTo - 1, -1, 0);
    add(x + diagonalUpTo + 1, last, 1, 0);
    return bits;
}

// The near search's tables, from the line rule itself: for each end within
// NEAR of a point, the neighbour of the point that the line from it (or,
// reversed, to it) passes, and the line's pixels in the order drawn, as
// offsets from the point.
struct NearLines {
    static constexpr int SIDE = 2 * NEAR + 1;
    // By reversed, the open neighbours (a bit each, neighbourBit order) and
    // the row: the ends in it, bit NEAR + dx.
    std::array<std::array<std::array<std::uint32_t, SIDE>, 256>, 2> ends{};
    struct Pixels {
        int count = 0;
        std::array<int, NEAR + 1> offsets{};
    };
    std::array<std::array<std::array<Pixels, SIDE>, SIDE>, 2> lines{};  // by reversed, dy + NEAR, dx + NEAR

    static int neighbourBit(int stepX, int stepY)
    {
        const int k = (stepY + 1) * 3 + stepX + 1;
        return k < 4 ? k : k - 1;
    }

    NearLines()
    {
        for (int reversed = 0; reversed < 2; reversed++)
            for (int dy = -NEAR; dy <= NEAR; dy++)
                for (int dx = -NEAR; dx <= NEAR; dx++) {
                    if (dx == 0 && dy == 0)
                        continue;
                    Pixels& pixels = lines[static_cast<std::size_t>(reversed)][static_cast<std::size_t>(dy + NEAR)]
                                          [static_cast<std::size_t>(dx + NEAR)];
                    std::array<std::pair<int, int>, NEAR + 1> drawn{};
                    auto keep = [&](int px, int py) {
                        drawn[static_cast<std::size_t>(pixels.count)] = {px, py};
                        pixels.offsets[static_cast<std::size_t>(pixels.count++)] = py * SCREEN_WIDTH + px;
                        return true;
                    };
                    if (reversed)
                        forLinePixels(dx, dy, 0, 0, keep);
                    else
                        forLinePixels(0, 0, dx, dy, keep);
                    const auto [nx, ny] = drawn[static_cast<std::size_t>(reversed ? pixels.count - 2 : 1)];
                    const int bit = neighbourBit(nx, ny);
                    for (int open = 0; open < 256; open++)
                        if (open >> bit & 1)
                            ends[static_cast<std::size_t>(reversed)][static_cast<std::size_t>(open)]
                                [static_cast<std::size_t>(dy + NEAR)] |= std::uint32_t{1} << (dx + NEAR);
                }
    }
};

const NearLines& nearLines()
{
    static const NearLines tables;
    return tables;
}

// The bits from to from + 2 * NEAR of a row, bit 0 first; those outside the
// screen are 0.
std::uint32_t nearBits(const RowBits& row, int from)
{
    std::uint64_t bits = 0;
    if (from < 0) {
        bits = row[0] << -from;
    } else {
        const int word = from / 64;
        const int shift = from % 64;
        bits = row[static_cast<std::size_t>(word)] >> shift;
        if (shift != 0 && word + 1 < 3)
            bits |= row[static_cast<std::size_t>(word + 1)] << (64 - shift);
    }
    return static_cast<std::uint32_t>(bits & ((std::uint64_t{1} << NearLines::SIDE) - 1));
}

struct Layer {
    const Screen& target;
    std::uint8_t base;
    Screen canvas{};
    std::vector<std::uint8_t>& out;
    // In the visual pass, the priority screen: a region whose priority is
    // one colour is drawn on both screens at once, as pictures are drawn.
    const Screen* partner = nullptr;
    int partnerColour = -1;  // the priority colour drawn with the visual one, -1 for none
    Screen partnerDrawn{};   // the priority screen as the visual pass draws it
    bool* penSet = nullptr;  // whether the picture has set the pen, in either pass

    std::vector<Region> regions{};
    std::vector<int> owner = std::vector<int>(PIXELS, -1);     // the region of each pixel still to draw, or -1
    std::vector<char> leaking = std::vector<char>(PIXELS, 0);  // whether a fill of its region leaks through it
    std::vector<char> left = std::vector<char>(PIXELS, 0);     // the pixels the lines being drawn still have to cover
    std::array<RowBits, SCREEN_HEIGHT> leftRows{};             // the same, by row
    // The regions still to draw, the next on top: the fewest leaking
    // pixels; with none, the first; else the largest, and then the first:
    // the count, the size's complement and the index in one number. A
    // region's count only falls (pixels leave the base colour, never come
    // back to it), so a count that fell is pushed again before the next
    // choice and the old entry passed over when it comes up. And those of
    // each colour and priority (-1 and on) that are nine tenths leaks
    // (thin): a region that stops being thin never is again.
    std::priority_queue<std::uint64_t, std::vector<std::uint64_t>, std::greater<>> queue{};
    std::vector<std::size_t> changed{};
    std::array<std::array<std::vector<std::size_t>, 17>, 16> thinOnes{};

    std::uint64_t queueKey(std::size_t i) const
    {
        static_assert(PIXELS < 1 << 16);
        const Region& region = regions[i];
        const std::uint64_t count = static_cast<std::uint64_t>(region.leakCount);
        const std::uint64_t smallness = count == 0 ? 0 : 0xFFFF - region.pixels.size();
        return count << 32 | smallness << 16 | i;
    }

    bool isThin(const Region& region) const
    {
        return !region.done && region.leakCount * 10 >= static_cast<int>(region.pixels.size()) * 9;
    }

    // Whether the fill of at's region would leak through it: at is still in
    // the base colour, next to a pixel outside the region still in it.
    bool leaksAt(int at, std::uint8_t colour) const
    {
        if (canvas[static_cast<std::size_t>(at)] != base)
            return false;
        bool leak = false;
        neighbours(at, [&](int next) {
            leak = leak ||
                (canvas[static_cast<std::size_t>(next)] == base && target[static_cast<std::size_t>(next)] != colour);
        });
        return leak;
    }

    // The leak of pixel at counted again, and its region's place in the
    // queue kept with it; a region drawn is not asked again.
    void recount(int at)
    {
        const int i = owner[static_cast<std::size_t>(at)];
        if (i < 0 || regions[static_cast<std::size_t>(i)].done)
            return;
        Region& region = regions[static_cast<std::size_t>(i)];
        const char now = leaksAt(at, region.colour) ? 1 : 0;
        if (now == leaking[static_cast<std::size_t>(at)])
            return;
        leaking[static_cast<std::size_t>(at)] = now;
        region.leakCount += now ? 1 : -1;
        if (!region.changed) {
            region.changed = true;
            changed.push_back(static_cast<std::size_t>(i));
        }
    }

    void paint(int at, std::uint8_t colour)
    {
        if (partnerColour >= 0)
            partnerDrawn[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(partnerColour);
        if (canvas[static_cast<std::size_t>(at)] == colour)
            return;
        canvas[static_cast<std::size_t>(at)] = colour;
        recount(at);
        neighbours(at, [&](int next) { recount(next); });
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

    std::vector<int> leaks(const Region& region) const
    {
        std::vector<int> found;
        for (int at : region.pixels)
            if (leaking[static_cast<std::size_t>(at)])
                found.push_back(at);
        return found;
    }

    // How many pixels still to draw the line from x1,y1 to x2,y2 plots, or
    // -1 when it plots one of another colour, or when it cannot reach
    // atLeast: given up at the first pixel that does not fit.
    int lineGain(int x1, int y1, int x2, int y2, std::uint8_t colour, int atLeast) const
    {
        int gain = 0;
        int still = std::max(std::abs(x2 - x1), std::abs(y2 - y1)) + 1;  // pixels not yet seen
        const bool fits = forLinePixels(x1, y1, x2, y2, [&](int x, int y) {
            const int at = y * SCREEN_WIDTH + x;
            if (!allowed(at, colour) || gain + still < atLeast)
                return false;
            gain += left[static_cast<std::size_t>(at)];
            still--;
            return true;
        });
        return fits ? gain : -1;
    }

    // The neighbours of x,y of the colour, a bit each (NearLines::neighbourBit):
    // the ways a line from or to x,y can go.
    int openAround(int x, int y, std::uint8_t colour) const
    {
        int open = 0;
        for (int stepY = -1; stepY <= 1; stepY++)
            for (int stepX = -1; stepX <= 1; stepX++) {
                const int nx = x + stepX;
                const int ny = y + stepY;
                if ((stepX != 0 || stepY != 0) && nx >= 0 && nx < SCREEN_WIDTH && ny >= 0 && ny < SCREEN_HEIGHT &&
                    allowed(ny * SCREEN_WIDTH + nx, colour))
                    open |= 1 << NearLines::neighbourBit(stepX, stepY);
            }
        return open;
    }

    // bestLine within NEAR, by the tables.
    std::pair<int, int> bestNearLine(int x, int y, std::uint8_t colour, bool reversed) const
    {
        const NearLines& tables = nearLines();
        const int open = openAround(x, y, colour);
        if (open == 0)
            return {0, 0};
        const auto& ends = tables.ends[reversed ? 1 : 0][static_cast<std::size_t>(open)];
        const auto& lines = tables.lines[reversed ? 1 : 0];
        const int from = y * SCREEN_WIDTH + x;
        int bestGain = 0;
        int bestEnd = 0;
        for (int dy = std::max(-NEAR, -y); dy <= std::min(NEAR, SCREEN_HEIGHT - 1 - y); dy++) {
            const auto row = static_cast<std::size_t>(y + dy);
            std::uint32_t bits = nearBits(leftRows[row], x - NEAR) & ends[static_cast<std::size_t>(dy + NEAR)];
            while (bits != 0) {
                const int dx = std::countr_zero(bits) - NEAR;
                bits &= bits - 1;
                const NearLines::Pixels& line =
                    lines[static_cast<std::size_t>(dy + NEAR)][static_cast<std::size_t>(dx + NEAR)];
                if (line.count < bestGain)
                    continue;
                int gain = 0;
                int i = 0;
                for (; i < line.count; i++) {
                    const int at = from + line.offsets[static_cast<std::size_t>(i)];
                    if (!allowed(at, colour) || gain + (line.count - i) < bestGain)
                        break;
                    gain += left[static_cast<std::size_t>(at)];
                }
                if (i == line.count && gain > bestGain) {
                    bestGain = gain;
                    bestEnd = from + dy * SCREEN_WIDTH + dx;
                }
            }
        }
        return {bestGain, bestEnd};
    }

    // The line from x,y (reversed: to x,y) that covers the most pixels
    // still to draw, and of those the first other end in reading order: its
    // gain (0 for none) and that end. Only lines whose pixel next to x,y is
    // of the colour are tried.
    std::pair<int, int> bestLine(
        int x, int y, std::uint8_t colour, int window, bool reversed, std::pair<int, int> best = {0, 0}) const
    {
        const int open = openAround(x, y, colour);
        if (open == 0)
            return {0, 0};
        auto live = [&](int stepX, int stepY) { return (open >> NearLines::neighbourBit(stepX, stepY) & 1) != 0; };
        const int x0 = std::max(0, x - window);
        const int x1 = std::min(SCREEN_WIDTH - 1, x + window);
        auto [bestGain, bestEnd] = best;
        for (int qy = std::max(0, y - window); qy <= std::min(SCREEN_HEIGHT - 1, y + window); qy++) {
            const RowBits& row = leftRows[static_cast<std::size_t>(qy)];
            if ((row[0] | row[1] | row[2]) == 0)
                continue;
            const RowBits ends = reachable(x, qy - y, x0, x1, reversed, live);
            for (std::size_t word = 0; word < 3; word++) {
                std::uint64_t bits = row[word] & ends[word];
                while (bits != 0) {
                    const int qx = static_cast<int>(word) * 64 + std::countr_zero(bits);
                    bits &= bits - 1;
                    const int gain = reversed ? lineGain(qx, qy, x, y, colour, std::max(bestGain, 1))
                                              : lineGain(x, y, qx, qy, colour, std::max(bestGain, 1));
                    const int end = qy * SCREEN_WIDTH + qx;
                    if (gain > bestGain || (gain == bestGain && gain > 0 && end < bestEnd)) {
                        bestGain = gain;
                        bestEnd = end;
                    }
                }
            }
        }
        return {bestGain, bestEnd};
    }

    void setBit(int at, bool on)
    {
        const int x = at % SCREEN_WIDTH;
        std::uint64_t& word = leftRows[static_cast<std::size_t>(at / SCREEN_WIDTH)][static_cast<std::size_t>(x / 64)];
        const std::uint64_t bit = std::uint64_t{1} << (x % 64);
        word = on ? word | bit : word & ~bit;
    }

    void take(int at)
    {
        left[static_cast<std::size_t>(at)] = 0;
        setBit(at, false);
    }

    // Lines over these pixels, of any slope: each line plots only pixels
    // whose colour is the line's in the drawing (a pixel of another part of
    // that colour drawn early is no harm: its fill goes round it), and the
    // lines of one path go out as one command, relative where every step
    // fits a byte.
    void drawPixels(const std::vector<int>& pixels, std::uint8_t colour)
    {
        for (int at : pixels) {
            left[static_cast<std::size_t>(at)] = 1;
            setBit(at, true);
        }
        // A smaller search where the pixels are many (noise): lines there
        // are short anyway.
        const int window = pixels.size() > 4000 ? 6 : pixels.size() > 1000 ? 40 : 168;
        std::vector<int> points;  // paths of one pixel: plotted together, two bytes each
        for (int start : pixels) {
            if (left[static_cast<std::size_t>(start)])
                drawPath(start, colour, window, points);
        }
        if (points.empty())
            return;
        // The smallest solid pen plots one pixel. A picture starts with it;
        // it is set once all the same, for an interpreter that kept another.
        if (!*penSet)
            out.insert(out.end(), {SET_PEN, 0});
        *penSet = true;
        out.push_back(PLOT);
        for (int at : points) {
            out.push_back(static_cast<std::uint8_t>(at % SCREEN_WIDTH));
            out.push_back(static_cast<std::uint8_t>(at / SCREEN_WIDTH));
        }
    }

    // One path of lines through start, a pixel still to draw, grown at
    // either end: a line from its last point or to its first, whichever
    // covers more, so that each line may run in the direction whose pixels
    // are the drawing's. A path of one pixel is kept in points instead.
    void drawPath(int start, std::uint8_t colour, int window, std::vector<int>& points)
    {
        std::deque<std::pair<int, int>> path = {{start % SCREEN_WIDTH, start / SCREEN_WIDTH}};
        auto draw = [&](int px, int py) {
            const int at = py * SCREEN_WIDTH + px;
            if (left[static_cast<std::size_t>(at)])
                take(at);
            paint(at, colour);
            return true;
        };
        draw(start % SCREEN_WIDTH, start / SCREEN_WIDTH);
        // The best line at each end, kept while the other end grows: the
        // gains of lines only fall as pixels are drawn, so one whose gain
        // is as it was is still the best.
        auto search = [&](std::pair<int, int> from, bool reversed) {
            const auto near = window >= NEAR ? bestNearLine(from.first, from.second, colour, reversed)
                                             : bestLine(from.first, from.second, colour, window, reversed);
            return near.first >= NEAR - 2 && window > NEAR
                ? bestLine(from.first, from.second, colour, window, reversed, near)
                : near;
        };
        auto stillAsItWas = [&](std::pair<int, int> from, std::pair<int, int> best, bool reversed) {
            if (best.first == 0)
                return true;
            const int x = from.first;
            const int y = from.second;
            const int qx = best.second % SCREEN_WIDTH;
            const int qy = best.second / SCREEN_WIDTH;
            return (reversed ? lineGain(qx, qy, x, y, colour, 0) : lineGain(x, y, qx, qy, colour, 0)) == best.first;
        };
        std::pair<int, int> back = search(path.back(), false);
        std::pair<int, int> front = search(path.front(), true);
        for (;;) {
            if (back.first == 0 && front.first == 0)
                break;
            const bool atBack = back.first >= front.first;
            const int end = atBack ? back.second : front.second;
            const int endX = end % SCREEN_WIDTH;
            const int endY = end / SCREEN_WIDTH;
            if (atBack) {
                forLinePixels(path.back().first, path.back().second, endX, endY, draw);
                path.emplace_back(endX, endY);
                back = search(path.back(), false);
                if (!stillAsItWas(path.front(), front, true))
                    front = search(path.front(), true);
            } else {
                forLinePixels(endX, endY, path.front().first, path.front().second, draw);
                path.emplace_front(endX, endY);
                front = search(path.front(), true);
                if (!stillAsItWas(path.back(), back, false))
                    back = search(path.back(), false);
            }
        }
        if (path.size() == 1) {
            points.push_back(start);
            return;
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
                {RELATIVE_LINE, static_cast<std::uint8_t>(path[0].first), static_cast<std::uint8_t>(path[0].second)});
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
        regions = regionsOf(target, base, canvas, owner);
        for (Region& region : regions)
            region.priority = priorityOf(region.pixels);
        for (std::size_t i = 0; i < regions.size(); i++) {
            Region& region = regions[i];
            for (int at : region.pixels) {
                leaking[static_cast<std::size_t>(at)] = leaksAt(at, region.colour) ? 1 : 0;
                region.leakCount += leaking[static_cast<std::size_t>(at)];
            }
            queue.push(queueKey(i));
            if (isThin(region))
                thinOnes[region.colour & 15][static_cast<std::size_t>(region.priority + 1)].push_back(i);
        }
        int colour = -1;
        for (;;) {
            for (std::size_t i : changed) {
                regions[i].changed = false;
                if (!regions[i].done)
                    queue.push(queueKey(i));
            }
            changed.clear();
            if (queue.empty())
                break;
            const std::size_t best = queue.top() & 0xFFFF;
            if (regions[best].done || queue.top() != queueKey(best)) {
                queue.pop();
                continue;
            }
            Region& region = regions[best];
            if (region.colour != colour) {
                out.insert(out.end(), {visual ? SET_VISUAL : SET_PRIORITY, region.colour});
                colour = region.colour;
            }
            const int priority = region.priority;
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
            std::vector<std::size_t> thin;
            for (int p = -1; p < 16; p++) {
                if (priority >= 0 && p != priority)
                    continue;
                std::vector<std::size_t>& ones = thinOnes[region.colour & 15][static_cast<std::size_t>(p + 1)];
                std::erase_if(ones, [&](std::size_t index) { return !isThin(regions[index]); });
                for (std::size_t index : ones)
                    if (index != best)
                        thin.push_back(index);
            }
            std::sort(thin.begin(), thin.end());
            for (std::size_t index : thin) {
                const std::vector<int> otherLeaks = leaks(regions[index]);
                const auto middle = static_cast<std::ptrdiff_t>(draw.size());
                draw.insert(draw.end(), otherLeaks.begin(), otherLeaks.end());
                std::inplace_merge(draw.begin(), draw.begin() + middle, draw.end());
            }
            region.done = true;
            for (std::size_t index : thin)
                regions[index].done = true;
            drawPixels(draw, region.colour);
            fillRest(region);
            for (std::size_t index : thin)
                fillRest(regions[index]);
        }
    }
};

}  // namespace

ImportedPicture importPicture(const Screen& visual, const Screen& priority)
{
    ImportedPicture picture;
    bool penSet = false;
    Layer visualPass{visual, WHITE, {}, picture.bytes, &priority, -1, {}, &penSet};
    visualPass.canvas.fill(WHITE);
    visualPass.partnerDrawn.fill(DEFAULT_PRIORITY);
    visualPass.draw(true);
    // The rest of the priority screen is drawn alone.
    if (visualPass.partnerDrawn != priority) {
        picture.bytes.push_back(VISUAL_OFF);
        Layer priorityPass{
            priority, DEFAULT_PRIORITY, visualPass.partnerDrawn, picture.bytes, nullptr, -1, {}, &penSet};
        priorityPass.draw(false);
    }
    picture.bytes.push_back(PICTURE_END);
    // Drawn before it is given out: what it draws must be what came in.
    PictureScreens drawn;
    renderPicture(picture.bytes.data(), picture.bytes.size(), drawn);
    picture.exact = drawn.visScreen == visual && drawn.priScreen == priority;
    return picture;
}
