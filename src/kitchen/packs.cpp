#include "kitchen/packs.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace {

// The most totals the exact choice looks at; a need beyond it (a tonne of flour in grams of odd packs) takes the best
// single size instead.
constexpr Quantity kMaxSteps = 200'000;

// One size only: the one that covers the need with the least left over, then the fewest packs.
void SingleSize(Quantity Need, const std::vector<TPack> &Packs, TPackChoice &Choice) {
    size_t Best = Packs.size();
    Quantity BestLeft = 0, BestCount = 0;
    for (size_t K = 0; K < Packs.size(); ++K) {
        if (Packs[K].Size <= 0) continue;
        const Quantity Count = (Need + Packs[K].Size - 1) / Packs[K].Size, Left = Count * Packs[K].Size - Need;
        if (Best == Packs.size() || Left < BestLeft || (Left == BestLeft && Count < BestCount))
            Best = K, BestLeft = Left, BestCount = Count;
    }
    Choice.Counts[Best] = static_cast<int32_t>(BestCount);
}

} // namespace

bool ChoosePacks(Quantity Need, const std::vector<TPack> &Packs, TPackChoice &Choice) {
    Choice = TPackChoice();
    Choice.Counts.assign(Packs.size(), 0);
    Quantity Step = 0, Largest = 0, Smallest = 0;
    for (const TPack &P : Packs)
        if (P.Size > 0)
            Step = std::gcd(Step, P.Size), Largest = std::max(Largest, P.Size),
            Smallest = Smallest ? std::min(Smallest, P.Size) : P.Size;
    if (Need <= 0 || Step == 0) return false;
    // Sizes converted from another unit rarely share a step ("333,3333 g"): a thousandth of the smallest pack is step
    // enough, and the sizes are counted in it, rounded.
    Step = std::max(Step, Smallest / 1000);
    // A best choice holds less than the need and one largest pack: a pack more could be left out.
    const Quantity Steps = (Need + Largest) / Step + 3;
    if (Steps > kMaxSteps) {
        SingleSize(Need, Packs, Choice);
    } else {
        // Fewest packs that hold exactly T steps, and the pack added last; the first total that holds the need (the
        // real sizes added up, as the counted ones are rounded) wins.
        constexpr int32_t kNone = std::numeric_limits<int32_t>::max();
        const auto StepsOf = [&](size_t K) { return std::max<Quantity>(1, (Packs[K].Size + Step / 2) / Step); };
        std::vector<int32_t> Fewest(static_cast<size_t>(Steps), kNone), Last(static_cast<size_t>(Steps), -1);
        Fewest[0] = 0;
        const Quantity First = std::max<Quantity>(1, Need / Step - static_cast<Quantity>(Packs.size()));
        std::vector<int32_t> Counts(Packs.size());
        for (Quantity T = 1; T < Steps; ++T) {
            for (size_t K = 0; K < Packs.size(); ++K) {
                const Quantity S = StepsOf(K);
                if (Packs[K].Size <= 0 || S > T || Fewest[size_t(T - S)] == kNone) continue;
                const int32_t N = Fewest[size_t(T - S)] + 1;
                // Equal counts: the larger pack, so that a choice reads as few sizes as it can.
                if (N < Fewest[size_t(T)] ||
                    (N == Fewest[size_t(T)] && Packs[K].Size > Packs[size_t(Last[size_t(T)])].Size))
                    Fewest[size_t(T)] = N, Last[size_t(T)] = static_cast<int32_t>(K);
            }
            if (T < First || Fewest[size_t(T)] == kNone) continue;
            std::fill(Counts.begin(), Counts.end(), 0);
            Quantity Held = 0;
            for (Quantity U = T; U > 0;) {
                const size_t K = static_cast<size_t>(Last[size_t(U)]);
                ++Counts[K];
                Held += Packs[K].Size;
                U -= StepsOf(K);
            }
            if (Held >= Need) {
                Choice.Counts = Counts;
                break;
            }
        }
        if (std::all_of(Choice.Counts.begin(), Choice.Counts.end(), [](int32_t C) { return C == 0; }))
            SingleSize(Need, Packs, Choice);
    }
    // Sizes counted rounded may fall a hair short of the need: a smallest pack more then.
    Quantity Held = 0;
    size_t Small = Packs.size();
    for (size_t K = 0; K < Packs.size(); ++K) {
        Held += Choice.Counts[K] * Packs[K].Size;
        if (Packs[K].Size > 0 && (Small == Packs.size() || Packs[K].Size < Packs[Small].Size)) Small = K;
    }
    if (Held < Need) ++Choice.Counts[Small];
    Choice.Priced = true;
    for (size_t K = 0; K < Packs.size(); ++K) {
        if (!Choice.Counts[K]) continue;
        Choice.Total += Choice.Counts[K] * Packs[K].Size;
        Choice.Packs += Choice.Counts[K];
        Choice.Price += Choice.Counts[K] * Packs[K].Price;
        Choice.Priced = Choice.Priced && Packs[K].Price > 0;
    }
    Choice.Left = Choice.Total - Need;
    return true;
}

std::u16string PackChoiceText(const TPackChoice &Choice, const std::vector<TPack> &Packs, int32_t UnitType) {
    // The larger packs first.
    std::vector<size_t> Order;
    for (size_t K = 0; K < Packs.size() && K < Choice.Counts.size(); ++K)
        if (Choice.Counts[K] > 0) Order.push_back(K);
    std::stable_sort(Order.begin(), Order.end(), [&](size_t A, size_t B) { return Packs[A].Size > Packs[B].Size; });
    std::u16string Text;
    for (const size_t K : Order) {
        Quantity Shown = 0;
        std::u16string Unit;
        ShowUnit(UnitType, Packs[K].Size, Shown, Unit);
        if (!Text.empty()) Text += u" + ";
        const std::u16string Count = QuantityText(u"", Choice.Counts[K] * kQuantityOne);
        // "bakje" counts as "bakje,bakjes": two of them are "2 bakjes".
        Text += Packs[K].Name.empty() ? Count + u" ×"
                                      : QuantityText(ListUnit(Packs[K].Name), Choice.Counts[K] * kQuantityOne);
        Text += u" (" + (Packs[K].SizeText.empty() ? QuantityText(Unit, Shown) : Packs[K].SizeText) + u")";
    }
    return Text;
}
