#include "records/rx_id_index.h"

#include <algorithm>

namespace {
// Ids are serials handed out from 1, so most are below the count; one far beyond it goes into the map.
constexpr uint32_t kDenseSlack = 65536;
} // namespace

int32_t TRxIdIndex::Lookup(uint32_t Id) const {
    if (Id < FDense.size()) return FDense[Id] - 1;
    const auto It = FSparse.find(Id);
    return It == FSparse.end() ? -1 : It->second;
}

void TRxIdIndex::Add(int32_t From, int32_t To) {
    const uint32_t Dense = static_cast<uint32_t>(To) + kDenseSlack;
    for (int32_t I = From; I < To; ++I) {
        const uint32_t Id = RxLineId(FP, I);
        if (Id < Dense) {
            if (Id >= FDense.size()) FDense.resize(std::max<size_t>(Id + 1, FDense.size() * 3 / 2), 0);
            if (FDense[Id] == 0) FDense[Id] = I + 1; // the first line with the id, as RxFindIndex finds it
        } else {
            FSparse.try_emplace(Id, I);
        }
    }
    FCount = To;
}

void TRxIdIndex::Rebuild() {
    FDense.clear();
    FSparse.clear();
    FCount = 0;
    const TRxHead *H = FP.Head();
    FBlock = H;
    FStamp = H ? H->rVersion : 0;
    FChanges = H ? H->rModifCnt : 0;
    FAdopted = RxBlocksAdopted();
    if (H && H->rIDSize) Add(0, H->rCount);
}

bool TRxIdIndex::Unchanged() const {
    const TRxHead *H = FP.Head();
    return H == FBlock && FAdopted == RxBlocksAdopted() &&
           (!H || (FStamp == H->rVersion && FChanges == H->rModifCnt && FCount == H->rCount));
}

// A line found is checked against its id: with each id on one line, a line that moved (a delete, an insert, a sort,
// another block) shows another id there. An id not found may be on a line appended since, which is indexed then;
// only when the container changed otherwise is the whole index rebuilt.
int32_t TRxIdIndex::Find(uint32_t Id) {
    const TRxHead *H = FP.Head();
    if (Id == 0 || !H || !H->rIDSize) return -1;
    if (H->rVersion != FStamp || H->rCount < FCount) Rebuild();
    int32_t I = Lookup(Id);
    if (I >= 0 && I < H->rCount && RxLineId(FP, I) == Id) return I;
    if (I < 0 && FCount < H->rCount) {
        Add(FCount, H->rCount);
        I = Lookup(Id);
        if (I >= 0 && I < H->rCount && RxLineId(FP, I) == Id) return I;
    }
    if (I < 0 && Unchanged()) return -1;
    Rebuild();
    return Lookup(Id);
}
