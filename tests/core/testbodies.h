// Small library classes used by the object-model tests.
#pragma once

#include "wycommon.h"

#include <vector>

// A body that counts its closes and destructions in caller-owned counters.
class CountingBody : public WYBody {
public:
    CountingBody(int* closes = nullptr, int* deaths = nullptr) : closes_(closes), deaths_(deaths) {}
    ~CountingBody() override {
        if (deaths_) ++*deaths_;
    }
    unsigned long Close() override {
        if (closes_) ++*closes_;
        closed = true;
        return 0;
    }
    WYCLASSID GetClassID() const override { return WYCLASSID_WYBODY; }
    bool closed = false;

private:
    int* closes_;
    int* deaths_;
};

// A handle over CountingBody.
class CountingHandle : public WYSmartPtr {
public:
    CountingHandle() = default;
    explicit CountingHandle(CountingBody* body) : WYSmartPtr(body) {}
    WYCLASSID GetClassID() const override { return WYCLASSID_WYSMARTPTR; }
    CountingBody* body() const { return static_cast<CountingBody*>(Body); }
};

// A plain (non-body) library object that records its destruction order.
class Plain : public WYPendrelClass {
public:
    explicit Plain(int id = 0, std::vector<int>* order = nullptr) : id_(id), order_(order) {}
    ~Plain() override {
        if (order_) order_->push_back(id_);
    }
    WYCLASSID GetClassID() const override { return WYCLASSID_WYPENDRELCLASS; }
    int id() const { return id_; }

private:
    int id_;
    std::vector<int>* order_;
};
