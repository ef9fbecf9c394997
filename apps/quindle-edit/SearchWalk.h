// SPDX-License-Identifier: MIT
// Every hit of a search over the whole data (or the selection, where the request asks for it), found in slices so that the caller can show progress, keep its window painting and
// stop when the user cancels.
#pragma once

#include "FindDialog.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

using quindle::TSearchHit;

// Called between slices with the share done (0 to 1); answering false stops the walk.
using TWalkProgress = std::function<bool(double done)>;

struct TWalkResult {
  std::vector<TSearchHit> Hits;
  bool Capped = false;     // more hits exist than the cap let in
  bool Cancelled = false;  // the progress callback stopped the walk
};

// The hits left to right, each hit's successor searched from the byte after its start
// (overlapping ones included) or, with disjoint, after its end; at most cap of them.
TWalkResult WalkHits(const quindle::TCustomQuindle& control, const TSearchRequest& request, size_t cap, bool disjoint,
                     const TWalkProgress& progress);

// The first hit of the request at or after from within the searched bytes.
TSearchHit NextHit(const quindle::TCustomQuindle& control, const TSearchRequest& request, int32_t from);

// At least the number of bytes a hit of the request covers.
int64_t HitLengthBound(const quindle::TCustomQuindle& control, const TSearchRequest& request);

// The bytes around a hit as hex ("41 42 [43 44] 45"), at most context bytes on either side.
QString HitContext(const quindle::TCustomQuindle& control, const TSearchHit& hit, int32_t context = 4);
