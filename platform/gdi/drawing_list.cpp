// Drawing lists (gdi.h): recording the drawing operations on a canvas,
// sweeping out those that later opaque operations cover, and rasterising
// the rest in their order.
#include "gdi/gdi.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace platform {

namespace {

void DrawOperation(Surface& s, const DrawingOp& op, const char* text) {
    switch (op.kind) {
    case DrawingOp::Kind::Fill:
        FillSurface(s, op.clip, op.rect, op.fill);
        break;
    case DrawingOp::Kind::Rectangle:
        if (op.filled) {
            const PixelRect& r = op.rect;
            const int w = op.penWidth;
            FillSurface(s, op.clip, {r.left + w, r.top + w, r.right - w, r.bottom - w}, op.fill);
        }
        if (op.penWidth > 0) FrameSurface(s, op.clip, op.rect, op.line, op.penWidth);
        break;
    case DrawingOp::Kind::Text:
        if (op.filled) FillSurface(s, op.clip, op.rect, op.fill);
        DrawTextAt(s, op.clip, op.x, op.y, op.font, text, static_cast<int>(op.textCount), op.line);
        break;
    }
}

// The four coordinates of an operation's pixels in one word, a 16-bit lane
// each in the order of TouchedPixels, right and bottom turned over
// (INT16_MAX less them): r then lies within c when each of c's lanes is at
// most r's. The pixels lie on the surface, so every coordinate is 0 to
// INT16_MAX (ListFits) and the lanes' top bits are clear: r's word with the
// top bits set, less c's, borrows across no lane and keeps a lane's top bit
// exactly where r's lane is not below c's, all four in one subtraction.
using Corners = uint64_t;
struct CornerLanes {
    uint16_t left, top, right, bottom;
};
static_assert(sizeof(CornerLanes) == sizeof(Corners));
static_assert(offsetof(TouchedPixels, left) == offsetof(CornerLanes, left) &&
              offsetof(TouchedPixels, top) == offsetof(CornerLanes, top) &&
              offsetof(TouchedPixels, right) == offsetof(CornerLanes, right) &&
              offsetof(TouchedPixels, bottom) == offsetof(CornerLanes, bottom));
constexpr Corners LaneTops =
    __builtin_bit_cast(Corners, CornerLanes{0x8000, 0x8000, 0x8000, 0x8000});
constexpr Corners TurnOver = __builtin_bit_cast(Corners, CornerLanes{0, 0, INT16_MAX, INT16_MAX});

Corners CornersOf(const TouchedPixels& t) {
    Corners c;
    std::memcpy(&c, &t, sizeof c);
    return c ^ TurnOver;
}

// Whether every pixel of r lies within c.
bool Holds(Corners c, Corners r) {
    return (((r | LaneTops) - c) & LaneTops) == LaneTops;
}

// Eight coordinates, compared all at once.
using Lanes = int16_t __attribute__((vector_size(16)));
constexpr size_t LaneCount = sizeof(Lanes) / sizeof(int16_t);

Lanes Splat(int v) {
    return Lanes{} + static_cast<int16_t>(v);
}

// One lane of a word of corners (in the order of TouchedPixels) in all
// eight.
template <int Lane>
Lanes SplatLane(Corners c) {
    Lanes v{};
    std::memcpy(&v, &c, sizeof c);
    return __builtin_shufflevector(v, v, Lane, Lane, Lane, Lane, Lane, Lane, Lane, Lane);
}

// Whether every lane of a comparison (all ones or all zeros each) is all
// ones.
bool EveryLane(const Lanes& v) {
    uint64_t words[2];
    std::memcpy(words, &v, sizeof v);
    return (words[0] & words[1]) == ~uint64_t{0};
}

// The covers of the operations a sweep has kept so far (all later than the
// one it looks at): the corners of each, and the same lanes again one
// coordinate a row, eight covers a row, so that one pass compares a
// rectangle with eight covers at once. A cover that a new one holds adds
// nothing and makes way for it, so the set stays small (the cleared plot
// takes the place of the bars drawn on it). Places past the last in its row
// hold nothing and lie in nothing: their left and top lie past every left
// and top, their turned-over right and bottom below every one. The set is
// bounded: a sweep past more covers than it holds keeps the first ones, and
// only drops less.
struct CoverSet {
    static constexpr size_t Capacity = 256;
    static constexpr size_t Rows = Capacity / LaneCount;
    Lanes left[Rows], top[Rows], right[Rows], bottom[Rows];
    Corners corners[Capacity];
    size_t operation[Capacity]; // the list's index of the operation of each cover
    size_t count = 0;

