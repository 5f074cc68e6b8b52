#pragma once
// Fields that everyone reads and only their owner writes. The model keeps
// indices over a few fields (the positions of network nodes, the bounds and
// points of map objects); they may change only through the owner's operations,
// which tell the indices, and the compiler holds every other writer off.

#include <cstddef>
#include <vector>

// A value read as a `const T&` (so `node.X` reads as an int32_t); assigned only
// by the owner class.
template <class T, class Owner>
class TReadOnly {
public:
    TReadOnly(const TReadOnly&) = default;
    operator const T&() const noexcept { return FValue; }

private:
    friend Owner;
    TReadOnly() = default;
    TReadOnly(const T& value) : FValue(value) {}
    TReadOnly& operator=(const TReadOnly&) = default;
    TReadOnly& operator=(const T& value)
    {
        FValue = value;
        return *this;
    }

    T FValue{};
};

// A list read like a const std::vector (size, indexing, iteration, data);
// changed only by the owner class.
template <class T, class Owner>
class TReadOnlyList {
public:
    using value_type = T;
    using const_iterator = typename std::vector<T>::const_iterator;
    using iterator = const_iterator;

    size_t size() const noexcept { return FItems.size(); }
    bool empty() const noexcept { return FItems.empty(); }
    const T* data() const noexcept { return FItems.data(); }
    const T& operator[](size_t index) const { return FItems[index]; }
    const T& front() const { return FItems.front(); }
    const T& back() const { return FItems.back(); }
    const_iterator begin() const noexcept { return FItems.begin(); }
    const_iterator end() const noexcept { return FItems.end(); }
    operator const std::vector<T>&() const noexcept { return FItems; }
    friend bool operator==(const TReadOnlyList& a, const std::vector<T>& b)
    {
        return a.FItems == b;
    }

private:
    friend Owner;
    TReadOnlyList() = default;
    TReadOnlyList(const TReadOnlyList&) = delete;
    TReadOnlyList& operator=(const TReadOnlyList&) = delete;

    std::vector<T> FItems;
};
