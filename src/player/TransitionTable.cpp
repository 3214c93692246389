// The numbered effects: effect N is row N of the table.
#include "player/TransitionFamilies.h"

#include <functional>
#include <memory>
#include <type_traits>

namespace kalido {

using namespace transitions;

namespace {

// One numbered effect: its display name and a factory that builds a fresh transition object on
// each call. Because nothing is shared between calls, every transition that is made gets its own
// state, such as a cell mask, a noise table or a random generator. Two playing transitions of the
// same number never disturb each other.
struct Row
{
    // Display name, returned by TransitionName as Latin-1 text.
    const char *name;
    // Builds a new instance of the effect's class with the arguments fixed in the row; ownership
    // passes to the caller.
    std::function<std::unique_ptr<TTransition>()> make;
};

// Builds a row for class T. The constructor arguments are given once here and replayed on each
// make() call, so every instance of the same effect is constructed identically.
template <typename T, typename... Args> Row row(const char *name, Args... args)
{
    // The lambda captures the arguments by value, so the row keeps them after this call returns.
    // Each seed is therefore replayed unchanged, and every run of a seeded effect shows the same
    // random pattern.
    return {name, [=] { return std::make_unique<T>(args...); }};
}

// Packs the crisscross settings in the order the Layout fields are declared: even rows, odd rows,
// even columns, odd columns, then the corner whose bars start first. Rows take Left or Right and
// columns take Top or Bottom.
CrisscrossTransition::Layout cross(Side evenRow, Side oddRow, Side evenCol, Side oddCol, Corner stagger)
{
    // Aggregate initialisation relies on the field order of Layout; reordering those fields would
    // silently swap sides here.
    return {evenRow, oddRow, evenCol, oddCol, stagger};
}

using L = Side;
using F = FadeTransition;
using W = WipeTransition;
using P = PushTransition;
using R = RectWipe;
using C = CircularWipe;
using E = ExpandTransition;
using S = ShrinkTransition;
using B = BarsTransition;
using Bl = BlindsTransition;
using Sw = SweepTransition;

// Position in this array is the effect number minus one, so inserting or removing a row renumbers
// every later effect. In each seeded row the seed equals that row's effect number: Random Points
// is effect 25 with seed 25, the bars run 81..90 and the shreds 91..110. Seeds are literals, so
// moving a row keeps its pattern but breaks that match. Push sides name where the new picture
// enters: "Push Left and Slide out" passes Right.
const Row Rows[] = {
    row<F>("Cross Fade", F::Cross),
    row<F>("Fade Out", F::Out),
    row<F>("Fade In", F::In),
    row<F>("Fade Out then In", F::OutThenIn),
    row<W>("Wipe Left to Right", L::Left, W::Edge::Hard),
    row<W>("Wipe Left to Right 2", L::Left, W::Edge::Soft),
    row<W>("Wipe Right to Left", L::Right, W::Edge::Hard),
    row<W>("Wipe Right to Left 2", L::Right, W::Edge::Soft),
    row<W>("Wipe Top to Bottom", L::Top, W::Edge::Hard),
    row<W>("Wipe Top to Bottom 2", L::Top, W::Edge::Soft),
    row<W>("Wipe Bottom to Top", L::Bottom, W::Edge::Hard),
    row<W>("Wipe Bottom to Top 2", L::Bottom, W::Edge::Soft),
    row<SlideTransition>("Slide from Top Left", -1, -1),
    row<SlideTransition>("Slide from Top Right", 1, -1),
    row<SlideTransition>("Slide from Bottom Left", -1, 1),
    row<SlideTransition>("Slide from Bottom Right", 1, 1),
    row<P>("Push Left to Right", L::Left, P::Push),
    row<P>("Slide Out Left to Right", L::Left, P::SlideOut),
    row<P>("Push Right to Left", L::Right, P::Push),
    row<P>("Slide Out Right to Left", L::Right, P::SlideOut),
    row<P>("Push Top to Bottom", L::Top, P::Push),
    row<P>("Slide Out Top to Bottom", L::Top, P::SlideOut),
    row<P>("Push Bottom to Top", L::Bottom, P::Push),
    row<P>("Slide Out Bottom to Top", L::Bottom, P::SlideOut),
    row<RandomPointsTransition>("Random Points", 25u),
    row<RandomBoxesTransition>("Random Boxes", 26u),
    row<R>("Wipe Out from Center", R::OutFromCenter),
    row<R>("Wipe In to Center", R::InToCenter),
    row<E>("Expand Out from Center", Anchor{0.5, 0.5}, Axes::Both),
    row<ExpandInTransition>("Expand In to Center"),
    row<E>("Expand from Left", Anchor{0.0, 0.5}, Axes::Horizontal),
    row<E>("Expand from Right", Anchor{1.0, 0.5}, Axes::Horizontal),
    row<E>("Expand from Top", Anchor{0.5, 0.0}, Axes::Vertical),
    row<E>("Expand from Bottom", Anchor{0.5, 1.0}, Axes::Vertical),
    row<E>("Expand from Top Left", Anchor{0.0, 0.0}, Axes::Both),
    row<E>("Expand from Top Right", Anchor{1.0, 0.0}, Axes::Both),
    row<E>("Expand from Bottom Left", Anchor{0.0, 1.0}, Axes::Both),
    row<E>("Expand from Bottom Right", Anchor{1.0, 1.0}, Axes::Both),
    row<E>("Expand in from Left", Anchor{0.0, 0.5}, Axes::Both),
    row<E>("Expand in from Right", Anchor{1.0, 0.5}, Axes::Both),
    row<E>("Expand in from Top", Anchor{0.5, 0.0}, Axes::Both),
    row<E>("Expand in from Bottom", Anchor{0.5, 1.0}, Axes::Both),
    row<S>("Expand in to Vertical Center", Anchor{0.5, 0.5}, Axes::Horizontal),
    row<S>("Expand in to Horizon", Anchor{0.5, 0.5}, Axes::Vertical),
    row<E>("Expand in from Sides", Anchor{0.5, 0.5}, Axes::Horizontal, E::Pieces::Halves),
    row<E>("Expand in from Top and Bottom", Anchor{0.5, 0.5}, Axes::Vertical, E::Pieces::Halves),
    row<E>("Expand out from Horizon", Anchor{0.5, 0.5}, Axes::Vertical),
    row<E>("Expand out from Vertical Center", Anchor{0.5, 0.5}, Axes::Horizontal),
    row<R>("Wipe from Top Left", R::FromCorner, Corner::TopLeft),
    row<R>("Wipe from Top Right", R::FromCorner, Corner::TopRight),
    row<R>("Wipe from Bottom Left", R::FromCorner, Corner::BottomLeft),
    row<R>("Wipe from Bottom Right", R::FromCorner, Corner::BottomRight),
    row<R>("Wipe from Horizon", R::Horizon),
    row<R>("Wipe in from Sides", R::InFromSides),
    row<R>("Wipe out from Vertical Center", R::VerticalCenter),
    row<BuildUpTransition>("Build up from Left", L::Left),
    row<BuildUpTransition>("Build up from Right", L::Right),
    row<BuildUpTransition>("Build up from Top", L::Top),
    row<BuildUpTransition>("Build up from Bottom", L::Bottom),
    row<UnrollTransition>("Unroll from Left", L::Left),
    row<UnrollTransition>("Unroll from Right", L::Right),
    row<UnrollTransition>("Unroll from Top", L::Top),
    row<UnrollTransition>("Unroll from Bottom", L::Bottom),
    row<SlideTransition>("Slide in from Left", -1, 0),
    row<SlideTransition>("Slide in from Right", 1, 0),
    row<SlideTransition>("Slide in from Top", 0, -1),
    row<SlideTransition>("Slide in from Bottom", 0, 1),
    row<SplitSlideTransition>("Slide in from Top and Bottom"),
    row<S>("Shrink to Top Left", Anchor{0.0, 0.0}, Axes::Both),
    row<S>("Shrink to Top Right", Anchor{1.0, 0.0}, Axes::Both),
    row<S>("Shrink to Bottom Left", Anchor{0.0, 1.0}, Axes::Both),
    row<S>("Shrink to Bottom Right", Anchor{1.0, 1.0}, Axes::Both),
    row<S>("Shrink to Center", Anchor{0.5, 0.5}, Axes::Both),
    row<R>("Quarters Wipe in to Center", R::Quarters),
    row<QuartersTransition>("Quarters Expand to Center", QuartersTransition::Motion::Stretch),
    row<QuartersTransition>("Quarters Slide in to Center", QuartersTransition::Motion::Slide),
    row<CurvedWipe>("Curved Wipe from Left", L::Left),
    row<CurvedWipe>("Curved Wipe from Right", L::Right),
    row<CurvedWipe>("Curved Wipe from Top", L::Top),
    row<CurvedWipe>("Curved Wipe from Bottom", L::Bottom),
    row<B>("Bars in from Left", L::Left, B::OneSide, 81u),
    row<B>("Bars in from Right", L::Right, B::OneSide, 82u),
    row<B>("Bars from Top", L::Top, B::OneSide, 83u),
    row<B>("Bars from Bottom", L::Bottom, B::OneSide, 84u),
    row<B>("Bars Left then Right", L::Left, B::OneThenOther, 85u),
    row<B>("Bars Right then Left", L::Right, B::OneThenOther, 86u),
    row<B>("Bars Top then Bottom", L::Top, B::OneThenOther, 87u),
    row<B>("Bars Bottom then Top", L::Bottom, B::OneThenOther, 88u),
    row<B>("Bars from both Sides", L::Left, B::Alternate, 89u),
    row<B>("Bars from Top and Bottom", L::Top, B::Alternate, 90u),
    row<ShredTransition>("Shredded from Left", Shred::FromLeft, 91u),
    row<ShredTransition>("Shredded from Right", Shred::FromRight, 92u),
    row<ShredTransition>("Shredded from Top", Shred::FromTop, 93u),
    row<ShredTransition>("Shredded from Bottom", Shred::FromBottom, 94u),
    row<ShredTransition>("Shredded from Top and Left", Shred::FromTopAndLeft, 95u),
    row<ShredTransition>("Shredded from Top and Right", Shred::FromTopAndRight, 96u),
    row<ShredTransition>("Shredded from Bottom and Left", Shred::FromBottomAndLeft, 97u),
    row<ShredTransition>("Shredded from Bottom and Right", Shred::FromBottomAndRight, 98u),
    row<ShredTransition>("Shredded from Horizon and Left", Shred::FromHorizonAndLeft, 99u),
    row<ShredTransition>("Shredded from Horizon and Right", Shred::FromHorizonAndRight, 100u),
    row<ShredTransition>("Shredded from Top and Vertical Center", Shred::FromTopAndVerticalCenter, 101u),
    row<ShredTransition>("Shredded from Bottom and Vertical Center", Shred::FromBottomAndVerticalCenter,
                         102u),
    row<ShredTransition>("Shredded to Center", Shred::ToCenter, 103u),
    row<ShredTransition>("Shredded from Center", Shred::FromCenter, 104u),
    row<ShredTransition>("Shredded in to Horizon", Shred::InToHorizon, 105u),
    row<ShredTransition>("Shredded in to Vertical Center", Shred::InToVerticalCenter, 106u),
    row<ShredTransition>("Shredded out from Horizon", Shred::OutFromHorizon, 107u),
    row<ShredTransition>("Shredded out from Vertical Center", Shred::OutFromVerticalCenter, 108u),
    row<ShredTransition>("Rectangular Shred", Shred::Rectangular, 109u),
    row<ShredTransition>("Triangular Shred to Top Left", Shred::TriangularToTopLeft, 110u),
    row<C>("Curved Wipe from Top Left", C::FromCorner, Corner::TopLeft),
    row<C>("Curved Wipe from Top Right", C::FromCorner, Corner::TopRight),
    row<C>("Curved Wipe from Bottom Left", C::FromCorner, Corner::BottomLeft),
    row<C>("Curved Wipe from Bottom Right", C::FromCorner, Corner::BottomRight),
    row<C>("Circular Wipe from Center", C::FromCenter),
    row<C>("Circular Wipe to Center", C::ToCenter),
    row<CrisscrossTransition>("Crisscross Wipe from Top Left",
                              cross(L::Left, L::Left, L::Top, L::Top, Corner::TopLeft)),
    row<CrisscrossTransition>("Crisscross Wipe from Top Right",
                              cross(L::Right, L::Right, L::Top, L::Top, Corner::TopRight)),
    row<CrisscrossTransition>("Crisscross Wipe from Bottom Left",
                              cross(L::Left, L::Left, L::Bottom, L::Bottom, Corner::BottomLeft)),
    row<CrisscrossTransition>("Crisscross Wipe from Bottom Right",
                              cross(L::Right, L::Right, L::Bottom, L::Bottom, Corner::BottomRight)),
    row<CrisscrossTransition>("Crisscross Wipe Bounce from Top Left",
                              cross(L::Left, L::Right, L::Top, L::Bottom, Corner::TopLeft)),
    row<CrisscrossTransition>("Crisscross Wipe Bounce from Top Right",
                              cross(L::Right, L::Left, L::Top, L::Bottom, Corner::TopRight)),
    row<CrisscrossTransition>("Crisscross Wipe Bounce from Bottom Left",
                              cross(L::Left, L::Right, L::Bottom, L::Top, Corner::BottomLeft)),
    row<CrisscrossTransition>("Crisscross Wipe Bounce from Bottom Right",
                              cross(L::Right, L::Left, L::Bottom, L::Top, Corner::BottomRight)),
    row<CrisscrossTransition>("Crisscross Wipe from Left Right and Top",
                              cross(L::Left, L::Right, L::Top, L::Top, Corner::TopLeft)),
    row<CrisscrossTransition>("Crisscross Wipe from Left Right and Bottom",
                              cross(L::Left, L::Right, L::Bottom, L::Bottom, Corner::BottomLeft)),
    row<CrisscrossTransition>("Crisscross Wipe from Left Top and Bottom",
                              cross(L::Left, L::Left, L::Top, L::Bottom, Corner::TopLeft)),
    row<CrisscrossTransition>("Crisscross Wipe from Top Left Right and Bottom",
                              cross(L::Left, L::Right, L::Top, L::Bottom, Corner::TopRight)),
    row<CrisscrossTransition>("Crisscross Wipe from Right Top and Bottom",
                              cross(L::Right, L::Right, L::Top, L::Bottom, Corner::TopRight)),
    row<CrisscrossTransition>("Crisscross Wipe from Bottom Left Top Right",
                              cross(L::Left, L::Right, L::Bottom, L::Top, Corner::BottomRight)),
    row<DiagonalWipe>("Wipe diagonal from Top Left", Corner::TopLeft),
    row<DiagonalWipe>("Wipe diagonal from Top Right", Corner::TopRight),
    row<DiagonalWipe>("Wipe diagonal from Bottom Left", Corner::BottomLeft),
    row<DiagonalWipe>("Wipe diagonal from Bottom Right", Corner::BottomRight),
    row<Sw>("Diagonal Sweep Clockwise", Sw::Diagonal, Sw::Turn::Clockwise),
    row<Sw>("Diagonal Sweep Counter-Clockwise", Sw::Diagonal, Sw::Turn::CounterClockwise),
    row<Sw>("Sweep Clockwise", Sw::Single, Sw::Turn::Clockwise),
    row<Sw>("Sweep Counter-Clockwise", Sw::Single, Sw::Turn::CounterClockwise),
    row<Sw>("Starburst Clockwise from Center", Sw::Starburst, Sw::Turn::Clockwise),
    row<RotationalTransition>("Rotational Rectangle", RotationalTransition::Shape::Rectangle),
    row<RotationalTransition>("Rotational Star", RotationalTransition::Shape::Star),
    row<SpeckleTransition>("Speckled Wipe from Left", L::Left, 142u),
    row<SpeckleTransition>("Speckled Wipe from Right", L::Right, 143u),
    row<SpeckleTransition>("Speckled Wipe from Top", L::Top, 144u),
    row<SpeckleTransition>("Speckled Wipe from Bottom", L::Bottom, 145u),
    row<P>("Push Left and Slide out", L::Right, P::Parallax),
    row<P>("Push Right and Slide out", L::Left, P::Parallax),
    row<P>("Push up and Slide out", L::Bottom, P::Parallax),
    row<P>("Push down and Slide out", L::Top, P::Parallax),
    row<P>("Push and Squeeze Left", L::Right, P::Squeeze),
    row<P>("Push and Squeeze Right", L::Left, P::Squeeze),
    row<P>("Push and Squeeze up", L::Bottom, P::Squeeze),
    row<P>("Push and Squeeze down", L::Top, P::Squeeze),
    row<Bl>("Horizontal Blinds", L::Top, Bl::Slats::Even, 154u),
    row<Bl>("Vertical Blinds", L::Left, Bl::Slats::Even, 155u),
    row<Bl>("Uneven Blinds from Left", L::Left, Bl::Slats::Uneven, 156u),
    row<Bl>("Uneven Blinds from Right", L::Right, Bl::Slats::Uneven, 157u),
    row<Bl>("Uneven Blinds from Top", L::Top, Bl::Slats::Uneven, 158u),
    row<Bl>("Uneven Blinds from Bottom", L::Bottom, Bl::Slats::Uneven, 159u),
    row<RectanglesTransition>("Rectangles from the Left", L::Left, 160u),
    row<RectanglesTransition>("Rectangles from the Right", L::Right, 161u),
    row<RectanglesTransition>("Rectangles from the Top", L::Top, 162u),
    row<RectanglesTransition>("Rectangles from the Bottom", L::Bottom, 163u),
    row<F>("Zoom In and Fade", F::ZoomIn),
};
// The table length must equal the declared number of effects, so adding or dropping a row without
// updating TransitionCount fails to compile. This is also what keeps every index that passes the
// range checks below inside the array.
static_assert(std::extent_v<decltype(Rows)> == TransitionCount, "one row for every effect number");

} // namespace

// Effects are numbered from 1. A new, independently owned transition is made on each call. For
// example, effect 81 maps to Rows[80], which builds a BarsTransition growing from the left with
// one-side timing and seed 81.
std::unique_ptr<TTransition> CreateTransition(int effect)
{
    // Zero, negative numbers and numbers past the table give no transition rather than reading
    // outside the array, so callers must handle a null result.
    if (effect < 1 || effect > TransitionCount)
        return nullptr;
    // The shift by one maps the 1-based effect number onto the 0-based table.
    return Rows[effect - 1].make();
}

// Looks up the display name of an effect by the same 1-based numbering as CreateTransition, so a
// number's name and its behaviour always come from the same row.
QString TransitionName(int effect)
{
    // An out-of-range number gives an empty string rather than a failure, so callers can test
    // isEmpty() to tell valid numbers apart.
    if (effect < 1 || effect > TransitionCount)
        return {};
    // The names are plain literals in the table, converted with Latin-1 each time a name is asked
    // for; no string is cached between calls.
    return QString::fromLatin1(Rows[effect - 1].name);
}

} // namespace kalido
