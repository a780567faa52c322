// One bill-of-quantities item: a price-list code with its quantity and the arithmetic that gives it.
#pragma once

#include <QString>
#include <vector>

namespace sections {

struct T_Quant_voce_capitolato {
    QString code;          // price-list code; empty for an entry without one
    double quantity = 0.0; // per metre of axis for one section, or for one stretch once averaged
    QString formula;       // the arithmetic that gives the quantity, its numbers written out
};

// Item arrays are 1-based: entry 0 is present and holds nothing of use.
using TQuantityItems = std::vector<T_Quant_voce_capitolato>;

} // namespace sections
