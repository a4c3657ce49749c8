// Drawing lists (gdi.h): recording the drawing operations on a canvas,
// sweeping out those that later opaque operations cover, and rasterising
// the rest in their order.
#include "gdi/gdi.h"

#include <algorithm>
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

// Eight coordinates, compared all at once.
using Lanes = int16_t __attribute__((vector_size(16)));
constexpr size_t LaneCount = sizeof(Lanes) / sizeof(int16_t);

Lanes Splat(int v) {
    return Lanes{} + static_cast<int16_t>(v);
}

bool AnyLane(const Lanes& v) {
    uint64_t words[2];
    std::memcpy(words, &v, sizeof v);
    return (words[0] | words[1]) != 0;
}

bool Within(const PixelRect& r, const PixelRect& c) {
    return c.left <= r.left && c.top <= r.top && c.right >= r.right && c.bottom >= r.bottom;
}

// The covers of the operations a sweep has kept so far (all later than the
// one it looks at), one coordinate a row, eight at a time, in 16-bit surface
// coordinates (see ListFits). A cover that a new one holds adds nothing
// and makes way for it, so the set stays small (the cleared plot takes the
// place of the bars drawn on it). Places past the last in its row hold
// nothing and lie in nothing: their top is above, their left, right and
// bottom below every coordinate. The set is bounded: a sweep past more
// covers than it holds keeps the first ones, and only drops less. The cover
// that held the last rectangle asked about is tried first, since operations
// come in runs under one cover (the bars of a chart under its cleared plot).
struct CoverSet {
    static constexpr size_t Capacity = 256;
    static constexpr size_t Rows = Capacity / LaneCount;
    static constexpr PixelRect Nothing{INT16_MIN, INT16_MAX, INT16_MIN, INT16_MIN};
    Lanes left[Rows], top[Rows], right[Rows], bottom[Rows];
    size_t operation[Capacity]; // the list's index of the operation of each cover
    size_t count = 0;
    PixelRect lastHolder = Nothing;

    // True when one cover of the set holds r; *holder is then the index of
    // its operation, or unchanged when the last holder held r too. Otherwise,
    // when `add`, r goes into the set as the cover of the operation at
    // `index`, and the covers it holds make way for it (found in the same
    // pass over the set).
    bool HoldsElseAdd(const PixelRect& r, bool add, size_t index, size_t* holder) {
        if (Within(r, lastHolder)) return true;
        const Lanes rl = Splat(r.left), rt = Splat(r.top);
        const Lanes rr = Splat(r.right), rb = Splat(r.bottom);
        Lanes held = Splat(0);
        for (size_t i = 0, rows = UsedRows(); i < rows; ++i) {
            if (AnyLane((left[i] <= rl) & (top[i] <= rt) & (right[i] >= rr) & (bottom[i] >= rb))) {
                size_t lane = i * LaneCount;
                while (!Within(r, At(lane))) ++lane;
                lastHolder = At(lane);
                *holder = operation[lane];
                return true;
            }
            held |= (left[i] >= rl) & (top[i] >= rt) & (right[i] <= rr) & (bottom[i] <= rb);
        }
        if (!add) return false;
        if (AnyLane(held)) DropHeldBy(r);
        if (count == Capacity) return false;
        Put(count, r, index);
        ++count;
        return false;
    }

  private:
    size_t UsedRows() const { return (count + LaneCount - 1) / LaneCount; }
    PixelRect At(size_t i) const {
        const size_t row = i / LaneCount, lane = i % LaneCount;
        return PixelRect{left[row][lane], top[row][lane], right[row][lane], bottom[row][lane]};
    }
    void Put(size_t i, const PixelRect& c, size_t index) {
        operation[i] = index;
        const size_t row = i / LaneCount, lane = i % LaneCount;
        if (lane == 0 && i == count) {
            left[row] = right[row] = bottom[row] = Splat(INT16_MIN);
            top[row] = Splat(INT16_MAX);
        }
        left[row][lane] = static_cast<int16_t>(c.left);
        top[row][lane] = static_cast<int16_t>(c.top);
        right[row][lane] = static_cast<int16_t>(c.right);
        bottom[row][lane] = static_cast<int16_t>(c.bottom);
    }
    // Takes out the covers that c holds, the rest keeping their order.
    void DropHeldBy(const PixelRect& c) {
        size_t kept = 0;
        for (size_t i = 0; i < count; ++i)
            if (!Within(At(i), c)) Put(kept++, At(i), operation[i]);
        for (size_t i = kept; i < count; ++i) Put(i, Nothing, 0);
        count = kept;
    }
};

PixelRect RectOf(const TouchedPixels& t) {
    return PixelRect{t.left, t.top, t.right, t.bottom};
}

// Takes out every operation whose pixels all lie within what a later
// operation sets, going from the newest back; the rest, and their
// characters, move down in their order.
//
// A later operation that sets every pixel of its own holds an earlier one
// whether the sweep keeps it or not (one it takes out lies in a later cover
// still), so before asking the set of covers the sweep tries the operation
// as many places on as the last holder it found there: a window repainting
// the same things finds each under its own repaint at the first try.
void Sweep(DrawingList& list) {
    const size_t n = list.ops.size();
    if (list.swept == n) return;
    list.kept.assign(n, 0);
    CoverSet covers;
    size_t period = 0; // how far on the last holder found in the set lay
    for (size_t i = n; i-- > 0;) {
        const TouchedPixels& t = list.touched[i];
        const PixelRect touched = RectOf(t);
        if (period != 0 && i + period < n) {
            const TouchedPixels& later = list.touched[i + period];
            if (later.setsEvery && Within(touched, RectOf(later))) continue;
        }
        size_t holder = i + period;
        if (covers.HoldsElseAdd(touched, t.setsEvery, i, &holder)) {
            period = holder - i;
            continue;
        }
        list.kept[i] = 1;
    }
    size_t kept = 0, textKept = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!list.kept[i]) continue;
        DrawingOp& op = list.ops[kept];
        if (kept != i) {
            op = list.ops[i];
            list.touched[kept] = list.touched[i];
        }
        if (op.kind == DrawingOp::Kind::Text) {
            if (op.textStart != textKept)
                std::memmove(list.text.data() + textKept, list.text.data() + op.textStart,
                             op.textCount);
            op.textStart = static_cast<uint32_t>(textKept);
            textKept += op.textCount;
        }
        ++kept;
    }
    list.ops.resize(kept);
    list.touched.resize(kept);
    list.text.resize(textKept);
    list.swept = kept;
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
