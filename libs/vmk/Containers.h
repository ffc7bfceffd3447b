#pragma once
// The standard containers of the engine, allocating through the engine heap.

#include "libs/vmk/Allocator.h"

#include <deque>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vmk {

template <class T>
using vector = std::vector<T, allocator<T>>;
template <class T>
using deque = std::deque<T, allocator<T>>;
template <class T>
using list = std::list<T, allocator<T>>;
template <class K, class V, class Compare = std::less<K>>
using map = std::map<K, V, Compare, allocator<std::pair<const K, V>>>;
template <class K, class Compare = std::less<K>>
using set = std::set<K, Compare, allocator<K>>;
template <class K, class V, class Hash = std::hash<K>, class Eq = std::equal_to<K>>
using unordered_map = std::unordered_map<K, V, Hash, Eq, allocator<std::pair<const K, V>>>;
template <class K, class Hash = std::hash<K>, class Eq = std::equal_to<K>>
using unordered_set = std::unordered_set<K, Hash, Eq, allocator<K>>;

using string = std::basic_string<char, std::char_traits<char>, allocator<char>>;

} // namespace vmk

template <>
struct std::hash<vmk::string> {
    size_t operator()(const vmk::string& text) const noexcept
    {
        return std::hash<std::string_view>{}(std::string_view(text));
    }
};
