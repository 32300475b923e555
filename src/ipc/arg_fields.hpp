#pragma once
// A command's arguments as one struct: it lists its keys with the members they fill
// (`arg_fields`), in decoding order, and the kind of each key follows from its member's type.
// The command table and the dispatcher both read that one list, so each key is written once.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "api/records/enums.hpp"
#include "ipc/arguments.hpp"

namespace quorvel::ipc {

// A text that names a file or folder (ArgKind::Path): a string member would be plain text.
struct PathText {
  std::string text;
};

template <class Args, class Member>
struct ArgField {
  using args_type = Args;
  using member_type = Member;
  std::string_view key;
  Member Args::*member;
};

template <class Args, class Member>
constexpr ArgField<Args, Member> arg_field(std::string_view key, Member Args::*member) {
  return {key, member};
}

template <class T>
concept CommandArgs = requires { T::arg_fields(); };

// The arguments of a command that takes none.
struct NoArgs {
  static constexpr std::tuple<> arg_fields() { return {}; }
};

namespace detail {

template <class>
inline constexpr bool unsupported_member = false;

// The member type of each kind, and the ArgValue alternative it is taken from.
template <class M>
constexpr ArgKind arg_kind_of() {
  using api::records::NotificationKind;
  if constexpr (std::is_same_v<M, std::string>)
    return ArgKind::Text;
  else if constexpr (std::is_same_v<M, PathText>)
    return ArgKind::Path;
  else if constexpr (std::is_same_v<M, std::optional<std::string>>)
    return ArgKind::OptionalText;
  else if constexpr (std::is_same_v<M, int64_t>)
    return ArgKind::Int64;
  else if constexpr (std::is_same_v<M, std::optional<int64_t>>)
    return ArgKind::OptionalInt64;
  else if constexpr (std::is_same_v<M, int32_t>)
    return ArgKind::Int32;
  else if constexpr (std::is_same_v<M, bool>)
    return ArgKind::Bool;
  else if constexpr (std::is_same_v<M, std::vector<std::string>>)
    return ArgKind::TextList;
  else if constexpr (std::is_same_v<M, std::vector<NotificationKind>>)
    return ArgKind::NotificationKinds;
  else if constexpr (std::is_same_v<M, api::records::Reason>)
    return ArgKind::Reason;
  else if constexpr (std::is_same_v<M, std::shared_ptr<Channel>>)
    return ArgKind::Channel;
  else
    static_assert(unsupported_member<M>, "a command argument of a type no ArgKind decodes");
}

template <class M>
M take_value(ArgValue&& value) {
  if constexpr (std::is_same_v<M, PathText>) {
    return PathText{std::get<std::string>(std::move(value))};
  } else {
    return std::get<M>(std::move(value));
  }
}

// Stands in for any member when counting an aggregate's members.
struct AnyMember {
  template <class T>
  operator T() const;  // never defined: only used unevaluated
};

template <class T, class... Filled>
constexpr size_t member_count() {
  if constexpr (requires { T{Filled{}..., AnyMember{}}; }) {
    return member_count<T, Filled..., AnyMember>();
  } else {
    return sizeof...(Filled);
  }
}

template <class Args, class... Fields>
constexpr std::array<ArgSpec, sizeof...(Fields)> specs_of(const std::tuple<Fields...>& fields) {
  static_assert((std::is_same_v<typename Fields::args_type, Args> && ...),
                "an argument field names a member of another struct");
  return std::apply(
      [](const auto&... field) {
        return std::array<ArgSpec, sizeof...(Fields)>{
            ArgSpec{field.key, arg_kind_of<typename std::remove_cvref_t<decltype(field)>::member_type>()}...};
      },
      fields);
}

template <size_t N>
constexpr bool keys_are_distinct(const std::array<ArgSpec, N>& specs) {
  for (size_t i = 0; i < N; ++i) {
    if (specs[i].key.empty()) return false;
    for (size_t j = 0; j < i; ++j) {
      if (specs[i].key == specs[j].key) return false;
    }
  }
  return true;
}

template <CommandArgs Args>
constexpr auto checked_specs() {
  constexpr auto specs = specs_of<Args>(Args::arg_fields());
  static_assert(std::is_aggregate_v<Args>, "command arguments are a plain struct");
  static_assert(member_count<Args>() == specs.size(), "every member of the arguments has its field");
  static_assert(keys_are_distinct(specs), "an argument key is empty or listed twice");
  return specs;
}

}  // namespace detail

// The keys and kinds of `Args` in decoding order, as the command table lists them.
template <CommandArgs Args>
inline constexpr auto arg_specs = detail::checked_specs<Args>();

// The struct from values decoded by `arg_specs<Args>`, in that order.
template <CommandArgs Args>
Args take_args(std::vector<ArgValue>& values) {
  Args args{};
  size_t next = 0;
  std::apply(
      [&](const auto&... field) {
        ((args.*(field.member) =
              detail::take_value<typename std::remove_cvref_t<decltype(field)>::member_type>(
                  std::move(values.at(next++)))),
         ...);
      },
      Args::arg_fields());
  return args;
}

}  // namespace quorvel::ipc