    // True when one cover of the set holds t; *holder is then the index of
    // the operation of the first that does. Otherwise, when t sets every
    // pixel of its own, it goes into the set as the cover of the operation
    // at `index`, and the covers it holds make way for it (found in the same
    // pass over the set).
    bool HoldsElseAdd(const TouchedPixels& t, size_t index, size_t* holder) {
        const Corners c = CornersOf(t);
        const Lanes tl = SplatLane<0>(c), tt = SplatLane<1>(c);
        const Lanes tr = SplatLane<2>(c), tb = SplatLane<3>(c);
        Lanes holdsNone = Splat(-1);
        for (size_t i = 0, rows = UsedRows(); i < rows; ++i) {
            if (!EveryLane((left[i] > tl) | (top[i] > tt) | (right[i] > tr) | (bottom[i] > tb))) {
                size_t lane = i * LaneCount;
                while (!Holds(corners[lane], c)) ++lane;
                *holder = operation[lane];
                return true;
            }
            holdsNone &= (tl > left[i]) | (tt > top[i]) | (tr > right[i]) | (tb > bottom[i]);
        }
        if (!t.setsEvery) return false;
        if (!EveryLane(holdsNone)) DropHeldBy(c);
        if (count == Capacity) return false;
        Put(count, c, index);
        ++count;
        return false;
    }

