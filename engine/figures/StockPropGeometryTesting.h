// Test access to the stock prop mesh loader.
#pragma once

#include "engine/figures/StockPropGeometry.h"

using StockPropGeometryStateScope = ScopedState<StockPropGeometryState>;

inline StockGeometryLoader SetStockGeometryLoader(StockGeometryLoader loader) {
    StockGeometryLoader old = GetStockPropGeometryState().loader;
    GetStockPropGeometryState().loader = loader;
    return old;
}
