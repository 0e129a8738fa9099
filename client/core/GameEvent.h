// One typed event of the event hub: an ordered list of (object, operation) handlers, and
// the handles that keep a handler subscribed for as long as they live.
//
// A screen keeps its handles in a SubscriptionSet member, fills it when shown and clears it
// when hidden; being destroyed clears it too, so no handler outlives its object:
//
//   class LoginScript : public engine::Behaviour {
//       void OnEnable() override {
//           subscriptions_.add(GameDelegate::onVarifyOTP.subscribe(this,
//           &LoginScript::onVarifyOTP));
//       }
//       void OnDisable() override { subscriptions_.clear(); }
//       void onVarifyOTP();
//       SubscriptionSet subscriptions_;  // last member: released before the rest goes
//   };
//
// A single handle works the same way: `Subscription s = event.subscribe(...)`; `s.reset()`
// or the end of its scope unsubscribes, and `if (s)` tells whether it still holds a handler.
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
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

namespace gameevent {
// What a handle needs from its event, whatever the event's arguments.
class HandlerSource {
  public:
    virtual ~HandlerSource() = default;
    // Removes the handler; atOnce also keeps a raise under way from calling it.
    virtual void release(std::uint64_t id, bool atOnce) = 0;
    virtual bool holds(std::uint64_t id) const = 0;
};
}  // namespace gameevent

// Keeps one handler subscribed while it lives. Move-only. reset() unsubscribes the way the
// hub always has: a raise already under way still calls the handler. Destroying the handle
// means its object is going, so then not even a raise under way calls it again. Outliving
// the event is harmless.
class [[nodiscard]] Subscription {
  public:
    Subscription() = default;
    Subscription(Subscription&& other) noexcept
        : source_(std::move(other.source_)), id_(std::exchange(other.id_, 0)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            reset();
            source_ = std::move(other.source_);
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    // Its object is going: not even a raise under way calls the handler again.
    ~Subscription() { release(true); }

    // Unsubscribes from the next raise on; does nothing when the handle holds no handler.
    void reset() { release(false); }
    // Whether the handler is still subscribed (false once reset, moved from, or removed by
    // the hub's unsubscribe operations).
    explicit operator bool() const {
        auto source = source_.lock();
        return source && source->holds(id_);
    }

  private:
    template <class... Args>
    friend class GameEvent;
    Subscription(std::weak_ptr<gameevent::HandlerSource> source, std::uint64_t id)
        : source_(std::move(source)), id_(id) {}
    void release(bool atOnce) {
        if (auto source = source_.lock()) source->release(id_, atOnce);
        source_.reset();
        id_ = 0;
    }

    std::weak_ptr<gameevent::HandlerSource> source_;
    std::uint64_t id_ = 0;
};

// The handles of one screen object. Add when shown, clear when hidden; destroying the set
// unsubscribes whatever is left.
class SubscriptionSet {
  public:
    SubscriptionSet() = default;
    SubscriptionSet(SubscriptionSet&&) noexcept = default;
    SubscriptionSet& operator=(SubscriptionSet&& other) noexcept {
        if (this != &other) {
            clear();
            handles_ = std::move(other.handles_);
        }
        return *this;
    }
    // The handles go with it, so a raise under way skips them too.
    ~SubscriptionSet() {
        while (!handles_.empty()) handles_.pop_back();
    }

    void add(Subscription subscription) { handles_.push_back(std::move(subscription)); }
    // Unsubscribes every handle (as reset() does), the latest first.
    void clear() {
        for (auto it = handles_.rbegin(); it != handles_.rend(); ++it) it->reset();
        handles_.clear();
    }
    bool empty() const { return handles_.empty(); }
    std::size_t size() const { return handles_.size(); }

