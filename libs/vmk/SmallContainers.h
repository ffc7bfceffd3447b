#pragma once
// Fixed-capacity, inline-first and sorted containers (Boost.Container) on the
// engine heap.

#include "libs/vmk/Allocator.h"

#include <boost/container/devector.hpp>
#include <boost/container/flat_map.hpp>
#include <boost/container/flat_set.hpp>
#include <boost/container/small_vector.hpp>
#include <boost/container/static_vector.hpp>

#include <functional>

namespace vmk {

// Room for N elements inside the object; grows on the heap beyond.
template <class T, std::size_t N>
using small_vector = boost::container::small_vector<T, N, allocator<T>>;
// Never more than N elements, never on the heap.
template <class T, std::size_t N>
using static_vector = boost::container::static_vector<T, N>;
template <class K, class V, class Compare = std::less<K>>
using flat_map = boost::container::flat_map<K, V, Compare, allocator<std::pair<K, V>>>;
template <class K, class Compare = std::less<K>>
using flat_set = boost::container::flat_set<K, Compare, allocator<K>>;
template <class T>
using devector = boost::container::devector<T, allocator<T>>;

} // namespace vmk
