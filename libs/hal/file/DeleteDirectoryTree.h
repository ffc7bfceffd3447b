#pragma once
// Parallel removal of a directory tree.

#include "libs/hal/file/FilePath.h"

#include <cstdint>

namespace zun {

// At most this many threads besides the caller work on one tree.
constexpr int TREE_DELETION_HELPER_THREADS = 3;

// Removes the directory with everything below it, subdirectories in parallel
// on a bounded number of threads (the caller takes the rest, and everything
// when no thread can be created). Returns the number of non-directory entries
// it tried to unlink, failures included, once the whole tree is processed.
// Symbolic links are unlinked, never followed; only directories are given the
// owner permissions needed to empty them. Nothing is reported: a directory
// that cannot be emptied stays in place.
int32_t DeleteDirectoryTree(const FilePath& path);

namespace detail {
// Called with a directory's path after its mode has been looked at and
// before it is changed. For tests, which change the tree in that window.
using TreeDeletionHook = void (*)(const FilePath& path);
void SetTreeDeletionHook(TreeDeletionHook hook);
} // namespace detail

} // namespace zun
