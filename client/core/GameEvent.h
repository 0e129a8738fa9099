// One typed event of the event hub: an ordered list of (object, operation) handlers.
#pragma once

#include <concepts>
#include <memory>
#include <type_traits>
#include <vector>

class GameDelegate;

// The address that names an object as a subscriber, the same through any base pointer.
template <class T>
const void* subscriberIdentity(T* object) {
    if constexpr (std::is_polymorphic_v<T>)
        return dynamic_cast<const void*>(object);
    else
        return static_cast<const void*>(object);
}

// The part of every event the hub can reach without knowing its arguments.
class GameEventBase {
  public:
    virtual ~GameEventBase() = default;
    // Removes every handler of the object (named by subscriberIdentity).
    virtual void unsubscribeAll(const void* identity) = 0;
    virtual std::size_t handlerCount() const = 0;
};

// An event whose handlers are member operations taking exactly Args. Subscribing appends;
// unsubscribing removes the last entry with the same object and operation; a raise calls
// the handlers as they were when it started, in order, and an exception from one stops
// the rest and goes on to the raiser. Only the hub raises.
template <class... Args>
class GameEvent : public GameEventBase {
  public:
    template <class T, class C>
    requires std::derived_from<T, C>
    void subscribe(T* object, void (C::*operation)(Args...)) {
        auto next = std::make_shared<List>(*handlers_);
        next->push_back(std::make_shared<const Member<C>>(subscriberIdentity(object),
                                                          static_cast<C*>(object), operation));
        handlers_ = std::move(next);
    }

    template <class T, class C>
    requires std::derived_from<T, C>
    void unsubscribe(T* object, void (C::*operation)(Args...)) {
        const Member<C> wanted(subscriberIdentity(object), static_cast<C*>(object), operation);
        for (auto it = handlers_->rbegin(); it != handlers_->rend(); ++it) {
            if ((*it)->sameAs(wanted)) {
                auto next = std::make_shared<List>(*handlers_);
                next->erase(next->begin() + (handlers_->rend() - it - 1));
                handlers_ = std::move(next);
                return;
            }
        }
    }

    void unsubscribeAll(const void* identity) override {
        auto next = std::make_shared<List>();
        for (const auto& h : *handlers_)
            if (h->object != identity) next->push_back(h);
        handlers_ = std::move(next);
    }

    std::size_t handlerCount() const override { return handlers_->size(); }

  private:
    friend class GameDelegate;

    struct Handler {
        explicit Handler(const void* o) : object(o) {}
        virtual ~Handler() = default;
        virtual void call(Args... args) const = 0;
        virtual bool sameAs(const Handler& other) const = 0;
        const void* object;
    };
    template <class C>
    struct Member final : Handler {
        Member(const void* identity, C* t, void (C::*op)(Args...))
            : Handler(identity), target(t), operation(op) {}
        void call(Args... args) const override { (target->*operation)(args...); }
        bool sameAs(const Handler& other) const override {
            auto* o = dynamic_cast<const Member*>(&other);
            return o != nullptr && o->object == this->object && o->operation == operation;
        }
        C* target;
        void (C::*operation)(Args...);
    };
    using List = std::vector<std::shared_ptr<const Handler>>;

    void raise(Args... args) const {
        // The snapshot keeps the list of this raise alive whatever handlers change.
        std::shared_ptr<const List> snapshot = handlers_;
        for (const auto& h : *snapshot) h->call(args...);
    }

    std::shared_ptr<const List> handlers_ = std::make_shared<const List>();
};
