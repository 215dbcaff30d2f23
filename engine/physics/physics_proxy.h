#pragma once
// What a Bullet collision object stands for: a body (its compound shape holds
// the body's solid colliders) or one standalone collider (static or trigger).
// Bullet's user pointer points at one of these, owned by the component.

namespace mp {
class Rigidbody;
class Collider;
}  // namespace mp

namespace mp::detail {

struct Proxy {
  Rigidbody* body = nullptr;
  Collider* collider = nullptr;
};

}  // namespace mp::detail
