// Linked into benchmarks that rebuild large arrays on every iteration: freed memory
// stays in the heap from before main on. Otherwise each iteration maps its arrays
// afresh, and on a virtual machine the first-touch page faults swamp the work measured.
#include <malloc.h>

namespace {

const bool kept = [] {
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    return true;
}();

} // namespace