  private:
    size_t UsedRows() const { return (count + LaneCount - 1) / LaneCount; }
    void Put(size_t i, Corners c, size_t index) {
        corners[i] = c;
        operation[i] = index;
        const size_t row = i / LaneCount, lane = i % LaneCount;
        if (lane == 0) Clear(row);
        const CornerLanes lanes = __builtin_bit_cast(CornerLanes, c);
        left[row][lane] = static_cast<int16_t>(lanes.left);
        top[row][lane] = static_cast<int16_t>(lanes.top);
        right[row][lane] = static_cast<int16_t>(lanes.right);
        bottom[row][lane] = static_cast<int16_t>(lanes.bottom);
    }
    // A row of places past the last.
    void Clear(size_t row) {
        left[row] = top[row] = Splat(INT16_MAX);
        right[row] = bottom[row] = Splat(INT16_MIN);
    }
    // Takes out the covers that c holds, the rest keeping their order.
    void DropHeldBy(Corners c) {
        const size_t rows = UsedRows();
        size_t kept = 0;
        for (size_t i = 0; i < count; ++i)
            if (!Holds(c, corners[i])) Put(kept++, corners[i], operation[i]);
        for (size_t row = (kept + LaneCount - 1) / LaneCount; row < rows; ++row) Clear(row);
        count = kept;
    }
};

// Moves the operations the sweep keeps (marked in list.kept, the oldest at
// `oldest`) and their characters down in their order, each run of them in
// one move.
void CloseUp(DrawingList& list, size_t oldest) {
    const size_t n = list.ops.size();
    const uint8_t* kept = list.kept.data();
    size_t to = 0, textKept = 0;
    for (size_t from = oldest; from < n;) {
        size_t end = from + 1;
        while (end < n && kept[end]) ++end;
        if (to != from) {
            std::copy(list.ops.begin() + from, list.ops.begin() + end, list.ops.begin() + to);
            std::copy(list.touched.begin() + from, list.touched.begin() + end,
                      list.touched.begin() + to);
        }
        for (const size_t runEnd = to + (end - from); to < runEnd; ++to) {
            DrawingOp& op = list.ops[to];
            if (op.kind != DrawingOp::Kind::Text) continue;
            if (op.textStart != textKept)
                std::memmove(list.text.data() + textKept, list.text.data() + op.textStart,
                             op.textCount);
            op.textStart = static_cast<uint32_t>(textKept);
            textKept += op.textCount;
        }
        const void* next = std::memchr(kept + end, 1, n - end);
        from = next ? static_cast<size_t>(static_cast<const uint8_t*>(next) - kept) : n;
    }
    list.ops.resize(to);
    list.touched.resize(to);
    list.text.resize(textKept);
    list.swept = to;
}

// Where the operations before `end` stop being held by the shortcuts: by
// the operation `period` places on, when it sets every pixel of its own, or
// by the last holder found. Every operation from the one returned to `end`
// is held; the one before it (if any) is not, by either.
size_t PastHeldAtOnce(const TouchedPixels* touched, size_t end, size_t period, Corners lastHolder) {
    for (; end > 0; --end) {
        const TouchedPixels& t = touched[end - 1];
        const TouchedPixels& later = (&t)[period];
        const Corners corners = CornersOf(t);
        if (Holds(lastHolder, corners)) continue;
        if (!later.setsEvery || !Holds(CornersOf(later), corners)) break;
    }
    return end;
}

// Takes out every operation whose pixels all lie within what a later
// operation sets, going from the newest back; the rest, and their
// characters, move down in their order.
//
// A later operation that sets every pixel of its own holds an earlier one
// whether the sweep keeps it or not (one it takes out lies in a later cover
// still). So before asking the set of covers the sweep tries the last holder
// the set found, since operations come in runs under one cover (the bars of
// a chart under the next chart's cleared plot), and the operation as many
// places on as that holder lay: a window repainting the same things finds
// each under its own repaint at once. Until the set has found a holder there
// is neither; once it has, the place tried lies in the list, since a holder
// lies later than where it was found.
void Sweep(DrawingList& list) {
    const size_t n = list.ops.size();
    if (list.swept == n) return;
    list.kept.assign(n, 0);
    const TouchedPixels* touched = list.touched.data();
    CoverSet covers;
    size_t period = 0;    // how far on the last holder found in the set lay
    Corners lastHolder{}; // that holder's, once there is one
    size_t oldestKept = n;
    for (size_t end = n; end > 0;) {
        if (period != 0) end = PastHeldAtOnce(touched, end, period, lastHolder);
        if (end == 0) break;
        const size_t i = --end;
        size_t holder;
        if (covers.HoldsElseAdd(touched[i], i, &holder)) {
            period = holder - i;
            lastHolder = CornersOf(touched[holder]);
        } else {
            list.kept[i] = 1;
            oldestKept = i;
        }
    }
    CloseUp(list, oldestKept);
}

bool OverLimit(const DrawingList& list, size_t limit) {
    return list.ops.size() > limit || list.text.size() > limit * TextPerOperation;
}

} // namespace

// A list that has grown to its next sweep, or past its limit, is swept, and
// rasterised when it is still past its limit.
void Shorten(Canvas& canvas, size_t limit) {
    DrawingList& list = canvas.list;
    Sweep(list);
    if (OverLimit(list, limit)) Rasterised(canvas);
}

void DrawNewAtOnce(Canvas& canvas, const char* text) {
    const DrawingOp op = canvas.list.ops.back();
    canvas.list.ops.pop_back();
    canvas.list.touched.pop_back();
    DrawOperation(Rasterised(canvas), op, text);
}

Surface& Rasterised(Canvas& canvas) {
    DrawingList& list = canvas.list;
    if (list.ops.empty()) return canvas.pixels;
    Sweep(list);
    for (const DrawingOp& op : list.ops)
        DrawOperation(canvas.pixels, op, list.text.data() + op.textStart);
    list.ops.clear();
    list.touched.clear();
    list.text.clear();
    list.swept = 0;
    return canvas.pixels;
}

void FillCanvas(Canvas& canvas, const PixelRect& clip, const PixelRect& r, uint32_t rgb) {
    DrawingOp* op = NewDrawing(canvas, DrawingOp::Kind::Fill, false, r, clip);
    if (!op) return;
    op->fill = rgb;
    RecordNewDrawing(canvas, *op, nullptr);
}

size_t RecordedOperations(Canvas& canvas) {
    Sweep(canvas.list);
    return canvas.list.ops.size();
}

} // namespace platform
