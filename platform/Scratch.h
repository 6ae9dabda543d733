#pragma once
// Vectors lent out for one walk or one call and kept for the next, so that a frame doing what the
// frame before did allocates nothing. Leases nest (a walk inside a walk gets a vector of its own)
// and go back in the reverse order; a vector is emptied when it goes back, so that what it held
// (shared pointers, say) is let go at once.
#include <cstddef>
#include <deque>
#include <vector>

namespace cp {

template <class T> class ScratchVectors {
public:
    class Lease {
    public:
        explicit Lease(ScratchVectors& pool) : pool_(pool), v_(pool.Take()) {}
        ~Lease() {
            v_.clear();
            --pool_.depth_;
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        std::vector<T>& operator*() const { return v_; }
        std::vector<T>* operator->() const { return &v_; }

    private:
        ScratchVectors& pool_;
        std::vector<T>& v_;
    };

    // Makes `depth` vectors ready, each with room for `n` items (as a scene starts).
    void Reserve(std::size_t depth, std::size_t n) {
        while (store_.size() < depth) store_.emplace_back();
        for (auto& v : store_) v.reserve(n);
    }

private:
    std::vector<T>& Take() {
        if (depth_ == store_.size()) store_.emplace_back(); // a deque keeps the others where they are
        return store_[depth_++];
    }
    std::deque<std::vector<T>> store_;
    std::size_t depth_ = 0;
};

} // namespace cp
