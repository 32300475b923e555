#pragma once
// Passing an error on from a coroutine that returns std::expected, written once:
//
//   CO_TRY(auto entries, co_await fetch_manifest(config, slug));
//
// declares `entries` from the expected's value, or co_returns its error unchanged. The
// expected is first kept in a named local: GCC 12 destroys some temporaries inside a
// co_await expression twice, so the macro builds no temporary of its own around `expr`.
#include <expected>
#include <utility>

#define QUORVEL_CO_TRY_JOIN_(a, b) a##b
#define QUORVEL_CO_TRY_NAME_(line) QUORVEL_CO_TRY_JOIN_(quorvel_co_try_, line)
#define QUORVEL_CO_TRY_(result, declaration, ...)                    \
  auto result = (__VA_ARGS__);                                       \
  if (!result) co_return std::unexpected(std::move(result.error())); \
  declaration = std::move(*result)

#define CO_TRY(declaration, ...) QUORVEL_CO_TRY_(QUORVEL_CO_TRY_NAME_(__LINE__), declaration, __VA_ARGS__)
