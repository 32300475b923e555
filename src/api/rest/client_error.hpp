/*
 * Holds the failure of one REST call as one of four kinds: transport, decode, IO or a refused
 * response. The accessors and the visitors in the free functions all read the same variant. A
 * failure can be given as a short display text, as the bare cause under it, or as a debug form;
 * only the debug form looks into the entity, so it needs E to have a debug() method that returns
 * text.
 */
#pragma once
// The failure of one REST operation, generic over the operation's error type.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "api/http_client.hpp"
#include "api/json/read_error.hpp"
#include "api/rest/status.hpp"

namespace quorvel::api::rest {

// The JSON reader's failure (message, line, column), or a fixed text without position
// (a refused content type).
using DecodeError = json::ReadError;

struct IoError {
  std::string message;
};

template <class E>
struct ResponseContent {
  uint16_t status = 0;
  std::string content;
  std::optional<E> entity;
};

template <class E>
struct ClientError {
  using Transport = TransportError;
  using Decode = DecodeError;
  using Io = IoError;
  using Response = ResponseContent<E>;
  // std::get_if by type needs the four alternatives to be distinct types. A default-constructed
  // error holds the first one, TransportError.
  std::variant<TransportError, DecodeError, IoError, ResponseContent<E>> kind;

  // The pointer leads into this object and is null for another kind, so it must not outlive the
  // error.
  const TransportError* transport() const { return std::get_if<TransportError>(&kind); }
  const DecodeError* decode() const { return std::get_if<DecodeError>(&kind); }
  const IoError* io() const { return std::get_if<IoError>(&kind); }
  const ResponseContent<E>* response() const { return std::get_if<ResponseContent<E>>(&kind); }
};

// "error in {word}: {detail}".
template <class E>
std::string display_client_error(const ClientError<E>& error) {
  // std::visit needs an overload for each alternative, so a newly added kind stops this from
  // compiling until it has a text.
  struct Visitor {
    std::string operator()(const TransportError& e) const { return "error in transport: " + e.message; }
    std::string operator()(const DecodeError& e) const { return "error in decode: " + e.text(); }
    std::string operator()(const IoError& e) const { return "error in IO: " + e.message; }
    std::string operator()(const ResponseContent<E>& r) const {
      return "error in response: status code " + status_text(r.status);
    }
  };
  return std::visit(Visitor{}, error.kind);
}

// The carried failure's own text; none for a refusal.
template <class E>
std::optional<std::string> client_error_cause(const ClientError<E>& error) {
  // With the message "timed out" this gives just that, while the display text reads "error in
  // transport: timed out".
  if (auto* t = error.transport()) return t->message;
  if (auto* d = error.decode()) return d->text();
  if (auto* i = error.io()) return i->message;
  return std::nullopt;
}

// Returns the text as a JSON string literal, in quotes and escaped.
std::string debug_quoted(std::string_view text);

template <class E>
std::string debug_response_content(const ResponseContent<E>& r) {
  return "ResponseContent { status: " + std::to_string(r.status) + ", content: " + debug_quoted(r.content) +
         ", entity: " + (r.entity ? "Some(" + r.entity->debug() + ")" : std::string("None")) + " }";
}

template <class E>
std::string debug_client_error(const ClientError<E>& error) {
  struct Visitor {
    std::string operator()(const TransportError& e) const {
      return "Transport(" + debug_quoted(e.message) + ")";
    }
    std::string operator()(const DecodeError& e) const { return "Decode(" + debug_quoted(e.text()) + ")"; }
    std::string operator()(const IoError& e) const { return "Io(" + debug_quoted(e.message) + ")"; }
    std::string operator()(const ResponseContent<E>& r) const {
      return "ResponseError(" + debug_response_content(r) + ")";
    }
  };
  return std::visit(Visitor{}, error.kind);
}

}  // namespace quorvel::api::rest
