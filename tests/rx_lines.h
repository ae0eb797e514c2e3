// A container's lines (as UTF-8, separators as ¹ ² ³) and ids, for comparing with expected tables.
#pragma once

#include <string>
#include <vector>

#include "records/rx_memory.h"
#include "test_text.h"

inline std::vector<std::string> Lines(const TRxP &P) {
    std::vector<std::string> R;
    int32_t I = -1;
    TTextPtr Text;
    while (RxNextIndex(P, I, Text))
        R.push_back(U8(Text));
    return R;
}

inline std::vector<uint32_t> Ids(const TRxP &P) {
    std::vector<uint32_t> R;
    for (int32_t I = 0; I < RxCount(P, 0); ++I)
        R.push_back(RxLineId(P, I));
    return R;
}
