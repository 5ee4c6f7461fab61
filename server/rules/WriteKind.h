#pragma once
// How a write reaches the tree: a plain write (PUT, PATCH, DELETE) or a compare-and-set (a PUT
// with If-Match, the transaction step). Rules see it as the boolean `cas`, so a node can be
// written only by compare-and-set.

namespace server::rules {

enum class WriteKind { Plain, CompareAndSet };

}  // namespace server::rules