  private:
    std::vector<Subscription> handles_;
};

// The part of every event the hub can reach without knowing its arguments.
class GameEventBase {
  public:
    virtual ~GameEventBase() = default;
    // Removes every handler of the object (named by subscriberIdentity).
    virtual void unsubscribeAll(const void* identity) = 0;
    virtual std::size_t handlerCount() const = 0;
};

// An event whose handlers are member operations taking exactly Args. Subscribing appends
// and returns the handle that keeps the handler; unsubscribing by object and operation
// removes the last entry with the same object and operation. A raise calls the handlers as
// they were when it started, in order, except those whose handle was destroyed meanwhile;
// an exception from one stops the rest and goes on to the raiser. Only the hub raises.
template <class... Args>
class GameEvent : public GameEventBase {
  public:
    template <class T, class C>
    requires std::derived_from<T, C> Subscription subscribe(T* object,
                                                            void (C::*operation)(Args...)) {
        const std::uint64_t id = list_->nextId++;
        auto next = std::make_shared<List>(*list_->handlers);
        next->push_back(std::make_shared<const Member<C>>(id, subscriberIdentity(object),
                                                          static_cast<C*>(object), operation));
        list_->handlers = std::move(next);
        return Subscription(list_, id);
    }

    template <class T, class C>
    requires std::derived_from<T, C>
    void unsubscribe(T* object, void (C::*operation)(Args...)) {
        const Member<C> wanted(0, subscriberIdentity(object), static_cast<C*>(object), operation);
        const auto& handlers = *list_->handlers;
        for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
            if ((*it)->sameAs(wanted)) {
                list_->removeAt(handlers.rend() - it - 1);
                return;
            }
        }
    }

    void unsubscribeAll(const void* identity) override {
        auto next = std::make_shared<List>();
        for (const auto& h : *list_->handlers)
            if (h->object != identity) next->push_back(h);
        list_->handlers = std::move(next);
    }

    std::size_t handlerCount() const override { return list_->handlers->size(); }

  private:
    friend class GameDelegate;

    struct Handler {
        Handler(std::uint64_t i, const void* o) : id(i), object(o) {}
        virtual ~Handler() = default;
        virtual void call(Args... args) const = 0;
        virtual bool sameAs(const Handler& other) const = 0;
        const std::uint64_t id;
        const void* object;
        // Set when its handle lets go, so that a raise holding an older list skips it.
        mutable bool released = false;
    };
    template <class C>
    struct Member final : Handler {
        Member(std::uint64_t id, const void* identity, C* t, void (C::*op)(Args...))
            : Handler(id, identity), target(t), operation(op) {}
        void call(Args... args) const override { (target->*operation)(args...); }
        bool sameAs(const Handler& other) const override {
            auto* o = dynamic_cast<const Member*>(&other);
            return o != nullptr && o->object == this->object && o->operation == operation;
        }
        C* target;
        void (C::*operation)(Args...);
    };
    using List = std::vector<std::shared_ptr<const Handler>>;

    // The handler list, shared with the handles (weakly) so they can find their entry.
    struct Handlers final : gameevent::HandlerSource {
        std::shared_ptr<const List> handlers = std::make_shared<const List>();
        std::uint64_t nextId = 1;

        void removeAt(std::ptrdiff_t index) {
            auto next = std::make_shared<List>(*handlers);
            next->erase(next->begin() + index);
            handlers = std::move(next);
        }
        void release(std::uint64_t id, bool atOnce) override {
            for (std::size_t i = 0; i < handlers->size(); ++i) {
                if ((*handlers)[i]->id == id) {
                    if (atOnce) (*handlers)[i]->released = true;
                    removeAt(static_cast<std::ptrdiff_t>(i));
                    return;
                }
            }
        }
        bool holds(std::uint64_t id) const override {
            for (const auto& h : *handlers)
                if (h->id == id) return true;
            return false;
        }
    };

    void raise(Args... args) const {
        // The snapshot keeps the list of this raise alive whatever handlers change.
        std::shared_ptr<const List> snapshot = list_->handlers;
        for (const auto& h : *snapshot)
            if (!h->released) h->call(args...);
    }

    std::shared_ptr<Handlers> list_ = std::make_shared<Handlers>();
};
